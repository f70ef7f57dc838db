/*
 * Builds small WAVE, RF64 and AIFF files, edits them through PCMReader and compares the bytes on
 * disk. A second reader made after the edit walks the result afresh, since the index of the
 * editing reader could agree with itself and still not match the file; the raw helpers read the
 * file without a reader. Offsets from getChunkOffset point at the chunk id, so the size field is 4
 * and the body 8 bytes further. The audio bytes must come through an edit unchanged.
 */
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"

#include "metadata/formats/PCMReader.h"

#include <cerrno>
#include <regex>

using qltest::ChunkFileBuilder;

namespace
{
/** Audio bytes that are not all zero, so a test sees whether an edit touched them. */
juce::MemoryBlock editorAudio (size_t n)
{
    // Stepping by 7 makes neighbours differ (1, 8, 15 and so on), which also exposes a shift by
    // one byte. The first zero comes at index 73 (73 * 7 + 1 = 512, cut to 8 bits), beyond the 64
    // bytes the tests ask for at most.
    juce::MemoryBlock block (n);
    for (size_t i = 0; i < n; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) (i * 7 + 1);
    return block;
}

// Reads from disk at an absolute offset. A range outside the file gives an empty block, so a
// comparison fails instead of reading past the buffer; the id and number helpers below turn that
// into an empty string or 0.
juce::MemoryBlock editorBytesAt (const juce::File& file, juce::int64 offset, size_t n)
{
    juce::MemoryBlock all;
    file.loadFileAsData (all);
    if (offset < 0 || (size_t) offset + n > all.getSize())
        return {};
    return juce::MemoryBlock (static_cast<const char*> (all.getData()) + offset, n);
}

juce::String editorIdAt (const juce::File& file, juce::int64 offset)
{
    const auto b = editorBytesAt (file, offset, 4);
    return b.getSize() == 4 ? juce::String (juce::CharPointer_ASCII (static_cast<const char*> (b.getData())), 4) : juce::String();
}

juce::uint32 editorLE32At (const juce::File& file, juce::int64 offset)
{
    const auto b = editorBytesAt (file, offset, 4);
    return b.getSize() == 4 ? juce::ByteOrder::littleEndianInt (b.getData()) : 0;
}

juce::uint64 editorLE64At (const juce::File& file, juce::int64 offset)
{
    const auto b = editorBytesAt (file, offset, 8);
    return b.getSize() == 8 ? juce::ByteOrder::littleEndianInt64 (b.getData()) : 0;
}

/** The audio chunk's body as a fresh walk finds it. */
juce::MemoryBlock editorAudioOf (const juce::File& file)
{
    PCMReader reader (file, "WAVE");
    // The size is the one the reader reports rather than the raw field, which in an RF64 file
    // holds 0xFFFFFFFF.
    return editorBytesAt (file, reader.getChunkOffset ("data") + 8, (size_t) reader.getChunkSize ("data"));
}

ChunkFileBuilder editorWave()
{
    return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16));
}

/** An RF64 file: ds64 (RIFF size, data size, frames), fmt, data with 0xFFFFFFFF, then tail chunks. */
juce::File editorRf64 (const juce::File& file, const juce::MemoryBlock& audio, const std::function<void (ChunkFileBuilder&)>& tail)
{
    auto builder = ChunkFileBuilder::wave ("RF64");
    // The ds64 body starts at byte 20 (12 for the form header, 8 for the chunk header), which puts
    // the RIFF size at 20, the data size at 28 and the frame count at 36. The first is 0 for now,
    // as the length is not known until the file is finished; the last field says that no table
    // follows.
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (0);
    ds64.writeInt64 ((juce::int64) audio.getSize());
    ds64.writeInt64 ((juce::int64) audio.getSize() / 2);
    ds64.writeInt (0);
    builder.chunk ("ds64", ds64.getMemoryBlock()).chunk ("fmt ", qltest::pcmFormat (1, 48000, 16));
    builder.chunkWithSize ("data", 0xFFFFFFFFu, audio, true);
    tail (builder);
    auto block = builder.finish();   // the RIFF size of an RF64 file lives in ds64
    auto* b = static_cast<juce::uint8*> (block.getData());
    std::memset (b + 4, 0xFF, 4);
    const auto riffSize = (juce::uint64) block.getSize() - 8;
    for (int i = 0; i < 8; ++i)
        b[20 + i] = (juce::uint8) (riffSize >> (8 * i));
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}
}

// A body of the same length can overwrite the old one. Ten bytes do not fit into the 8 there, so
// the chunk is written anew at the end and comes to lie behind umid.
TEST (PCMReaderEditing, SameSizeBodyIsRewrittenInPlaceAndALongerOneMovesToTheEnd)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (64);
    const auto file = editorWave().chunk ("data", audio).chunk ("iXML", juce::String ("12345678"))
                                  .chunk ("umid", juce::String ("uu")).writeTo (temp.child ("ixml.wav"));
    const auto length = file.getSize();

    {
        PCMReader reader (file, "WAVE");
        const auto offset = reader.getChunkOffset ("iXML");
        EXPECT_TRUE (reader.writeChunk ("iXML", qltest::bytesOf ("abcdefgh")));
        EXPECT_EQ (length, file.getSize());
        EXPECT_EQ (qltest::bytesOf ("abcdefgh"), editorBytesAt (file, offset + 8, 8));
    }
    {
        PCMReader reader (file, "WAVE");
        EXPECT_TRUE (reader.writeChunk ("iXML", qltest::bytesOf ("0123456789")));
    }

    PCMReader after (file, "WAVE");
    EXPECT_EQ (0, after.getWalkFailed());
    EXPECT_GT (after.getChunkOffset ("iXML"), after.getChunkOffset ("umid"));
    EXPECT_EQ (10, after.getChunkSize ("iXML"));
    ASSERT_NE (nullptr, after.getChunks().get ("iXML"));
    EXPECT_EQ (qltest::bytesOf ("0123456789"), *after.getChunks().get ("iXML"));
    EXPECT_EQ (qltest::bytesOf ("uu"), *after.getChunks().get ("umid"));
    // The RIFF size counts what follows its own field, thus the file length less the 8 bytes of id
    // and size.
    EXPECT_EQ ((juce::uint32) (file.getSize() - 8), editorLE32At (file, 4));
    EXPECT_EQ (audio, editorAudioOf (file));
}

// The audio must not move, so a chunk in front of it is turned into a filr chunk of the same size
// with a zeroed body. Behind the audio the later chunks close the gap, and one filr chunk takes up
// what becomes free at the end. The file length stays the same in both cases.
TEST (PCMReaderEditing, RemovingBeforeTheAudioLeavesAFillerAndBehindItMovesLaterChunksDown)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (40);
    const auto file = editorWave().chunk ("iXML", juce::String ("before!!")).chunk ("data", audio)
                                  .chunk ("umid", juce::String ("odd")).chunk ("cart", juce::String ("cartbody"))
                                  .chunk ("QLED", juce::String ("own")).writeTo (temp.child ("remove.wav"));
    const auto length = file.getSize();

    PCMReader reader (file, "WAVE");
    const auto ixmlOffset = reader.getChunkOffset ("iXML");
    const auto umidOffset = reader.getChunkOffset ("umid");

    EXPECT_TRUE (reader.removeChunk ("iXML"));
    EXPECT_EQ ("filr", editorIdAt (file, ixmlOffset));
    EXPECT_EQ (8u, editorLE32At (file, ixmlOffset + 4));
    EXPECT_EQ (juce::MemoryBlock (8, true), editorBytesAt (file, ixmlOffset + 8, 8));

    EXPECT_TRUE (reader.removeChunk ("umid"));
    EXPECT_EQ (length, file.getSize());
    // The index follows the moved chunks, so later edits find them.
    EXPECT_EQ (umidOffset, reader.getChunkOffset ("cart"));
    EXPECT_EQ ("cart", editorIdAt (file, umidOffset));
    const auto qledOffset = reader.getChunkOffset ("QLED");
    EXPECT_EQ ("QLED", editorIdAt (file, qledOffset));
    // QLED's body has 3 bytes and a pad byte, as chunks start on even offsets, so the filler
    // begins 8 + 4 bytes further.
    const auto fillerOffset = qledOffset + 8 + 4;
    EXPECT_EQ ("filr", editorIdAt (file, fillerOffset));
    EXPECT_EQ ((juce::uint32) (length - fillerOffset - 8), editorLE32At (file, fillerOffset + 4));

    PCMReader after (file, "WAVE");
    EXPECT_EQ (0, after.getWalkFailed());
    // An offset of 0 stands for a chunk that is not there; no chunk can start at 0, where the form
    // header is.
    EXPECT_EQ (0, after.getChunkOffset ("umid"));
    EXPECT_EQ (0, after.getChunkOffset ("iXML"));
    EXPECT_EQ (qltest::bytesOf ("cartbody"), *after.getChunks().get ("cart"));
    EXPECT_EQ (audio, editorAudioOf (file));
}

TEST (PCMReaderEditing, AppendPadsAnOddFileAndUpdatesOnlyTheFormsSizeField)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (32);

    // A WAVE file ending in an unpadded odd chunk.
    auto builder = editorWave().chunk ("data", audio);
    // Three bytes without a pad byte leave the file at an odd length. The ASSERT below makes sure
    // of that, as the padding would otherwise not be exercised.
    builder.chunkWithSize ("umid", 3, qltest::bytesOf ("abc"), false);
    const auto wave = builder.writeTo (temp.child ("odd.wav"));
    const auto oddLength = wave.getSize();
    ASSERT_EQ (1, oddLength & 1);
    {
        PCMReader reader (wave, "WAVE");
        EXPECT_TRUE (reader.addChunk ("QLED", qltest::bytesOf ("1234")));
        EXPECT_EQ (oddLength + 1, reader.getChunkOffset ("QLED"));
    }
    // One pad byte, then 8 bytes of chunk header and 4 of body.
    EXPECT_EQ (oddLength + 1 + 12, wave.getSize());
    EXPECT_EQ ((juce::uint32) (wave.getSize() - 8), editorLE32At (wave, 4));
    EXPECT_EQ ("QLED", editorIdAt (wave, oddLength + 1));

    // RF64: offset 4 stays 0xFFFFFFFF, the ds64 RIFF size follows the file.
    const auto rf64 = editorRf64 (temp.child ("big.wav"), audio, [] (ChunkFileBuilder&) {});
    {
        PCMReader reader (rf64, "WAVE");
        ASSERT_TRUE (reader.isRF64());
        EXPECT_TRUE (reader.addChunk ("QLED", qltest::bytesOf ("xyz!")));
    }
    EXPECT_EQ (0xFFFFFFFFu, editorLE32At (rf64, 4));
    EXPECT_EQ ((juce::uint64) rf64.getSize() - 8, editorLE64At (rf64, 20));
    // The data size beside it belongs to the audio and must stay as it was when a chunk is
    // appended.
    EXPECT_EQ ((juce::uint64) audio.getSize(), editorLE64At (rf64, 28));
    EXPECT_EQ (audio, editorAudioOf (rf64));
}

// bext stands before the audio and cannot grow there. A shorter body is filled up with zeros, 5 +
// 15 bytes for "short", and the size field stays at 20; with 30 bytes the whole file is rebuilt so
// that bext still precedes data.
TEST (PCMReaderEditing, ShorterBextIsPaddedInPlaceAndALongerOneIsRebuiltBeforeTheAudio)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (48);
    const auto file = editorWave().chunk ("bext", juce::MemoryBlock (20, true)).chunk ("data", audio)
                                  .chunk ("smpl", juce::String ("loopdata")).writeTo (temp.child ("bext.wav"));
    const auto length = file.getSize();

    {
        PCMReader reader (file, "WAVE");
        const auto offset = reader.getChunkOffset ("bext");
        EXPECT_TRUE (reader.writeChunk ("bext", qltest::bytesOf ("short")));
        EXPECT_EQ (length, file.getSize());
        EXPECT_EQ (20u, editorLE32At (file, offset + 4));
        juce::MemoryBlock expected = qltest::bytesOf ("short");
        expected.append (juce::MemoryBlock (15, true).getData(), 15);
        EXPECT_EQ (expected, editorBytesAt (file, offset + 8, 20));
    }

    juce::MemoryBlock longer (30);
    longer.fillWith ('L');
    {
        PCMReader reader (file, "WAVE");
        EXPECT_TRUE (reader.writeChunk ("bext", longer));
    }

    PCMReader after (file, "WAVE");
    EXPECT_EQ (0, after.getWalkFailed());
    EXPECT_LT (after.getChunkOffset ("bext"), after.getChunkOffset ("data"));
    EXPECT_EQ (longer, *after.getChunks().get ("bext"));
    // Chunks the rebuild's order does not name are carried over rather than lost.
    ASSERT_NE (nullptr, after.getChunks().get ("smpl"));
    EXPECT_EQ (qltest::bytesOf ("loopdata"), *after.getChunks().get ("smpl"));
    EXPECT_EQ (audio, editorAudioOf (file));
    EXPECT_TRUE (temp.get().findChildFiles (juce::File::findFiles, false, "tempFile*").isEmpty());
}

TEST (PCMReaderEditing, NullMetadataBlanksBextFillsChunksAndCutsOffWhatFollowsTheAudio)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (20);
    juce::MemoryBlock bext (602, true);
    bext.fillWith ('D');
    const auto file = editorWave().chunk ("bext", bext).chunk ("iXML", juce::String ("<ixml/>!"))
                                  .chunk ("data", audio).chunk ("QLED", juce::String ("behind")).writeTo (temp.child ("null.wav"));

    PCMReader reader (file, "WAVE");
    const auto bextOffset = reader.getChunkOffset ("bext");
    const auto ixmlOffset = reader.getChunkOffset ("iXML");
    // Worked out before the edit. The audio length of 20 is even, so no pad byte comes in and the
    // file must end exactly here afterwards.
    const auto audioEnd = reader.getChunkOffset ("data") + 8 + (juce::int64) audio.getSize();
    reader.nullMetadataChunks ("abc");

    // The text is filled up with spaces to 3 + 252 = 255 bytes. The byte after that must still
    // hold the 'D' from the setup, which shows where the blanking stops.
    juce::String expected ("abc");
    expected += juce::String::repeatedString (" ", 252);
    EXPECT_EQ (qltest::bytesOf (expected), editorBytesAt (file, bextOffset + 8, 255));
    EXPECT_EQ ('D', static_cast<const char*> (editorBytesAt (file, bextOffset + 8 + 255, 1).getData())[0]);
    EXPECT_EQ ("filr", editorIdAt (file, ixmlOffset));
    EXPECT_EQ (audioEnd, file.getSize());
    EXPECT_EQ ((juce::uint32) (audioEnd - 8), editorLE32At (file, 4));
    EXPECT_EQ (audio, editorAudioOf (file));
}

TEST (PCMReaderEditing, CompactionKeepsEveryChunkBehindTheAudioInFileOrder)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (16);
    // "abcd" is no metadata chunk, so the store never holds its body; it must survive anyway.
    const auto file = editorWave().chunk ("data", audio).chunk ("iXML", juce::String ("12345678"))
                                  .chunk ("abcd", juce::String ("keep me")).chunk ("QLED", juce::String ("own!"))
                                  .writeTo (temp.child ("compact.wav"));
    {
        PCMReader reader (file, "WAVE");
        ASSERT_EQ (nullptr, reader.getChunks().get ("abcd"));
        // The longer body sends iXML to the end, behind QLED, and leaves its old place free;
        // compaction then has to close that gap.
        EXPECT_TRUE (reader.writeChunk ("iXML", qltest::bytesOf ("0123456789")));
        reader.compactAfterAudio (false);
    }

    PCMReader after (file, "WAVE");
    EXPECT_EQ (0, after.getWalkFailed());
    const auto audioEnd = after.getChunkOffset ("data") + 8 + 16;
    // With abcd directly behind the audio, the gap left by iXML is gone; 16 bytes of audio need no
    // pad byte in between.
    EXPECT_EQ (audioEnd, after.getChunkOffset ("abcd"));
    EXPECT_EQ (qltest::bytesOf ("keep me"), editorBytesAt (file, after.getChunkOffset ("abcd") + 8, 7));
    EXPECT_LT (after.getChunkOffset ("abcd"), after.getChunkOffset ("QLED"));
    EXPECT_LT (after.getChunkOffset ("QLED"), after.getChunkOffset ("iXML"));
    EXPECT_EQ (qltest::bytesOf ("0123456789"), *after.getChunks().get ("iXML"));
    EXPECT_EQ (after.getChunkOffset ("iXML") + 8 + 10, file.getSize());   // no filler left at the end
    EXPECT_EQ (audio, editorAudioOf (file));
}

TEST (PCMReaderEditing, TrailingGarbageIsRebuiltBeforeTheRecordIsWritten)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (24);
    auto builder = editorWave().chunk ("data", audio).chunk ("cart", juce::String ("cartcart"))
                               .chunk ("QLED", juce::String ("old!"));
    // Ten zero bytes behind the last chunk do not form a chunk, so the walk reports a failure.
    builder.zeros (10);
    const auto file = builder.writeTo (temp.child ("garbage.wav"));

    {
        PCMReader reader (file, "WAVE");
        ASSERT_EQ (1, reader.getWalkFailed());
        // The record goes into the store first; writeMetadata takes it from there and has to leave
        // a file that can be walked to its end again.
        reader.getChunks().set ("QLED", qltest::bytesOf ("new record"));
        reader.writeMetadata (false, true);
        EXPECT_FALSE (reader.didWriteFail());
    }

    PCMReader after (file, "WAVE");
    EXPECT_EQ (0, after.getWalkFailed());
    EXPECT_EQ (qltest::bytesOf ("new record"), *after.getChunks().get ("QLED"));
    EXPECT_EQ (qltest::bytesOf ("cartcart"), *after.getChunks().get ("cart"));
    EXPECT_EQ ((juce::uint32) (file.getSize() - 8), editorLE32At (file, 4));
    EXPECT_EQ (audio, editorAudioOf (file));
}

TEST (PCMReaderEditing, RebuiltRF64KeepsItsHeaderAndPutsTheSizesIntoDs64)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (36);
    const auto file = editorRf64 (temp.child ("rf.wav"), audio, [] (ChunkFileBuilder& b) { b.chunk ("iXML", juce::String ("ix")); });
    // These 12 bytes are the RF64 id, 0xFFFFFFFF and the form type. None depends on the file
    // length, so the rebuild must give them back unchanged.
    const auto header = editorBytesAt (file, 0, 12);

    {
        PCMReader reader (file, "WAVE");
        EXPECT_TRUE (reader.rebuildFile (false));
    }

    EXPECT_EQ (header, editorBytesAt (file, 0, 12));
    EXPECT_EQ ("ds64", editorIdAt (file, 12));
    EXPECT_EQ ((juce::uint64) file.getSize() - 8, editorLE64At (file, 20));
    EXPECT_EQ ((juce::uint64) audio.getSize(), editorLE64At (file, 28));
    PCMReader after (file, "WAVE");
    EXPECT_EQ (0, after.getWalkFailed());
    // The data chunk keeps its marker as well; the real size is the one at byte 28, in ds64.
    EXPECT_EQ (0xFFFFFFFFu, editorLE32At (file, after.getChunkOffset ("data") + 4));
    EXPECT_EQ (qltest::bytesOf ("ix"), *after.getChunks().get ("iXML"));
    EXPECT_EQ (audio, editorAudioOf (file));
}

TEST (PCMReaderEditing, FailuresAreLoggedWithTheirOperationsPrefixAndChangeNothing)
{
    qltest::TempFolder temp;
    // There is no data chunk here, so both the removal and the rebuild have to refuse and leave
    // the file as it was.
    const auto noAudio = editorWave().chunk ("iXML", juce::String ("12345678")).chunk ("umid", juce::String ("uu"))
                                     .writeTo (temp.child ("noaudio.wav"));
    const auto other = ChunkFileBuilder::wave().raw ({}).writeTo (temp.child ("other.avi"));
    {
        // A RIFF form other than WAVE.
        juce::MemoryBlock bytes;
        other.loadFileAsData (bytes);
        // Bytes 8 to 11 hold the form type, so this turns the builder's WAVE header into an AVI
        // one.
        std::memcpy (static_cast<char*> (bytes.getData()) + 8, "AVI ", 4);
        bytes.append ("LIST\4\0\0\0hdrl", 12);
        other.replaceWithData (bytes.getData(), bytes.getSize());
    }
    juce::MemoryBlock before;
    noAudio.loadFileAsData (before);

    qltest::LogCapture log;
    {
        PCMReader reader (noAudio, "WAVE");
        EXPECT_FALSE (reader.removeChunk ("umid"));
        EXPECT_TRUE (log.contains ("Exception:no sound data"));
        EXPECT_FALSE (reader.rebuildFile (false));
        EXPECT_TRUE (log.contains ("noAudio"));
    }
    bool sawTempPath = false;
    // The failed rebuild logs the path of its temporary file. The 32 hex digits are not known
    // here, so the line is matched by pattern; the check after it shows that the file itself is
    // gone.
    for (auto& line : log.lines())
        sawTempPath = sawTempPath || std::regex_search (line.toStdString(), std::regex ("/tempFile[0-9a-f]{32}$"));
    EXPECT_TRUE (sawTempPath);
    EXPECT_TRUE (temp.get().findChildFiles (juce::File::findFiles, false, "tempFile*").isEmpty());
    juce::MemoryBlock after;
    noAudio.loadFileAsData (after);
    EXPECT_EQ (before, after);

    {
        PCMReader reader (other, "WAVE");
        // Both edits fail on the same mismatch, AVI against the WAVE the reader was opened for;
        // the prefix tells which operation reported it.
        EXPECT_FALSE (reader.addChunk ("QLED", qltest::bytesOf ("x")));
        EXPECT_TRUE (log.contains ("PCMReader::addChunk Exception:Wrong filetype"));
        EXPECT_FALSE (reader.replaceChunk ("QLED", qltest::bytesOf ("x")));
        EXPECT_TRUE (log.contains ("PCMReader::replaceChunk Exception:Wrong filetype"));
    }
}

TEST (PCMReaderEditing, AiffSizesAreBigEndianAndTheSoundChunkStaysPut)
{
    qltest::TempFolder temp;
    const auto audio = editorAudio (28);
    for (const char* form : { "AIFF", "AIFC" })
    {
        SCOPED_TRACE (form);
        const auto file = ChunkFileBuilder::aiff (form).chunk ("COMM", qltest::aiffCommon (1, 10, 16, 44100))
                                                       .chunk ("SSND", audio).chunk ("APPL", juce::String ("XMP <x/>"))
                                                       .writeTo (temp.child (juce::String (form) + ".aif"));
        // SSND starts at 12 + 8 + 18 = 38, behind the form header and COMM with its 18-byte body.
        // The comparison takes in the SSND header, so neither its size field nor its place may
        // change.
        const auto ssnd = editorBytesAt (file, 12 + 8 + 18, 8 + audio.getSize());
        {
            PCMReader reader (file, "AIFF");
            // QLED is not in the file yet, so writeChunk adds it. APPL grows from 8 to 10 bytes
            // and no longer fits its old place.
            EXPECT_TRUE (reader.writeChunk ("QLED", qltest::bytesOf ("rec")));
            EXPECT_TRUE (reader.writeChunk ("APPL", qltest::bytesOf ("XMP <xmp/>")));
            reader.compactAfterAudio (false);
        }
        juce::MemoryBlock all;
        file.loadFileAsData (all);
        // The FORM size counts like the RIFF one, the file length less 8, but is stored highest
        // byte first.
        EXPECT_EQ ((juce::uint32) (all.getSize() - 8), juce::ByteOrder::bigEndianInt (static_cast<const char*> (all.getData()) + 4));
        EXPECT_EQ (ssnd, editorBytesAt (file, 12 + 8 + 18, 8 + audio.getSize()));
        PCMReader after (file, "AIFF");
        EXPECT_EQ (0, after.getWalkFailed());
        EXPECT_EQ (qltest::bytesOf ("rec"), *after.getChunks().get ("QLED"));
        EXPECT_EQ (qltest::bytesOf ("XMP <xmp/>"), *after.getChunks().get ("APPL"));
    }
}

TEST (PCMReaderEditing, RebuildThatCannotMoveItsCopyFailsAndLeavesNoTemporaryFile)
{
    qltest::TempFolder temp;
    const auto file = editorWave().chunk ("data", editorAudio (16)).chunk ("iXML", juce::String ("ix")).writeTo (temp.child ("stuck.wav"));
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    // The replacement for moveFile captures nothing, so its counter has to be static. It is set to
    // 0 separately because a repeated run in the same process would find the old count.
    static int attempts = 0;
    attempts = 0;
    // Both are static members shared with the other tests in this process, so they are put back as
    // soon as the reader is done and before the results are checked.
    const auto savedMove = PCMReader::moveFile;
    const auto savedPause = PCMReader::renamePauseMs;
    PCMReader::moveFile = [] (const char*, const char*) { ++attempts; errno = EBUSY; return -1; };
    PCMReader::renamePauseMs = 0;

    qltest::LogCapture log;
    {
        PCMReader reader (file, "WAVE");
        EXPECT_FALSE (reader.rebuildFile (false));
    }
    PCMReader::moveFile = savedMove;
    PCMReader::renamePauseMs = savedPause;

    // The rebuild gives up after a fixed number of moves; changing the retries in PCMReader
    // changes this count.
    EXPECT_EQ (202, attempts);
    EXPECT_TRUE (log.contains (file.getFullPathName()));
    EXPECT_TRUE (temp.get().findChildFiles (juce::File::findFiles, false, "tempFile*").isEmpty());
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    // The copy takes the original's place through the move alone, so when that fails the original
    // must be the same byte for byte.
    EXPECT_EQ (before, after);
}
