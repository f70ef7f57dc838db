/*
 * Verifies the archive format that stores waveform overviews: a protobuf message with the file
 * path and one entry per channel, whose bytes may be zlib-compressed. Blocks go through archive
 * and come back through unarchive, and hand-built messages cover what archive itself does not
 * write. Reading is all or nothing, since a dropped channel would shift the later ones into the
 * wrong place. The last tests pass an archive through a file and an SQLite row, and check the
 * conversion from samples to bytes.
 */
#include "QLTestSupport.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "QLProtoTestBytes.h"

#include "protocol/codec/QLProtoCodec.h"
#include "waveform/cache/QLOverviewSample.h"
#include "waveform/archiver/QLWaveformArchiver.h"
#include "waveforms.ql.h"

#include <sqlite3.h>

using qltest::bytes;
using qltest::hex;

namespace
{
using Block = QLWaveformArchiver::Block;
using Blocks = QLWaveformArchiver::Blocks;

// Takes a std::string with an explicit size, so zero bytes and empty blocks survive; the block
// holds its own copy.
Block blockOf (const std::string& data)
{
    return Block (new juce::MemoryBlock (data.data(), data.size()));
}

// Hex text makes a mismatch readable, and an empty block stays visible as an empty string in its
// position.
std::vector<std::string> hexOfBlocks (const Blocks& blocks)
{
    std::vector<std::string> out;
    for (const auto& block : blocks)
        out.push_back (hex (qltest::stringOf (*block)));
    return out;
}

Blocks unarchive (const std::string& data)
{
    return QLWaveformArchiver::unarchive (data.data(), data.size());
}

// Two channels of max/min pairs, long enough that compression matters.
Blocks stereoOverview()
{
    std::string left, right;
    for (int i = 0; i < 4000; ++i)
    {
        const float level = (float) std::sin (i * 0.01);
        left += (char) QLOverviewSample::toByte (level);
        left += (char) QLOverviewSample::toByte (-level);
        right += (char) QLOverviewSample::toByte (level * 0.5f);
        right += (char) QLOverviewSample::toByte (-level * 0.5f);
    }
    return { blockOf (left), blockOf (right) };
}

// A null archive becomes an empty string, so tests that expect data fail at the parse or the
// comparison instead of dereferencing null.
std::string archiveBytes (const Blocks& blocks, const juce::String& path)
{
    const auto archived = QLWaveformArchiver::archive (blocks, path);
    return archived == nullptr ? std::string() : std::string ((const char*) archived->getData(), archived->getSize());
}
}

TEST (QLWaveformArchiver, ReadsUncompressedEntryOfTheReferenceEncoding)
{
    WaveData message;
    message.set_file_path ("x");
    auto* entry = message.add_channels();
    entry->set_index (0);
    entry->set_data (bytes ("7F 80"));
    entry->set_compressed (false);

    const auto encoded = message.SerializePartialAsString();
    // The path is 0A 01 78, then 12 08 opens an entry of eight bytes: 08 00 is the index, 12 02 7F
    // 80 the data and 18 00 the flag. Index 0 and the false flag are written although they equal
    // the defaults, because they were set explicitly.
    EXPECT_EQ (hex (encoded), "0A 01 78 12 08 08 00 12 02 7F 80 18 00");
    EXPECT_EQ (hexOfBlocks (unarchive (encoded)), std::vector<std::string> { "7F 80" });
}

TEST (QLWaveformArchiver, ArchiveCompressesEachChannelAsZlibAndRoundTrips)
{
    const auto channels = stereoOverview();
    const auto archived = archiveBytes (channels, "/sfx/Thunder.wav");

    WaveData message;
    ASSERT_TRUE (QLProtoCodec::parse (message, archived.data(), archived.size()));
    EXPECT_EQ (message.file_path(), "/sfx/Thunder.wav");
    ASSERT_EQ (message.channels_size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const auto& entry = message.channels (i);
        EXPECT_TRUE (entry.has_index());
        EXPECT_EQ (entry.index(), i);
        EXPECT_TRUE (entry.compressed());
        ASSERT_GE (entry.data().size(), 2u);
        const auto cmf = (unsigned char) entry.data()[0], flg = (unsigned char) entry.data()[1];
        EXPECT_EQ (cmf, 0x78) << "zlib header, deflate with a 15-bit window";
        // The zlib format requires the first two bytes, read as a big-endian number, to be a
        // multiple of 31.
        EXPECT_EQ ((cmf * 256 + flg) % 31, 0u);
        // Each channel is 8000 bytes of a slow sine, repetitive enough that compression must make
        // it smaller.
        EXPECT_LT (entry.data().size(), channels[i]->getSize());
    }

    EXPECT_EQ (hexOfBlocks (unarchive (archived)), hexOfBlocks (channels));
}

TEST (QLWaveformArchiver, ArchiveGivesNothingWithoutAFirstChannel)
{
    EXPECT_EQ (QLWaveformArchiver::archive ({}, "/a.wav"), nullptr);
    // An empty first channel rejects the whole set, even though the second one has data.
    EXPECT_EQ (QLWaveformArchiver::archive ({ blockOf (""), blockOf ("\x7f\x80") }, "/a.wav"), nullptr);

    // An empty later channel is written and read back in its place, so channel 2 stays channel 2.
    const auto archived = archiveBytes ({ blockOf ("\x10\xf0"), blockOf (""), blockOf ("\x20\xe0") }, "/a.wav");
    EXPECT_EQ (hexOfBlocks (unarchive (archived)), (std::vector<std::string> { "10 F0", "", "20 E0" }));
}

TEST (QLWaveformArchiver, UnarchiveTakesEntriesByPositionAndKeepsEmptyChannelsInPlace)
{
    const auto zlib = [] (const std::string& data)
    {
        return qltest::stringOf (*zlibCompressBytes (data.data(), data.size()));
    };
    // An absent optional leaves the field unset, which is different on the wire from setting it to
    // 0 or false.
    auto entry = [] (std::optional<int> index, const std::string& data, std::optional<bool> compressed)
    {
        WaveData_ChannelData e;
        if (index) e.set_index (*index);
        e.set_data (data);
        if (compressed) e.set_compressed (*compressed);
        return e;
    };

    struct Case { const char* what; std::vector<WaveData_ChannelData> entries; std::vector<std::string> blocks; };
    const Case cases[] = {
        { "no entries", {}, {} },
        { "compressed flag absent means raw", { entry (std::nullopt, bytes ("01 02"), std::nullopt) }, { "01 02" } },
        { "raw entry kept even when empty", { entry (0, "", false), entry (1, bytes ("03"), false) }, { "", "03" } },
        { "index out of sequence is ignored", { entry (5, bytes ("01"), false), entry (0, bytes ("02"), false) }, { "01", "02" } },
        { "valid stream of an empty channel keeps its place",
          { entry (0, zlib (bytes ("7F 80")), true), entry (1, zlib (""), true), entry (2, zlib (bytes ("01 FF")), true) },
          { "7F 80", "", "01 FF" } },
    };

    qltest::LogCapture assertionLog;
    for (const auto& c : cases)
    {
        WaveData message;
        for (const auto& e : c.entries)
            *message.add_channels() = e;
        // Partial serialisation writes messages whose required fields may be unset, as in the
        // entry without an index.
        EXPECT_EQ (hexOfBlocks (unarchive (message.SerializePartialAsString())), c.blocks) << c.what;
    }
}

TEST (QLWaveformArchiver, ChannelThatDoesNotInflateMakesTheWholeArchiveDamaged)
{
    const auto zlib = [] (const std::string& data)
    {
        return qltest::stringOf (*zlibCompressBytes (data.data(), data.size()));
    };
    const auto good = zlib (bytes ("7F 80 40 C0"));
    auto flipped = zlib (std::string (4000, '\x11') + "abc");
    // The flip lands in the middle, past the two header bytes, so the stream looks valid at first
    // and the damage shows up only while inflating.
    flipped[flipped.size() / 2] ^= 0x5a;
    // Zeros beyond the 256 MiB cap compress to a few hundred kilobytes.
    const auto oversized = [&]
    {
        // The size is 1024 bytes over the cap, so the stream itself is well formed and only the
        // limit can reject it. The lambda frees the large buffer as soon as the compressed copy
        // exists.
        juce::MemoryBlock zeros (zlibMaxInflatedSize + 1024, true);
        return qltest::stringOf (*zlibCompressBytes (zeros.getData(), zeros.getSize()));
    }();

    struct Case { const char* what; std::string damaged; };
    const Case cases[] = {
        { "no zlib stream", bytes ("01 02 03") },
        { "gzip framing", bytes ("1F 8B 08 00 00 00 00 00 00 03 03 00 00 00 00 00 00 00 00 00") },
        { "stream cut short", good.substr (0, good.size() - 3) },
        { "damaged stream", flipped },
        { "past the inflation cap", oversized },
    };

    qltest::LogCapture assertionLog;
    for (const auto& c : cases)
    {
        // The damaged channel is the middle one: the third must not move up into its place.
        WaveData message;
        for (const auto& data : { good, c.damaged, good })
        {
            auto* e = message.add_channels();
            // The entry has already been added, so its own position is the size minus one.
            e->set_index (message.channels_size() - 1);
            e->set_data (data);
            e->set_compressed (true);
        }
        EXPECT_TRUE (unarchive (message.SerializePartialAsString()).isEmpty()) << c.what;
    }
}

TEST (QLWaveformArchiver, UnreadableArchiveGivesNoChannelsAtAll)
{
    const auto valid = archiveBytes (stereoOverview(), "/a.wav");

    struct Case { const char* what; std::string input; };
    const Case cases[] = {
        { "no bytes", "" },
        { "second entry without data", bytes ("0A 01 78 12 04 08 00 12 00 12 02 08 01") },
        { "truncated archive", valid.substr (0, valid.size() / 2) },
        { "not protobuf", "RIFF....WAVE" },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (unarchive (c.input).isEmpty()) << c.what;

    // A null block is accepted and treated as an archive without channels.
    EXPECT_TRUE (QLWaveformArchiver::unarchiveBlock (nullptr).isEmpty());
}

TEST (QLWaveformArchiver, ArchiveIsStoredAndReadWholeFromSidecarFileAndCacheRow)
{
    const auto channels = stereoOverview();
    const auto archived = QLWaveformArchiver::archive (channels, "/sfx/Thunder.wav");
    ASSERT_NE (archived, nullptr);

    qltest::TempFolder folder;

    const auto sidecar = folder.child ("Thunder.qlwf");
    ASSERT_TRUE (sidecar.replaceWithData (archived->getData(), archived->getSize()));
    juce::MemoryBlock fileContent;
    ASSERT_TRUE (sidecar.loadFileAsData (fileContent));
    EXPECT_EQ (hexOfBlocks (QLWaveformArchiver::unarchive (fileContent.getData(), fileContent.getSize())),
               hexOfBlocks (channels));

    sqlite3* db = nullptr;
    ASSERT_EQ (sqlite3_open (folder.child ("waveforms.sqlite").getFullPathName().toRawUTF8(), &db), SQLITE_OK);
    // The unique hash column is what lets REPLACE overwrite an earlier row for the same hash
    // instead of adding a second one.
    ASSERT_EQ (sqlite3_exec (db, "CREATE TABLE overviews (filepath TEXT, filepathhash TEXT UNIQUE, timestamp INTEGER, overviews BLOB)",
                             nullptr, nullptr, nullptr), SQLITE_OK);

    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ (sqlite3_prepare_v2 (db, "REPLACE into `overviews` (`filepath`, `filepathhash`, `timestamp`,`overviews`) VALUES (?,?,?,?)",
                                   -1, &insert, nullptr), SQLITE_OK);
    sqlite3_bind_text (insert, 1, "/sfx/Thunder.wav", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text (insert, 2, "hash", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64 (insert, 3, 0);
    // The size is passed explicitly because the archive contains zero bytes, and SQLITE_TRANSIENT
    // makes SQLite take its own copy. Parameters count from 1, whereas result columns below count
    // from 0.
    sqlite3_bind_blob (insert, 4, archived->getData(), (int) archived->getSize(), SQLITE_TRANSIENT);
    EXPECT_EQ (sqlite3_step (insert), SQLITE_DONE);
    sqlite3_finalize (insert);

    sqlite3_stmt* select = nullptr;
    ASSERT_EQ (sqlite3_prepare_v2 (db, "SELECT `overviews` from `overviews` where `filepathhash` = ? limit 1", -1, &select, nullptr), SQLITE_OK);
    sqlite3_bind_text (select, 1, "hash", -1, SQLITE_TRANSIENT);
    ASSERT_EQ (sqlite3_step (select), SQLITE_ROW);
    // The pointer belongs to the statement and is valid only until it is stepped, reset or
    // finalized, so the unarchiving has to come before sqlite3_finalize.
    const auto* blob = sqlite3_column_blob (select, 0);
    const auto blobSize = (std::size_t) sqlite3_column_bytes (select, 0);
    EXPECT_EQ (blobSize, archived->getSize());
    EXPECT_EQ (hexOfBlocks (QLWaveformArchiver::unarchive (blob, blobSize)), hexOfBlocks (channels));
    sqlite3_finalize (select);
    // Both statements are finalized by now; sqlite3_close refuses to close a connection that still
    // has open ones.
    sqlite3_close (db);
}

TEST (QLOverviewSample, ScalesBy127RoundsAndClamps)
{
    struct Case { float sample; int byte; };
    const Case cases[] = {
        { 1.0f, 0x7F }, { -1.0f, -0x7F }, { 1.5f, 0x7F }, { -1.5f, -0x80 },
        { 0.0f, 0 }, { 0.5f, 64 }, { -0.5f, -64 }, { 0.003f, 0 }, { 0.004f, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ ((int) QLOverviewSample::toByte (c.sample), c.byte) << c.sample;

    // In two's complement -127 is stored as 81 and -128 as 80, the form in which the bytes appear
    // in an archive.
    EXPECT_EQ (hex (std::string (1, (char) QLOverviewSample::toByte (-1.0f))), "81");
    EXPECT_EQ (hex (std::string (1, (char) QLOverviewSample::toByte (-1.5f))), "80");
}
