// Folders holding what no sound library should: a FIFO named like a sound, a link back to the
// folder itself, links that lead nowhere, a data chunk claiming far more than the file holds, files named like sounds that
// hold none. Each folder is scanned in this test executable started again as a child process, so
// that a scan that hangs fails its case at the deadline instead of holding up the suite.
#include "../ScanningTestSupport.h"

#include "ExternalTool.h"
#include "QLTestChild.h"

#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <filesystem>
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
    int assertions = -1;   // the framework's assertion lines in the program's log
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
        else if (line.startsWith ("assertions "))
            outcome.assertions = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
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

    qltest::LogCapture log;
    {
        qlscantest::LogViewerCloser closer;
        QLFileScannerDialog dialog (&controller, { arguments[2] }, false);
        dialog.runScan();
    }
    int assertions = 0;
    for (auto& line : log.lines())
        assertions += line.contains ("JUCE Assertion failure") ? 1 : 0;
    std::cout << "assertions " << assertions << std::endl;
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
        juce::StringArray brokenLinks {};   // names that get "Broken link, not scanned"
        juce::StringArray notUtf8 {};       // names, escaped, that get "Not scanned, the name is not UTF-8"
        juce::StringArray picturesNotRead {};   // "name: why" lines of "Folder picture not read"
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
        { "links that lead nowhere",
          [] (const juce::File& folder)
          {
              qlscantest::writeWav (folder.getChildFile ("good.wav"), 1000);
              for (auto* name : { "gone.wav", "gone.aif", "Gone Folder", "sub/gone.flac" })
              {
                  folder.getChildFile (name).getParentDirectory().createDirectory();
                  ASSERT_EQ (::symlink ("/nonexistent/elsewhere", folder.getChildFile (name).getFullPathName().toRawUTF8()), 0);
              }
          }, 1, {}, { "gone.wav", "gone.aif", "Gone Folder", "sub/gone.flac" } },
        { "names that are no UTF-8",
          [] (const juce::File& folder)
          {
              const auto good = folder.getChildFile ("good.wav");
              qlscantest::writeWav (good, 1000);
              ASSERT_TRUE (good.copyFileTo (folder.getChildFile (juce::String::fromUTF8 ("caf\xc3\xa9.wav"))));
              const auto raw = folder.getFullPathName().toStdString() + "/";
              std::filesystem::copy_file (good.getFullPathName().toStdString(), raw + "caf\xe9.wav");   // Latin-1
              std::filesystem::create_directory (raw + "Take \xff\xfe");                              // a folder
              std::filesystem::copy_file (good.getFullPathName().toStdString(), raw + "Take \xff\xfe/in.wav");
          }, 2, {}, {}, { "caf\\xe9.wav", "Take \\xff\\xfe" } },
        // Files named like MP3s that hold no MPEG audio: the tag reader looked for a first frame
        // to the end of the file, a kilobyte at a time (2 GB took minutes). Sparse: no disk is filled.
        { "MP3s of zeros, with and without a tag",
          [] (const juce::File& folder)
          {
              qlscantest::writeWav (folder.getChildFile ("good.wav"), 1000);
              const juce::uint8 tag[26] = { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 16 };
              writeBytes (folder.getChildFile ("tagged.mp3"), juce::MemoryBlock (tag, sizeof (tag)));
              writeBytes (folder.getChildFile ("zeros.mp3"), {});
              for (auto* name : { "tagged.mp3", "zeros.mp3" })
                  std::filesystem::resize_file (folder.getChildFile (name).getFullPathName().toStdString(), (std::uintmax_t) 2 << 30);
          }, 1, { "tagged.mp3", "zeros.mp3" } },
        // Pictures that are not what their names say: a FIFO would block the scan for ever, a link
        // to /dev/zero would be read until memory ends, and a huge picture is no folder picture.
        { "a FIFO named like the folder's picture",
          [] (const juce::File& folder)
          {
              qlscantest::writeWav (folder.getChildFile ("a.wav"), 1000);
              qlscantest::writeWav (folder.getChildFile ("b.wav"), 1000);
              ASSERT_EQ (::mkfifo (folder.getChildFile ("cover.jpg").getFullPathName().toRawUTF8(), 0600), 0);
          }, 2, {}, {}, {}, { "cover.jpg: is not a regular file" } },
        { "a picture name linked to /dev/zero",
          [] (const juce::File& folder)
          {
              qlscantest::writeWav (folder.getChildFile ("a.wav"), 1000);
              ASSERT_EQ (::symlink ("/dev/zero", folder.getChildFile ("cover.png").getFullPathName().toRawUTF8()), 0);
          }, 1, {}, {}, {}, { "cover.png: is not a regular file" } },
        { "a folder picture past 64 MB",
          [] (const juce::File& folder)
          {
              qlscantest::writeWav (folder.getChildFile ("a.wav"), 1000);
              qlscantest::writeWav (folder.getChildFile ("b.wav"), 1000);
              const auto big = folder.getChildFile ("cover.jpeg").getFullPathName().toStdString();
              std::filesystem::copy_file (qlscantest::writeImage (folder.getChildFile ("small.tmp"), 64, 64, juce::Colours::red, false)
                                              .getFullPathName().toStdString(), big);
              folder.getChildFile ("small.tmp").deleteFile();
              std::filesystem::resize_file (big, 65 * 1024 * 1024);   // sparse: no disk is filled
          }, 2, {}, {}, {}, { "cover.jpeg: is larger than 64 MB" } },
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
        // One whole line per file, its path on it; no carriage return but the line ends'.
        EXPECT_EQ (outcome.assertions, 0);
        const auto lines = juce::StringArray::fromLines (outcome.importLog);
        EXPECT_FALSE (outcome.importLog.containsChar ('\r')) << outcome.importLog;
        const auto count = [&lines] (const juce::String& start)
        {
            int n = 0;
            for (auto& l : lines)
                n += l.startsWith (start) ? 1 : 0;
            return n;
        };
        for (auto& name : c.unreadable)
            EXPECT_TRUE (lines.contains ("Unable to scan audiofile:" + folder.getChildFile (name).getFullPathName()))
                << name << "\n" << outcome.importLog;
        EXPECT_EQ (count ("Unable to scan audiofile:"), c.unreadable.size()) << outcome.importLog;
        for (auto& name : c.brokenLinks)
            EXPECT_TRUE (lines.contains ("Broken link, not scanned:" + folder.getChildFile (name).getFullPathName() + " -> /nonexistent/elsewhere"))
                << name << "\n" << outcome.importLog;
        EXPECT_EQ (count ("Broken link, not scanned:"), c.brokenLinks.size()) << outcome.importLog;
        for (auto& name : c.notUtf8)
            EXPECT_TRUE (lines.contains ("Not scanned, the name is not UTF-8:" + folder.getFullPathName() + "/" + name))
                << name << "\n" << outcome.importLog;
        EXPECT_EQ (count ("Not scanned, the name is not UTF-8:"), c.notUtf8.size()) << outcome.importLog;
        for (auto& entry : c.picturesNotRead)
            EXPECT_TRUE (lines.contains ("Folder picture not read: " + folder.getChildFile (entry.upToFirstOccurrenceOf (": ", false, false)).getFullPathName()
                                         + " " + entry.fromFirstOccurrenceOf (": ", false, false)))
                << entry << "\n" << outcome.importLog;
        EXPECT_EQ (count ("Folder picture not read: "), c.picturesNotRead.size()) << outcome.importLog;

        // The framework's folder walk cannot name what is no UTF-8, so cannot delete it either.
        std::error_code ignored;
        std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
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

TEST_F (HostileFilesScanTest, ACutShortFlacOrMp3GivesTheLengthItHoldsAsADecoderFindsIt)
{
    // ffmpeg decodes what each file holds (soxi, like the header, gives the full length).
    const auto decodedFrames = [] (const juce::File& file) -> juce::int64
    {
        const auto raw = file.getSiblingFile (file.getFileName() + ".raw");
        const auto run = qltest::runExternalTool ({ "ffmpeg", "-v", "quiet", "-y", "-i", file.getFullPathName(), "-f", "s16le", "-ac", "1",
                                                    raw.getFullPathName() });
        EXPECT_TRUE (run.finished) << file.getFileName();
        const auto frames = raw.getSize() / 2;
        raw.deleteFile();
        return frames;
    };

    const auto flac = files.child ("whole.flac");
    ASSERT_EQ (qltest::runExternalTool ({ "sox", "-n", "-r", "48000", "-c", "1", "-b", "16", flac.getFullPathName(), "synth", "3", "noise" }).exitCode, 0);
    const auto mp3 = files.child ("whole.mp3");
    ASSERT_EQ (qltest::runExternalTool ({ "ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i", "sine=f=440:d=3", "-c:a", "libmp3lame",
                                          "-b:a", "128k", mp3.getFullPathName() }).exitCode, 0);

    struct Case { const char* name; juce::File source; double share; juce::int64 tolerance; };
    const Case cases[] = {
        { "whole.flac", flac, 1.0, 0 },        { "half.flac", flac, 0.5, 4096 },     { "header.flac", flac, -200, 0 },
        { "whole.mp3", mp3, 1.0, 44100 },      { "half.mp3", mp3, 0.4, 2304 },       { "header.mp3", mp3, -200, 1152 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = files.child (c.name);
        if (file != c.source)
        {
            ASSERT_TRUE (c.source.copyFileTo (file));
            const auto size = c.share < 0 ? (juce::int64) -c.share : (juce::int64) ((double) c.source.getSize() * c.share);
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
        }

        const auto held = decodedFrames (file);
        QLAudioScanner scanner (file);
        const auto record = scanner.isValid() ? scanner.getMetadata() : nullptr;
        const auto frames = record != nullptr ? record->getInt64 ("TotalFrames") : 0;
        EXPECT_NEAR ((double) frames, (double) held, (double) c.tolerance) << "decoded " << held;
        if (record != nullptr && record->getDouble ("SampleRate") > 0)
            EXPECT_NEAR (record->getDouble ("_Time"), (double) held / record->getDouble ("SampleRate"), 1.0);
    }
}
