/*
 * Checks the options menu of the side panel, the display name of a preset and the slot chooser.
 * The panel tests call handleOptionsResult with an item id, as if the menu had been used, and then
 * look at the preferences. Alerts, choosers and the launcher are replaced by recording versions
 * that answer at once and keep what they were asked. The sampler's transfer path lives in
 * ferritePrefs and the main one in valuePrefs, both under the key xferPath.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "sampler/pages/side/SlotsSidePanelBackground.h"
#include "sampler/pages/slots/QLSlotChooserComponent.h"

namespace
{
// Gives false for an unknown id as well as for a disabled item, so a false result alone does not
// prove that the item exists.
bool itemEnabled (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == id)
            return it.getItem().isEnabled;
    return false;
}

struct SidePanelFixture : public ::testing::Test
{
    SidePanelFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        // Each test starts without following and with two different folders, so a path copied from
        // main can be told from the sampler's own.
        app->ferritePrefs.removeProperty ("followMainXferPath", nullptr);
        app->ferritePrefs.setProperty ("xferPath", sampler.get().getFullPathName(), nullptr);
        app->valuePrefs.setProperty ("xferPath", main.get().getFullPathName(), nullptr);
    }
    ~SidePanelFixture() override
    {
        // The app reference is released while the override is still in place. The temp folders are
        // members and go only after this body has run.
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    qltest::TempFolder support, sampler, main;
    QLApplication::Ptr app;
    SlotsSidePanelBackground panel { nullptr, nullptr };
};

TEST_F (SidePanelFixture, FollowingTheMainTransferPathCopiesItAtOnceAndLocksTheSetter)
{
    auto& prefs = app->ferritePrefs;
    EXPECT_TRUE (itemEnabled (panel.createOptionsMenu (false), 1));

    // The second argument carries the state before the choice: false here ends with following
    // switched on, true further down with it switched off.
    panel.handleOptionsResult (4, false);
    EXPECT_TRUE ((bool) prefs["followMainXferPath"]);
    EXPECT_EQ (prefs["xferPath"].toString(), main.get().getFullPathName());
    EXPECT_FALSE (itemEnabled (panel.createOptionsMenu (true), 1));

    // Switching it off leaves the path.
    app->valuePrefs.setProperty ("xferPath", "/elsewhere", nullptr);
    panel.handleOptionsResult (4, true);
    EXPECT_FALSE ((bool) prefs["followMainXferPath"]);
    EXPECT_EQ (prefs["xferPath"].toString(), main.get().getFullPathName());
}

TEST_F (SidePanelFixture, TheTransferPathIsChosenRevealedOrAskedForAgain)
{
    QLRecordingChooserPresenter chooser;
    // The scoped object is declared after the presenter it refers to, so it is destroyed first.
    // The launcher and alert pairs below keep the same order.
    QLScopedChooserPresenter scopedChooser (chooser);
    QLRecordingLauncher launcher;
    QLScopedLauncher scopedLauncher (launcher);
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts (alerts);

    // The answer must be set before the call, since the result is checked right after it without
    // running the message loop.
    chooser.setAnswer ({ main.get() });
    panel.handleOptionsResult (1, false);
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Please choose your new transfer path");
    EXPECT_EQ (app->ferritePrefs["xferPath"].toString(), main.get().getFullPathName());

    panel.handleOptionsResult (2, false);
    EXPECT_EQ (launcher.revealedFiles(), juce::Array<juce::File> ({ main.get() }));

    // A folder that went: asked, and on OK chosen again.
    app->ferritePrefs.setProperty ("xferPath", main.child ("gone").getFullPathName(), nullptr);
    alerts.setAnswer (0);   // OK
    chooser.setAnswer ({ sampler.get() });
    panel.handleOptionsResult (2, false);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Transfer Path Found");
    EXPECT_EQ (chooser.requests().back().title, "Invalid Transfer Path.  Please choose your new transfer path and then try again.");
    EXPECT_EQ (app->ferritePrefs["xferPath"].toString(), sampler.get().getFullPathName());
}

TEST_F (SidePanelFixture, ClearingTheTransferListAsksFirstAndLeavesTheFiles)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    // A real file on disk, so that the last check can show that clearing the list does not delete
    // recordings.
    const auto recording = sampler.child ("QLRec_one.wav");
    ASSERT_TRUE (qltest::writeSineWav (recording, 64));

    int cleared = 0;
    panel.handleOptionsResult (3, false);
    EXPECT_EQ (alerts.count(), 0) << "nothing to clear with: nothing asked";

    panel.clearTransfers = [&cleared] (int) { ++cleared; };
    alerts.setAnswer (1);   // Cancel
    panel.handleOptionsResult (3, false);
    EXPECT_EQ (cleared, 0);
    alerts.setAnswer (0);
    panel.handleOptionsResult (3, false);
    EXPECT_EQ (cleared, 1);
    // The two questions are the cancelled and the confirmed one. The first call, made without
    // clearTransfers, added none.
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "Clear Sampler Transfer List");
    EXPECT_TRUE (recording.existsAsFile());
}

TEST (SidePanelName, ThePresetNameIsTheTextAfterTheLastSeparator)
{
    // Both kinds of separator have to work on whatever platform the test runs. A text without a
    // separator comes back whole, and an empty one stays empty.
    EXPECT_EQ (SlotsSidePanelBackground::presetDisplayName ("C:\\Presets\\Kit.ferrite"), "Kit.ferrite");
    EXPECT_EQ (SlotsSidePanelBackground::presetDisplayName ("/home/me/Ferrite/Kit.fe88"), "Kit.fe88");
    EXPECT_EQ (SlotsSidePanelBackground::presetDisplayName ("Kit"), "Kit");
    EXPECT_EQ (SlotsSidePanelBackground::presetDisplayName (""), "");
}

TEST (SlotChooser, TheButtonsStepTheBoundValueWithoutBoundsAndANarrowChooserHidesTheDisplay)
{
    // The display shows the value plus one, so 0 reads SLOT 1. Nothing clamps it: one step back
    // gives -1 and SLOT 0.
    juce::Value slot (juce::var (0));
    QLSlotChooserComponent chooser;
    chooser.bindSlotValue (slot);
    EXPECT_EQ (chooser.getDisplay().getText(), "SLOT 1");

    chooser.getPreviousButton().triggerClick();
    EXPECT_TRUE (qltest::waitUntil ([&] { return (int) slot.getValue() == -1; }));
    EXPECT_EQ (chooser.getDisplay().getText(), "SLOT 0");
    // No wait follows, so the display text has to be current as soon as the bound value is set
    // from outside.
    slot = 7;
    EXPECT_EQ (chooser.getDisplay().getText(), "SLOT 8");
    chooser.getNextButton().triggerClick();
    EXPECT_TRUE (qltest::waitUntil ([&] { return (int) slot.getValue() == 8; }));

    // The display gives up 30 pixels on each side: 200 leaves 140, while 50 would leave less than
    // nothing and gives 0. The next button is 26 wide and ends at the right edge, 174 + 26 = 200.
    chooser.setSize (50, 20);
    EXPECT_EQ (chooser.getDisplay().getWidth(), 0);
    chooser.setSize (200, 20);
    EXPECT_EQ (chooser.getDisplay().getBounds(), juce::Rectangle<int> (30, 0, 140, 20));
    EXPECT_EQ (chooser.getNextButton().getBounds(), juce::Rectangle<int> (174, 0, 26, 20));
}
}
