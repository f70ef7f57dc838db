/*
 * Checks that the transfer options page and the stored preferences follow each other. Tests seed
 * the preference tree, build the page with make(), then change one side and read the other; values
 * that must be in place when the page is built are set before make(). Alerts and folder choosers
 * are replaced by recording presenters, which give prepared answers and keep what was asked. Some
 * changes reach the other side at once and others only when the message loop runs, so tests read
 * directly or wait accordingly.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "platform/launcher/QLLauncher.h"
#include "transfer/views/QLTransferOptionsComponent.h"

#include <memory>

namespace
{
// Doesn't build a page itself, so that each test can seed the preferences first.
struct TransferSettingsFixture : ::testing::Test
{
    TransferSettingsFixture()
    {
        qltest::prepareXServer();
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~TransferSettingsFixture() override
    {
        // Menus are closed while the page still stands; after that the page goes before the
        // juggler and the application, and the folder override is lifted last.
        qltest::closePopupMenus();
        page = nullptr;
        juggler = nullptr;
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Replaces the page of an earlier call, so a reference from that call is no longer valid
    // afterwards.
    QLTransferOptionsComponent& make()
    {
        page = std::make_unique<QLTransferOptionsComponent>();
        page->setSize (990, 100);
        return *page;
    }

    /** The menu's entries as "id:text" ("-" for a separator, "(off)" after a disabled one). */
    static juce::StringArray entries (const juce::PopupMenu& menu)
    {
        juce::StringArray list;
        // The iterator stands before the first entry, so next() has to be called before getItem().
        // It isn't asked to search recursively, so the entries of submenus aren't listed.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            list.add (item.isSeparator ? juce::String ("-")
                                       : juce::String (item.itemID) + ":" + item.text + (item.isEnabled ? "" : "(off)"));
        }
        return list;
    }

    static juce::StringArray comboItems (juce::ComboBox& menu)
    {
        juce::StringArray list;
        for (int i = 0; i < menu.getNumItems(); ++i)
            list.add (menu.getItemText (i));
        return list;
    }

    // A ValueTree is a handle to shared data: setting a property on the returned copy changes the
    // application's own preferences and calls their listeners.
    juce::ValueTree prefs() const  { return app->valuePrefs; }
    // Looked up afresh on each call. If there were no such child, the result would be an invalid
    // tree with no children.
    juce::ValueTree presets() const  { return app->extraPrefs.getChildWithName ("namingpresets"); }

    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support, folders;
    QLApplication::Ptr app;
    std::unique_ptr<QLTransferOptionsComponent> page;
    QLAnimatableJuggler<QLYogaAnimator>::Ptr juggler = QLAnimatableJuggler<QLYogaAnimator>::getInstance();
    // Each presenter is declared before the scope that refers to it. Members are destroyed in
    // reverse order, so the scope ends while its presenter still exists.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
};

/** Counts changes of one property of a tree. */
struct TransferSettingsChangeCounter : juce::ValueTree::Listener
{
    // The listener is added to the counter's own handle, not to the caller's, because JUCE keeps
    // listeners per ValueTree object; the destructor removes it from the same handle.
    TransferSettingsChangeCounter (juce::ValueTree t, const juce::Identifier& p) : tree (t), property (p)  { tree.addListener (this); }
    ~TransferSettingsChangeCounter() override  { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override
    {
        // Listeners are also told of changes in child trees, so the tree is compared as well as
        // the property. JUCE sends nothing when a property is set to an equal value of the same
        // type, so count holds real changes, not calls to setProperty.
        if (changed == tree && id == property)
            ++count;
    }
    juce::ValueTree tree;
    juce::Identifier property;
    int count = 0;
};

using TransferSettings = TransferSettingsFixture;

TEST_F (TransferSettings, UnlistedFormatValuesBecomeTheFirstEntryOnceTheLoopRuns)
{
    prefs().setProperty ("sampleRate", 22050, nullptr);
    prefs().setProperty ("bitDepth", 32, nullptr);
    prefs().setProperty ("fileType", "mp3", nullptr);
    auto& p = make();
    EXPECT_EQ (p.getSampleRateMenu().getText(), "44.1 kHz");
    // The menu shows the first entry right after construction, but the write to the store is put
    // off until messages are delivered.
    EXPECT_EQ ((int) prefs()["sampleRate"], 22050);   // not before the loop runs

    ASSERT_TRUE (qltest::waitUntil ([&] { return (int) prefs()["sampleRate"] == 44100; }));
    ASSERT_TRUE (qltest::waitUntil ([&] { return (int) prefs()["bitDepth"] == 16 && prefs()["fileType"] == "wav"; }));
    EXPECT_EQ (p.getBitDepthMenu().getText(), "16 bit");
    EXPECT_EQ (p.getFileTypeMenu().getText(), "Broadcast Wave");

    // The same unlisted value later, from a script: no selection, nothing written.
    prefs().setProperty ("sampleRate", 22050, nullptr);
    // Any write the page might have posted is delivered here; without this the check that 22050
    // stays would pass too early.
    qltest::deliverPostedMessages();
    EXPECT_EQ (p.getSampleRateMenu().getSelectedId(), 0);
    EXPECT_EQ ((int) prefs()["sampleRate"], 22050);

    // A listed value is shown and selected without writing.
    prefs().setProperty ("fileType", "flac", nullptr);
    EXPECT_EQ (p.getFileTypeMenu().getText(), "FLAC");
    // Ids count from 1 in menu order, so 4 is the fourth entry, "96 kHz", and is stored as 96000.
    p.getSampleRateMenu().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ ((int) prefs()["sampleRate"], 96000);
}

TEST_F (TransferSettings, AListedStoredValueWritesNothing)
{
    prefs().setProperty ("sampleRate", 96000, nullptr);
    prefs().setProperty ("bitDepth", 24, nullptr);
    // The counters start after the values are seeded and before the page is built, so they see
    // only what the page writes.
    TransferSettingsChangeCounter rate (prefs(), "sampleRate"), depth (prefs(), "bitDepth");
    auto& p = make();
    qltest::deliverPostedMessages();
    EXPECT_EQ (p.getSampleRateMenu().getText(), "96 kHz");
    EXPECT_EQ (rate.count, 0);
    EXPECT_EQ (depth.count, 0);
}

TEST_F (TransferSettings, SpotAsRegionAndSourceRateDepthGreyOutTheirControlsKeepingValues)
{
    prefs().setProperty ("handleSize", 12, nullptr);
    prefs().setProperty ("sampleRate", 96000, nullptr);
    prefs().setProperty ("spotAsRegion", true, nullptr);
    auto& p = make();
    EXPECT_FALSE (p.getHandleSizeSlider().isEnabled());
    EXPECT_FALSE (p.getHandleSizeCaption().isEnabled());
    // The disabled slider still shows the stored 12, so switching the option off again brings the
    // user's value back into use.
    EXPECT_EQ (p.getHandleSizeSlider().getValue(), 12.0);
    prefs().setProperty ("spotAsRegion", false, nullptr);
    EXPECT_TRUE (p.getHandleSizeSlider().isEnabled());

    prefs().setProperty ("useSourceRateDepth", true, nullptr);
    // The rate and depth controls are greyed with their captions. The file type isn't part of the
    // option and stays enabled, as checked below.
    for (juce::Component* c : { (juce::Component*) &p.getSampleRateMenu(), (juce::Component*) &p.getBitDepthMenu(),
                                (juce::Component*) &p.getSampleRateCaption(), (juce::Component*) &p.getBitDepthCaption() })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_TRUE (p.getFileTypeMenu().isEnabled());
    EXPECT_EQ (p.getSampleRateMenu().getText(), "96 kHz");
    prefs().setProperty ("useSourceRateDepth", false, nullptr);
    EXPECT_TRUE (p.getSampleRateMenu().isEnabled());
}

TEST_F (TransferSettings, InterleavedFoldsTheSplitOptionsWithinTheAnimationKeepingTheirValues)
{
    prefs().setProperty ("interleaved", false, nullptr);
    prefs().setProperty ("useIXMLChannelNames", true, nullptr);
    auto& p = make();
    // The page is built with interleaved off, so the options stand open at 60 without an animation
    // having run.
    EXPECT_EQ (p.getSplitOptionsNode()->getHeight(), 60.0f);
    EXPECT_EQ (p.getSplitNamesToggle().getHeight(), 20);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    prefs().setProperty ("interleaved", true, nullptr);
    // The loop runs the animation here. An exact comparison works because the final frame lands on
    // 20 itself, not on a value close to it.
    ASSERT_TRUE (qltest::waitUntil ([&] { return p.getSplitOptionsNode()->getHeight() == 20.0f; }));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, qltest::waitSeconds * 1000.0);   // 0.2 s, not held until some later event
    EXPECT_EQ (p.getSplitNamesToggle().getHeight(), 0);
    // Folding takes the toggle's height to 0 but must not touch the stored setting; after
    // unfolding, the toggle still shows it as on.
    EXPECT_TRUE ((bool) prefs()["useIXMLChannelNames"]);

    prefs().setProperty ("interleaved", false, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return p.getSplitOptionsNode()->getHeight() == 60.0f; }));
    EXPECT_TRUE (p.getSplitNamesToggle().getToggleState());
}

TEST_F (TransferSettings, CaptionsMenusAndSliderRangesAreTheSettingsOwn)
{
    auto& p = make();
    EXPECT_EQ (p.getSampleRateCaption().getText(), "SAMPLE RATE:");
    EXPECT_EQ (p.getPathCaption().getText(), "TRANSFER PATH :");
    EXPECT_EQ (comboItems (p.getSampleRateMenu()),
               (juce::StringArray { "44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "192 kHz" }));
    EXPECT_EQ (comboItems (p.getBitDepthMenu()), (juce::StringArray { "16 bit", "24 bit" }));
    EXPECT_EQ (comboItems (p.getFileTypeMenu()), (juce::StringArray { "Broadcast Wave", "AIFF", "FLAC", "AAF(Avid)" }));
    EXPECT_EQ (comboItems (p.getAlteredPositionMenu()), (juce::StringArray { "PREFIX", "SUFFIX" }));
    EXPECT_EQ (p.getHandleSizeSlider().getMaximum(), 200.0);
    EXPECT_EQ (p.getPluginTailSlider().getMaximum(), 20.0);
    EXPECT_EQ (p.getSpotSpacingSlider().getMaximum(), 10.0);
    EXPECT_EQ (p.getSpotSpacingSlider().getInterval(), 0.025);
    EXPECT_EQ (p.getFilenameLimitSlider().getMaximum(), 255.0);
    // 500 is beyond the maximum, so the slider holds 200, and that is what reaches the store.
    p.getHandleSizeSlider().setValue (500.0);
    EXPECT_EQ ((int) prefs()["handleSize"], 200);

    // A scheme typed in and left (the focus going elsewhere keeps the text) is written.
    auto& scheme = p.getSchemeText();
    scheme.showEditor();
    // The editor exists only while the label is being edited, so it is checked before it is used.
    ASSERT_NE (scheme.getCurrentTextEditor(), nullptr);
    scheme.getCurrentTextEditor()->setText ("<Category:1>_<Filename:2>");
    // The argument says whether to discard the text; false keeps it, as losing the focus does.
    scheme.hideEditor (false);
    EXPECT_EQ (prefs()["filenameScheme"].toString(), "<Category:1>_<Filename:2>");

    // The tree shows in the controls at once.
    prefs().setProperty ("xferPath", folders.get().getFullPathName(), nullptr);
    EXPECT_EQ (p.getPathLabel().getText(), folders.get().getFullPathName());
}

TEST_F (TransferSettings, ThePresetMenuAppliesSavesAndDeletesNamingPresets)
{
    auto& p = make();
    ASSERT_EQ (presets().getNumChildren(), 5);
    EXPECT_EQ (entries (p.makeNamingPresetMenu()),
               (juce::StringArray { "1:Save", "2:Delete Preset:Filename", "-", "10:Filename", "11:Description & Category",
                                  "12:Description(TitleCase(WordCaps), remove spaces)", "13:Description & Source",
                                  "14:Filename with Pitch" }));

    // Preset ids are 10 plus the position, so 12 chooses position 2, the third preset. Its value
    // becomes the scheme and its position is stored as "lastpreset".
    p.namingPresetChosen (12);
    EXPECT_EQ ((int) presets()["lastpreset"], 2);
    EXPECT_EQ (prefs()["filenameScheme"].toString(), "<Description:wc:ns:1>");

    // Save: trimmed, first, with the current scheme; a blank name or a cancel stores nothing.
    alerts.setAnswer (1);
    // The two alerts number their answers differently: here 1 saves and 0 cancels, while the
    // delete question further down is confirmed by 0 and cancelled by 1.
    alerts.setFieldAnswer ("presetname", "  My Name  ");
    p.namingPresetChosen (1);
    ASSERT_EQ (presets().getNumChildren(), 6);
    EXPECT_EQ (presets().getChild (0)["name"].toString(), "My Name");
    EXPECT_EQ (presets().getChild (0)["value"].toString(), "<Description:wc:ns:1>");
    EXPECT_EQ (alerts.alerts().back().title, "Save Preset");
    alerts.setFieldAnswer ("presetname", "   ");
    p.namingPresetChosen (1);
    alerts.setAnswer (0);   // Cancel
    alerts.setFieldAnswer ("presetname", "Other");
    p.namingPresetChosen (1);
    // Still six: five at the start and one saved; the blank name and the cancelled alert added
    // nothing.
    EXPECT_EQ (presets().getNumChildren(), 6);
    // The index stays: it now names the preset one place higher than before the save.
    EXPECT_EQ (entries (p.makeNamingPresetMenu())[1], "2:Delete Preset:Description & Category");

    // Delete asks first; OK removes the preset and clears the index.
    alerts.setAnswer (1);   // Cancel
    p.namingPresetChosen (2);
    EXPECT_EQ (presets().getNumChildren(), 6);
    EXPECT_EQ (alerts.alerts().back().title, "Delete Preset");
    EXPECT_EQ (alerts.alerts().back().text, "Are you sure you want to delete the preset:Description & Category?");
    alerts.setAnswer (0);
    // The first pass removes position 2 and clears "lastpreset". The loop can end only because
    // Delete goes on removing a preset when no index is stored.
    while (presets().getNumChildren() > 0)
        p.namingPresetChosen (2);
    EXPECT_FALSE (presets().hasProperty ("lastpreset"));
    // With no presets left, the delete entry loses its name and is disabled, and nothing follows
    // the separator.
    EXPECT_EQ (entries (p.makeNamingPresetMenu()), (juce::StringArray { "1:Save", "2:Delete Preset(off)", "-" }));
}

TEST_F (TransferSettings, TheRecentFoldersListTheEarlierExistingOnesNewestFirst)
{
    auto& p = make();
    juce::StringArray chosen;
    for (auto* name : { "A", "B", "C" })
    {
        folders.child (name).createDirectory();
        chosen.add (folders.child (name).getFullPathName());
        chooser.setAnswer ({ folders.child (name) });
        // Each call takes the answer set just before, so the folders become the transfer path in
        // the order A, B, C.
        chooseTransferPath (prefs());
    }
    EXPECT_EQ (chooser.requests()[0].title, "Please choose your new transfer path");
    EXPECT_EQ (prefs()["xferPath"].toString(), chosen[2]);

    // C is the current path and isn't offered. The earlier ones follow newest first: B as 10, A as
    // 11.
    auto paths = QLTransferOptionsComponent::recentTransferPaths();
    EXPECT_EQ (entries (QLTransferOptionsComponent::makeRecentPathsMenu (*paths)),
               (juce::StringArray { "10:" + chosen[1], "11:" + chosen[0] }));
    // The id is 10 plus a position in the very list the menu was made from, so that list is passed
    // along. After the choice it is out of date and has to be fetched again, as the next lines do.
    p.recentPathChosen (10, *paths);
    EXPECT_EQ (prefs()["xferPath"].toString(), chosen[1]);
    paths = QLTransferOptionsComponent::recentTransferPaths();
    EXPECT_EQ (entries (QLTransferOptionsComponent::makeRecentPathsMenu (*paths)),
               (juce::StringArray { "10:" + chosen[2], "11:" + chosen[0] }));

    // A folder gone from disk is left out, its id skipped; a cancelled chooser changes nothing.
    folders.child ("C").deleteRecursively();
    // The list still holds C at position 0, so A keeps id 11. Renumbering the visible entries
    // would make the id point at the wrong path.
    EXPECT_EQ (entries (QLTransferOptionsComponent::makeRecentPathsMenu (*paths)), (juce::StringArray { "11:" + chosen[0] }));
    chooser.setAnswer ({});
    chooseTransferPath (prefs());
    EXPECT_EQ (prefs()["xferPath"].toString(), chosen[1]);

    QLRecordingLauncher launcher;
    QLScopedLauncher launcherScope (launcher);
    p.revealTransferPath();
    // B is the current path since recentPathChosen, and the cancelled chooser left it so.
    EXPECT_EQ (launcher.revealedFiles(), juce::Array<juce::File> ({ folders.child ("B") }));
}

TEST_F (TransferSettings, ThePathLabelTakesOneDroppedFolderOnly)
{
    auto& p = make();
    auto& label = p.getPathLabel();
    const auto folder = folders.child ("Drop");
    folder.createDirectory();
    const auto file = folders.child ("file.wav");
    file.replaceWithText ("x");

    // The cases cover two folders at once, a plain file, a path that doesn't exist and one
    // existing folder; the last alone is taken.
    struct Case { juce::StringArray files; bool taken; };
    const Case cases[] = {
        { { folder.getFullPathName(), folders.get().getFullPathName() }, false },
        { { file.getFullPathName() }, false },
        { { folders.child ("missing").getFullPathName() }, false },
        { { folder.getFullPathName() }, true },
    };
    for (const auto& c : cases)
    {
        // Reset for each case, so a path written by an earlier one can't be mistaken for this
        // one's result.
        prefs().setProperty ("xferPath", "/before", nullptr);
        EXPECT_EQ (label.isInterestedInFileDrag (c.files), c.taken) << c.files.joinIntoString (";");
        // filesDropped is called only after the label has shown interest, the order JUCE keeps in
        // a real drag.
        if (label.isInterestedInFileDrag (c.files))
            label.filesDropped (c.files, 0, 0);
        EXPECT_EQ (prefs()["xferPath"].toString(), c.taken ? c.files[0] : juce::String ("/before"));
    }
}
}
