/*
 * Tests the sampler page's three menus, from the items listed to what choosing one does. Most
 * tests skip the screen: they build a menu with getMenuForIndex, or pass an item id to
 * menuItemSelected, and then look at the preferences, the recent list, the engine and the recorded
 * alerts and choosers. Menus are built afresh for each look, since ticks and hidden items follow
 * the preferences and the Alt state of that moment. A second fixture puts the page in a real
 * window, for the look of an open menu and for the modal About box. Those tests need a display and
 * the keyboard focus.
 */
#include "SamplerPageTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/curves/CurveHolder.h"
#include "sampler/pages/curves/QLVelocityCurves.h"
#include "sampler/pages/files/QLSamplerStateFiles.h"
#include "sampler/pages/look/QLFerriteMenuLookAndFeel.h"
#include "sampler/panels/about/SamplerAboutBox.h"

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <tuple>

namespace
{
/** The page with Alt held or not as the test says, alerts and choosers recorded, and an engine
    loader that decodes nothing but hands back a short buffer with the metadata it was given. */
class FerritePageMenus : public ::testing::Test, public qlsamplertest::SamplerPageFixture
{
protected:
    FerritePageMenus()
    {
        // The converter is set through a static call and so holds for every loader thread, not for
        // this page alone. The destructor clears it, or the stub would go on serving later tests.
        QLSynthLoaderThread::setBufferConverter ([] (const juce::String&, boost::shared_ptr<QLCFDictionary>,
                                                     std::shared_ptr<VSTPlugInSupport>, const juce::ValueTree&,
                                                     const QLSynthLoaderThread::ProgressFunction&) -> QLSharedAudio
        {
            return std::make_shared<juce::AudioBuffer<float>> (2, 480);
        });
        // Reads the member at each call, so a test can change altHeld between two menus.
        page->isAltHeldForMenus = [this] { return altHeld; };
        // Recent files and the listed preferences are dropped, so each test starts from the page's
        // defaults whatever was stored before.
        page->getRecents().removeAllChildren (nullptr);
        for (auto* key : { "stemfmt", "sampleRate", "velcurve", "adjustPointsOnRecall", "lastSavePath", "drawPositionLines" })
            prefs().removeProperty (key, nullptr);
    }

    ~FerritePageMenus() override
    {
        QLSynthLoaderThread::setBufferConverter (nullptr);
    }

    juce::ValueTree prefs() const  { return app->ferritePrefs; }

    /** One line per item: "id text", "-" for a separator, "id text [x]" when ticked, "> text" and
        its items indented for a submenu. */
    static juce::StringArray describe (const juce::PopupMenu& menu, const juce::String& indent = {})
    {
        juce::StringArray lines;
        // The iterator stays on one level here. Submenus are entered by the recursive call
        // instead, which is what lets their lines be indented.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.add (indent + "-");
            else if (item.subMenu != nullptr)
            {
                lines.add (indent + "> " + item.text);
                lines.addArray (describe (*item.subMenu, indent + "  "));
            }
            else
                lines.add (indent + juce::String (item.itemID) + " " + item.text + (item.isTicked ? " [x]" : ""));
        }
        return lines;
    }

    // Searches submenus too, so the ids of the stem format and sample rate items are found. The
    // result points into the menu passed in, which must outlive it; a menu built as a temporary in
    // the call would leave it dangling.
    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == id)
                return &it.getItem();
        return nullptr;
    }

    bool isTicked (int menu, int id)
    {
        // The menu is built again for every question, so the tick reflects the preferences as they
        // are now. It is kept in a member so that the item found stays valid.
        held = page->getMenuForIndex (menu, page->getMenuBarNames()[menu]);
        const auto* item = findItem (held, id);
        // A missing item is reported as a failure of its own. Otherwise the false returned below
        // would pass for an item that is there but not ticked.
        EXPECT_NE (item, nullptr) << id;
        return item != nullptr && item->isTicked;
    }

    // Loads the test sound into a slot, with or without the metadata mark that Save As Patch looks
    // for. Slot numbers count from 0 here, while the warning shown to the user counts from 1.
    void loadMarkedSound (int slot, bool usedRack)
    {
        playerAttributes record;
        record.sourcePath = sound.getFullPathName();
        record.sourceFile = sound;
        record.metadata = boost::make_shared<QLCFDictionary>();
        if (usedRack)
            record.metadata->setInt (1, "_SamplerDSPRack");
        engine->loadIntoSlot (record, slot);
        // Loading finishes later, so each poll delivers posted messages and then asks the slot. A
        // failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE (qltest::waitUntil ([&] { qltest::deliverPostedMessages (0.05); return engine->getSlot (slot)->hasSound(); }));
    }

    bool altHeld = false;
    juce::PopupMenu held;
    // The recorders come before the scoped objects that install them. Members are destroyed in
    // reverse, so each presenter is uninstalled before the recorder it refers to goes away.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertsInstalled { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserInstalled { chooser };
    // Must stay above the sound, whose initialiser writes its file into this folder. It also
    // serves as a place outside the library.
    qltest::TempFolder elsewhere;
    juce::File sound { [this] { auto f = elsewhere.child ("door.wav"); qltest::writeSineWav (f, 480); return f; }() };
};

TEST_F (FerritePageMenus, TheFileMenuListsItsItemsInOrderAndShowsTheHiddenOnesOnlyWithAlt)
{
    EXPECT_EQ (page->getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Global Velocity Curve" }));

    // The fixture has removed the format and rate preferences, so the ticks on FLAC and 48 kHz are
    // the defaults.
    const juce::StringArray fileMenu {
        "99 About Ferrite", "-", "16427 Open Patch / Preset", "16385 Toggle Preset View", "16400 Save",
        "16431 Save As Preset(Patch & Samples)", "8 Save As Patch", "16397 Export Current Sound To Flac", "-",
        "16386 Clear All Slots", "16399 MIDI Panic(All Notes Off)", "-", "16414 Spot to DAW", "20 Key Mappings", "-",
        "16412 Set Target MIDI CC#", "16413 Set Load MIDI CC#", "-", "16432 Write Stems when Recording",
        "> Stem Record Format", "  2004 FLAC [x]", "  2005 WAV", "-",
        "> Render SampleRate", "  2000 44.1 kHz", "  2001 48 kHz [x]", "  2002 96 kHz", "  2003 192 kHz",
        "16426 Load Current Sound From REAPER" };
    auto menu = page->getMenuForIndex (0, "File");
    EXPECT_EQ (describe (menu), fileMenu) << describe (menu).joinIntoString ("\n");
    // Command items are the command manager's: "Save" is off while no preset file is open.
    const auto* save = findItem (menu, 16400);
    ASSERT_NE (save, nullptr);
    // The item must carry the page's own command manager, since that is what turns a chosen item
    // into a command.
    EXPECT_EQ (save->commandManager, &page->getCommandManager());
    EXPECT_FALSE (save->isEnabled);
    EXPECT_TRUE (findItem (menu, 8)->isEnabled);

    // Two recent files and Alt held; the hidden items tick from their preferences.
    page->getRecents().appendChild (juce::ValueTree ("open").setProperty ("path", "/sounds/a.fe88", nullptr), nullptr);
    page->getRecents().appendChild (juce::ValueTree ("save").setProperty ("path", "/sounds/b.ferrite", nullptr), nullptr);
    prefs().setProperty ("adjustPointsOnRecall", true, nullptr);
    altHeld = true;
    menu = page->getMenuForIndex (0, "File");
    auto lines = describe (menu);
    ASSERT_GE (lines.size(), 8);
    EXPECT_EQ (lines[2], "16427 Open Patch / Preset");
    EXPECT_EQ (lines[3], "> Open Recent");
    EXPECT_EQ (lines[4], "  1000 /sounds/a.fe88");
    EXPECT_EQ (lines[5], "  1001 /sounds/b.ferrite");
    EXPECT_EQ (lines[6], "16385 Toggle Preset View");
    const int keys = lines.indexOf ("20 Key Mappings");
    // indexOf gives -1 when the line is absent; the test stops here so that the lines after it are
    // not looked up from a wrong place.
    ASSERT_GT (keys, 0);
    EXPECT_EQ (lines[keys + 1], "21 Recall Points Auto-Adjust [x]");
    EXPECT_EQ (lines[keys + 2], "22 Draw Position Lines");
    EXPECT_EQ (lines[keys + 3], "-");
    EXPECT_EQ (lines[keys + 4], "16412 Set Target MIDI CC#");
    // Five lines more than the plain menu: the Open Recent heading and its two files, which come
    // from the filled list, and the two hidden items, which come from Alt.
    EXPECT_EQ (lines.size(), fileMenu.size() + 5);

    const juce::StringArray editMenu { "16419 Copy Modulation Settings", "16420 Paste Modulation Settings", "-",
                                       "16422 Copy All Parameters", "16423 Paste Parameters into Slot" };
    EXPECT_EQ (describe (page->getMenuForIndex (1, "Edit")), editMenu);
}

TEST_F (FerritePageMenus, StemFormatAndRenderRateTickOnlyTheirExactValues)
{
    // The pair holds the expected ticks for FLAC and WAV, in that order. No preference counts as
    // FLAC, but an unknown value, or "FLAC" in capitals, ticks neither.
    const std::vector<std::pair<juce::var, std::pair<bool, bool>>> formats {
        { juce::var(), { true, false } }, { "flac", { true, false } }, { "wav", { false, true } },
        { "aiff", { false, false } }, { "FLAC", { false, false } } };
    for (const auto& [value, ticks] : formats)
    {
        if (value.isVoid())
            prefs().removeProperty ("stemfmt", nullptr);
        else
            prefs().setProperty ("stemfmt", value, nullptr);
        EXPECT_EQ (isTicked (0, 2004), ticks.first) << value.toString();
        EXPECT_EQ (isTicked (0, 2005), ticks.second) << value.toString();
    }

    // 88200 is not on offer, so its expected id is 0 and none of the four items may be ticked.
    const std::vector<std::pair<int, int>> rates { { 44100, 2000 }, { 48000, 2001 }, { 96000, 2002 }, { 192000, 2003 }, { 88200, 0 } };
    for (const auto& [rate, ticked] : rates)
    {
        prefs().setProperty ("sampleRate", rate, nullptr);
        for (int id = 2000; id <= 2003; ++id)
            EXPECT_EQ (isTicked (0, id), id == ticked) << rate << " " << id;
    }
}

TEST_F (FerritePageMenus, TheRateStemAndHiddenItemsWriteTheirPreferences)
{
    const int rates[] = { 44100, 48000, 96000, 192000 };
    for (int i = 0; i < 4; ++i)
    {
        // The item ids run in step with the array: 2000 + 2 stands for rates[2], which is 96000.
        page->menuItemSelected (2000 + i, 0);
        EXPECT_EQ (prefs()["sampleRate"], juce::var (rates[i]));
    }
    // The rate already chosen is written again; nothing else moves.
    const auto before = prefs().createCopy();
    // 2003 was the last id chosen in the loop, so the preferences must come out exactly as they
    // were.
    page->menuItemSelected (2003, 0);
    EXPECT_TRUE (prefs().isEquivalentTo (before));

    page->menuItemSelected (2005, 0);
    EXPECT_EQ (prefs()["stemfmt"], juce::var ("wav"));
    page->menuItemSelected (2004, 0);
    EXPECT_EQ (prefs()["stemfmt"], juce::var ("flac"));

    // The item flips its preference. The fixture removed the key, and a missing value counts as
    // false, so the first choice stores true and the second false.
    page->menuItemSelected (21, 0);
    EXPECT_EQ (prefs()["adjustPointsOnRecall"], juce::var (true));
    page->menuItemSelected (21, 0);
    EXPECT_EQ (prefs()["adjustPointsOnRecall"], juce::var (false));

    page->menuItemSelected (22, 0);
    EXPECT_TRUE ((bool) prefs()["drawPositionLines"]);
    // Item 22 is listed only while Alt is held; without this isTicked would not find it.
    altHeld = true;
    EXPECT_TRUE (isTicked (0, 22));
    // The menu index passed is that of the velocity menu, not of File: the item id alone decides
    // what happens.
    page->menuItemSelected (22, 2);
    EXPECT_FALSE ((bool) prefs()["drawPositionLines"]);

    // Ids without an action, and command ids, change nothing here.
    const auto settled = prefs().createCopy();
    // Most of these lie just outside a range in use: 23 after the hidden items, 665 before the
    // first curve, 1999 and 2006 on either side of the formats and rates. 16427 is a command id,
    // which this method leaves alone.
    for (int id : { 0, 7, 23, 665, 1999, 2006, 16427 })
        page->menuItemSelected (id, 0);
    EXPECT_TRUE (prefs().isEquivalentTo (settled));
}

TEST_F (FerritePageMenus, TheVelocityMenuDrawsEachBuiltInCurveAndChoosingOneAppliesAndStoresIt)
{
    const auto builtins = page->getVelocityCurves().getChildWithName ("builtins");
    // The count fixes the ids used below: seven curves take 666 to 672.
    ASSERT_EQ (builtins.getNumChildren(), 7);
    prefs().setProperty ("velcurve", "Compressed", nullptr);

    auto menu = page->getMenuForIndex (2, "Global Velocity Curve");
    int i = 0;
    // The counter moves with the iterator, so the item at position i must have id 666 + i and show
    // the curve at index i. A separator or an extra item would break the pairing.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++i)
    {
        const auto& item = it.getItem();
        const auto curve = builtins.getChild (i);
        EXPECT_EQ (item.itemID, 666 + i);
        auto* holder = dynamic_cast<CurveHolder*> (item.customComponent.get());
        ASSERT_NE (holder, nullptr) << i;
        EXPECT_EQ (holder->getName(), curve["name"].toString());
        EXPECT_EQ (holder->isCurrent, curve["name"].toString() == "Compressed") << holder->getName();
        // The drawn curve is compared with one built afresh from the same definition. The sizes
        // are asserted first, so that the loop cannot index past the shorter of the two.
        auto* spliner = holder->drawer.getSpliner();
        const auto expected = QLVelocityCurves::makeSpliner (curve);
        ASSERT_EQ (spliner->size(), expected->size());
        for (int p = 0; p < spliner->size(); ++p)
            EXPECT_EQ ((*spliner)[p], (*expected)[p]);
    }
    EXPECT_EQ (i, 7);

    // The curve is looked up by name, so its place in the list may change without breaking the
    // test.
    const int inverted = builtins.indexOf (builtins.getChildWithProperty ("name", "Inverted Linear"));
    ASSERT_GE (inverted, 0);
    page->menuItemSelected (666 + inverted, 2);
    EXPECT_EQ (prefs()["velcurve"], juce::var ("Inverted Linear"));
    // The choice must reach the engine as well as the preference. The inverted curve turns the
    // lowest velocity into 126 and the highest, 127, into 0.
    EXPECT_EQ (engine->getVelocityTable()[0], 126);
    EXPECT_EQ (engine->getVelocityTable()[127], 0);

    // Past the last curve: nothing.
    page->menuItemSelected (666 + 7, 2);
    page->menuItemSelected (699, 2);
    EXPECT_EQ (prefs()["velcurve"], juce::var ("Inverted Linear"));
    EXPECT_EQ (engine->getVelocityTable()[0], 126);
}

TEST_F (FerritePageMenus, ARecentFileReopensWithoutReorderingAndAMissingOneDoesNothingAndStays)
{
    const auto first = library.child ("one.fe88"), second = library.child ("two.fe88");
    // Each save puts its file at the head of the recent list, so after the two saves index 0 is
    // the second file and index 1 the first.
    ASSERT_TRUE (page->savePatch (first).wasOk());
    ASSERT_TRUE (page->savePatch (second).wasOk());
    ASSERT_EQ (page->getRecents().getNumChildren(), 2);
    const auto order = page->getRecents().createCopy();
    ASSERT_EQ (order.getChild (1)["path"].toString(), first.getFullPathName());

    // Id 1001 means index 1, the older file. Opening it from the menu must not move it to the
    // head, or the ids of the other entries would shift.
    page->menuItemSelected (1001, 0);
    EXPECT_EQ (engine->getPresetName(), first.getFullPathName());
    EXPECT_TRUE (page->getRecents().isEquivalentTo (order));

    second.deleteFile();
    // Index 0 now names a deleted file. The preset stays as it was, and the entry is kept in the
    // list.
    page->menuItemSelected (1000, 0);
    EXPECT_EQ (engine->getPresetName(), first.getFullPathName());
    EXPECT_TRUE (page->getRecents().isEquivalentTo (order));

    // Beyond the list, and an entry that names no absolute path.
    page->getRecents().appendChild (juce::ValueTree ("open").setProperty ("path", "relative.fe88", nullptr), nullptr);
    // The list has three entries by now: 1002 reaches the relative path just added, while 1005
    // asks for index 5, which does not exist.
    page->menuItemSelected (1002, 0);
    page->menuItemSelected (1005, 0);
    EXPECT_EQ (engine->getPresetName(), first.getFullPathName());
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (FerritePageMenus, SaveAsPatchWarnsOnceForTheFirstRackProcessedSlot)
{
    // Slot 0 has no rack mark, so the warning has to pass over it and name the first slot that
    // does.
    loadMarkedSound (0, false);
    loadMarkedSound (1, true);
    loadMarkedSound (3, true);

    // Cancelled at the warning: no chooser.
    alerts.setAnswer (1);
    page->menuItemSelected (8, 0);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "DSP Rack used in sound");
    // The text counts slots from 1, so the sound loaded at index 1 appears as slot:2.
    EXPECT_EQ (alerts.alerts()[0].text, "The sound in slot:2 was processed using the DSP Rack.  This will not recall correctly.  "
                                        "It will recall with no processing.  Better to save as a preseet.  Do you want to continue?");
    EXPECT_EQ (alerts.alerts()[0].buttons.size(), 2);
    EXPECT_EQ (chooser.count(), 0);

    // Confirmed: slot 4 is not asked about; the chooser starts in the library folder.
    alerts.clear();
    alerts.setAnswer (0);
    const auto target = library.child ("kit.fe88");
    chooser.setAnswer ({ target });
    page->menuItemSelected (8, 0);
    // Index 3 is marked as well, but one confirmation covers the whole patch.
    EXPECT_EQ (alerts.count(), 1);
    ASSERT_EQ (chooser.count(), 1);
    const auto request = chooser.requests()[0];
    EXPECT_EQ (request.title, "Save Patch");
    EXPECT_EQ (request.patterns, "*.fe88");
    EXPECT_EQ (request.mode, QLChooserRequest::Mode::save);
    EXPECT_TRUE (request.warnAboutOverwriting);
    // No last save folder is stored, since the fixture removed that preference, so the library
    // folder is used.
    EXPECT_EQ (request.initialLocation, library.get());
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_TRUE (QLSamplerStateFiles::isPatchFile (target));
    // The folder is stored, not the file, ready to be the starting place for the next save.
    EXPECT_EQ (prefs()["lastSavePath"].toString(), library.get().getFullPathName());
    EXPECT_EQ (page->getRecents().getChild (0)["path"].toString(), target.getFullPathName());
}

TEST_F (FerritePageMenus, SaveAsPatchGivesATypedNameItsExtensionSoItReopens)
{
    // The extension is added unless the name already has it in any case. "loud.FE88" is kept as
    // typed, while the ".v2" of "take.v2" is part of the name and gets ".fe88" after it.
    const std::tuple<const char*, const char*> cases[] = {
        { "kit", "kit.fe88" }, { "loud.FE88", "loud.FE88" }, { "take.v2", "take.v2.fe88" } };
    for (const auto& [typed, saved] : cases)
    {
        SCOPED_TRACE (typed);
        // Cleared for each case, so that the only entry afterwards is the one this save adds.
        page->getRecents().removeAllChildren (nullptr);
        engine->setPresetName ({});
        chooser.setAnswer ({ library.child (typed) });
        page->menuItemSelected (8, 0);
        const auto file = library.child (saved);
        ASSERT_TRUE (file.existsAsFile());
        // Where the name was completed, nothing may be left under the name as typed. The middle
        // case is skipped because both names are the same file.
        if (juce::String (typed) != saved)
            EXPECT_FALSE (library.child (typed).exists());
        // The page must also accept the saved file when it is dropped, which fails for a name
        // without a known extension.
        EXPECT_TRUE (page->isInterestedInFileDrag ({ file.getFullPathName() }));

        // The recent list holds the completed name, and choosing it opens the patch.
        ASSERT_EQ (page->getRecents().getNumChildren(), 1);
        EXPECT_EQ (page->getRecents().getChild (0)["path"].toString(), file.getFullPathName());
        // Saving may already have set the preset name. It is emptied so that finding it again
        // proves the recent item opened the file.
        engine->setPresetName ({});
        page->menuItemSelected (1000, 0);
        EXPECT_EQ (engine->getPresetName(), file.getFullPathName());
    }
    EXPECT_EQ (alerts.count(), 0);

    // The chooser never saw the completed name, so replacing a file under it is asked about.
    const auto existing = library.child ("kit.fe88");
    // The text serves as a marker: as long as it can be read back, the file has not been
    // overwritten.
    ASSERT_TRUE (existing.replaceWithText ("keep"));
    chooser.setAnswer ({ library.child ("kit") });
    alerts.setAnswer (1);
    page->menuItemSelected (8, 0);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "File already exists");
    EXPECT_EQ (existing.loadFileAsString(), "keep");

    // The chooser's answer is still "kit", so the same save runs again and this time is allowed to
    // replace the file. The alert count runs on from 1 to 2.
    alerts.setAnswer (0);
    page->menuItemSelected (8, 0);
    EXPECT_EQ (alerts.count(), 2);
    EXPECT_NE (existing.loadFileAsString(), "keep");
}

TEST_F (FerritePageMenus, SaveAsPatchAsksBeforeSavingOutsideTheLibraryEvenFromTheLastSaveFolder)
{
    // The stored folder is itself outside the library. It is used as the starting place, but that
    // does not spare the user the question about saving there.
    prefs().setProperty ("lastSavePath", elsewhere.get().getFullPathName(), nullptr);
    const auto outside = elsewhere.child ("away.fe88");
    chooser.setAnswer ({ outside });

    alerts.setAnswer (1);
    page->menuItemSelected (8, 0);
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].initialLocation, elsewhere.get());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Save path outside of Library Path");
    EXPECT_EQ (alerts.alerts()[0].text, "You have chosen a place outside of your Ferrite library path.  Would you like to continue?");
    // Declining comes before anything is written, so no file may exist yet.
    EXPECT_FALSE (outside.exists());

    alerts.setAnswer (0);
    page->menuItemSelected (8, 0);
    EXPECT_EQ (alerts.count(), 2);
    EXPECT_TRUE (outside.existsAsFile());

    // A cancelled chooser saves nothing and keeps the folder; a folder that is gone starts in the library.
    chooser.setAnswer ({});
    prefs().setProperty ("lastSavePath", elsewhere.child ("gone").getFullPathName(), nullptr);
    page->menuItemSelected (8, 0);
    ASSERT_EQ (chooser.count(), 3);
    // The third request, counted from 0. The missing folder is passed over for this chooser only;
    // the stored preference is left alone, as the next line checks.
    EXPECT_EQ (chooser.requests()[2].initialLocation, library.get());
    EXPECT_EQ (prefs()["lastSavePath"].toString(), elsewhere.child ("gone").getFullPathName());
    EXPECT_EQ (alerts.count(), 2);
}

TEST_F (FerritePageMenus, KeyMappingsOpenInACallOutOverThePage)
{
    // Each pair gives a page size and the editor size expected for it. Both fit a width 40 less
    // than the page's but at most 500, and a height 50 less: 1200 by 800 gives 500 by 750, and 300
    // by 400 gives 260 by 350.
    for (const auto& [size, expected] : std::vector<std::pair<juce::Point<int>, juce::Point<int>>> {
             { { 1200, 800 }, { 500, 750 } }, { { 300, 400 }, { 260, 350 } } })
    {
        page->setSize (size.x, size.y);
        page->menuItemSelected (20, 0);
        juce::CallOutBox* box = nullptr;
        ASSERT_TRUE (qltest::waitUntil ([&]
        {
            // The box is searched for among the page's own children, so one opened as a separate
            // desktop window would not be found.
            for (auto* child : page->getChildren())
                if (auto* found = dynamic_cast<juce::CallOutBox*> (child))
                    box = found;
            return box != nullptr;
        }));
        juce::KeyMappingEditorComponent* editor = nullptr;
        for (auto* child : box->getChildren())
            if (auto* found = dynamic_cast<juce::KeyMappingEditorComponent*> (child))
                editor = found;
        ASSERT_NE (editor, nullptr);
        // The addresses are compared: the editor must work on the page's own mappings, or changes
        // made in it would not reach the page's keys.
        EXPECT_EQ (&editor->getMappings(), page->getKeyMappings());
        EXPECT_EQ (editor->getWidth(), expected.x);
        EXPECT_EQ (editor->getHeight(), expected.y);
        EXPECT_EQ (editor->findColour (juce::KeyMappingEditorComponent::backgroundColourId), juce::Colour (0xff000000));
        EXPECT_EQ (editor->findColour (juce::KeyMappingEditorComponent::textColourId), juce::Colour (0xffd3d3d3));

        box->dismiss();
        // The box does not have to be gone when dismiss returns. Waiting for it keeps the next
        // round from finding the old box and measuring its editor.
        EXPECT_TRUE (qltest::waitUntil ([&]
        {
            for (auto* child : page->getChildren())
                if (dynamic_cast<juce::CallOutBox*> (child) != nullptr)
                    return false;
            return true;
        }));
    }
}


}

namespace
{
// Opens the page's File menu from its menu bar on screen (with QL_SCREENSHOT_DIR set, the page and
// the open menu are written there as pictures).
class FerritePageMenusOnScreen : public ::testing::Test, public qlsamplertest::SamplerPageFixture
{
protected:
    ~FerritePageMenusOnScreen() override
    {
        // The page belongs to the base fixture and is only lent to the window, so it is taken out
        // before either is destroyed.
        window.clearContentComponent();
    }

    // Puts the page on screen and gives it the focus, in that order, since a window can take the
    // focus only once it is showing. Call it before opening a menu or the About box. A failed wait
    // ends this helper but not the test that called it.
    void showPage()
    {
        window.setUsingNativeTitleBar (true);
        // The second argument makes the window take its size from the page.
        window.setContentNonOwned (page, true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        ASSERT_TRUE (qltest::waitUntil ([&] { return page->isShowing(); }));
        // An open menu closes as soon as no window of the program has the focus.
        window.toFront (true);
        page->grabKeyboardFocus();
        ASSERT_TRUE (qltest::waitUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }));
        // Whatever showing and focusing the window has posted is dealt with now, so that it does
        // not disturb the menu opened next.
        qltest::deliverPostedMessages();
    }

    juce::DocumentWindow window { "Quillon Sampler", juce::Colours::black, 0 };
};

TEST_F (FerritePageMenusOnScreen, TheMenuBarOpensItsMenusInTheMenuLook)
{
    // Alt and the recent file are set by hand, so the File menu is at its fullest whatever keys
    // are really down.
    page->isAltHeldForMenus = [] { return true; };
    page->getRecents().removeAllChildren (nullptr);
    page->getRecents().appendChild (juce::ValueTree ("open").setProperty ("path", "/sounds/kit.ferrite", nullptr), nullptr);
    showPage();

    auto& bar = page->getMenuBar();
    EXPECT_GT (bar.getWidth(), 0);
    const auto* folder = std::getenv ("QL_SCREENSHOT_DIR");
    auto write = [folder] (const juce::Image& image, const juce::String& name)
    {
        if (folder == nullptr)
            return;
        juce::File file (juce::File (folder).getChildFile (name));
        // The stream would otherwise add to the end of an existing file, and a picture from an
        // earlier run would stay in front.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    };

    // The index is the menu's place in the bar. The height is the least the open menu must have;
    // anything lower is not taken for the finished menu.
    for (const auto& [index, name, minimumHeight] : { std::make_tuple (0, "sampler-file-menu.png", 400),
                                                      std::make_tuple (2, "sampler-velocity-menu.png", 500) })
    {
        // The menu is looked at as soon as it is up: an open menu closes when the display's
        // focus moves, even for a moment, so it is opened again if it went before that.
        juce::Image drawn;
        bool inMenuLook = false;
        for (int attempt = 0; attempt < 5 && ! drawn.isValid(); ++attempt)
        {
            bar.showMenu (index);
            // A structured binding cannot be captured in C++17: it is copied into the lambda.
            qltest::waitUntil ([&, minimumHeight = minimumHeight]
            {
                // An open menu is the current modal component, so no access to the menu bar's
                // inner parts is needed.
                auto* menu = juce::Component::getCurrentlyModalComponent();
                if (menu == nullptr || ! menu->isShowing() || menu->getHeight() < minimumHeight)
                    return false;
                // Compared by address: the menu has to use the one shared look, not another of the
                // same kind.
                inMenuLook = &menu->getLookAndFeel() == QLFerriteMenuLookAndFeel::getInstance().get();
                // The picture is taken inside the poll, in the same step that found the menu
                // showing, so there is no gap in which it could close.
                drawn = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
                return true;
            }, 3.0);
            if (folder != nullptr && index == 0 && drawn.isValid())
            {
                // The whole display, the page under its open menu.
                juce::ChildProcess grab;
                // This is ImageMagick's command for capturing the root window of an X display.
                // Where it cannot be started the picture is left out and the test carries on.
                juce::StringArray command { "import", "-window", "root" };
                command.add (juce::File (folder).getChildFile ("sampler-menu-screen.png").getFullPathName());
                if (grab.start (command))
                    grab.waitForProcessToFinish (qltest::waitMilliseconds);
            }
            juce::PopupMenu::dismissAllActiveMenus();
            // The old menu has to be gone before another attempt or the next index, since the poll
            // would otherwise take it for the new one.
            EXPECT_TRUE (qltest::waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
            qltest::deliverPostedMessages();
        }
        ASSERT_TRUE (drawn.isValid()) << index;
        EXPECT_TRUE (inMenuLook) << index;

        // Texts or curves drawn over the menu's background.
        const auto background = drawn.getPixelAt (2, drawn.getHeight() / 2);
        int drawnOver = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                if (std::abs (drawn.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.3f)
                    ++drawnOver;
        // More than 200 pixels must differ clearly in brightness from the background, so a menu
        // that opened empty fails even though it has the right size and look.
        EXPECT_GT (drawnOver, 200) << index;
        write (drawn, name);
    }
}

TEST_F (FerritePageMenusOnScreen, AboutRunsTheBoxModallyInADialogThatAClickOutsideOrEscapeEnds)
{
    // Holds what the timer saw. It lives outside the timer, so the values can be checked after the
    // timer has been destroyed.
    struct Seen
    {
        bool found = false;
        juce::String title;
        juce::Colour background;
        juce::Rectangle<int> windowBounds;
        bool stuck = false;
    };

    // Looks at the modal box from inside its loop, then ends it by a click outside or Escape.
    struct Closer : public juce::Timer
    {
        // The timer starts at once. Choosing About does not return while the box is open, so
        // everything done to the box has to come from timer callbacks inside its loop.
        Closer (Seen& s, juce::Component& p, bool escape) : seen (s), page (p), byEscape (escape) { startTimer (10); }
        void timerCallback() override
        {
            // Until the box is the current modal component there is nothing to look at, and the
            // next tick tries again.
            auto* box = dynamic_cast<SamplerAboutBox*> (juce::Component::getCurrentlyModalComponent());
            if (box == nullptr)
                return;
            if (acted)
            {
                // Still running long after it was ended: end it, so that the test fails rather than hangs.
                if (juce::Time::getMillisecondCounter() - actedAt > 3000)
                {
                    seen.stuck = true;
                    box->exitModalState (0);
                }
                return;
            }
            // Set before the box is ended, so that later ticks only watch for it getting stuck and
            // do not end it a second time.
            acted = true;
            actedAt = juce::Time::getMillisecondCounter();
            auto* window = dynamic_cast<juce::DialogWindow*> (box->getParentComponent());
            if (window != nullptr)
            {
                // The dialog has to be a child of the page, not a window on the desktop, and has
                // to hold the box itself as its content.
                seen.found = window->getParentComponent() == &page && window->getContentComponent() == box;
                seen.title = window->getName();
                seen.background = window->getBackgroundColour();
                seen.windowBounds = window->getBounds();
            }
            // Without a dialog window the box is ended by the click even in the Escape round, so
            // that the loop still ends and the test can report the failure.
            if (byEscape && window != nullptr)
                window->escapeKeyPressed();
            else
                box->inputAttemptWhenModal();
        }
        bool acted = false;
        juce::uint32 actedAt = 0;
        Seen& seen;
        juce::Component& page;
        bool byEscape;
    };

    showPage();
    // Counted once before both rounds, so a box or window left behind by the first is noticed in
    // either.
    const int before = page->getNumChildComponents();
    for (bool escape : { false, true })
    {
        Seen seen;
        {
            // The inner scope destroys the timer as soon as the box has closed, so no tick can
            // come in during the checks below.
            Closer closer (seen, *page, escape);
            // Returns only when the modal loop has ended, by which time the timer has filled in
            // what it saw.
            page->menuItemSelected (99, 0);
        }
        EXPECT_TRUE (seen.found) << escape;
        EXPECT_FALSE (seen.stuck) << escape;
        EXPECT_EQ (seen.title, "About");
        EXPECT_EQ (seen.background, juce::Colour (0xff323030));
        // The dialog is 600 by 310 and centred in the page: in a page of 1200 by 900 its corner
        // would be at 300, 295.
        EXPECT_EQ (seen.windowBounds, juce::Rectangle<int> ((page->getWidth() - 600) / 2, (page->getHeight() - 310) / 2, 600, 310));
        EXPECT_EQ (page->getNumChildComponents(), before) << "box and window are gone";
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}}
