/*
 * Decodes WAV and AIFF files through the program's registered readers and holds the samples
 * against two other decodes, sox's and the framework's own. The audio is made on the spot in a
 * temporary folder, by sox, by ffmpeg or chunk by chunk with ChunkFileBuilder. Files with false
 * sizes, counts or XML are not opened in the test process but in a child, which caps its own
 * address space, decodes, and prints one line: the length, or "none" if no reader was given. The
 * parent writes the file first, passes its path and the way to open it, then compares that line
 * and the exit code.
 */
#include "QLTestChild.h"
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"
#include "ExternalTool.h"

#include "foundation/audio/QLAiffAudioFormat.h"
#include "foundation/audio/QLMPEGAudioFormat.h"
#include "foundation/audio/QLWavAudioFormat.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

// The program's WAV and AIFF readers (registered in place of the framework's): every sample as
// sox decodes it and as the framework's own reader gave it, and files whose chunks claim what
// they do not hold read within a bound, without a hang.

#if defined(__SANITIZE_ADDRESS__)
 #define QL_PCM_FORMATS_UNDER_ASAN 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  // GCC defines __SANITIZE_ADDRESS__ while Clang answers through __has_feature. The test is nested
  // because a preprocessor without __has_feature could not parse the call on the same line as
  // defined(). With the macro set, the child leaves out its memory cap, since the sanitizer
  // reserves far more address space than the cap would allow.
  #define QL_PCM_FORMATS_UNDER_ASAN 1
 #endif
#endif

using qltest::ChunkFileBuilder;

namespace
{
// The manager picks the format, so the choice of reader is tested along with the decoding. The
// manager and the formats it owns are gone on return, so the reader must not depend on them. Gives
// null when no format accepts the file.
std::unique_ptr<juce::AudioFormatReader> openRegistered (const juce::File& file)
{
    juce::AudioFormatManager formats;
    QLAudioFormats::registerFormats (formats);
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

// The buffer is sized from what the reader reports, so a reader that passes on a false length
// shows up here as a huge allocation. A failed read is recorded but the buffer is still returned.
juce::AudioBuffer<float> decodeWhole (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
    EXPECT_TRUE (reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
    return buffer;
}

/** What sox decodes, as interleaved 32-bit floats. */
std::vector<float> decodedBySox (const qltest::TempFolder& folder, const juce::File& file)
{
    const auto raw = folder.child ("decoded.f32");
    // -D turns off sox's dither, whose noise would make an exact comparison of samples impossible.
    qltest::runToolOrFail ({ "sox", "-D", file.getFullPathName(), "-t", "f32", "-e", "floating-point", "-b", "32",
                             raw.getFullPathName() });
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    // The raw file has no header, so its size alone gives the number of samples over all channels:
    // 0.4 s of stereo at 48 kHz is 19200 * 2 * 4 = 153600 bytes, hence 38400 floats.
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

/** An AIFF-C file with little-endian ("sowt") samples, made from sox's raw output. */
juce::File makeSowtAifc (const qltest::TempFolder& folder)
{
    const auto raw = folder.child ("sowt.raw");
    // -L makes the raw samples little-endian, which has to agree with the compression type written
    // into the COMM chunk below.
    qltest::runToolOrFail ({ "sox", "-D", "-r", "44100", "-n", "-b", "16", "-c", "2", "-e", "signed", "-L", "-t", "raw",
                             raw.getFullPathName(), "synth", "0.3", "sine", "440", "sine", "660", "gain", "-3" });
    juce::MemoryBlock samples;
    raw.loadFileAsData (samples);
    // Two channels of two bytes make a frame of 4 bytes, so 0.3 s at 44100 Hz is 52920 bytes and
    // 13230 frames.
    auto common = qltest::aiffCommon (2, (juce::uint32) (samples.getSize() / 4), 16, 44100);
    common.append ("sowt", 4);
    common.append ("\x00\x00", 2);   // an empty compression name, padded
    // An SSND chunk starts with a 4-byte offset and a 4-byte block size, both zero here; without
    // them the first two frames would be taken for these fields.
    juce::MemoryBlock sound (8, true);
    sound.append (samples.getData(), samples.getSize());
    return ChunkFileBuilder::aiff ("AIFC").chunk ("FVER", juce::MemoryBlock ("\xa2\x80\x51\x40", 4))
        .chunk ("COMM", common).chunk ("SSND", sound).writeTo (folder.child ("sowt AIFF-C.aif"));
}
}

TEST (PCMChunkFormats, EverySampleDecodesAsSoxAndTheFrameworksReaderDecodeIt)
{
    const qltest::TempFolder folder;
    // "make" holds just the sox options that set the encoding; the two cases where it is empty are
    // told by the start of their name and made another way. "floating" loosens the comparison with
    // sox, and a mask that is not null is checked against the reader's ChannelMask. The 63 of the
    // 5.1 case has its six low bits set, one for each channel.
    const struct { const char* name; juce::StringArray make; bool floating; const char* mask; } cases[] = {
        { "16-bit stereo.wav", { "-b", "16", "-c", "2" }, false, nullptr },
        { "24-bit mono.wav", { "-b", "24", "-c", "1" }, false, nullptr },
        { "32-bit float stereo.wav", { "-e", "floating-point", "-b", "32", "-c", "2" }, true, nullptr },
        { "24-bit 5.1.wav", { "-b", "24", "-c", "6" }, false, "63" },
        { "16-bit stereo.aif", { "-b", "16", "-c", "2" }, false, nullptr },
        { "24-bit mono.aif", { "-b", "24", "-c", "1" }, false, nullptr },
        // AIFF-C by its content: the formats take ".aif" and ".aiff" by name.
        { "24-bit stereo AIFF-C.aif", { "-b", "24", "-c", "2", "-t", "aifc" }, false, nullptr },
        { "32-bit float mono AIFF-C.aif", { "-e", "floating-point", "-b", "32", "-c", "1", "-t", "aifc" }, true, nullptr },
        { "RF64 24-bit stereo.wav", {}, false, nullptr },
        { "sowt AIFF-C.aif", {}, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = folder.child (c.name);
        // ffmpeg writes an RF64 header by itself only for very large files, so "always" is needed
        // to get one on a file of 0.4 s.
        if (juce::String (c.name).startsWith ("RF64"))
            qltest::runToolOrFail ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=997:duration=0.4", "-ac", "2",
                                     "-rf64", "always", "-c:a", "pcm_s24le", "-y", file.getFullPathName() });
        else if (juce::String (c.name).startsWith ("sowt"))
            file = makeSowtAifc (folder);
        else
        {
            // sox applies format options to the file named after them, so the order matters: the
            // rate goes with the empty input -n, the case's options with the output file, and the
            // effects come last. In stereo the two channels get different tones, so swapped
            // channels would be noticed.
            juce::StringArray make { "sox", "-D", "-r", "48000", "-n" };
            make.addArray (c.make);
            make.addArray ({ file.getFullPathName(), "synth", "0.4", "sine", "997", "sine", "1499", "gain", "-3" });
            qltest::runToolOrFail (make);
        }

        auto reader = openRegistered (file);
        ASSERT_NE (reader, nullptr);
        const auto decoded = decodeWhole (*reader);
        const auto bySox = decodedBySox (folder, file);
        // Has to stop the test on a mismatch, as the loop below indexes sox's samples by the
        // reader's own frame and channel counts.
        ASSERT_EQ ((size_t) decoded.getNumSamples() * (size_t) decoded.getNumChannels(), bySox.size());
        // Differences are counted and reported once, not sample by sample, which could print
        // thousands of failures for one bad file.
        size_t differing = 0;
        for (int i = 0; i < decoded.getNumSamples(); ++i)
            for (int ch = 0; ch < decoded.getNumChannels(); ++ch)
            {
                // sox's samples are interleaved and the buffer's are not: frame 10 of channel 1 in
                // stereo is at 10 * 2 + 1 = 21.
                const auto ours = decoded.getSample (ch, i), theirs = bySox[(size_t) i * (size_t) decoded.getNumChannels() + (size_t) ch];
                // sox carries floats through 32-bit integers, which round the smallest values.
                if (c.floating ? std::abs (ours - theirs) > 1.0e-8f : ours != theirs)
                    ++differing;
            }
        EXPECT_EQ (differing, 0u);

        // The framework's own reader, given the whole (sound) file, decodes the same samples.
        std::unique_ptr<juce::AudioFormat> framework;
        // The extension decides which framework format is used, so a case's name has to end in the
        // right one.
        if (file.hasFileExtension ("wav"))
            framework = std::make_unique<juce::WavAudioFormat>();
        else
            framework = std::make_unique<juce::AiffAudioFormat>();
        std::unique_ptr<juce::AudioFormatReader> plain (framework->createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (plain, nullptr);
        EXPECT_EQ (plain->lengthInSamples, reader->lengthInSamples);
        EXPECT_EQ (plain->sampleRate, reader->sampleRate);
        EXPECT_EQ (plain->bitsPerSample, reader->bitsPerSample);
        EXPECT_EQ (plain->usesFloatingPointData, reader->usesFloatingPointData);
        const auto before = decodeWhole (*plain);
        // Compares bits, not values: 0.0f and -0.0f would count as different, and the
        // floating-point cases get no tolerance here.
        for (int ch = 0; ch < before.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (before.getReadPointer (ch), decoded.getReadPointer (ch), sizeof (float) * (size_t) before.getNumSamples()), 0);
        EXPECT_EQ (reader->metadataValues.getValue ("ChannelMask", ""), plain->metadataValues.getValue ("ChannelMask", ""));
        // The comparison above would also hold if both readers left the mask out, so the 5.1 case
        // names the value it must have.
        if (c.mask != nullptr)
            EXPECT_EQ (reader->metadataValues.getValue ("ChannelMask", ""), c.mask);
    }
}

TEST (PCMChunkFormats, AReadFromAnyPositionGivesTheSamplesThere)
{
    const qltest::TempFolder folder;
    const auto file = folder.child ("seek.aif");
    qltest::runToolOrFail ({ "sox", "-D", "-r", "44100", "-n", "-b", "24", "-c", "2", file.getFullPathName(), "synth", "0.5", "sine", "300" });
    auto reader = openRegistered (file);
    ASSERT_NE (reader, nullptr);
    const auto whole = decodeWhole (*reader);
    juce::AudioBuffer<float> part (2, 1000);
    // A 24-bit stereo frame takes 6 bytes, so frame 12345 lies 74070 bytes into the samples. The
    // file holds 22050 frames, which keeps the whole range inside it.
    ASSERT_TRUE (reader->read (&part, 0, 1000, 12345, true, true));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (part.getSample (1, i), whole.getSample (1, 12345 + i)) << i;
}

// Opens a file or, with a second argument "blob", its bytes in memory (as a preset's sample is
// opened) through the registered formats with the address space capped 256 MB above what the
// process holds, decodes it whole into a buffer its reader's length sizes, and prints the length.
QLTEST_CHILD_PROCESS (pcmDecodeUnderMemoryCap)
{
#if ! defined(QL_PCM_FORMATS_UNDER_ASAN)
    // The first number in statm is the process's size in pages. It stays 0 if it can't be read,
    // and then no cap is set.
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
        // Counted from the present size, which leaves 268435456 bytes for opening and decoding. A
        // reader that believed a data chunk of 0xFFFFFFF0 bytes would report 1073741820 stereo
        // frames, and their float buffer of about 8 GB could not be allocated. The hard limit is
        // lowered too, which is why this runs in a process of its own.
        cap.rlim_cur = cap.rlim_max = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + (rlim_t) (256 << 20);
        ::setrlimit (RLIMIT_AS, &cap);
    }
#endif
    juce::AudioFormatManager formats;
    QLAudioFormats::registerFormats (formats);
    const juce::File file (arguments[0]);
    std::unique_ptr<juce::AudioFormatReader> reader;
    // Declared outside the branch because the stream, given false, only refers to these bytes and
    // the reader still reads them below.
    juce::MemoryBlock bytes;
    if (arguments[1] == "blob")
    {
        file.loadFileAsData (bytes);
        reader.reset (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
    }
    else
        reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        // A refused file is a proper answer, so the exit code stays 0 and differs from that of a
        // crash.
        std::cout << "none" << std::endl;
        return 0;
    }
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    // Printed after the read, so the line also tells the parent that decoding came to an end.
    std::cout << reader->lengthInSamples << std::endl;
    return 0;
}

TEST (PCMChunkFormats, ChunksThatClaimWhatTheyDoNotHoldReadWithinTheirBytesAndEnd)
{
    const qltest::TempFolder folder;
    const auto fmt = qltest::pcmFormat (2, 48000, 16);
    const auto sound = qltest::silence (16);   // 4 frames
    // Gives 15,000 characters of opening tags with none closed, so a parser that recurses at each
    // tag would go 5000 levels deep.
    juce::String nested;
    for (int i = 0; i < 5000; ++i)
        nested << "<a>";
    const auto aiffSound = []
    {
        juce::MemoryBlock body (8, true);
        body.append (qltest::silence (16).getData(), 16);
        return body;
    }();
    // The marker count of an AIFF is read as the framework counts it: 65,535 markers of nothing.
    const auto markers = juce::MemoryBlock ("\xff\xff", 2);

    // The frames are text because they are compared with the child's printed line. They follow
    // from the bytes present, not from the claim: the data chunk claiming 4 GB holds 4 bytes, one
    // frame of 16-bit stereo, so "1" is expected. The lambdas capture by reference and run later,
    // in the loop below, so the chunks above must stay in scope.
    const struct { const char* name; std::function<ChunkFileBuilder()> build; const char* frames; } cases[] = {
        { "iXML with a processing instruction.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("iXML", juce::String ("<a><?x?>t</a>")).chunk ("data", sound); }, "4" },
        { "axml with a processing instruction.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("data", sound).chunk ("axml", juce::String ("<a><?x?>t</a>")); }, "4" },
        { "iXML nested 5000 deep.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("iXML", nested).chunk ("data", sound); }, "4" },
        { "LIST adtl past the end.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("data", sound)
                                                  .chunkWithSize ("LIST", 0x00100000u, qltest::bytesOf ("adtllabl\x10\0\0\0"), false); }, "4" },
        { "cue claiming 4 GB.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("data", sound).chunkWithSize ("cue ", 0xFFFFFFF0u, qltest::silence (8), false); }, "4" },
        { "smpl claiming 4 GB.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("data", sound).chunkWithSize ("smpl", 0xFFFFFFF0u, qltest::silence (8), false); }, "4" },
        { "bext claiming 4 GB.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunk ("data", sound).chunkWithSize ("bext", 0xFFFFFFF0u, qltest::silence (8), false); }, "4" },
        { "data claiming 4 GB.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", fmt).chunkWithSize ("data", 0xFFFFFFF0u, qltest::silence (4), false); }, "1" },
        { "COMM claiming 4 G frames.aif", [&] { return ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (2, 0x7FFFFFF0u, 16, 48000)).chunk ("SSND", aiffSound); }, "4" },
        { "MARK counting 65535.aif", [&] { return ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (2, 4, 16, 48000)).chunk ("SSND", aiffSound).chunk ("MARK", markers); }, "4" },
        // The framework reads a channel count as signed: 0xE019 channels came back as four billion.
        { "57369 channels.wav", [&] { return ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (0xE019, 48000, 16)).chunk ("data", sound); }, "none" },
        { "31232 channels.aif", [&] { return ChunkFileBuilder::aiff().chunk ("COMM", qltest::aiffCommon (0x7A00, 4, 16, 48000)).chunk ("SSND", aiffSound); }, "none" },
    };

    for (const auto& c : cases)
        for (const char* how : { "file", "blob" })
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + how);
            const auto file = c.build().writeTo (folder.child (c.name));
            // A new child for each file and way of opening, since a lowered hard limit stays with
            // its process.
            qltest::ChildProcess child ("pcmDecodeUnderMemoryCap", { file.getFullPathName(), how });
            ASSERT_TRUE (child.isStarted());
            juce::String line;
            EXPECT_TRUE (child.readLine (line, 60000)) << "no answer within a minute";
            EXPECT_EQ (line, c.frames);
            // Checked apart from the line, as a child could still crash after printing, while its
            // reader is destroyed.
            EXPECT_EQ (child.waitForExit (60000), 0);
        }
}
