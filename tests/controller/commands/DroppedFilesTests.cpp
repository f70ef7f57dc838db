/*
 * Hands lists of paths to the controller's filesDropped and checks what each list leads to: a
 * script or vendor table copied into the support folder, a scan, a session match, an artwork
 * assignment or a refusal box. The fixture records the boxes, counts rescans through a command
 * target and reloads through a signal, and writes the files to drop into a temporary folder.
 * Unless a test is about having no database, it calls openLibrary first. The answer to a box is
 * set before the drop, and drop also runs what was posted, so expectations can follow it directly.
 */
#include "../ControllerTestSupport.h"

#include "ExternalTool.h"
#include "QLFaultInjection.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <cerrno>

namespace qltest
{
namespace
{
/** Stands in for the main content's command target: counts Rescan Script Folder (8301). */
class RescanTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override  { commands.add (8301); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Rescan Script Folder", {}, "Scripts", 0);
        info.commandID = id;
    }
    bool perform (const InvocationInfo& info) override
    {
        if (info.commandID == 8301)
            ++rescans;
        // True for whatever id arrives, so the command manager takes the command as handled and
        // looks for no other target.
        return true;
    }

    int rescans = 0;
};

/** Closes whatever modal window comes up (the scan's log viewer, which lists the dropped
    scripts a scan cannot read) as a user would. */
class ModalCloser : public juce::Timer
{
public:
    // The timer fires only while a message loop runs, and that includes the loop of a modal
    // window, so a window that blocks the drop is still closed.
    ModalCloser()   { startTimer (50); }
    ~ModalCloser() override  { stopTimer(); }
    void timerCallback() override
    {
        // Without creating: as long as nothing has gone modal there may be no manager, and then
        // there is nothing to cancel.
        if (auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating())
            manager->cancelAllModalComponents();
    }
};

// Member order matters: alertScope refers to alerts and the slot behind reloadCount counts into
// reloads, so each is declared after what it uses and is destroyed before it.
struct DroppedFiles : public ControllerFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    juce::ApplicationCommandManager commands;
    RescanTarget target;
    boost::shared_ptr<QLSQLiteController> library;
    int ids[3] {};
    int reloads = 0;
    boost::signals2::scoped_connection reloadCount;
    TempFolder dropped;
    TestPlayer player;   // a selection loads into it, with no output device to complain about

    // The controller can outlive the members of this fixture, so it must let go of the player
    // before the player is destroyed. A test that never made a controller does not get one here.
    ~DroppedFiles() override
    {
        if (auto* c = QLAppController::getInstanceWithoutCreating())
            c->setPlayer (nullptr);
    }

    // Opens a library of three records and connects the parts that a drop may use. The reload
    // counter is connected last, so the opening itself is not counted and reloads is still 0 at
    // the first drop.
    void openLibrary()
    {
        const char* const names[3] = { "a.wav", "b.wav", "c.wav" };
        openThreeRecordLibrary (library, names, "Description", ids);
        controller().setPlayer (&player);
        // Registering makes 8301 known to the manager; being the first command target is what
        // makes an invocation arrive at target.
        commands.registerAllCommandsForTarget (&target);
        commands.setFirstCommandTarget (&target);
        controller().setCommandManager (&commands);
        reloadCount = controller().databaseReloaded.connect ([this] (QLDatabaseController*) { ++reloads; });
    }

    // Returns the full path, the form in which filesDropped takes its files. Using a name again
    // replaces the earlier contents.
    juce::String file (const juce::String& name, const juce::String& text = "-- script")
    {
        auto f = dropped.child (name);
        f.replaceWithText (text);
        return f.getFullPathName();
    }

    /** A real one-second WAV file of silence. */
    juce::String sound (const juce::String& name)
    {
        auto f = dropped.child (name);
        juce::WavAudioFormat wav;
        // The writer owns the stream and is destroyed on return, which completes the file before
        // the caller drops it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> silence (1, 48000);
        // A new AudioBuffer holds undefined samples until it is cleared.
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        return f.getFullPathName();
    }

    // Only forms the path, so it can be asked about scripts that must not be there. The vendor
    // table lies one level higher, in the support folder itself.
    juce::File installed (const juce::String& name) const
    {
        return app->getSupportFolder().getChildFile ("Scripts").getChildFile (name);
    }

    /** The drop, then what it posted (a rescan of the scripts is invoked asynchronously). */
    void drop (const juce::StringArray& paths)
    {
        // Has to live through both steps below, because a window may come up in the drop itself or
        // in a message it posted.
        ModalCloser closer;
        controller().filesDropped (paths);
        EXPECT_TRUE (deliverPostedMessages());
    }

    // Takes the titles and empties the recorder, so the next call sees only later boxes. A test
    // that also needs the texts or buttons must read them before calling this.
    juce::StringArray titles()
    {
        juce::StringArray t;
        for (auto& a : alerts.alerts())
            t.add (a.title);
        alerts.clear();
        return t;
    }

    // Changes the controller's own permissions through the returned pointer, so the later drops of
    // the test are judged as those of a restricted user whose permission table grants nothing.
    void withoutRights()
    {
        auto perms = controller().getUserPermissions();
        perms->restricted = true;
        perms->setPermissionTable ({});
    }
};

// The same file is dropped twice. First the guard raised by beginResultsDrag ends the drop with a
// log line; once the guard is lifted, the drop gets as far as the database check, which comes
// before any script is copied.
TEST_F (DroppedFiles, OurOwnDragIsOnlyLoggedAndWithoutADatabaseEvenScriptsAreRefused)
{
    auto& c = attached();
    LogCapture log;

    c.beginResultsDrag();
    drop ({ file ("x.lua") });
    EXPECT_TRUE (log.contains ("FilesDropped Ignored because of winFileGuard"));
    // The colon matters: the line of an ignored drop also begins with FilesDropped, but goes on
    // with a space.
    EXPECT_FALSE (log.contains ("FilesDropped:"));
    EXPECT_EQ (alerts.count(), 0);

    c.foregroundChangedSignal();   // the drag out has ended
    drop ({ file ("x.lua") });
    EXPECT_TRUE (log.contains ("FilesDropped:" + dropped.child ("x.lua").getFullPathName()));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "No Active Database");
    EXPECT_EQ (alerts.alerts()[0].text, "To properly scan soundfiles, you need to have an active database.");
    EXPECT_FALSE (installed ("x.lua").exists());
}

TEST_F (DroppedFiles, OnlyALoneVendorScriptByItsExactNameReplacesTheVendorTable)
{
    openLibrary();
    const auto vendor = file ("ucsvendor.lua", "ucsvendor = { vendor = 'ACME' }");
    EXPECT_FALSE (controller().hasUCSVendor());

    drop ({ vendor });
    EXPECT_TRUE (controller().hasUCSVendor());
    EXPECT_TRUE (app->getSupportFolder().getChildFile ("ucsvendor.lua").existsAsFile());
    EXPECT_FALSE (installed ("ucsvendor.lua").exists());
    EXPECT_EQ (target.rescans, 0);

    // In capitals, or with another file, it is an ordinary script.
    drop ({ file ("UCSVENDOR.LUA") });
    // The extension counts in capitals too, while the vendor table's name must match exactly.
    EXPECT_TRUE (installed ("UCSVENDOR.LUA").existsAsFile());
    drop ({ vendor, file ("other.lua") });
    EXPECT_TRUE (installed ("ucsvendor.lua").existsAsFile());
    EXPECT_TRUE (installed ("other.lua").existsAsFile());
    // One rescan for the name in capitals and one for the pair; the lone vendor table added none.
    EXPECT_EQ (target.rescans, 2);
}

TEST_F (DroppedFiles, ScriptsBeforeASoundAreCopiedAndAllAreScannedWithoutARescan)
{
    openLibrary();
    drop ({ file ("one.lua"), file ("two.lua"), sound ("door.wav") });
    EXPECT_TRUE (installed ("one.lua").existsAsFile());
    EXPECT_TRUE (installed ("two.lua").existsAsFile());
    // A sound is scanned where it lies and is not copied into the support folder.
    EXPECT_FALSE (installed ("door.wav").exists());
    EXPECT_EQ (reloads, 1);   // one scan over the whole list
    EXPECT_EQ (target.rescans, 0);
}

TEST_F (DroppedFiles, AnExistingScriptIsOverwrittenSkippedOrEndsTheDrop)
{
    openLibrary();
    // The test writes the installed script before any drop could have made the Scripts folder.
    installed ("a.lua").getParentDirectory().createDirectory();

    // The answer is the index of the button, kept is the text a.lua must hold afterwards, and
    // rescans counts for that one drop.
    struct Case { int answer; const char* kept; int rescans; };
    const Case cases[] = { { 0, "new", 1 }, { 1, "old", 1 }, { 2, "old", 0 } };   // Overwire, Skip, Cancel

    for (const auto& c : cases)
    {
        installed ("a.lua").replaceWithText ("old");
        target.rescans = 0;
        alerts.setAnswer (c.answer);
        // fresh.lua comes first so that it is already copied when the box comes up. Answer 2
        // therefore leaves fresh.lua installed and a.lua at "old", and the drop ends without a
        // rescan.
        drop ({ file ("fresh.lua"), file ("a.lua", "new") });   // the last one exists

        ASSERT_EQ (alerts.count(), 1);
        EXPECT_EQ (alerts.alerts()[0].title, "Script Exists");
        EXPECT_EQ (alerts.alerts()[0].buttons, juce::StringArray ({ "Overwire", "Skip", "Cancel" }));
        alerts.clear();
        EXPECT_EQ (installed ("a.lua").loadFileAsString(), c.kept) << c.answer;
        EXPECT_TRUE (installed ("fresh.lua").existsAsFile());
        EXPECT_EQ (target.rescans, c.rescans) << c.answer;
        // Left in place, it would bring up a box of its own in the next case and upset the count
        // of one.
        installed ("fresh.lua").deleteFile();
    }
    EXPECT_EQ (reloads, 0);
}

// "Overwire" used to delete the script and then copy the new one through a stream nobody checked:
// on a full disk the support folder was left with an empty script, and the vendor table the same.
TEST_F (DroppedFiles, AScriptOrVendorTableThatCannotBeCopiedLeavesTheInstalledOneAsItWas)
{
    openLibrary();
    installed ("a.lua").getParentDirectory().createDirectory();
    installed ("a.lua").replaceWithText ("-- the installed script");
    const auto vendor = app->getSupportFolder().getChildFile ("ucsvendor.lua");
    vendor.replaceWithText ("ucsvendor = { vendor = 'ACME' }");
    const auto newScript = file ("a.lua", "-- a newer script");
    const auto newVendor = file ("ucsvendor.lua", "ucsvendor = { vendor = 'Other' }");
    LogCapture log;
    {
        // Writes under the support folder fail with ENOSPC while this object lives. The files to
        // drop are written before it, and the checks come after the block has ended it.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, app->getSupportFolder().getFullPathName().toStdString(), 0, -1 });
        alerts.setAnswer (0);   // Overwire
        drop ({ newScript });
        // A lone vendor table is replaced without a question, so this drop adds no box.
        drop ({ newVendor });
    }
    EXPECT_EQ (installed ("a.lua").loadFileAsString(), "-- the installed script");
    EXPECT_EQ (vendor.loadFileAsString(), "ucsvendor = { vendor = 'ACME' }");
    EXPECT_TRUE (log.contains ("Unable to copy " + newScript + " to " + installed ("a.lua").getFullPathName()));
    // Not reported beyond the log: the drop goes on as it did.
    EXPECT_EQ (titles(), juce::StringArray ("Script Exists"));
    // The script's drop asks for its rescan although the copy failed; the vendor table's drop asks
    // for none.
    EXPECT_EQ (target.rescans, 1);
}

TEST_F (DroppedFiles, AScriptDroppedFromWhereItIsInstalledStaysAsItWas)
{
    openLibrary();
    const auto script = installed ("kept.lua");
    script.getParentDirectory().createDirectory();
    script.replaceWithText ("-- the only copy");
    const auto before = dropped.child ("kept-before.lua");
    ASSERT_TRUE (script.copyFileTo (before));

    // Under its own path, and through a link elsewhere that leads to it; the answer would be
    // "Overwire" were a box shown.
    const auto link = dropped.child ("link-to-kept.lua");
    // The link has another name and another folder, so comparing names or path strings would not
    // show that it is the same file.
    ASSERT_TRUE (script.createSymbolicLink (link, true));
    const auto vendor = app->getSupportFolder().getChildFile ("ucsvendor.lua");
    vendor.replaceWithText ("ucsvendor = { vendor = 'ACME' }");
    const auto vendorBefore = dropped.child ("vendor-before.lua");
    ASSERT_TRUE (vendor.copyFileTo (vendorBefore));

    for (const auto& path : { script.getFullPathName(), link.getFullPathName() })
    {
        SCOPED_TRACE (path);
        // With 0 a box shown by mistake would go on to overwrite, so the comparison below would
        // meet the result as well.
        alerts.setAnswer (0);
        drop ({ path });
        EXPECT_EQ (alerts.count(), 0) << "asked whether to overwrite a script with itself";
        alerts.clear();
        ASSERT_TRUE (script.existsAsFile());
        EXPECT_EQ (runExternalTool ({ "cmp", before.getFullPathName(), script.getFullPathName() }).exitCode, 0);
    }

    drop ({ vendor.getFullPathName() });
    ASSERT_TRUE (vendor.existsAsFile());
    EXPECT_EQ (runExternalTool ({ "cmp", vendorBefore.getFullPathName(), vendor.getFullPathName() }).exitCode, 0);
    EXPECT_TRUE (controller().hasUCSVendor());
}

TEST_F (DroppedFiles, ASingleFileIsMatchedAsASessionAssignedAsArtworkOrScannedByItsRights)
{
    openLibrary();
    LogCapture log;

    // The extension alone picks the session matching: the text is no session, yet the matching
    // starts and nothing is scanned.
    drop ({ file ("mix.ptx", "no session") });
    EXPECT_TRUE (log.contains ("Matching ProTools Session:" + dropped.child ("mix.ptx").getFullPathName()));
    EXPECT_EQ (reloads, 0);

    juce::Image picture (juce::Image::RGB, 4, 4, true);
    {
        auto jpg = dropped.child ("X.JPG");
        juce::FileOutputStream out (jpg);
        ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (picture, out));
    }
    // Artwork goes to the selected records, so there has to be a selection.
    content.table.selectRow (0);
    const auto refreshes = content.refreshes;
    drop ({ dropped.child ("X.JPG").getFullPathName() });
    EXPECT_EQ (content.refreshes, refreshes + 1);   // assigned to the selection
    EXPECT_EQ (alerts.count(), 0);

    drop ({ file ("bad.png", "not an image") });
    EXPECT_EQ (titles(), juce::StringArray ("Invalid Artwork"));

    drop ({ sound ("door.wav") });
    EXPECT_EQ (reloads, 1);

    withoutRights();
    // The two files accepted above are dropped again, so only the missing rights can explain the
    // refusals. Artwork asks for the right to edit, a sound for the right to scan.
    drop ({ dropped.child ("X.JPG").getFullPathName() });
    drop ({ dropped.child ("door.wav").getFullPathName() });
    const auto refused = alerts.alerts();
    ASSERT_EQ (refused.size(), 2u);
    EXPECT_EQ (refused[0].text, "Sorry, you do not have permission to edit records in this database.");
    EXPECT_EQ (refused[1].text, "Sorry, you do not have permission to scan sounds into this database.");
    EXPECT_EQ (refused[1].title, "No Permission");
    EXPECT_EQ (reloads, 1);
}
}
}
