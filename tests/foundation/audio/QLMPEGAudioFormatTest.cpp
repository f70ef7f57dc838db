#include "QLTestSupport.h"
#include "ExternalTool.h"

#include "foundation/audio/QLMPEGAudioFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// MP3 files that lame made, read by the program's MP3 reader and judged against ffmpeg's decoding.
namespace
{
/** The MP3 (MPEG-1 layer III frames from its first byte, as lame writes them) without its last
    frame, cut at the frame's start as a tool that trims MP3s cuts it: its Info header then
    counts one frame more than the stream holds. */
void dropLastMpegFrame (const juce::File& mp3)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (mp3.loadFileAsData (bytes));
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    static const int kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int rates[] = { 44100, 48000, 32000, 0 };
    size_t last = 0;
    for (size_t at = 0; at + 4 <= bytes.getSize();)
    {
        ASSERT_TRUE (data[at] == 0xff && (data[at + 1] & 0xfe) == 0xfa) << "no MPEG-1 layer III frame at " << at;
        const auto length = (size_t) (144000 * kbps[data[at + 2] >> 4] / rates[(data[at + 2] >> 2) & 3] + ((data[at + 2] >> 1) & 1));
        ASSERT_GT (length, 4u);
        last = at;
        at += length;
    }
    bytes.setSize (last);
    ASSERT_TRUE (mp3.replaceWithData (bytes.getData(), bytes.getSize()));
}
}

// The reader's length becomes the frames the stream holds once it has read to their end, and a
// read from the start after that (a loop, a second play) decodes the sound again.
TEST (QLMPEGAudioFormat, AStreamAFrameShortOfItsInfoHeaderReadsAsItsFramesAndAgainAfterASeekBack)
{
    qltest::TempFolder folder;
    const auto wav = folder.child ("source.wav");
    const auto mp3 = folder.child ("trimmed.mp3");
    const auto raw = folder.child ("ffmpeg.raw");
    qltest::runToolOrFail ({ "sox", "-D", "-r", "44100", "-n", "-b", "16", "-c", "2", wav.getFullPathName(),
                             "synth", "1", "sine", "997", "sine", "1499", "gain", "-3" });
    qltest::runToolOrFail ({ "lame", "--quiet", "-b", "128", wav.getFullPathName(), mp3.getFullPathName() });
    dropLastMpegFrame (mp3);
    qltest::runToolOrFail ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", mp3.getFullPathName(), "-f", "s16le", raw.getFullPathName() });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (raw.loadFileAsData (bytes));
    std::vector<int16_t> theirs (bytes.getSize() / 2);
    std::memcpy (theirs.data(), bytes.getData(), theirs.size() * 2);
    const auto frames = (int) theirs.size() / 2;
    ASSERT_GT (frames, 40000);

    QLMPEGAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (mp3), true));
    ASSERT_NE (reader, nullptr);
    const auto claimed = (int) reader->lengthInSamples;
    ASSERT_GT (claimed, frames);   // the header's count

    juce::AudioBuffer<float> whole (2, claimed);
    EXPECT_TRUE (reader->read (&whole, 0, claimed, 0, true, true));
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) frames);
    int worst = 0;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const auto sample = (int) std::lrint (juce::jlimit (-32768.0f, 32767.0f, whole.getSample (c, i) * 32768.0f));
            worst = juce::jmax (worst, std::abs (sample - (int) theirs[(size_t) (i * 2 + c)]));
        }
    EXPECT_LE (worst, 1);

    juce::AudioBuffer<float> again (2, 8192);
    EXPECT_TRUE (reader->read (&again, 0, 8192, 0, true, true));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8192; ++i)
            ASSERT_EQ (again.getSample (c, i), whole.getSample (c, i)) << "channel " << c << ", frame " << i;
}
