/*
 * Calls the controller's requests for renaming screensets, revealing a record's file and asking
 * for a UCS vendor, and checks what they leave behind. The rename blocks in a modal dialog, so a
 * timer started beforehand answers it from inside the dialog's message loop. Reveals go to a
 * recording launcher, whose list of files is compared at the end. The vendor test makes a new
 * controller for each script it tries.
 */
#include "../ControllerTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "platform/volumes/QLVolumeTable.h"
#include "widgets/pickers/RenameScreenset.h"

namespace
{
using ContentRequests = qltest::ControllerFixture;

/** Answers the modal "Rename Screenset" dialog once it shows: types the text and presses OK, or
    presses Cancel; notes how many slots existed by then. */
struct RenameAnswer : public juce::Timer
{
    // The timer starts here, so the object must be made before renameScreenset is called: that
    // call does not return until the dialog has been answered.
    RenameAnswer (juce::String typed, bool ok) : text (std::move (typed)), confirm (ok)  { startTimer (5); }

    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        auto* window = dynamic_cast<juce::AlertWindow*> (modal);
        // Nothing is modal yet, or something other than an alert window is; the timer keeps
        // running and looks again on the next tick.
        if (window == nullptr)
            return;

        for (auto* child : window->getChildren())
            if (auto* rename = dynamic_cast<RenameScreenset*> (child))
            {
                // Stopped before the click because triggerClick acts later, through the message
                // queue. The dialog is still modal until then, and another tick would answer it
                // twice.
                stopTimer();
                title = window->getName();
                // Read before setText replaces it, since this is the label the dialog offered at
                // the start.
                shownLabel = rename->getEditor().getText();
                slotsWhenShown = QLApplication::getInstance()->v5Prefs.getChildWithName ("screensets").getNumChildren();
                rename->getEditor().setText (text);
                (confirm ? rename->getOKButton() : rename->getCancelButton()).triggerClick();
            }
    }

    juce::String text, title, shownLabel;
    bool confirm;
    // Stays at -1 if the dialog never came up, which no real count of slots can equal.
    int slotsWhenShown = -1;
};

TEST_F (ContentRequests, RenamingAScreensetMakesItsSlotsAndOnlyOKSetsTheLabel)
{
    qltest::prepareXServer();
    auto& c = attached();
    auto screensets = [&] { return app->v5Prefs.getChildWithName ("screensets"); };

    {
        RenameAnswer cancel ("ignored", false);
        c.renameScreenset (3);
        EXPECT_EQ (cancel.title, "Rename Screenset");
        // Index 3 needs slots 0 to 3, so four exist while the dialog is still open. They remain
        // after Cancel, but without a label.
        EXPECT_EQ (cancel.slotsWhenShown, 4);
        for (auto slot : screensets())
        {
            EXPECT_TRUE (slot.hasType ("col"));
            EXPECT_FALSE (slot.hasProperty ("label"));
        }
    }
    {
        RenameAnswer ok ("Mixing", true);
        c.renameScreenset (3);
        EXPECT_EQ (screensets().getChild (3)["label"].toString(), "Mixing");
    }
    {
        RenameAnswer again ("Edit", true);
        c.renameScreenset (3);
        EXPECT_EQ (again.shownLabel, "Mixing");
        // The first helper stopped its timer when it answered, so the second dialog is left to
        // this one.
        RenameAnswer negative ("Nowhere", true);
        // A negative index still shows the dialog, with an empty label, but OK must store nothing:
        // the checks below find four slots and a label on slot 3 alone.
        c.renameScreenset (-1);
        EXPECT_EQ (negative.shownLabel, "");
    }
    EXPECT_EQ (screensets().getNumChildren(), 4);
    EXPECT_EQ (screensets().getChild (3)["label"].toString(), "Edit");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (screensets().getChild (i).hasProperty ("label"));
}

TEST_F (ContentRequests, RevealShowsTheRecordsFileOrItsRelinkedPlaceAndNothingWithoutARecord)
{
    qltest::TempFolder drive, files;
    drive.child ("sounds").createDirectory();
    const auto moved = drive.child ("sounds/moved.wav");
    moved.replaceWithText ("x");
    const auto here = files.child ("here.wav");
    here.replaceWithText ("x");
    // Makes the temporary folder stand for a volume named REVEALTEST, so the stored path
    // /Volumes/REVEALTEST/sounds/moved.wav leads to sounds/moved.wav inside it. The table is
    // static, so the entry is removed again below.
    QLVolumeTable::setOverride (drive.get().getFullPathName().toStdString(), "REVEALTEST", 77);

    QLRecordingLauncher launcher;
    QLScopedLauncher scoped (launcher);
    // The file found nowhere asks whether to look for it: "No".
    QLRecordingAlertPresenter alerts;
    alerts.setAnswer (1);
    QLScopedAlertPresenter alertScope (alerts);
    auto& c = attached();
    c.revealRecordFile (0);   // no database
    EXPECT_TRUE (launcher.revealedFiles().isEmpty());

    auto library = boost::make_shared<QLSQLiteController>();
    ASSERT_TRUE (library->createDatabase ("Effects", "Music and FX", false).wasOk());
    for (auto path : { here.getFullPathName(), juce::String ("/Volumes/REVEALTEST/sounds/moved.wav"), juce::String ("/gone/x.wav") })
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString (path, "FilePath");
        ASSERT_GT (library->addRecord (record, true, 0, false), 0);
    }
    library->whereAll();
    c.setCurrentDatabase (library);

    // Rows 0 to 2 hold records; 3 lies past the end and -1 before the start, and both must pass
    // without a reveal.
    for (int row : { 0, 1, 2, 3, -1 })
        c.revealRecordFile (row);

    QLVolumeTable::removeOverride (drive.get().getFullPathName().toStdString());
    auto revealed = launcher.revealedFiles();
    ASSERT_EQ (revealed.size(), 2);
    juce::Array<juce::File> expected;
    // Asks the library which record sits in each row, so the test does not depend on the order of
    // the first two records.
    for (int row : { 0, 1 })
        expected.add (library->filePathForRecID (library->recIDAtIndex (row)) == here.getFullPathName() ? here : moved);
    EXPECT_EQ (revealed, expected);
}
}

namespace
{
TEST_F (ContentRequests, AUCSVendorCountsOnlyWithANonEmptyVendorName)
{
    struct Case { const char* script; bool expected; };
    for (auto test : { Case { nullptr, false }, Case { "ucsvendor = { vendor = '' }", false },
                       Case { "ucsvendor = { server = 'x' }", false }, Case { "ucsvendor = { vendor = 'Acme' }", true } })
    {
        // The old controller goes before the script changes, and the new one is made by
        // controller() afterwards, so no answer from the previous case can carry over.
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
        const auto script = support.child ("ucsvendor.lua");
        if (test.script != nullptr)
            script.replaceWithText (test.script);
        else
            script.deleteFile();

        EXPECT_EQ (controller().hasUCSVendor(), test.expected) << (test.script != nullptr ? test.script : "no file");
    }
}
}
