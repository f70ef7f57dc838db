#include "QLTestSupport.h"
#include "QLScopedFileSizeLimit.h"
#include "ChunkFileBuilder.h"
#include "FlacFileBuilder.h"
#include "Mp3FileBuilder.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/formats/FlacMetadata.h"
#include "metadata/id3/ID3LibImpl.h"
#include "metadata/id3/ID3Writer.h"
#include "metadata/formats/PCMReader.h"
#include "metadata/aaf/QLAAF.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <boost/make_shared.hpp>

#include <id3/globals.h>

#include <functional>

/*  Every writer of metadata or sound files, made to fail in ways that are real for root (the
    tests run as root, so a read-only mode would not stop a write): the disk is full (the
    process's file size limit, which binds root too, holds the file at its size), or the file
    turned into a folder after the writer opened it. The write call itself must report the
    failure, and the file must be as it was, with nothing left beside it. */

using qltest::ChunkFileBuilder;

namespace
{
using WriteFailureSizeLimit = qltest::ScopedFileSizeLimit;

/** Sound bytes that are not all zero, so that a test sees whether a write touched them. */
juce::MemoryBlock writeFailureAudio (size_t n)
{
    juce::MemoryBlock block (n);
    for (size_t i = 0; i < n; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) (i * 13 + 5);
    return block;
}

/** Whether two blocks hold the same bytes. MemoryBlock's operator== hands memcmp the null data
    of two empty blocks (a case here: a file the writer was to create and did not). */
bool writeFailureSameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || a == b);
}

/** An RF64 file: ds64 (RIFF size, data size, frames), fmt, data sized 0xFFFFFFFF, then a tail. */
juce::File writeFailureRf64 (const juce::File& file, const juce::MemoryBlock& audio)
{
    auto builder = ChunkFileBuilder::wave ("RF64");
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (0);
    ds64.writeInt64 ((juce::int64) audio.getSize());
    ds64.writeInt64 ((juce::int64) audio.getSize() / 2);
    ds64.writeInt (0);
    builder.chunk ("ds64", ds64.getMemoryBlock()).chunk ("fmt ", qltest::pcmFormat (1, 48000, 16));
    builder.chunkWithSize ("data", 0xFFFFFFFFu, audio, true);
    builder.chunk ("cart", juce::String ("cart body")).chunk ("QLED", juce::String ("old record"));
    auto block = builder.finish();
    auto* b = static_cast<juce::uint8*> (block.getData());
    std::memset (b + 4, 0xFF, 4);
    const auto riffSize = (juce::uint64) block.getSize() - 8;
    for (int i = 0; i < 8; ++i)
        b[20 + i] = (juce::uint8) (riffSize >> (8 * i));
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

/** A record that makes every format's metadata grow. */
boost::shared_ptr<QLCFDictionary> writeFailureRecord()
{
    auto record = boost::make_shared<QLCFDictionary>();
    juce::String text;
    for (int i = 0; i < 400; ++i)
        text << juce::String::toHexString (i * 2654435761u) << ' ';   // hardly compressible
    record->setString (text, "Description");
    record->setString ("Storms", "Category");
    return record;
}

/** A writer: makes the file as it is before the write (none for a writer that creates it), and
    writes through the call whose report is tested, running justBefore once its writer has the
    file open. True when the call reported success. */
struct WriteFailureWriter
{
    const char* name;
    juce::String fileName;
    std::function<void (const juce::File&)> make;
    std::function<bool (const juce::File&, const std::function<void()>& justBefore)> write;
    bool opensBeforeWriting;   // the folder case needs a writer that holds the file between
};

bool writeFailureRecordThrough (MetadataIO& io, const std::function<void()>& justBefore)
{
    justBefore();
    return io.writeRecord (writeFailureRecord(), true, false, nullptr, false, false);
}

std::vector<WriteFailureWriter> writeFailureWriters()
{
    auto pcm = [] (const char* type)
    {
        return [type] (const juce::File& file, const std::function<void()>& justBefore)
        {
            PCMReader reader (file, type);
            return writeFailureRecordThrough (reader, justBefore);
        };
    };
    auto embed = [] (const juce::File& file, const std::function<void()>& justBefore)
    {
        justBefore();
        return embedMetadataInFiles (file, *writeFailureRecord(), 0, nullptr, 0, 0, 0).wasOk();
    };
    auto mp3 = [] (const juce::File& file)
    {
        qltest::writeSilentMp3 (file, 30);
        ID3LibImpl tag (file);
        tag.setTextFrame (ID3FID_TITLE, "Old title", false);
        tag.update();
    };
    auto wave = [] (const juce::File& file)
    {
        // Chunks behind the audio, so the edit moves some of them before it needs room to grow.
        ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", writeFailureAudio (4000))
                                .chunk ("_PMX", juce::String ("<x:xmpmeta/>")).chunk ("cart", juce::String ("cart body"))
                                .chunk ("QLED", juce::String ("old record")).writeTo (file);
    };
    auto flac = [] (const juce::File& file) { qltest::writeFlacFile (file, 8000, 1, 4000, { "TITLE=old" }, 0); };

    return {
        { "WAV chunk editor", "take.wav", wave, pcm ("WAVE"), true },
        { "AIFF chunk editor", "take.aif",
          [] (const juce::File& file)
          {
              ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (1, 1000, 16, 48000))
                                      .chunk ("SSND", writeFailureAudio (2008)).chunk ("APPL", juce::String ("applold!"))
                                      .chunk ("QLED", juce::String ("old record")).writeTo (file);
          },
          pcm ("AIFF"), true },
        { "RF64 chunk editor", "take.rf64", [] (const juce::File& file) { writeFailureRf64 (file, writeFailureAudio (3000)); },
          pcm ("WAVE"), true },
        { "MP3 tag writer", "take.mp3", mp3,
          [] (const juce::File& file, const std::function<void()>& justBefore)
          {
              ID3Writer<ID3LibImpl> writer (file, "MP3 ");
              return writeFailureRecordThrough (writer, justBefore);
          },
          true },
        { "FLAC metadata writer", "take.flac", flac,
          [] (const juce::File& file, const std::function<void()>& justBefore)
          {
              FlacMetadata writer (file, true, "FLAC");
              writer.setInteropBlocks (true);
              return writeFailureRecordThrough (writer, justBefore);
          },
          true },
        { "transfer embedder (WAV)", "embed.wav", wave, embed, false },
        { "transfer embedder (MP3)", "embed.mp3", mp3, embed, false },
        { "transfer embedder (FLAC)", "embed.flac", flac, embed, false },
        { "AAF export", "export.aaf", {},
          [] (const juce::File& file, const std::function<void()>& justBefore)
          {
              QLAAF writer (file.getFullPathName());
              juce::StringPairArray comments;
              comments.set ("Description", "Thunder");
              bool ok = writer.setMobNameAndComments ("export", comments).wasOk() && writer.addAudioChannel (1, 48000, 16).wasOk();
              juce::AudioBuffer<float> buffer (1, 4800);
              for (int i = 0; i < 4800; ++i)
                  buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
              ok = ok && writer.write (buffer, 0, 0) == 4800;
              justBefore();
              return writer.complete().wasOk() && ok;
          },
          true },
    };
}

struct WriteFailureFixture : ::testing::Test
{
    WriteFailureFixture()
    {
        QLXMP::initialise();
        QLMetadataChunkReaders::install();
    }

    qltest::TempFolder temp;
};

TEST_F (WriteFailureFixture, EveryWriterReportsAWriteItCouldNotDoAndLeavesTheFileAsItWas)
{
    enum class Failure { none, diskFull, fileBecameFolder };
    const std::pair<Failure, const char*> failures[] = {
        { Failure::none, "nothing goes wrong" },
        { Failure::diskFull, "the disk is full" },
        { Failure::fileBecameFolder, "the file turned into a folder" },
    };

    int row = 0;
    for (const auto& writer : writeFailureWriters())
    {
        for (const auto& failureCase : failures)
        {
            // A plain copy: C++17 lambdas cannot capture a structured binding.
            const auto failure = failureCase.first;
            const auto failureName = failureCase.second;
            if (failure == Failure::fileBecameFolder && ! writer.opensBeforeWriting)
                continue;
            const auto what = juce::String (writer.name) + ", " + failureName;

            const auto folder = temp.child ("case" + juce::String (++row));
            folder.createDirectory();
            const auto file = folder.getChildFile (writer.fileName);
            if (writer.make)
                writer.make (file);
            juce::MemoryBlock before;
            file.loadFileAsData (before);
            const auto aside = folder.getSiblingFile (folder.getFileName() + "-aside");

            std::unique_ptr<WriteFailureSizeLimit> limit;
            auto justBefore = [&]
            {
                if (failure == Failure::diskFull)
                    limit = std::make_unique<WriteFailureSizeLimit> (file.existsAsFile() ? file.getSize() : 4096);
                if (failure == Failure::fileBecameFolder)
                {
                    if (file.existsAsFile())
                        file.moveFileTo (aside);
                    file.createDirectory();
                }
            };

            qltest::LogCapture log;
            const bool reported = writer.write (file, justBefore);
            limit.reset();

            if (failure == Failure::none)
            {
                EXPECT_TRUE (reported) << what;
                juce::MemoryBlock after;
                file.loadFileAsData (after);
                EXPECT_NE (before, after) << what;
                EXPECT_EQ (1, folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"))
                    << what << ": " << folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*")[1].getFileName();
                continue;
            }

            EXPECT_FALSE (reported) << what;
            if (failure == Failure::diskFull)
            {
                juce::MemoryBlock after;
                file.loadFileAsData (after);
                EXPECT_EQ (before.getSize(), after.getSize()) << what;
                EXPECT_TRUE (writeFailureSameBytes (before, after)) << what << log.lines().joinIntoString ("\n");
                EXPECT_EQ (writer.make ? file.existsAsFile() : false, file.exists()) << what;
            }
            else
            {
                EXPECT_TRUE (file.isDirectory()) << what;
                EXPECT_EQ (0, file.getNumberOfChildFiles (juce::File::findFilesAndDirectories)) << what;
                if (writer.make)
                {
                    juce::MemoryBlock moved;
                    aside.loadFileAsData (moved);
                    EXPECT_TRUE (writeFailureSameBytes (before, moved)) << what;
                }
            }

            // Nothing was left beside the file: no copy, no temporary, no kept original.
            const auto left = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
            juce::StringArray names;
            for (const auto& f : left)
                names.add (f.getFileName());
            EXPECT_EQ (writer.make || failure == Failure::fileBecameFolder ? juce::StringArray (writer.fileName) : juce::StringArray(), names)
                << what;
        }
    }
}

TEST_F (WriteFailureFixture, AChunkEditThatFailsHalfWayPutsBackWhatItHadAlreadyChanged)
{
    // Removing the XMP chunk behind the audio moves the chunks after it down, in place; only then
    // does the new body need room at the end, which a full disk refuses.
    const auto file = ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", writeFailureAudio (4000))
                                              .chunk ("_PMX", juce::String ("<x:xmpmeta/>")).chunk ("cart", juce::String ("cart body"))
                                              .writeTo (temp.child ("half.wav"));
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    qltest::LogCapture log;
    {
        PCMReader reader (file, "WAVE");
        const WriteFailureSizeLimit limit (file.getSize());
        EXPECT_FALSE (reader.writeChunk ("_PMX", juce::MemoryBlock (5000, true)));
    }
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_TRUE (before == after);
    EXPECT_TRUE (log.contains ("failed; the file is as it was"));
}
} // namespace
