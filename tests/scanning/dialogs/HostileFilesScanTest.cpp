// Folders holding what no sound library should: a FIFO named like a sound, a link back to the
// folder itself, a data chunk claiming far more than the file holds, files named like sounds that
// hold none. Each folder is scanned in this test executable started again as a child process, so
// that a scan that hangs fails its case at the deadline instead of holding up the suite.
#include "../ScanningTestSupport.h"

#include "QLTestChild.h"

#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using HostileFilesScanTest = qlscantest::ImportFixture;

juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    if (bytes.isEmpty())
        file.create();
    else
        file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

juce::MemoryBlock textBytes (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

/** A 16-bit mono WAV file of 200 bytes whose data chunk claims almost 4 GB. */
juce::MemoryBlock wavClaimingFourGigabytes()
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (192);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);       // PCM
    out.writeShort (1);       // one channel
    out.writeInt (48000);
    out.writeInt (96000);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) 0xfffffff0u);
    while (out.getDataSize() < 200)
        out.writeShort (1000);
    return out.getMemoryBlock();
}

struct ScanOutcome
{
    bool ended = false;
    int records = -1;
    juce::String importLog;
};

/** Scans the folder into a library of its own in a child process; waits at most the deadline. */
ScanOutcome scanInChild (qlscantest::ImportFixture& fixture, const juce::String& libraryName, const juce::File& folder)
{
    {
        qlscantest::CountingController maker;
        EXPECT_TRUE (maker.createDatabase (libraryName, "", false).wasOk());
    }
    const auto library = fixture.support.child ("Databases").getChildFile (libraryName + ".sqlite");

    ScanOutcome outcome;
    qltest::ChildProcess child ("hostileFolderScanner", { fixture.support.get().getFullPathName(), library.getFullPathName(), folder.getFullPathName() });
    EXPECT_TRUE (child.isStarted());

    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    juce::String line;
    while (juce::Time::getMillisecondCounter() < deadline
           && child.readLine (line, (int) (deadline - juce::Time::getMillisecondCounter())))
    {
        if (line.startsWith ("records "))
            outcome.records = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
        else if (line == "done")
            outcome.ended = true;
    }
    if (! outcome.ended)
        child.kill();
    outcome.importLog = fixture.support.child ("quillon import log.txt").loadFileAsString();
    return outcome;
}
}

// Scans the folder arguments[2] into the library arguments[1], the support folder arguments[0],
// and prints the number of records the library then holds.
QLTEST_CHILD_PROCESS (hostileFolderScanner)
{
    const qlscantest::ChildScanEnvironment environment { juce::File (arguments[0]) };
    QLSQLiteController controller;
    if (! controller.openDatabaseFile (juce::File (arguments[1])).wasOk())
        return 2;

    {
        qlscantest::LogViewerCloser closer;
        QLFileScannerDialog dialog (&controller, { arguments[2] }, false);
        dialog.runScan();
    }
    std::cout << "records " << controller.getTotalRecordCount() << std::endl;
    std::cout << "done" << std::endl;
    return 0;
}

TEST_F (HostileFilesScanTest, EachFolderIsScannedWithinTheDeadlineAndEveryUnreadableSoundIsLogged)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& folder)> make;
        int records;
        juce::StringArray unreadable;   // names that get "Unable to scan audiofile"
    };

    const Case cases[] = {
        { "a FIFO named like a sound",
          [] (const juce::File& folder)
          {
              qlscantest::writeWav (folder.getChildFile ("good.wav"), 1000);
              ASSERT_EQ (::mkfifo (folder.getChildFile ("x.wav").getFullPathName().toRawUTF8(), 0600), 0);
          }, 1, { "x.wav" } },
        { "a link to the folder itself",
          [] (const juce::File& folder)
          {
              for (auto* name : { "a.wav", "b.wav", "c.wav" })
                  qlscantest::writeWav (folder.getChildFile (name), 1000);
              ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), folder.getChildFile ("again").getFullPathName().toRawUTF8()), 0);
          }, 3, {} },
        { "a link back up from a subfolder",
          [] (const juce::File& folder)
          {
              qlscantest::writeWav (folder.getChildFile ("a.wav"), 1000);
              qlscantest::writeWav (folder.getChildFile ("sub/b.wav"), 1000);
              ASSERT_EQ (::symlink ("..", folder.getChildFile ("sub/up").getFullPathName().toRawUTF8()), 0);
          }, 2, {} },
        { "sounds that hold none",
          [] (const juce::File& folder)
          {
              qlscantest::writeWav (folder.getChildFile ("good.wav"), 1000);
              writeBytes (folder.getChildFile ("empty.wav"), {});
              writeBytes (folder.getChildFile ("empty.aif"), {});
              writeBytes (folder.getChildFile ("empty.caf"), {});
              writeBytes (folder.getChildFile ("riff.wav"), textBytes ("RIFF"));
              writeBytes (folder.getChildFile ("garbage.caf"), textBytes ("caff but nothing a reader could use, not even close"));
              writeBytes (folder.getChildFile ("garbage.sd2"), textBytes ("no resource fork, no data fork, nothing at all here"));
          }, 1, { "empty.wav", "empty.aif", "empty.caf", "riff.wav", "garbage.caf", "garbage.sd2" } },
    };

    int n = 0;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = files.child ("Case" + juce::String (++n));
        folder.createDirectory();
        c.make (folder);

        const auto outcome = scanInChild (*this, "Hostile" + juce::String (n), folder);
        ASSERT_TRUE (outcome.ended) << "the scan did not end within the deadline";
        EXPECT_EQ (outcome.records, c.records);
        for (auto& name : c.unreadable)
            EXPECT_TRUE (outcome.importLog.contains ("Unable to scan audiofile:\r" + folder.getChildFile (name).getFullPathName() + "\r"))
                << name << "\n" << outcome.importLog;
        int lines = 0;
        for (int at = outcome.importLog.indexOf ("Unable to scan audiofile:"); at >= 0; at = outcome.importLog.indexOf (at + 1, "Unable to scan audiofile:"))
            ++lines;
        EXPECT_EQ (lines, c.unreadable.size()) << outcome.importLog;
    }
}

TEST_F (HostileFilesScanTest, ADataChunkClaimingMoreThanTheFileHoldsGivesTheLengthTheFileHolds)
{
    const auto file = writeBytes (files.child ("claims.wav"), wavClaimingFourGigabytes());
    QLAudioScanner scanner (file);
    ASSERT_TRUE (scanner.isValid());
    const auto record = scanner.getMetadata();
    ASSERT_NE (record, nullptr);

    // 200 bytes less the 44 of the header, two bytes a frame.
    EXPECT_EQ (record->getInt64 ("TotalFrames"), (200 - 44) / 2);
    EXPECT_LT (record->getDouble ("_Time"), 0.01);
}
