/*
 * Checks how metadata from a record is merged into a file's own record, and how the result is
 * written into a WAVE file and read back. The merge tests call buildScanRecord on in-memory
 * dictionaries and look at the file record, which the call changes in place. The later tests build
 * a small wave in a temporary folder, write through MetadataIO or embedMetadataInFiles, then open
 * the file again with a new scanner or PCMReader, so they check what reached the disk.
 */
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/formats/PCMReader.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <boost/make_shared.hpp>

#include <regex>

using qltest::ChunkFileBuilder;

namespace
{
using WriteBackRecord = boost::shared_ptr<QLCFDictionary>;

// Takes pairs as key first, value second, and swaps them in the call because setString expects the
// value before the key. An empty list gives an empty record, which the tests use for a file that
// has no metadata yet.
WriteBackRecord writeBackRecordOf (std::initializer_list<std::pair<const char*, const char*>> values)
{
    auto record = boost::make_shared<QLCFDictionary>();
    for (auto& v : values)
        record->setString (v.second, v.first);
    return record;
}

// GoogleTest constructs a new fixture for each test, so the setup in the constructor has run
// before any test body and each test has its own temp object.
struct WriteBackFixture : ::testing::Test
{
    WriteBackFixture()
    {
        QLXMP::initialise();
        QLMetadataChunkReaders::install();
    }

    // The 48000 in the format chunk is the sample rate the read-back test expects, whatever rate
    // the written record claims.
    juce::File makeWave (const juce::String& name, const juce::MemoryBlock& audio)
    {
        return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", audio)
                                      .writeTo (temp.child (name));
    }

    static juce::MemoryBlock audioOf (const juce::File& file)
    {
        PCMReader reader (file, "WAVE");
        juce::MemoryBlock all;
        file.loadFileAsData (all);
        // The chunk offset points at the chunk's header, so 8 bytes, the four-character id and the
        // 32-bit size, are skipped to reach the samples. The size counts only the samples, so no
        // pad byte is included.
        return juce::MemoryBlock (static_cast<const char*> (all.getData()) + reader.getChunkOffset ("data") + 8,
                                  (size_t) reader.getChunkSize ("data"));
    }

    qltest::TempFolder temp;
};

TEST_F (WriteBackFixture, PersistentIdentifierComesFromTheRecordTheFileOrANewRandomOne)
{
    {
        // The record's own identifier wins over the one already stored in the file.
        auto record = writeBackRecordOf ({ { "_UMID", "abc" } });
        auto fileRecord = writeBackRecordOf ({ { "_PersistentUMID", "fromfile" } });
        QLAudioScanner::buildScanRecord (record, fileRecord, true, nullptr, false, false);
        EXPECT_EQ ("abc", fileRecord->getString ("_PersistentUMID"));
    }
    {
        // With no identifier in the record, the file's existing one must survive the merge.
        auto record = writeBackRecordOf ({ { "Description", "x" } });
        auto fileRecord = writeBackRecordOf ({ { "_PersistentUMID", "fromfile" } });
        QLAudioScanner::buildScanRecord (record, fileRecord, true, nullptr, false, false);
        EXPECT_EQ ("fromfile", fileRecord->getString ("_PersistentUMID"));
    }
    // With no identifier on either side a random one is made. Repeating this 20 times matters
    // because an id with the wrong fixed digits could still match by luck, about once in 64 tries.
    for (int i = 0; i < 20; ++i)
    {
        auto record = writeBackRecordOf ({});
        auto fileRecord = writeBackRecordOf ({});
        QLAudioScanner::buildScanRecord (record, fileRecord, true, nullptr, false, false);
        const auto id = fileRecord->getString ("_PersistentUMID").toStdString();
        // The pattern is a version 4 UUID without dashes: 12 + 1 + 3 + 1 + 15 = 32 lower-case hex
        // digits, with the 13th fixed at 4 and the 17th limited to 8, 9, a or b.
        EXPECT_TRUE (std::regex_match (id, std::regex ("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}"))) << id;
    }
}

TEST_F (WriteBackFixture, IdentifierHistoryKeepsTheLastTen)
{
    auto fileRecord = writeBackRecordOf ({});
    juce::StringArray history;
    for (int i = 0; i < 10; ++i)
        history.add ("id" + juce::String (i));
    fileRecord->setStringArray (history, "_UMIDHistory");

    // The history is already full with id0 to id9. Adding id10 would make eleven, so the oldest,
    // id0, drops out and the list runs from id1 to id10.
    auto record = writeBackRecordOf ({ { "_UMID", "id10" } });
    QLAudioScanner::buildScanRecord (record, fileRecord, true, nullptr, false, false);
    const auto after = fileRecord->getStringArray ("_UMIDHistory");
    ASSERT_EQ (10, after.size());
    EXPECT_EQ ("id1", after[0]);
    EXPECT_EQ ("id10", after[9]);

    // A known identifier adds nothing.
    auto again = writeBackRecordOf ({ { "_UMID", "id5" } });
    QLAudioScanner::buildScanRecord (again, fileRecord, true, nullptr, false, false);
    // Comparing the whole list also shows that a known identifier is not moved to the end.
    EXPECT_EQ (after, fileRecord->getStringArray ("_UMIDHistory"));
}

TEST_F (WriteBackFixture, ProtectedGpsMarkerAndClearedFieldsFollowTheSwitches)
{
    auto fileRecord = writeBackRecordOf ({ { "SampleRate", "48000" }, { "Channels", "2" }, { "FilePath", "/Volumes/A/x.wav" },
                                           { "GPSLat", "1.0" }, { "Notes", "old notes" }, { "_MarkerList", "old" } });
    auto record = writeBackRecordOf ({ { "SampleRate", "96000" }, { "Channels", "6" }, { "FilePath", "/Volumes/B/y.wav" },
                                       { "GPSLat", "9.0" }, { "Description", "new" }, { "_MarkerList", "new" },
                                       { "_UpVotes", "3" }, { "_CueMarkerList", "c" } });
    // Notes is listed here but absent from the record, so the merge clears the file's old value.
    // Description is listed and present, so it is replaced.
    const juce::StringArray fields { "Description", "Notes" };
    QLAudioScanner::buildScanRecord (record, fileRecord, true, &fields, false, false);

    EXPECT_EQ ("48000", fileRecord->getString ("SampleRate"));
    EXPECT_EQ ("2", fileRecord->getString ("Channels"));
    EXPECT_EQ ("/Volumes/A/x.wav", fileRecord->getString ("FilePath"));
    // The file keeps its own FilePath, while the incoming record's path is kept under a separate
    // key.
    EXPECT_EQ ("/Volumes/B/y.wav", fileRecord->getString ("_OrigFilePath"));
    EXPECT_EQ ("1.0", fileRecord->getString ("GPSLat"));
    EXPECT_EQ ("old", fileRecord->getString ("_MarkerList"));
    EXPECT_EQ ("new", fileRecord->getString ("Description"));
    EXPECT_TRUE (fileRecord->isNull ("Notes"));
    EXPECT_FALSE (fileRecord->hasKey ("_UpVotes"));
    EXPECT_FALSE (fileRecord->hasKey ("_CueMarkerList"));
    EXPECT_TRUE (fileRecord->getString ("QLVersion").contains (" Linux - "));

    auto withSwitches = writeBackRecordOf ({ { "GPSLat", "9.0" }, { "_MarkerList", "new" } });
    // The same file record is reused, so it still holds GPSLat 1.0 and the old marker list. With
    // both last arguments true, these are now overwritten.
    QLAudioScanner::buildScanRecord (withSwitches, fileRecord, true, nullptr, true, true);
    EXPECT_EQ ("9.0", fileRecord->getString ("GPSLat"));
    EXPECT_EQ ("new", fileRecord->getString ("_MarkerList"));
}

TEST_F (WriteBackFixture, WithoutKeepAllOnlyTransferKeysTheIdentifierAndVersionArrive)
{
    auto fileRecord = writeBackRecordOf ({});
    auto record = writeBackRecordOf ({ { "Description", "d" }, { "_XferSourceFilePath", "/src.wav" } });
    QLAudioScanner::buildScanRecord (record, fileRecord, false, nullptr, false, false);

    auto keys = fileRecord->getAllKeys();
    // The sort is case-sensitive, which puts the upper-case Q before the underscore, so the
    // expected list has QLVersion first.
    keys.sort (false);
    EXPECT_EQ ((juce::StringArray { "QLVersion", "_PersistentUMID", "_XferSourceFilePath" }), keys);
}

TEST_F (WriteBackFixture, WrittenRecordReadsBackFromTheFileAndTheAudioStays)
{
    juce::MemoryBlock audio (100);
    audio.fillWith (0x5A);
    const auto file = makeWave ("write.wav", audio);

    {
        // The inner scope destroys the writer and its scanner before the file is opened again for
        // reading.
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, true));
        ASSERT_NE (nullptr, io);
        io->writeRecord (writeBackRecordOf ({ { "Description", "Thunder far away" }, { "SampleRate", "8000" } }),
                         true, false, nullptr, false, false);
        EXPECT_FALSE (io->didWriteFail());
    }

    const auto record = QLAudioScanner (file).getMetadata();
    ASSERT_NE (nullptr, record);
    EXPECT_EQ ("Thunder far away", record->getString ("Description"));
    EXPECT_EQ (48000, record->getInt ("SampleRate"));
    EXPECT_EQ (32, record->getString ("_PersistentUMID").length());
    EXPECT_EQ (audio, audioOf (file));

    // A second write of a longer record replaces the first one rather than adding another.
    {
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, true));
        // The temporary string behind toRawUTF8 lives until the end of this full statement, so the
        // pointer stays valid throughout the writeRecord call.
        io->writeRecord (writeBackRecordOf ({ { "Description", juce::String::repeatedString ("long ", 100).toRawUTF8() } }),
                         true, false, nullptr, false, false);
    }
    PCMReader reader (file, "WAVE");
    EXPECT_EQ (0, reader.getWalkFailed());
    EXPECT_TRUE (QLAudioScanner (file).getMetadata()->getString ("Description").startsWith ("long long"));
    // The chunk's end is its offset plus the 8-byte header, its size and a pad byte if the size is
    // odd: a size of 101 takes 8 + 101 + 1 = 110 bytes. Matching the file size proves that nothing
    // follows the chunk, such as leftovers of the first write.
    EXPECT_EQ (reader.getChunkOffset ("QLED") + 8 + reader.getChunkSize ("QLED") + (reader.getChunkSize ("QLED") & 1),
               file.getSize());
    EXPECT_EQ (audio, audioOf (file));
}

TEST_F (WriteBackFixture, TransferEmbedderWritesTheRecordAndReportsAFileItCannotWrite)
{
    const auto file = makeWave ("embed.wav", juce::MemoryBlock (10, true));
    QLCFDictionary record;
    record.setString ("Embedded", "Description");

    EXPECT_TRUE (embedMetadataInFiles (file, record, 1, nullptr, 0, 0, 0).wasOk());
    EXPECT_EQ ("Embedded", QLAudioScanner (file).getMetadata()->getString ("Description"));

    // A file that is no sound file is left alone, which is no failure; a sound file that is not
    // there is one.
    const auto text = temp.child ("notes.txt");
    text.replaceWithText ("not a sound");
    EXPECT_TRUE (embedMetadataInFiles (text, record, 1, nullptr, 0, 0, 0).wasOk());
    EXPECT_EQ (embedMetadataInFiles (temp.child ("gone.wav"), record, 1, nullptr, 0, 0, 0).getErrorMessage(), "no mdwriter");
}
}
