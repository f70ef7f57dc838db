/*
 * Checks how a stored path is turned into a file that exists now: through the volume names and
 * drive roots first, then through a prompt and a manual search that can learn a preset. Temporary
 * folders are declared as volumes, and recording presenters answer alerts and choosers, so an
 * answer has to be set before the call that asks. One linker serves all steps of a fixture test,
 * so switches and suppression carry over from step to step. One test clicks in a box on screen,
 * and another runs lookups on four threads during drive searches.
 */
#include "QLTestSupport.h"
#include "ExternalTool.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/volumes/QLVolumeTable.h"
#include "transfer/relink/QLFileLinker.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct LinkerFixture : ::testing::Test
{
    LinkerFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }

    ~LinkerFixture() override
    {
        // The linker goes while the application is still held, and the presets are emptied so that
        // no later test finds them. The support folder is reset last, after the reference is
        // dropped.
        QLVolumeTable::clearOverrides();
        linker.reset();
        app->extraPrefs.removeAllChildren (nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    /** A folder under the roots' base declared as a volume, then the drives read again. */
    juce::File addRoot (const juce::String& name, const juce::String& label, std::int32_t serial = 1)
    {
        const auto folder = roots.child (name);
        folder.createDirectory();
        QLVolumeTable::setOverride (folder.getFullPathName().toStdString(), label.toStdString(), serial);
        getLinker().mapDrives();
        return folder;
    }

    static juce::File touch (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    QLFileLinker& getLinker()
    {
        if (linker == nullptr)
            linker = std::make_unique<QLFileLinker>();
        return *linker;
    }

    // Gives an invalid tree when no preset has been stored, which is why tests accept either that
    // or a tree without children.
    juce::ValueTree presets() const  { return app->extraPrefs.getChildWithName ("relinkpresets"); }

    // Declared first and so destroyed last: juce stays initialised until the other members are
    // gone.
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support, roots;
    QLApplication::Ptr app;
    std::unique_ptr<QLFileLinker> linker;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
};

using FileLinker = LinkerFixture;

TEST_F (FileLinker, AVolumePathResolvesByLabelOrSerialWithoutAPrompt)
{
    const auto sfx = addRoot ("sfxroot", "sfx");
    const auto wav = touch (sfx.getChildFile ("Lib/a.wav"));
    // 0xFFFFFFFE as a signed 32-bit number is -2, and a volume without a label goes by that number
    // in a path.
    const auto unlabelled = addRoot ("nolabel", "", (std::int32_t) 0xFFFFFFFE);
    const auto other = touch (unlabelled.getChildFile ("Lib/b.wav"));

    EXPECT_EQ (getLinker().resolveFile ("/Volumes/SFX/Lib/a.wav"), wav);
    EXPECT_EQ (getLinker().resolveFile ("/Volumes/-2/Lib/b.wav"), other);
    // The path is translated without a check for the file: none.wav does not exist, and its place
    // under the root is still returned.
    EXPECT_EQ (getLinker().lookupLinkedPath ("/Volumes/-2/Lib/none.wav"), unlabelled.getChildFile ("Lib/none.wav"));
    EXPECT_EQ (alerts.count(), 0);

    // The drive table names each root once, the unlabelled one by its serial in signed decimal.
    int named = 0;
    // The right name adds 1 and any other 100, so a total of 1 means one entry with the right
    // name; a duplicate would give 2.
    for (const auto& drive : getLinker().getImpl().drives())
        if (drive.root == unlabelled.getFullPathName())
            named += drive.volumeName == "-2" ? 1 : 100;
    EXPECT_EQ (named, 1);
}

TEST_F (FileLinker, OfTwoRootsWithOneLabelTheFirstInOrderIsTriedFirst)
{
    const auto first = addRoot ("a-first", "twin");
    const auto second = addRoot ("b-second", "twin");
    const auto onlySecond = touch (second.getChildFile ("x/only.wav"));
    touch (second.getChildFile ("x/both.wav"));
    const auto bothFirst = touch (first.getChildFile ("x/both.wav"));

    // both.wav exists under both roots and comes from the first; only.wav is missing there, so the
    // search goes on to the second root of that label.
    EXPECT_EQ (getLinker().resolveFile ("/Volumes/Twin/x/both.wav"), bothFirst);
    EXPECT_EQ (getLinker().resolveFile ("/Volumes/twin/x/only.wav"), onlySecond);
}

TEST_F (FileLinker, OtherFileTypesStandInOnlyWhenLinkingToThemAndNeverAnAAF)
{
    const auto root = addRoot ("types", "types");
    touch (root.getChildFile ("Lib/a.mp3"));
    touch (root.getChildFile ("Lib/c.aaf"));

    struct Case { const char* stored; bool link; const char* expected; };
    const Case cases[] = {
        { "/Volumes/types/Lib/a.wav", true,  "Lib/a.mp3" },
        { "/Volumes/types/Lib/a.wav", false, nullptr },
        { "/Volumes/types/Lib/c.wav", true,  nullptr },   // only an AAF composition of that name
    };
    for (const auto& c : cases)
    {
        // Set for each case, as the linker is the same one throughout. The first two cases share a
        // path, so the second also shows that an earlier match is not reused once linking is off.
        getLinker().setLinkToOtherTypes (c.link);
        const auto found = getLinker().locateFile (c.stored);
        EXPECT_EQ (found, c.expected != nullptr ? root.getChildFile (c.expected).getFullPathName() : juce::String())
            << c.stored << " link " << c.link;
    }
}

TEST_F (FileLinker, APathWithoutAVolumeIsTriedBelowEveryRootAndAnExistingOneIsKept)
{
    addRoot ("plain", "plain");
    const auto moved = addRoot ("moved", "moved");
    const auto wav = touch (moved.getChildFile ("Users/me/x.wav"));
    // The whole stored path is appended to a root, giving moved/Users/me/x.wav. Nothing lies there
    // under "plain", so one miss must not end the search.
    EXPECT_EQ (getLinker().resolveFile ("/Users/me/x.wav"), wav);

    const auto local = touch (roots.child ("here/y.wav"));
    EXPECT_EQ (getLinker().resolveFile (local.getFullPathName()), local);
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (FileLinker, ADriveLetterPathIsForeignAndGoesToThePrompt)
{
    // locateFile does not ask the user: after both calls one alert is counted, the one from
    // resolveFile.
    EXPECT_EQ (getLinker().locateFile ("C:\\x\\y.wav"), juce::String());
    alerts.setAnswer (1);   // "No"
    EXPECT_EQ (getLinker().resolveFile ("C:\\x\\y.wav"), juce::File());
    EXPECT_EQ (alerts.count(), 1);
}

TEST_F (FileLinker, ThePromptAsksKeepsTheToggleAndSuppressesUntilRelaunch)
{
    alerts.setAnswer (1);   // "No"
    alerts.setFieldAnswer ("linkToMP3", true);
    EXPECT_EQ (getLinker().resolveFile ("/Volumes/Gone/Lib/missing.wav"), juce::File());

    ASSERT_EQ (alerts.count(), 1);
    const auto alert = alerts.alerts()[0];
    EXPECT_EQ (alert.title, "File not found error");
    EXPECT_EQ (alert.text, "missing.wav was not found.  Its previous path was /Volumes/Gone/Lib. Would you like to look for it now?");
    EXPECT_EQ (alert.buttons, (juce::StringArray { "Yes", "No", "Suppress until relaunch" }));
    ASSERT_EQ (alert.fields.size(), 1u);
    EXPECT_EQ (alert.fields[0].text, "Link to other file types(aif/mp3/wav/etc)");
    EXPECT_EQ (alert.fields[0].width, 280);
    EXPECT_EQ (alert.fields[0].height, 25);
    // The default of -1 tells a preference that was not stored from a stored 0. The tick is kept
    // although the answer was "No".
    EXPECT_EQ (app->getIntPreference ("linkToMP3", -1), 1);
    EXPECT_TRUE (getLinker().linksToOtherTypes());
    EXPECT_EQ (chooser.count(), 0);

    // "Yes" and a cancelled chooser give nothing; the toggle turned off is stored as 0.
    alerts.setAnswer (0);
    alerts.setFieldAnswer ("linkToMP3", false);
    EXPECT_EQ (getLinker().resolveFile ("/Volumes/Gone/Lib/missing.wav"), juce::File());
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Link Media.  Please choose the starting point to search for this file.");
    EXPECT_EQ (app->getIntPreference ("linkToMP3", -1), 0);

    alerts.setAnswer (2);   // "Suppress until relaunch"
    EXPECT_EQ (getLinker().resolveFile ("/Volumes/Gone/Lib/missing.wav"), juce::File());
    EXPECT_FALSE (getLinker().isAskingUser());
    // Comes back empty without an alert: the three counted below belong to "No", "Yes" and the
    // suppressing answer.
    EXPECT_EQ (getLinker().resolveFile ("/Volumes/Gone/Lib/other.wav"), juce::File());
    EXPECT_EQ (alerts.count(), 3);
    EXPECT_TRUE (presets().isValid() == false || presets().getNumChildren() == 0);
}

// The box on the screen: the toggle's caption is written once (the box writes no name of its own
// above the toggle), and what the user ticks there is kept after "No".
TEST_F (FileLinker, TheRelinkBoxShowsItsToggleCaptionOnceAndKeepsWhatTheUserTicks)
{
    qltest::prepareXServer();
    // Takes the place of the recording presenter until this scope ends, so the alert opens as a
    // real window.
    QLJuceAlertPresenter onScreen;
    QLScopedAlertPresenter scope (onScreen);
    app->setIntPreference ("linkToMP3", 0);

    // resolveFile() blocks while the box is modal, so the clicks come from a timer that fires
    // inside that loop. Calls return at once until an alert window with one custom component is
    // showing. The first call that finds the toggle measures the picture; from then on a call
    // either ticks the toggle or, once it is ticked, presses "No".
    struct User : private juce::Timer
    {
        User()  { startTimer (200); }
        ~User() override  { stopTimer(); }

        void timerCallback() override
        {
            auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            // `busy` keeps a nested timer call out, should messages be handled while a click is
            // being sent.
            if (busy || box == nullptr || ! box->isShowing() || box->getNumCustomComponents() != 1)
                return;
            busy = true;
            auto* toggle = dynamic_cast<juce::ToggleButton*> (box->getCustomComponent (0));
            if (toggle != nullptr && ! looked)
            {
                looked = true;
                caption = toggle->getButtonText();
                const auto picture = box->createComponentSnapshot (box->getLocalBounds());
                const auto background = box->findColour (juce::AlertWindow::backgroundColourId);
                // Counts the pixels that differ from the box's background. The area is cut to the
                // picture first, since juce reads pixels outside an image as transparent, and
                // those would count as marks.
                auto marked = [&] (juce::Rectangle<int> area)
                {
                    int n = 0;
                    area = area.getIntersection (picture.getBounds());
                    for (int y = area.getY(); y < area.getBottom(); ++y)
                        for (int x = area.getX(); x < area.getRight(); ++x)
                            n += picture.getPixelAt (x, y) != background ? 1 : 0;
                    return n;
                };
                const auto at = toggle->getBounds();
                onToggle = marked (at);
                // Lines of writing above the buttons: runs of rows with ink inside the frame.
                int buttonsTop = box->getHeight();
                // The scan stops above the highest text button. A ToggleButton is not a
                // TextButton, so the toggle's own line stays within the scanned part.
                for (auto* child : box->getChildren())
                    if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                        buttonsTop = juce::jmin (buttonsTop, child->getY());
                bool inLine = false;
                for (int y = 4; y < buttonsTop - 2; ++y)
                {
                    const bool ink = marked ({ 6, y, box->getWidth() - 12, 1 }) > 0;
                    // A line is counted where ink begins after a blank row: blank, ink, ink,
                    // blank, ink gives 2.
                    writtenLines += ink && ! inLine ? 1 : 0;
                    inLine = ink;
                }
            }
            // The user ticks the toggle (clicked again while a busy machine has not taken the
            // click), then presses "No".
            if (toggle != nullptr && ! toggle->getToggleState())
            {
                // Aims 8 pixels in from the toggle's left edge, at mid-height. The state tested
                // above changes once the click has been handled, so "No" waits for a later call.
                const auto centre = toggle->getScreenBounds().getCentre().withX (toggle->getScreenX() + 8);
                qltest::runExternalTool ({ "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" });
            }
            else if (toggle != nullptr)
            {
                for (auto* child : box->getChildren())
                    if (auto* no = dynamic_cast<juce::TextButton*> (child); no != nullptr && no->getButtonText() == "No")
                    {
                        const auto centre = no->getScreenBounds().getCentre();
                        qltest::runExternalTool ({ "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" });
                    }
            }
            busy = false;
        }

        bool busy = false, looked = false;
        juce::String caption;
        // Starting at -1 makes the check for more than 50 marked pixels fail if no toggle was
        // looked at.
        int onToggle = -1, writtenLines = 0;
    } user;

    EXPECT_EQ (getLinker().resolveFile ("/Volumes/Gone/Lib/missing.wav"), juce::File());
    EXPECT_EQ (user.caption, "Link to other file types(aif/mp3/wav/etc)");
    EXPECT_GT (user.onToggle, 50) << "the toggle shows its caption";
    // The title, the question's two lines and the toggle's: its caption is not written again above it.
    EXPECT_EQ (user.writtenLines, 4);
    EXPECT_EQ (app->getIntPreference ("linkToMP3", -1), 1);
    EXPECT_TRUE (getLinker().linksToOtherTypes());
}

TEST_F (FileLinker, AManualSearchFindsTheFileAndLearnsAPresetInPlaceOfAnOlderOne)
{
    qltest::prepareXServer();
    const auto base = roots.child ("search");
    const auto wav = touch (base.getChildFile ("Sounds/Lib/Cat/a.wav"));

    // An older preset of the same source goes; another stays below the new one.
    auto tree = app->extraPrefs.getOrCreateChildWithName ("relinkpresets", nullptr);
    for (auto* source : { "/Volumes/SFX", "/Volumes/Other" })
    {
        juce::ValueTree item ("item");
        item.setProperty ("source", source, nullptr);
        item.setProperty ("dest", "/old", nullptr);
        item.setProperty ("state", 1, nullptr);
        tree.appendChild (item, nullptr);
    }

    juce::String windowTitle, windowText;
    // Copies the texts while the window is up. The hook refers to local variables and the linker
    // outlives them in the fixture, hence the reset after the call.
    getLinker().getImpl().onSearchWindowShown = [&] (juce::AlertWindow& window, const juce::String& message)
    {
        windowTitle = window.getName();
        windowText = message;
    };
    alerts.setAnswer (0);
    chooser.setAnswer ({ base });
    EXPECT_EQ (getLinker().resolveFile ("/Volumes/SFX/Lib/Cat/a.wav"), wav);
    getLinker().getImpl().onSearchWindowShown = nullptr;

    EXPECT_EQ (windowTitle, "Relinking");
    EXPECT_EQ (windowText, "Searching For:a.wav");
    // The stored and the found path share the tail Lib/Cat/a.wav. Without it, /Volumes/SFX and
    // search/Sounds are left, and these become source and dest. The count stays at 2 because the
    // new preset replaces the old one for /Volumes/SFX.
    ASSERT_EQ (presets().getNumChildren(), 2);
    const auto learnt = presets().getChild (0);
    EXPECT_EQ (learnt.getType().toString(), "item");
    EXPECT_EQ (learnt["source"].toString(), "/Volumes/SFX");
    EXPECT_EQ (learnt["dest"].toString(), base.getChildFile ("Sounds").getFullPathName());
    EXPECT_EQ ((int) learnt["state"], 1);
    EXPECT_EQ (presets().getChild (1)["source"].toString(), "/Volumes/Other");
}

TEST_F (FileLinker, AManualSearchThatFindsNothingSaysSoAndStoresNoPreset)
{
    qltest::prepareXServer();
    const auto base = roots.child ("empty");
    touch (base.getChildFile ("Sub/other.wav"));
    alerts.setAnswer (0);
    chooser.setAnswer ({ base });

    EXPECT_EQ (getLinker().resolveFile ("/Volumes/SFX/Lib/none.wav"), juce::File());
    // The first alert is the prompt, answered with "Yes"; the second reports the failed search.
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "File not found");
    EXPECT_EQ (alerts.alerts()[1].text, "Unable to find this file");
    EXPECT_TRUE (! presets().isValid() || presets().getNumChildren() == 0);
}

TEST (FileLinkerPresets, AWalkThatEndsAtTheTopStoresNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support, found;
    QLApplication::setSupportFolderOverride (support.get());
    auto app = QLApplication::getInstance();

    // This path matches the found one in all its parts, Lib and a.wav, so no differing folder is
    // left to map from; the next has no folder at all.
    learnRelinkPreset ("/Lib/a.wav", found.child ("Lib/a.wav"));
    learnRelinkPreset ("a.wav", found.child ("a.wav"));
    const auto presets = app->extraPrefs.getChildWithName ("relinkpresets");
    EXPECT_TRUE (! presets.isValid() || presets.getNumChildren() == 0);

    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
}

TEST_F (FileLinker, LookupsOnFourThreadsStayRightWhileTheDriveSearchRegistersNames)
{
    const auto root = addRoot ("busy", "busy");
    const auto wav = touch (root.getChildFile ("Lib/a.wav"));
    // addRoot() has already made the linker, so getLinker() creates nothing when the threads below
    // call it.
    auto& impl = getLinker().getImpl();

    std::atomic<bool> stop { false };
    // The threads count mismatches and the main thread checks the sum after the join, which keeps
    // the assertions on one thread.
    std::atomic<int> wrong { 0 }, lookups { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back ([&]
        {
            while (! stop)
            {
                if (getLinker().locateFile ("/Volumes/busy/Lib/a.wav") != wav.getFullPathName())
                    ++wrong;
                if (getLinker().lookupLinkedPath ("/Volumes/busy/Lib/a.wav") != wav)
                    ++wrong;
                ++lookups;
            }
        });

    // Every pass meets a root of a new name, which the search registers in the volume map.
    for (int i = 0; i < 40; ++i)
    {
        const auto extra = roots.child ("extra" + juce::String (i));
        extra.createDirectory();
        QLVolumeTable::setOverride (extra.getFullPathName().toStdString(), ("new" + juce::String (i)).toStdString(), i + 10);
        // No mapDrives() comes before this, unlike in addRoot(): the search itself has to meet the
        // new root. The file exists under none of the roots, so a hit cannot end the search early.
        impl.searchAllDrives ("nowhere/" + juce::String (i) + ".wav");
        EXPECT_EQ (impl.rootForVolume ("new" + juce::String (i)), extra.getFullPathName());
    }
    // Asks for a minimum of lookups, so that zero mismatches cannot come from threads that hardly
    // ran.
    ASSERT_TRUE (qltest::waitUntil ([&] { return lookups.load() >= 40; }));
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ (wrong.load(), 0);
}
}
