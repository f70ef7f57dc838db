/*
 * Builds small WAV and AIFF files chunk by chunk and checks what PCMReader makes of them.
 * Constructing the reader walks the file at once, so a test first writes the file, then creates
 * the reader, and after that only queries the result: chunk offsets and sizes, loaded bodies,
 * technical values, and whether the walk failed and the file is repairable. Tests that expect log
 * messages create their LogCapture before the reader for the same reason. The last test compares
 * the walk with the program's audio decoders.
 */
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"

#include "foundation/audio/QLAiffAudioFormat.h"
#include "foundation/audio/QLWavAudioFormat.h"
#include "metadata/formats/PCMReader.h"

using qltest::ChunkFileBuilder;

namespace
{
// Mono at 16 bits makes a frame 2 bytes, which the frame counts below rely on. The builder is
// returned unfinished, so that a test can append its own chunks behind the format.
ChunkFileBuilder monoWave()
{
    return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16));
}
}

TEST (PCMReader, OddBodyIsFollowedByAPadByteAndTheNextChunkStartsEven)
{
    qltest::TempFolder temp;
    auto builder = monoWave();
    // The position is taken before the chunk is added, so it is the offset of the chunk's header,
    // and getChunkOffset reports that same place rather than the start of the body.
    const auto oddOffset = builder.position();
    builder.chunk ("ANNO", juce::String ("odd"));           // 3 bytes and a pad byte
    const auto nextOffset = builder.position();
    builder.chunk ("data", qltest::silence (8));
    const auto file = builder.writeTo (temp.child ("odd.wav"));

    PCMReader reader (file, "WAVE");

    EXPECT_EQ (0, reader.getWalkFailed());
    EXPECT_EQ (oddOffset, reader.getChunkOffset ("ANNO"));
    EXPECT_EQ (3, reader.getChunkSize ("ANNO"));
    // 8 header bytes, 3 body bytes and 1 pad byte make 12. The pad byte moves the next chunk but
    // is not part of the size or of the loaded body.
    EXPECT_EQ (oddOffset + 12, nextOffset);
    EXPECT_EQ (nextOffset, reader.getChunkOffset ("data"));
    ASSERT_NE (nullptr, reader.getChunks().get ("ANNO"));
    EXPECT_EQ (3u, reader.getChunks().get ("ANNO")->getSize());
    EXPECT_EQ (nullptr, reader.getChunks().get ("data"));   // audio bodies are never loaded
}

// The failed walk and the repairable file are separate answers. An intact file is not called
// repairable, and a failed walk is repairable in only some cases: a last chunk that claims 100
// bytes and has 2 is not, nor is a chunk of size 0. For the odd chunk without its pad, 8 + 3 bytes
// are rounded up to 12, one byte past the end, so the walk misses the exact file length.
TEST (PCMReader, WalkEndsNormallyOnlyExactlyAtTheFileLength)
{
    // Repairable: a rebuild of the file loses nothing the walk did not index.
    const struct { const char* name; std::function<void (ChunkFileBuilder&)> tail; int failed; bool repairable; } cases[] = {
        { "ends at the length", [] (ChunkFileBuilder&) {}, 0, false },
        { "trailing zero bytes", [] (ChunkFileBuilder& b) { b.zeros (16); }, 1, true },
        { "odd last chunk with its pad byte", [] (ChunkFileBuilder& b) { b.chunk ("umid", juce::String ("abc")); }, 0, false },
        { "odd last chunk without pad", [] (ChunkFileBuilder& b) { b.chunkWithSize ("umid", 3, qltest::bytesOf ("abc"), false); }, 1, true },
        { "zero chunk size", [] (ChunkFileBuilder& b) { b.chunkWithSize ("umid", 0, {}, false).zeros (8); }, 1, false },
        { "id byte above 0x7f", [] (ChunkFileBuilder& b) { b.chunk ("\xC3mid", juce::String ("ab")); }, 1, true },
        { "chunk past the end", [] (ChunkFileBuilder& b) { b.chunkWithSize ("umid", 100, qltest::bytesOf ("ab"), false); }, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qltest::TempFolder temp;
        auto builder = monoWave().chunk ("data", qltest::silence (4));
        // The tail is added behind a complete format and data chunk, so the damage comes after
        // everything the last two checks look for.
        c.tail (builder);
        PCMReader reader (builder.writeTo (temp.child ("walk.wav")), "WAVE");

        EXPECT_EQ (c.failed, reader.getWalkFailed());
        EXPECT_EQ (c.repairable, reader.isRepairable());
        // The chunks found before the damage stay indexed.
        EXPECT_NE (0, reader.getChunkOffset ("fmt "));
        // An offset of 0 stands for a chunk that was not found; no real chunk can start there,
        // because the form header does.
        EXPECT_NE (0, reader.getChunkOffset ("data"));
    }
}

// At 12 bytes the RIFF header is complete, form type included, yet the reader still reports 0,
// since no chunk can follow.
TEST (PCMReader, FileOfTwelveBytesOrLessHasNoFormTypeAndNoIndex)
{
    qltest::TempFolder temp;
    for (int length : { 0, 8, 12 })
    {
        auto bytes = ChunkFileBuilder::wave().finish();
        bytes.setSize ((size_t) length);
        const auto file = temp.child ("short" + juce::String (length) + ".wav");
        // For length 0 JUCE's replaceWithData deletes the file instead of writing an empty one, so
        // that round runs the reader on a path without a file.
        file.replaceWithData (bytes.getData(), bytes.getSize());

        PCMReader reader (file, "WAVE");
        EXPECT_EQ (0u, reader.getFormType());
        EXPECT_TRUE (reader.getIndexedKeys().isEmpty());
        EXPECT_TRUE (reader.getChunks().isEmpty());
    }
}

// In an RF64 file the 32-bit size of the data chunk is only a placeholder and the 64-bit one
// stands in ds64. The first file has both and must be read with the ds64 value; the second has no
// ds64, and its data size counts as 0 although the chunk header says 8.
TEST (PCMReader, RF64DataSizeComesFromDs64)
{
    qltest::TempFolder temp;

    juce::MemoryOutputStream ds64;
    // The fields are little-endian and their order is fixed, so the reader finds the data size by
    // its place behind the RIFF size.
    ds64.writeInt64 ((juce::int64) 1 << 40);   // RIFF size (readers stop at the end of the file)
    ds64.writeInt64 (8);      // data size
    ds64.writeInt64 (0);      // sample count
    ds64.writeInt (0);        // table length
    auto withDs64 = ChunkFileBuilder::wave ("RF64").chunk ("ds64", ds64.getMemoryBlock())
                        .chunk ("fmt ", qltest::pcmFormat (1, 48000, 16));
    withDs64.chunkWithSize ("data", 0xFFFFFFFF, qltest::silence (8), false);
    PCMReader reader (withDs64.writeTo (temp.child ("big.wav")), "WAVE");

    EXPECT_TRUE (reader.isRF64());
    EXPECT_EQ (8, reader.getChunkSize ("data"));
    EXPECT_EQ (0, reader.getWalkFailed());
    // 8 bytes of mono 16-bit audio are 4 frames, while the sample count in ds64 is 0, so the count
    // comes from the data size. The conversion is spelled out because a juce::var converts to
    // several number types.
    EXPECT_EQ (4, reader.getTechnicalValues()["TotalFrames"].operator juce::int64());

    auto without = ChunkFileBuilder::wave ("RF64").chunk ("fmt ", qltest::pcmFormat (1, 48000, 16));
    without.chunkWithSize ("data", 8, qltest::silence (8), false);
    PCMReader bare (without.writeTo (temp.child ("bare.wav")), "WAVE");

    EXPECT_EQ (0, bare.getChunkSize ("data"));
    EXPECT_EQ (1, bare.getWalkFailed());
}

// An oversized data chunk is treated more kindly than other chunks: it is indexed with the 100
// bytes that are there instead of the claimed 0xFFFFFFFF. The walk still counts as failed, but the
// file is repairable.
TEST (PCMReader, DataSizePastTheEndIsIndexedWithTheBytesPresent)
{
    qltest::TempFolder temp;
    qltest::LogCapture log;
    auto builder = monoWave();
    const auto dataOffset = builder.position();
    builder.chunkWithSize ("data", 0xFFFFFFFF, qltest::silence (100), false);
    PCMReader reader (builder.writeTo (temp.child ("claims.wav")), "WAVE");

    EXPECT_TRUE (log.contains ("chunkSize goes beyond forksize, resetting data chunk length"));
    EXPECT_EQ (dataOffset, reader.getChunkOffset ("data"));
    EXPECT_EQ (100, reader.getChunkSize ("data"));
    EXPECT_EQ (1, reader.getWalkFailed());
    EXPECT_TRUE (reader.isRepairable());   // a file cut short inside its audio
}

// Leaving a chunk out of the index must not disturb the walk: bext is expected exactly 8 + 6 bytes
// behind the start of Fake, and the walk has to end without failure.
TEST (PCMReader, FillerIsNeverIndexedAndFakeIsSkipped)
{
    qltest::TempFolder temp;
    auto builder = monoWave().chunk ("filr", qltest::silence (10)).chunk ("data", qltest::silence (4));
    builder.chunk ("Fake", qltest::silence (6));   // directly behind the even data body
    const auto afterFake = builder.position();
    builder.chunk ("bext", qltest::silence (602));
    PCMReader reader (builder.writeTo (temp.child ("filler.wav")), "WAVE");

    EXPECT_EQ (0, reader.getWalkFailed());
    EXPECT_FALSE (reader.getIndexedKeys().contains ("filr"));
    EXPECT_FALSE (reader.getIndexedKeys().contains ("Fake"));
    EXPECT_EQ (afterFake, reader.getChunkOffset ("bext"));
}

// The key is "LIST" plus the four letters that open the body, so INFO and adtl do not collide, but
// two INFO lists do. Then both the offset and the body must come from the later one.
TEST (PCMReader, ListChunksAreKeyedByListTypeAndALaterChunkReplacesAnEarlierOne)
{
    qltest::TempFolder temp;
    auto builder = monoWave().chunk ("LIST", juce::String ("INFOfirst")).chunk ("LIST", juce::String ("adtl"));
    const auto secondInfo = builder.position();
    builder.chunk ("LIST", juce::String ("INFOsecond")).chunk ("data", qltest::silence (2));
    PCMReader reader (builder.writeTo (temp.child ("lists.wav")), "WAVE");

    EXPECT_EQ (secondInfo, reader.getChunkOffset ("LISTINFO"));
    EXPECT_NE (0, reader.getChunkOffset ("LISTadtl"));
    ASSERT_NE (nullptr, reader.getChunks().get ("LISTINFO"));
    // The loaded body keeps its list type in front, so code that parses the entries has to step
    // over 4 bytes first.
    EXPECT_EQ (juce::String ("INFOsecond"), reader.getChunks().get ("LISTINFO")->toString());
    EXPECT_EQ (juce::String ("adtl"), reader.getChunks().get ("LISTadtl")->toString());
}

// The body is stored whole under "APPL" and, without its 4-byte signature, under "XMP ". The
// second APPL chunk comes later and would replace the first by key if it were stored, so finding
// the XMP text under "APPL" also proves that the other signature was ignored.
TEST (PCMReader, AiffApplicationChunkWithXmpIsStoredTwice)
{
    qltest::TempFolder temp;
    const juce::String packet ("<x:xmpmeta/>");
    auto builder = qltest::ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (1, 2, 16, 44100));
    juce::MemoryOutputStream ssnd;
    // An SSND body opens with two 32-bit fields, offset and block size, written here as one 64-bit
    // zero. The 4 bytes after them are the 2 mono 16-bit frames that COMM announces.
    ssnd.writeInt64 (0);
    ssnd.writeInt (0);
    builder.chunk ("SSND", ssnd.getMemoryBlock()).chunk ("APPL", "XMP " + packet)
           .chunk ("APPL", juce::String ("pdos1234"));   // another signature stores nothing
    PCMReader reader (builder.writeTo (temp.child ("xmp.aif")), "AIFF");

    EXPECT_EQ (0, reader.getWalkFailed());
    ASSERT_NE (nullptr, reader.getChunks().get ("XMP "));
    EXPECT_EQ (packet, reader.getChunks().get ("XMP ")->toString());
    ASSERT_NE (nullptr, reader.getChunks().get ("APPL"));
    EXPECT_EQ ("XMP " + packet, reader.getChunks().get ("APPL")->toString());
    EXPECT_EQ (44100, (int) reader.getTechnicalValues()["SampleRate"]);
}

// A mask has one bit per speaker, and the names follow the bits from the lowest up: 0x7 has three
// bits and gives L/R/C. Plain stereo, 0x3, must leave the property out altogether rather than set
// an empty one.
TEST (PCMReader, ExtensibleChannelMaskGivesALayout)
{
    const struct { int channels; juce::uint32 mask; const char* layout; } cases[] = {
        { 6, 0x3F, "L/R/C/LFE/Ls/Rs" },
        { 2, 0x3, nullptr },
        { 3, 0x7, "L/R/C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mask);
        qltest::TempFolder temp;
        // The size is channels times 2 bytes times 10 frames, for example 6 * 2 * 10 = 120 bytes,
        // so TotalFrames is 10 whatever the channel count.
        const auto file = ChunkFileBuilder::wave().chunk ("fmt ", qltest::extensibleFormat (c.channels, 48000, 16, c.mask))
                              .chunk ("data", qltest::silence ((size_t) c.channels * 2 * 10))
                              .writeTo (temp.child ("surround.wav"));
        PCMReader reader (file, "WAVE");

        EXPECT_EQ (c.channels, (int) reader.getTechnicalValues()["Channels"]);
        EXPECT_EQ (10, (int) reader.getTechnicalValues()["TotalFrames"]);
        if (c.layout == nullptr)
            EXPECT_FALSE (reader.getTechnicalValues().hasProperty ("ChannelLayout"));
        else
            EXPECT_EQ (juce::String (c.layout), reader.getTechnicalValues()["ChannelLayout"].toString());
    }
}

// A missing file does not stop the constructor; the reader is still usable and answers with a form
// type of 0 and no chunks.
TEST (PCMReader, MissingFileIsLoggedAndGivesNoChunks)
{
    qltest::TempFolder temp;
    qltest::LogCapture log;
    PCMReader reader (temp.child ("gone.wav"), "WAVE");

    EXPECT_TRUE (log.contains ("File not found:"));
    EXPECT_TRUE (log.contains ("PCMReader->inputStream error:"));
    EXPECT_EQ (0u, reader.getFormType());
    EXPECT_TRUE (reader.getChunks().isEmpty());
}

// The program's WAV and AIFF decoders find their audio through the walk the reader indexes the
// file with: a file decodes exactly when the walk reached its format and audio chunks, with the
// frames the reader counts. Damage before the audio (a chunk of size 0, an id byte above 0x7f,
// RF64 without ds64) ends both there; damage after it leaves both the sound.
TEST (PCMReader, TheDecodersFindTheAudioOfTheReadersOwnChunkList)
{
    const auto fmt = qltest::pcmFormat (1, 48000, 16);
    // The 8 zero bytes are the offset and block size fields of SSND, and the 8 bytes of silence
    // behind them are 4 frames. Counting the fields as sound would give 8 frames.
    juce::MemoryBlock aiffSound (8, true);
    aiffSound.append (qltest::silence (8).getData(), 8);
    // The lambdas capture fmt and aiffSound by reference, so both have to be declared before this
    // table and outlive the loop. In "data cut short" the chunk claims 400 bytes but has 6, which
    // makes 3 frames.
    const struct { const char* name; std::function<ChunkFileBuilder()> build; bool decodes; juce::int64 frames; } cases[] = {
        { "plain", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("data", qltest::silence (8)); }, true, 4 },
        { "odd chunk and its pad", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("ANNO", juce::String ("odd"))
                                                .chunk ("data", qltest::silence (8)); }, true, 4 },
        { "Fake behind the format", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("Fake", qltest::silence (6))
                                                 .chunk ("data", qltest::silence (8)); }, true, 4 },
        { "data cut short", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunkWithSize ("data", 400, qltest::silence (6), false); }, true, 3 },
        { "chunk past the end behind the audio", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("data", qltest::silence (8))
                                                              .chunkWithSize ("LIST", 0x00100000u, qltest::bytesOf ("adtl"), false); }, true, 4 },
        { "chunk of size 0 before the audio", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunkWithSize ("junk", 0, {}, false)
                                                           .chunk ("data", qltest::silence (8)); }, false, 0 },
        { "id byte above 0x7f before the audio", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("\xC3mid", juce::String ("ab"))
                                                              .chunk ("data", qltest::silence (8)); }, false, 0 },
        { "RF64 without ds64", [&] { return ChunkFileBuilder::wave ("RF64").chunk ("fmt ", fmt).chunk ("data", qltest::silence (8)); }, false, 0 },
        { "AIFF", [&] { return ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (1, 4, 16, 44100)).chunk ("SSND", aiffSound); }, true, 4 },
        { "AIFF with a chunk of size 0 before the audio", [&] { return ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (1, 4, 16, 44100))
                                                                       .chunkWithSize ("junk", 0, {}, false).chunk ("SSND", aiffSound); }, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qltest::TempFolder temp;
        // The case name picks the file extension, the form type, the audio chunk and the decoder.
        // A new AIFF case must therefore start with "AIFF", or it is tested as a WAV file.
        const bool aiff = juce::String (c.name).startsWith ("AIFF");
        const auto file = c.build().writeTo (temp.child (aiff ? "walk.aif" : "walk.wav"));

        PCMReader reader (file, aiff ? "AIFF" : "WAVE");
        const auto audio = aiff ? "SSND" : "data";
        // The reader is checked against the table first and the decoder after it, so when the two
        // disagree the output shows which one left the expected result.
        EXPECT_EQ (reader.getChunkOffset (audio) != 0, c.decodes);

        std::unique_ptr<juce::AudioFormat> format;
        if (aiff)
            format = std::make_unique<QLAiffAudioFormat>();
        else
            format = std::make_unique<QLWavAudioFormat>();
        // release() hands the stream over: the decoder owns it on success, and the true makes the
        // format delete it when no reader can be made, which several cases expect.
        std::unique_ptr<juce::AudioFormatReader> decoder (format->createReaderFor (file.createInputStream().release(), true));
        // A fatal check, because the frame counts below need a decoder; cases that must not decode
        // end here with a null one.
        ASSERT_EQ (decoder != nullptr, c.decodes);
        if (decoder != nullptr)
        {
            EXPECT_EQ (decoder->lengthInSamples, c.frames);
            EXPECT_EQ (reader.getTechnicalValues()["TotalFrames"].operator juce::int64(), c.frames);
        }
    }
}
