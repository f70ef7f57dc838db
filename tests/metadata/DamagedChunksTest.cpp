#include "QLTestChild.h"
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"
#include "ExternalTool.h"
#include "Mp3FileBuilder.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/ID3LibImpl.h"
#include "metadata/formats/PCMReader.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <boost/make_shared.hpp>

#include <id3/globals.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

// Sound files whose chunks claim sizes and counts beyond what the file holds (the fuzz target
// riff_chunks found them): they read without allocating what they claim.

#if defined(__SANITIZE_ADDRESS__)
 #define QL_DAMAGED_CHUNKS_UNDER_ASAN 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QL_DAMAGED_CHUNKS_UNDER_ASAN 1
 #endif
#endif

using qltest::ChunkFileBuilder;

// Reads a file through the gateway with the address space capped 128 MB above what the process
// holds, and prints one value of the record ("none" without a record, "absent" without the key).
// Under AddressSanitizer, which reserves terabytes for its shadow memory, there is no cap.
namespace
{
void capMemoryAboveWhatIsHeld()
{
#if ! defined(QL_DAMAGED_CHUNKS_UNDER_ASAN)
    long pages = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose (statm);
    }
    if (pages > 0)
    {
        rlimit cap {};
        cap.rlim_cur = cap.rlim_max = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + (rlim_t) (128 << 20);
        ::setrlimit (RLIMIT_AS, &cap);
    }
#endif
}
}

QLTEST_CHILD_PROCESS (readRecordUnderMemoryCap)
{
    capMemoryAboveWhatIsHeld();
    QLMetadataChunkReaders::install();
    const auto record = QLAudioScanner (juce::File (arguments[0])).getMetadata();
    std::cout << (record != nullptr ? record->getString (arguments[1], "absent") : juce::String ("none")) << std::endl;
    return 0;
}

namespace
{
/** An ID3v2.4 tag with one title frame whose header claims the largest size a tag can have. */
juce::MemoryBlock damagedOverlongTag (const char* title)
{
    juce::MemoryOutputStream out;
    out.write ("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10);
    const auto length = (int) std::strlen (title) + 1;
    out.write ("TIT2", 4);
    out.writeIntBigEndian (length);   // synchsafe for lengths below 128
    out.writeShort (0);
    out.writeByte (3);                // UTF-8
    out.write (title, (size_t) length - 1);
    return out.getMemoryBlock();
}
}

// Opens a sound for audition with the address space capped as above and prints its length in
// frames and the first sample of its first block ("none" when it does not open). With a second
// argument "streamed" the sound is opened as an http URL whose stream holds the file's bytes.
QLTEST_CHILD_PROCESS (decodeUnderMemoryCap)
{
    capMemoryAboveWhatIsHeld();
    QLMetadataChunkReaders::install();
    auto path = arguments[0];
    if (arguments[1] == "streamed")
    {
        const juce::File file (arguments[0]);
        QTManager::setHttpStreamFactory ([file] (const juce::String&) -> std::unique_ptr<juce::InputStream>
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            return std::make_unique<juce::MemoryInputStream> (std::move (bytes));
        });
        path = "http://127.0.0.1:9/" + file.getFileName();
    }
    auto decoder = QTManager::createProcessor (path, false, -1);
    if (decoder == nullptr)
    {
        std::cout << "none" << std::endl;
        return 0;
    }
    decoder->prepareToPlay (16, 48000.0);
    juce::AudioBuffer<float> buffer (decoder->getNumChannels(), 16);
    juce::AudioSourceChannelInfo info (&buffer, 0, 16);
    decoder->getNextAudioBlock (info);
    // To a tenth: the read chain may smooth the first samples.
    std::cout << decoder->getTotalLength() << " " << juce::String (buffer.getSample (0, 0), 1) << std::endl;
    return 0;
}

TEST (DamagedChunks, ClaimedSizesAreNeverAllocated)
{
    const struct { const char* name; const char* fileName; std::function<ChunkFileBuilder()> build; const char* key; const char* expected; } cases[] = {
        // JUCE's WAV reader allocates a bext chunk at the size it claims: it never sees this one.
        { "bext claiming 4 GB", "bext.wav", []
          {
              return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", qltest::silence (64))
                  .chunkWithSize ("bext", 0xFFFFFF00u, qltest::silence (40), false);
          }, "SampleRate", "48000" },
        { "smpl claiming 4 GB before the audio", "smpl.wav", []
          {
              return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (2, 44100, 24))
                  .chunkWithSize ("smpl", 0xFFFFFFF0u, qltest::silence (36), false);
          }, "Channels", "2" },
        // TagLib asks the tag's stream for the 256 MB the header claims.
        { "ID3 chunk claiming 256 MB", "id3.wav", []
          {
              return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", qltest::silence (64))
                  .chunk ("ID3 ", damagedOverlongTag ("Door slam"));
          }, "TrackTitle", "Door slam" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qltest::TempFolder temp;
        const auto file = c.build().writeTo (temp.child (c.fileName));

        qltest::ChildProcess child ("readRecordUnderMemoryCap", { file.getFullPathName(), c.key });
        juce::String line;
        ASSERT_TRUE (child.readLine (line, qltest::waitMilliseconds));
        EXPECT_EQ (c.expected, line);
        EXPECT_EQ (0, child.waitForExit (qltest::waitMilliseconds));
    }
}

// Audition decodes such files too (the fuzz target audition_decoders found a bext chunk claiming
// 3 GB), from the file or streamed over HTTP alike: JUCE's reader gets their format chunks and
// their audio, never the chunks it would allocate at their claimed sizes: it plays the audio the
// walk reaches, and refuses a file whose audio lies past a chunk that claims more than the file
// holds.
TEST (DamagedChunks, AuditionDecodesFilesWhoseChunksClaimGigabytesWithoutAllocatingThem)
{
    juce::MemoryBlock audio (128);
    for (size_t i = 0; i < audio.getSize(); i += 2)
        audio[i + 1] = 0x40;   // 16-bit samples of 0x4000: a half
    const struct { const char* name; const char* fileName; std::function<ChunkFileBuilder()> build; const char* expected; } cases[] = {
        { "bext claiming 4 GB before the audio", "bext.wav", [&]
          {
              return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16))
                  .chunkWithSize ("bext", 0xFFFFFF00u, qltest::silence (40), false).chunk ("data", audio);
          }, "none" },
        { "smpl claiming 4 GB after the audio", "smpl.wav", [&]
          {
              return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", audio)
                  .chunkWithSize ("smpl", 0xFFFFFFF0u, qltest::silence (36), false);
          }, "64 0.5" },
        { "cue claiming 4 GB after the audio", "cue.wav", [&]
          {
              return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", audio)
                  .chunkWithSize ("cue ", 0xFFFFFFF0u, qltest::silence (24), false);
          }, "64 0.5" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qltest::TempFolder temp;
        const auto file = c.build().writeTo (temp.child (c.fileName));
        for (const auto* how : { "file", "streamed" })
        {
            SCOPED_TRACE (how);
            qltest::ChildProcess child ("decodeUnderMemoryCap", { file.getFullPathName(), how });
            juce::String line;
            ASSERT_TRUE (child.readLine (line, qltest::waitMilliseconds));
            EXPECT_EQ (c.expected, line);
            EXPECT_EQ (0, child.waitForExit (qltest::waitMilliseconds));
        }
    }
}

TEST (DamagedChunks, AudioValuesComeFromTheFormatChunksWhateverFollows)
{
    qltest::TempFolder temp;
    QLMetadataChunkReaders::install();

    // An AIFF marker chunk that claims 65535 markers in four bytes: JUCE's reader would read
    // them all past the end of the file.
    const auto aiff = ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (2, 1000, 16, 44100))
                          .chunk ("MARK", juce::MemoryBlock ("\xff\xff\x00\x01", 4))
                          .chunk ("COMT", juce::MemoryBlock ("\xff\xff\x00\x00", 4))
                          .chunk ("SSND", qltest::silence (8 + 4000))
                          .writeTo (temp.child ("markers.aif"));
    PCMReader reader (aiff, "AIFF");
    const auto& values = reader.getTechnicalValues();
    EXPECT_EQ (44100, (int) values.getProperty ("SampleRate"));
    EXPECT_EQ (2, (int) values.getProperty ("Channels"));
    EXPECT_EQ (16, (int) values.getProperty ("BitDepth"));
    EXPECT_EQ (1000, (int) values.getProperty ("TotalFrames"));
    EXPECT_EQ (0, reader.getWalkFailed());

    // An RF64 file whose ds64 gives the audio nearly 2^63 bytes: the walk keeps what the file holds.
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (0x7FFFFFFFFFFFFFF0);
    ds64.writeInt64 (0x7FFFFFFFFFFFFFF0);
    ds64.writeInt64 (0);
    ds64.writeInt (0);
    auto rf64 = ChunkFileBuilder::wave ("RF64").chunk ("ds64", ds64.getMemoryBlock()).chunk ("fmt ", qltest::pcmFormat (1, 48000, 16));
    const auto dataOffset = rf64.position();
    rf64.chunkWithSize ("data", 0xFFFFFFFFu, qltest::silence (100), false);
    PCMReader huge (rf64.writeTo (temp.child ("huge.wav")), "WAVE");
    EXPECT_TRUE (huge.isRF64());
    EXPECT_EQ (dataOffset, huge.getChunkOffset ("data"));
    EXPECT_EQ (100, huge.getChunkSize ("data"));
    EXPECT_EQ (1, huge.getWalkFailed());
    EXPECT_EQ (48000, (int) huge.getTechnicalValues().getProperty ("SampleRate"));
    EXPECT_EQ (50, (int) huge.getTechnicalValues().getProperty ("TotalFrames"));   // the 100 bytes held

    // A ".wav" file of another form (here MPEG frames after a RIFF head with no WAVE) is not
    // handed to JUCE's other decoders, whose MP3 reader indexes past its tables on such bytes.
    juce::MemoryOutputStream mpeg;
    mpeg.write ("RIFF\xb0\x02\x00\x00\x00\x00Door", 14);
    for (int i = 0; i < 8; ++i)
    {
        mpeg.write ("\xff\xfb\x90\x00", 4);
        mpeg.writeRepeatedByte (0, 413);
    }
    const auto other = temp.child ("other.wav");
    other.replaceWithData (mpeg.getData(), mpeg.getDataSize());
    PCMReader notWave (other, "WAVE");
    EXPECT_FALSE (notWave.getTechnicalValues().hasProperty ("SampleRate"));
    EXPECT_TRUE (notWave.getIndexedKeys().isEmpty());
}

namespace
{
/** A v2.3 frame: id, size, flags and body. */
void damagedFrame (juce::MemoryOutputStream& out, const char* id, juce::uint16 flags, const juce::MemoryBlock& body)
{
    out.write (id, 4);
    out.writeIntBigEndian ((int) body.getSize());
    out.writeShortBigEndian ((short) flags);
    out.write (body.getData(), body.getSize());
}

/** A v2.3 tag of the frames, its size in the header; extraSize is added to the size it claims. */
juce::MemoryBlock damagedTag (const std::function<void (juce::MemoryOutputStream&)>& frames, int extraSize = 0, juce::uint8 flags = 0)
{
    juce::MemoryOutputStream body;
    frames (body);
    const auto size = (int) body.getDataSize() + extraSize;
    juce::MemoryOutputStream out;
    out.write ("ID3\x03\x00", 5);
    out.writeByte ((char) flags);
    for (int shift : { 21, 14, 7, 0 })
        out.writeByte ((char) ((size >> shift) & 0x7f));
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock damagedText (const char* text)
{
    juce::MemoryBlock block ("\0", 1);
    block.append (text, std::strlen (text));
    return block;
}
}

// id3lib trusts every size it reads and crashes on compressed frames whose sizes lie (the fuzz
// target riff_chunks found one in an ID3 chunk): such tags never reach it.
TEST (DamagedChunks, Id3libIsGivenOnlyTagsItCanParse)
{
    const auto title = [] (juce::MemoryOutputStream& out) { damagedFrame (out, "TIT2", 0, damagedText ("Door slam")); };
    const struct { const char* name; juce::MemoryBlock bytes; bool safe; } cases[] = {
        { "plain frames and padding", damagedTag ([&] (auto& out) { title (out); out.writeRepeatedByte (0, 16); }), true },
        { "not a tag", juce::MemoryBlock ("RIFF....WAVE", 12), true },
        { "compressed frame", damagedTag ([&] (auto& out) { title (out); damagedFrame (out, "TCON", 0x0080, juce::MemoryBlock ("\0\0\x10\0(12)", 8)); }), false },
        { "encrypted frame", damagedTag ([&] (auto& out) { damagedFrame (out, "TCON", 0x0040, damagedText ("Foley")); }), false },
        { "frame past the tag", damagedTag ([&] (auto& out) { title (out); out.write ("TPE1\0\0\x01\0\0\0", 10); }), false },
        { "tag past the block", damagedTag (title, 100), false },
        { "size not synchsafe", juce::MemoryBlock ("ID3\x03\x00\x00\x00\x00\x00\x80", 10), false },
        { "extended header past the tag", damagedTag ([] (auto& out) { out.writeIntBigEndian (1000); out.writeIntBigEndian (0); }, 0, 0x40), false },
        { "frame id of other bytes", damagedTag ([] (auto& out) { damagedFrame (out, "T\x01T2", 0, damagedText ("x")); }), false },
        // Undone unsynchronisation ("FF 00" is "FF") makes the frame fit.
        { "unsynchronised", damagedTag ([] (auto& out) { damagedFrame (out, "TIT2", 0, juce::MemoryBlock ("\0\xff\0x", 4)); }, 0, 0x80), false },
        { "unsynchronised, sizes after undoing", damagedTag ([] (auto& out) { damagedFrame (out, "TIT2", 0, juce::MemoryBlock ("\0\xff", 2)); out.writeByte (0); }, 0, 0x80), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.safe, ID3LibImpl::isSafeToParse (c.bytes.getData(), c.bytes.getSize())) << c.name;
}

TEST (DamagedChunks, TagsId3libCannotBeGivenAreReadByTagLibOrLeftAlone)
{
    qltest::TempFolder temp;
    QLMetadataChunkReaders::install();
    const auto tag = damagedTag ([] (juce::MemoryOutputStream& out)
    {
        damagedFrame (out, "TIT2", 0, damagedText ("Door slam"));
        damagedFrame (out, "TCON", 0x00c2, juce::MemoryBlock ("\0(12)F\x91\x8b" "ey", 10));
    });

    // In an ID3 chunk the tag is read by TagLib, which skips the frame it cannot open.
    const auto wave = ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", qltest::silence (64))
                          .chunk ("ID3 ", tag).writeTo (temp.child ("compressed.wav"));
    const auto record = QLAudioScanner (wave).getMetadata();
    ASSERT_NE (nullptr, record);
    EXPECT_EQ ("Door slam", record->getString ("TrackTitle"));

    // An MP3 file with that tag is neither read nor written by id3lib: the write fails and leaves
    // the file as it was.
    const auto mp3 = temp.child ("compressed.mp3");
    juce::MemoryBlock bytes (tag);
    const juce::uint8 frame[4] = { 0xFF, 0xFB, 0x90, 0x00 };
    for (int i = 0; i < 4; ++i)
    {
        bytes.append (frame, 4);
        bytes.append (juce::MemoryBlock (413, true).getData(), 413);
    }
    mp3.replaceWithData (bytes.getData(), bytes.getSize());
    {
        qltest::LogCapture log;
        ID3LibImpl linked (mp3);
        EXPECT_TRUE (linked.toValueTree().getNumProperties() == 0);
        linked.setTextFrame (ID3FID_TITLE, "changed", false);
        EXPECT_FALSE (linked.update());
        EXPECT_TRUE (log.contains ("The ID3 tag of " + mp3.getFullPathName() + " is damaged or holds compressed frames"));
    }
    juce::MemoryBlock after;
    mp3.loadFileAsData (after);
    EXPECT_EQ (bytes, after);
}

// Writes a record into an MP3 file through the write-back, as the controller does, and prints
// "written" or "refused".
QLTEST_CHILD_PROCESS (writeRecordIntoMp3)
{
    QLMetadataChunkReaders::install();
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Door slam", "Description");
    QLAudioScanner scanner { juce::File (arguments[0]) };
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, true));
    const bool written = io != nullptr && io->writeRecord (record, true, false, nullptr, false, false) && ! io->didWriteFail();
    std::cout << (written ? "written" : "refused") << std::endl;
    return 0;
}

namespace
{
/** A tag of one people list (IPLS, IPL in v2.2) of the given body: encoding byte and names. */
juce::MemoryBlock peopleListTag (int version, juce::uint8 frameFlags, const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream frame;
    frame.write (version == 2 ? "IPL" : "IPLS", version == 2 ? 3 : 4);
    const auto size = (int) body.getSize();
    if (version == 2)
        for (int shift : { 16, 8, 0 })
            frame.writeByte ((char) ((size >> shift) & 0xff));
    else if (version == 3)
        frame.writeIntBigEndian (size);
    else
        for (int shift : { 21, 14, 7, 0 })
            frame.writeByte ((char) ((size >> shift) & 0x7f));
    if (version > 2)
    {
        frame.writeByte (0);
        frame.writeByte ((char) frameFlags);
    }
    frame.write (body.getData(), body.getSize());
    frame.writeRepeatedByte (0, 8);   // padding

    juce::MemoryOutputStream tag;
    tag.write ("ID3", 3);
    tag.writeByte ((char) version);
    tag.writeShort (0);
    const auto tagSize = (int) frame.getDataSize();
    for (int shift : { 21, 14, 7, 0 })
        tag.writeByte ((char) ((tagSize >> shift) & 0x7f));
    tag.write (frame.getData(), frame.getDataSize());
    return tag.getMemoryBlock();
}
}

// id3lib reads a people list two bytes a name unit in every encoding but Latin-1: a last odd
// byte is never read and never ends the list, and it adds the same empty name for ever (the fuzz
// target write_back found it: a write into such a file ran until memory ran out). The write is
// refused at once and the file stays byte for byte; a list id3lib can read is still written.
TEST (DamagedChunks, PeopleListsId3libWouldReadForEverAreRefusedAndTheFileStays)
{
    const juce::MemoryBlock oddUtf16 ("\x01\xff\xfeJ\0o\0e", 8), oddUtf8 ("\x03Joe", 4);
    const struct { const char* name; juce::MemoryBlock tag; bool written; } cases[] = {
        { "v2.4, UTF-16 names of an odd byte count", peopleListTag (4, 0, oddUtf16), false },
        { "v2.4, UTF-8 names of an odd byte count", peopleListTag (4, 0, oddUtf8), false },
        { "v2.4, after a data length", peopleListTag (4, 0x01, juce::MemoryBlock ("\0\0\0\x07\x01\xff\xfeJ\0o\0e", 12)), false },
        { "v2.3, UTF-16 big-endian names of an odd byte count", peopleListTag (3, 0, juce::MemoryBlock ("\x02\0J\0", 4)), false },
        { "v2.3, after a group byte", peopleListTag (3, 0x20, juce::MemoryBlock ("\x05\x01\xff\xfeJ", 5)), false },
        { "v2.2, UTF-16 names of an odd byte count", peopleListTag (2, 0, oddUtf16), false },
        { "v2.3, whole UTF-16 names", peopleListTag (3, 0, juce::MemoryBlock ("\x01\xff\xfeJ\0o\0e\0\0\0", 11)), true },
        { "v2.3, Latin-1 names of an odd byte count", peopleListTag (3, 0, juce::MemoryBlock ("\0Joe", 4)), true },
    };

    qltest::TempFolder temp;
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.child ("people" + juce::String (n) + ".mp3"), before = temp.child ("before" + juce::String (n++) + ".mp3");
        qltest::writeSilentMp3 (file, 4);
        juce::MemoryBlock bytes (c.tag);
        {
            juce::MemoryBlock audio;
            file.loadFileAsData (audio);
            bytes.append (audio.getData(), audio.getSize());
        }
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        ASSERT_TRUE (file.copyFileTo (before));

        qltest::ChildProcess child ("writeRecordIntoMp3", { file.getFullPathName() });
        juce::String line;
        ASSERT_TRUE (child.readLine (line, qltest::waitMilliseconds)) << "the write did not end within 20 s (id3lib reading the tag for ever?)";
        EXPECT_EQ (0, child.waitForExit (qltest::waitMilliseconds));
        EXPECT_EQ (c.written ? "written" : "refused", line);
        const auto same = qltest::runExternalTool ({ "cmp", before.getFullPathName(), file.getFullPathName() });
        ASSERT_TRUE (same.finished);
        EXPECT_EQ (c.written ? 1 : 0, same.exitCode) << (c.written ? "the file was not written" : "a refused write changed the file");
    }
}

// Walks a file's chunks as a scan does with the address space capped as above, and prints how
// many read notes the walk left and the first of them.
QLTEST_CHILD_PROCESS (walkChunksUnderMemoryCap)
{
    capMemoryAboveWhatIsHeld();
    PCMReader reader (juce::File (arguments[0]), "WAVE");
    const auto& notes = reader.getReadNotes();
    std::cout << notes.size() << " " << notes[0] << std::endl;
    return 0;
}

// A WAV of one second of sound and a LIST chunk of 2,000,000,000 bytes (a sparse file, so that
// the test takes no disk): the chunk is past the bound of its kind, left out with one note, and
// the sound's values and the record come as from any WAV, within 128 MB more than the process
// held.
TEST (DamagedChunks, AMetadataChunkOfTwoGigabytesIsLeftOutWithOneNoteAndNeverLoaded)
{
    qltest::TempFolder temp;
    const auto file = temp.child ("huge list.wav");
    const juce::int64 listSize = 2000000000;
    {
        auto head = ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16)).chunk ("data", qltest::silence (96000))
                        .chunkWithSize ("LIST", (juce::uint32) listSize, qltest::bytesOf ("INFOINAM\x04\0\0\0Door"), false)
                        .finish();
        const auto length = (juce::int64) head.getSize() - 16 + 8 + listSize;
        auto* bytes = static_cast<juce::uint8*> (head.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) ((length - 8) >> (8 * i));
        ASSERT_TRUE (file.replaceWithData (head.getData(), head.getSize()));
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) length), 0);
    }

    {
        qltest::ChildProcess child ("walkChunksUnderMemoryCap", { file.getFullPathName() });
        juce::String line;
        ASSERT_TRUE (child.readLine (line, qltest::waitMilliseconds));
        EXPECT_TRUE (line.startsWith ("1 Metadata chunk left out, larger than 16 MB (2000000000 bytes): \"LISTINFO\" in ")) << line;
        EXPECT_EQ (0, child.waitForExit (qltest::waitMilliseconds));
    }
    {
        qltest::ChildProcess child ("readRecordUnderMemoryCap", { file.getFullPathName(), "TotalFrames" });
        juce::String line;
        ASSERT_TRUE (child.readLine (line, qltest::waitMilliseconds));
        EXPECT_EQ ("48000", line);
        EXPECT_EQ (0, child.waitForExit (qltest::waitMilliseconds));
    }
}
