#include "../EditsTestSupport.h"
#include "QLFaultInjection.h"

#include "controller/edits/QLControllerToolPanels.h"
#include "network/metrics/QLUsageMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "search/metatags/QLMasterDetailEditor.h"
#include "tags/ucs/UCSHolder.h"
#include "transfer/views/QLCompositeComponent.h"

#include <cerrno>

namespace qltest
{
namespace
{
/** A small JPEG whose EXIF block holds only the date "2021:04:05 06:07:08". */
juce::MemoryBlock toolWindowsExifJpeg()
{
    juce::Image image (juce::Image::RGB, 16, 16, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (image, jpeg);

    // The TIFF part is little-endian, as its "II" mark says, and MemoryOutputStream writes shorts
    // and ints in that order. The offsets add up as 8 bytes of header, 2 of entry count, 12 of
    // entry and 4 of next-IFD offset, which puts the text at 26.
    juce::MemoryOutputStream tiff;
    tiff.write ("II", 2);
    tiff.writeShort (42);
    tiff.writeInt (8);
    tiff.writeShort (1);            // one entry in IFD0
    tiff.writeShort ((short) 0x0132);   // DateTime
    tiff.writeShort (2);            // ASCII
    tiff.writeInt (20);
    tiff.writeInt (26);             // after the entry and the next-IFD offset
    tiff.writeInt (0);
    // The date has 19 characters; writing 20 bytes takes the literal's closing null along, which
    // matches the count of 20 given in the entry.
    tiff.write ("2021:04:05 06:07:08", 20);

    juce::MemoryOutputStream out;
    out.write (jpeg.getData(), 2);  // SOI
    out.writeByte ((char) 0xff);
    out.writeByte ((char) 0xe1);
    // JPEG segment lengths are big-endian and count their own two bytes but not the marker. Here
    // that is 2 + 6 + 46 = 54, the 46 being the 26 bytes before the text and its 20.
    out.writeShortBigEndian ((short) (2 + 6 + tiff.getDataSize()));
    out.write ("Exif\0\0", 6);
    out.write (tiff.getData(), tiff.getDataSize());
    // The first two bytes, already written as SOI, are skipped, so the EXIF segment sits directly
    // behind SOI and the rest of the picture follows unchanged.
    out.write (static_cast<const char*> (jpeg.getData()) + 2, jpeg.getDataSize() - 2);
    return out.getMemoryBlock();
}
}

using ControllerToolWindows = ControllerEdits;

TEST_F (ControllerToolWindows, EachToolWindowIsMadeOnceAndComesBackWhereItWas)
{
    prepareXServer();
    openLibrary (1);
    auto& c = controller();

    struct Case
    {
        const char* title;
        std::function<void()> show;
        // A reference to the controller's own pointer, because the pointer is looked at after
        // show() has run and not when the table is built.
        std::unique_ptr<juce::DocumentWindow>& window;
        int width, height;
    };
    Case cases[] = {
        { "MetaTag Editor", [&c] { c.showMetatagEditor(); }, c.metatagWindow, 800, 400 },
        { "UCS Tagger", [&c] { c.showUCSTagger(); }, c.ucsWindow, 1200, 800 },
        { "Combine", [&c] { c.showCombineWindow(); }, c.compWindow, 600, 405 },
    };

    for (auto& test : cases)
    {
        test.show();
        auto* window = test.window.get();
        ASSERT_NE (window, nullptr) << test.title;
        EXPECT_EQ (window->getName(), test.title);
        EXPECT_TRUE (window->isVisible());
        // The sizes are those of the content component; the window itself is larger by its title
        // bar and border.
        EXPECT_EQ (window->getContentComponent()->getWidth(), test.width) << test.title;
        EXPECT_EQ (window->getContentComponent()->getHeight(), test.height) << test.title;

        // An unusual place is chosen so that equal bounds after reopening show that the position
        // was kept and not worked out afresh.
        window->setTopLeftPosition (70, 80);
        const auto bounds = window->getBounds();
        window->closeButtonPressed();
        EXPECT_FALSE (window->isVisible()) << test.title;

        test.show();
        // The same address means that the close button merely hid the window and the second call
        // showed it again, without building a new one.
        EXPECT_EQ (test.window.get(), window) << test.title;
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getBounds(), bounds) << test.title;
    }

    // The combine dialog asks the controller for the selection and hands its file back.
    auto& combine = *c.getToolPanels().compositeComponent;
    content.table.selectRow (0);
    // The panel holds a callback and not a list, so the selection is taken at the moment of the
    // call.
    const auto sounds = combine.soundsFunction();
    ASSERT_EQ (sounds.size(), 1);
    EXPECT_EQ (sounds[0].currentRecID, ids[0]);
    EXPECT_EQ (sounds[0].sourceType, 0);
    EXPECT_EQ (sounds[0].sourcePath, "");   // no readable file behind "/sounds/s0.wav"
    EXPECT_EQ (sounds[0].sourceFile, juce::File());
    ASSERT_NE (sounds[0].metadata, nullptr);
    EXPECT_EQ (sounds[0].metadata->getString ("Filename"), "s0.wav");
}

TEST_F (ControllerToolWindows, MetatagsAreSavedAsOneMemberObjectsAndAFailedWriteKeepsTheOldFile)
{
    openLibrary (1);
    auto& c = controller();

    // Tree form of the lists: one "tag" child per field, with one "entry" child per value, both
    // named by their "name" property. In the JSON this becomes [ { "Category": [ "Rain", "Wind" ]
    // } ].
    juce::ValueTree metatags ("metatags");
    juce::ValueTree field ("tag");
    field.setProperty ("name", "Category", nullptr);
    for (auto* entry : { "Rain", "Wind" })
    {
        juce::ValueTree child ("entry");
        child.setProperty ("name", entry, nullptr);
        field.appendChild (child, nullptr);
    }
    metatags.appendChild (field, nullptr);

    c.saveMetatags (metatags);
    const auto file = support.child ("metatags.json");
    const auto parsed = juce::JSON::parse (file.loadFileAsString());
    ASSERT_TRUE (parsed.isArray());
    // The size of the outer array counts fields and not values: one field with two entries gives 1
    // here and 2 for the inner array.
    ASSERT_EQ (parsed.size(), 1);
    ASSERT_TRUE (parsed[0].hasProperty ("Category"));
    EXPECT_EQ (parsed[0]["Category"].size(), 2);
    EXPECT_EQ (parsed[0]["Category"][1].toString(), "Wind");
    EXPECT_TRUE (file.loadFileAsString().containsChar ('\n'));

    // A full disk: the old lists stay, and the failure is logged.
    const auto before = file.loadFileAsString();
    LogCapture log;
    {
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, support.get().getFullPathName().toStdString(), 0, -1 });
        // An empty tree is saved because it differs from what is on disk. Had the write got
        // through, or had the file been cut short first, the comparison below would fail.
        c.saveMetatags (juce::ValueTree ("metatags"));
    }
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_TRUE (log.contains ("The metatags could not be saved: Unable to write " + file.getFullPathName()));
}

// A change whose save failed on a full disk was lost at the quit though room had come back.
TEST_F (ControllerToolWindows, MetatagsWhoseSaveFailedAreWrittenWhenTheControllerGoes)
{
    openLibrary (1);
    // This tree hangs in the controller's state tree, unlike the free-standing one in the test
    // before, so the controller still holds the change after the failed save.
    auto metatags = controller().getStateTree().getOrCreateChildWithName ("metatags", nullptr);
    juce::ValueTree field ("tag");
    field.setProperty ("name", "Category", nullptr);
    juce::ValueTree entry ("entry");
    entry.setProperty ("name", "Rain", nullptr);
    field.appendChild (entry, nullptr);
    metatags.appendChild (field, nullptr);
    const auto file = support.child ("metatags.json");
    {
        // The fault lasts for this block, so the later write on deletion finds room again.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, support.get().getFullPathName().toStdString(), 0, -1 });
        controller().saveMetatags (metatags);
        // Proves that the armed fault was really hit; without it, a file missing for some other
        // reason would pass as a failed save.
        EXPECT_GT (qlfault::failures(), 0);
    }
    EXPECT_FALSE (file.exists());

    // No second saveMetatags call is made: deleting the controller has to write the pending lists.
    // The file is read after that, once the deletion has returned.
    QLAppController::deleteInstance();
    QLAppController::permitNewInstance();
    const auto parsed = juce::JSON::parse (file.loadFileAsString());
    ASSERT_TRUE (parsed.isArray()) << file.loadFileAsString();
    EXPECT_EQ (parsed[0]["Category"][0].toString(), "Rain");
}

TEST_F (ControllerToolWindows, TheMetatagEditorNeverOffersPathsAndSavesEveryChange)
{
    prepareXServer();
    openLibrary (1);
    auto& c = controller();
    c.showMetatagEditor();
    auto& editor = *c.getToolPanels().metatagEditor;

    ASSERT_TRUE (editor.onChange != nullptr);
    // ValueTree is a handle to shared data, so the field appended through this copy lands in the
    // application's own tree.
    auto tree = QLApplication::getInstance()->temp.getChildWithName ("metatags");
    juce::ValueTree field ("tag");
    field.setProperty ("name", "Description", nullptr);
    tree.appendChild (field, nullptr);
    // The callback is called by hand, in place of an edit in the window, and the file is read
    // straight afterwards, so the save must be finished when it returns.
    editor.onChange (tree);
    EXPECT_TRUE (support.child ("metatags.json").loadFileAsString().contains ("Description"));
}

TEST_F (ControllerToolWindows, AUCSAssignmentIsOneUndoStepThatRestoresAbsentFieldsAsNull)
{
    openLibrary (3);
    auto& c = controller();
    // Both ends of the range count, so 0 to 2 selects three rows.
    content.table.selectRangeOfRows (0, 2);

    auto category = boost::make_shared<QLCFDictionary>();
    category->setString ("Rain", "Category");
    category->setString ("Heavy", "SubCategory");
    category->setString ("RAINHvy", "CatID");

    c.assignUCSToSelection (category);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (field (i, "Category"), "Rain");
        EXPECT_EQ (field (i, "SubCategory"), "Heavy");
        EXPECT_EQ (field (i, "CatID"), "RAINHvy");
    }
    EXPECT_EQ (undo().getUndoDescription(), "UCS Assign");
    // The call returns with its job finished, which is why the fields above can be read without
    // waiting.
    EXPECT_FALSE (c.isEditJobRunning());

    // One undo has to take back nine values, three fields in three rows. That canUndo() is false
    // afterwards shows that the assignment left a single step and not one per row or field.
    undo().undo();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (field (i, "Category"), "");
        EXPECT_EQ (field (i, "SubCategory"), "");
        EXPECT_EQ (field (i, "CatID"), "");
    }
    EXPECT_FALSE (undo().canUndo());

    // The tagger's own choice goes the same way.
    QLApplication::getInstance()->temp.getOrCreateChildWithName ("catids", nullptr);
    c.showUCSTagger();
    auto catids = QLApplication::getInstance()->temp.getChildWithName ("catids");
    juce::ValueTree entry ("id");
    entry.setProperty ("name", "WINDGust", nullptr);
    // Each category is an "id" tree whose fields are child entries with a name and a value, not
    // properties of the id itself.
    for (auto [name, value] : { std::pair<const char*, const char*> { "Category", "Wind" }, { "CatID", "WINDGust" } })
    {
        juce::ValueTree fieldValue ("entry");
        fieldValue.setProperty ("name", name, nullptr);
        fieldValue.setProperty ("value", value, nullptr);
        entry.appendChild (fieldValue, nullptr);
    }
    // The entry is added after the tagger has been shown, so chooseCategory has to find ids that
    // arrived since the window was made.
    catids.appendChild (entry, nullptr);
    // Selecting one row replaces the earlier selection, so the choice goes to row 1.
    content.table.selectRow (1);
    EXPECT_TRUE (c.getToolPanels().ucsHolder->chooseCategory ("WINDGust"));
    EXPECT_EQ (field (1, "Category"), "Wind");
    EXPECT_EQ (field (1, "CatID"), "WINDGust");
}

TEST_F (ControllerToolWindows, AUCSAssignmentWithoutTheRightOnlyTellsSo)
{
    openLibrary (1);
    auto& c = controller();
    content.table.selectRow (0);
    // A sound is put in the player first so that the last check can tell that a refused assignment
    // leaves it loaded.
    playerAttributes loaded;
    loaded.sourceType = 5;
    loaded.sourcePath = "/sounds/loaded.wav";
    c.setPlayerAttributes (loaded);

    auto perms = c.getUserPermissions();
    // Restriction and an empty permission table are set together, so the user is limited and has
    // no right listed.
    perms->restricted = true;
    perms->setPermissionTable ({});

    QLRecordingAlertPresenter alerts;
    // Alerts go to the recorder while this object lives, which lets the test count them and keeps
    // a dialog from holding it up.
    QLScopedAlertPresenter scoped (alerts);
    auto category = boost::make_shared<QLCFDictionary>();
    category->setString ("Rain", "Category");
    c.assignUCSToSelection (category);

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Permission Error");
    EXPECT_EQ (alerts.alerts()[0].text, "You don't have permission to edit metadata for this database");
    EXPECT_EQ (field (0, "Category"), "");
    EXPECT_EQ (c.getPlayerAttributes().sourcePath, "/sounds/loaded.wav");
}

TEST_F (ControllerToolWindows, TwoHundredRowsShowTheUCSProgressWindowAndFewerDoNot)
{
    openLibrary (200);
    auto& c = controller();
    auto category = boost::make_shared<QLCFDictionary>();
    category->setString ("Rain", "Category");

    // Watches the top-level windows while the assignment keeps the message loop turning.
    struct Watcher : public juce::Timer
    {
        void timerCallback() override
        {
            // The flag is set and never cleared, so a window visible during a single tick is
            // enough.
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == "UCS Assign" && window->isVisible())
                    seen = true;

            // While the body writes from its thread, Undo is not offered.
            if (QLAppController::getInstance()->isEditJobRunning())
            {
                juce::ApplicationCommandInfo undoInfo (8286);
                QLAppController::getInstance()->getCommandInfo (8286, undoInfo);
                // A command is on offer when its isDisabled bit is clear. The result is gathered
                // over the ticks, so one tick with Undo enabled fails the test.
                undoOfferedWhileRunning = undoOfferedWhileRunning || (undoInfo.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
                sawJobRunning = true;
            }

            // The body waits for the edit lock held below, so it cannot end before it was seen.
            if (held && sawJobRunning && (seen || ! windowExpected || juce::Time::getMillisecondCounter() > deadline))
            {
                held = false;
                // Timer callbacks run on the message thread, the thread that entered the lock; a
                // CriticalSection has to be left by the thread that holds it.
                editLock->exit();
            }
        }
        bool seen = false, sawJobRunning = false, undoOfferedWhileRunning = false;
        juce::CriticalSection* editLock = nullptr;
        bool held = false, windowExpected = false;
        juce::uint32 deadline = 0;
    };

    // The two counts lie on either side of the limit. Each pass checks its last row, 198 and then
    // 199, which was still empty before that pass.
    for (int rows : { 199, 200 })
    {
        Watcher watcher;
        watcher.editLock = &c.getToolPanels().editJobLock;
        watcher.windowExpected = rows == 200;
        // Bounds the wait for the window: if it never shows, the lock is released anyway and the
        // test fails on "seen" instead of hanging.
        watcher.deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qltest::waitMilliseconds;
        // Must be taken before the assignment starts; otherwise the body could finish between two
        // ticks and never be observed.
        watcher.editLock->enter();
        watcher.held = true;
        watcher.startTimer (1);
        content.table.selectRangeOfRows (0, rows - 1);
        c.assignUCSToSelection (category);
        watcher.stopTimer();
        // Covers an assignment that returned before the timer let go, so the lock is not left held
        // when the next pass enters it.
        if (watcher.held)
            watcher.editLock->exit();
        EXPECT_EQ (watcher.seen, rows == 200) << rows;
        EXPECT_TRUE (watcher.sawJobRunning) << rows;
        EXPECT_FALSE (watcher.undoOfferedWhileRunning) << rows;
        EXPECT_EQ (field (rows - 1, "Category"), "Rain") << rows;
    }
}

TEST_F (ControllerToolWindows, ArtworkWritesPictureAndShootDateButNoGPSAndRecordsTwoEvents)
{
    openLibrary (2);
    auto& c = controller();
    const auto jpeg = support.child ("cover.jpg");
    jpeg.replaceWithData (toolWindowsExifJpeg().getData(), toolWindowsExifJpeg().getSize());
    auto& prefs = QLApplication::getInstance()->v5Prefs;
    prefs.setProperty ("scanGeo", false, nullptr);
    prefs.setProperty ("scanShootDate", true, nullptr);

    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser (chooser);
    // The file the chooser will hand back has to be set before the command runs, as the command
    // asks for it while performing.
    chooser.setAnswer ({ jpeg });
    content.table.selectRangeOfRows (1, 2);   // row 2 holds no record
    EXPECT_TRUE (c.perform (juce::ApplicationCommandTarget::InvocationInfo (8346)));

    auto written = library->getMetadataForRecID (ids[1], false, false);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getValueType ("Picture"), QLCFDictionary::typeData);
    EXPECT_FALSE (field (1, "ShootDate").isEmpty());
    EXPECT_TRUE (field (1, "GPSLat").isEmpty());
    // Row 0 was not selected and must stay without a date, which shows that the picture's data
    // went to the chosen record alone.
    EXPECT_EQ (field (0, "ShootDate"), "");
    EXPECT_FALSE (undo().canUndo());

    // The path is fetched while the controller still exists, since the metrics object is reached
    // through it. The database is opened after the controller is gone.
    const auto analytics = c.getUsageMetrics()->getFile();
    QLAppController::deleteInstance();
    QLAppController::permitNewInstance();
    QLSQLite store;
    ASSERT_TRUE (store.open (analytics.getFullPathName(), false).isEmpty());
    auto statement = store.prepare ("SELECT count(*) FROM log_metrics WHERE type = 5");
    ASSERT_NE (statement, nullptr);
    statement->execute();
    EXPECT_EQ (sqliteRowGetString (statement->fetchRow(), 0), "2");
}

TEST_F (ControllerToolWindows, ACombinedFileBecomesTheCurrentSoundWithNothingSelected)
{
    openLibrary (2);
    auto& c = controller();
    content.table.selectRow (1);
    const auto combined = support.child ("combined.wav");

    // Two calls that must change nothing: one reports failure, the other reports success for a
    // file that does not exist yet. The selection of one row shows that both were ignored.
    c.combinedFileReady (false, combined);
    c.combinedFileReady (true, combined);   // not written
    EXPECT_EQ (content.table.getNumSelectedRows(), 1);

    // Four bytes are enough here, so the controller goes by the file's presence and not by its
    // being playable audio.
    combined.replaceWithText ("RIFF");
    c.combinedFileReady (true, combined);
    EXPECT_EQ (content.table.getNumSelectedRows(), 0);
    EXPECT_EQ (c.getPlayerAttributes().sourceType, 6);
    // With the selection cleared, the sound belongs to no record, which -1 expresses; the file
    // itself is carried in sourceFile.
    EXPECT_EQ (c.getPlayerAttributes().currentRecID, -1);
    EXPECT_EQ (c.getPlayerAttributes().sourceFile, combined);
}
}
