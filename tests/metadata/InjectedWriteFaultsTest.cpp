/*
 * Puts each metadata writer through a grid of injected system call failures and compares the
 * user's file before and after. A table of writers supplies two functions per kind of file: one
 * makes a small starting file, the other rewrites its metadata and tells whether that worked. The
 * single test crosses this table with the calls, the error codes and the patterns of failure. The
 * fault is armed only around the rewrite, so making the file, reading it back and running the
 * checking tools meet a working disk.
 */
#include "QLTestSupport.h"
#include "ExternalTool.h"
#include "ChunkFileBuilder.h"
#include "FlacFileBuilder.h"
#include "Mp3FileBuilder.h"
#include "QLFaultInjection.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/formats/FlacMetadata.h"
#include "metadata/formats/PCMReader.h"
#include "metadata/id3/ID3LibImpl.h"
#include "metadata/id3/ID3Writer.h"

#include <boost/make_shared.hpp>
#include <id3/globals.h>

#include <cerrno>
#include <functional>

/*  The metadata rewrites of a user's file, with the disk refusing one of the program's system
    calls (write, fsync, close, rename; EIO or ENOSPC), either every such call on the file's
    folder or only one of them. A rewrite that reports success left a file that reads; one that
    meets a failure of its write, fsync or rename reports it, and then the file holds the bytes
    it held before and nothing is left beside it. */

using qltest::ChunkFileBuilder;

namespace
{
// Byte i is i * 13 + 5 modulo 256, so the block starts 5, 18, 31 and repeats only after 256 bytes.
// Audio that a rewrite shifted therefore compares as different, which a run of zeros could hide.
juce::MemoryBlock injectedFaultAudio (size_t n)
{
    juce::MemoryBlock block (n);
    for (size_t i = 0; i < n; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) (i * 13 + 5);
    return block;
}

// Neither text occurs in the files made below, so a rewrite that took effect has to change the
// bytes.
boost::shared_ptr<QLCFDictionary> injectedFaultRecord()
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Thunder rolling over the hills", "Description");
    record->setString ("Storms", "Category");
    return record;
}

// One row of the table. Both functions get the same file: make has to run first, and write returns
// true for a rewrite reported as successful. Rows that leave out isFlac skip the check by the FLAC
// tools.
struct InjectedFaultWriter
{
    const char* name;
    juce::String fileName;
    std::function<void (const juce::File&)> make;
    std::function<bool (const juce::File&)> write;
    bool isFlac = false;
};

std::vector<InjectedFaultWriter> injectedFaultWriters()
{
    // Returns a function because the file is known only when the row runs. The inner lambda copies
    // the pointer, which stays valid since both callers pass a string literal.
    auto pcm = [] (const char* type)
    {
        return [type] (const juce::File& file)
        {
            PCMReader reader (file, type);
            return reader.writeRecord (injectedFaultRecord(), true, false, nullptr, false, false);
        };
    };
    auto flacWriter = [] (const juce::File& file)
    {
        FlacMetadata writer (file, true, "FLAC");
        writer.setInteropBlocks (true);
        return writer.writeRecord (injectedFaultRecord(), true, false, nullptr, false, false);
    };
    return {
        { "WAV", "take.wav",
          [] (const juce::File& file)
          {
              // 4000 bytes are 2000 mono frames of 16 bits. The cart and QLED chunks behind the
              // audio give the rewrite older chunks to deal with.
              ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", injectedFaultAudio (4000))
                                      .chunk ("cart", juce::String ("cart body")).chunk ("QLED", juce::String ("old record"))
                                      .writeTo (file);
          },
          pcm ("WAVE") },
        { "AIFF", "take.aif",
          [] (const juce::File& file)
          {
              // 2008 bytes: the 8 that SSND holds ahead of its samples, then 1000 frames of 2
              // bytes, the frame count given in COMM.
              ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (1, 1000, 16, 48000))
                                      .chunk ("SSND", injectedFaultAudio (2008)).chunk ("QLED", juce::String ("old record"))
                                      .writeTo (file);
          },
          pcm ("AIFF") },
        { "MP3", "take.mp3",
          [] (const juce::File& file)
          {
              qltest::writeSilentMp3 (file, 30);
              ID3LibImpl tag (file);
              tag.setTextFrame (ID3FID_TITLE, "Old title", false);
              tag.update();
          },
          [] (const juce::File& file)
          {
              ID3Writer<ID3LibImpl> writer (file, "MP3 ");
              return writer.writeRecord (injectedFaultRecord(), true, false, nullptr, false, false);
          } },
        // Room in the padding: the blocks fit where the old ones lie.
        { "FLAC with padding", "padded.flac",
          [] (const juce::File& file) { qltest::writeFlacFile (file, 8000, 1, 40000, { "TITLE=old" }, 65536); },
          flacWriter, true },
        // No padding: the whole file is written again.
        { "FLAC without padding", "tight.flac",
          [] (const juce::File& file) { qltest::writeFlacFile (file, 8000, 1, 40000, { "TITLE=old" }, 0); },
          flacWriter, true },
    };
}

// Judges the file by two outside programs: flac -t decodes the audio and metaflac --list walks the
// metadata blocks. Both run even when the first fails, so output holds the text of both for the
// failure message. A tool that did not finish counts as a failure.
bool injectedFaultFlacIsWhole (const juce::File& file, juce::String& output)
{
    const auto run = qltest::runExternalTool ({ "flac", "-t", "-s", file.getFullPathName() },
                                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    const auto listed = qltest::runExternalTool ({ "metaflac", "--list", file.getFullPathName() },
                                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    output = run.output + listed.output;
    return run.finished && run.exitCode == 0 && listed.finished && listed.exitCode == 0;
}

struct InjectedWriteFaults : ::testing::Test
{
    InjectedWriteFaults()
    {
        QLXMP::initialise();
        QLMetadataChunkReaders::install();
    }

    qltest::TempFolder temp;
};
}

TEST_F (InjectedWriteFaults, EveryMetadataRewriteReportsARefusedCallAndLeavesTheFileAsItWas)
{
    const qlfault::Call calls[] = { qlfault::Call::write, qlfault::Call::fsync, qlfault::Call::close, qlfault::Call::rename };
    const int errors[] = { EIO, ENOSPC };
    // skip is the number of matching calls let through first, count the number that then fail,
    // with -1 for no limit: { 4, 1 } passes four calls, fails the fifth and passes the rest.
    struct Pattern { int skip, count; const char* name; };
    // A call late in the write fails where earlier ones already changed the file in place.
    const Pattern patterns[] = { { 0, -1, "every call" }, { 1, 1, "the second call alone" }, { 4, 1, "the fifth call alone" },
                                 { 7, 1, "the eighth call alone" } };

    int row = 0;
    for (const auto& writer : injectedFaultWriters())
        for (const auto call : calls)
            for (const auto error : errors)
                for (const auto& pattern : patterns)
                {
                    const auto what = juce::String (writer.name) + ", " + qlfault::nameOf (call) + " fails with "
                                      + (error == EIO ? "EIO" : "ENOSPC") + ", " + pattern.name;
                    // Each of the 5 * 4 * 2 * 4 = 160 combinations gets a new folder, so the
                    // listing below can't pick up a leftover of an earlier one.
                    const auto folder = temp.child ("case" + juce::String (++row));
                    folder.createDirectory();
                    const auto file = folder.getChildFile (writer.fileName);
                    writer.make (file);
                    juce::MemoryBlock before;
                    file.loadFileAsData (before);

                    qltest::LogCapture log;
                    bool reported = false;
                    int failures = 0;
                    {
                        // The folder's path confines the fault to this case, and the count is read
                        // while the fault is still armed.
                        const qlfault::Armed armed ({ call, error, folder.getFullPathName().toStdString(), pattern.skip, pattern.count });
                        reported = writer.write (file);
                        failures = qlfault::failures();
                    }

                    juce::MemoryBlock after;
                    file.loadFileAsData (after);
                    juce::StringArray left;
                    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                        left.add (f.getFileName());
                    // Comparing the exact list catches both a temporary file left behind and a
                    // user's file that is gone.
                    EXPECT_EQ (juce::StringArray (writer.fileName), left) << what;

                    juce::String judged;
                    if (writer.isFlac)
                        EXPECT_TRUE (injectedFaultFlacIsWhole (file, judged)) << what << "\n" << judged;

                    // Success is also right where the pattern never struck, for instance when a
                    // rewrite makes fewer than eight such calls and only the eighth would fail.
                    if (reported)
                    {
                        // A failed close of a file only read is no failure of the rewrite.
                        if (call != qlfault::Call::close)
                            EXPECT_EQ (failures, 0) << what << "\n" << log.lines().joinIntoString ("\n");
                        EXPECT_NE (before, after) << what;
                        continue;
                    }
                    // A reported failure must come from the injected fault: with no call refused,
                    // the rewrite had no reason to fail.
                    EXPECT_GT (failures, 0) << what << "\n" << log.lines().joinIntoString ("\n");
                    EXPECT_TRUE (before == after) << what << ": " << before.getSize() << " bytes before, " << after.getSize() << " after";
                }
}
