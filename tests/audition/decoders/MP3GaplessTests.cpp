#include "QLTestSupport.h"
#include "ExternalTool.h"
#include "../engine/AuditionTestSupport.h"

#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <cstdint>
#include <vector>

// An MP3 is the sound that was encoded, as ffmpeg and mpg123 decode it: without the encoder's
// delay and padding where the file's Info header gives them, whole where it gives none. Judged
// against ffmpeg's decoding of files that lame and ffmpeg made.
namespace
{
/** Interleaved 16-bit samples of a file as a program decodes it to raw PCM on its output. */
std::vector<int16_t> decodedBy (const juce::StringArray& arguments, const juce::File& raw)
{
    raw.deleteFile();
    qltest::runToolOrFail (arguments);
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    std::vector<int16_t> samples (bytes.getSize() / 2);
    std::memcpy (samples.data(), bytes.getData(), samples.size() * 2);
    return samples;
}

struct Mp3Case
{
    const char* encoder;   // "lame" or "ffmpeg"
    bool infoHeader;
    int rate, channels;
};

const Mp3Case mp3Cases[] = {
    { "lame", true, 44100, 1 },   { "lame", true, 44100, 2 },   { "lame", true, 48000, 1 },   { "lame", true, 48000, 2 },
    { "lame", false, 44100, 1 },  { "lame", false, 44100, 2 },  { "lame", false, 48000, 1 },  { "lame", false, 48000, 2 },
    { "ffmpeg", true, 44100, 1 }, { "ffmpeg", true, 44100, 2 }, { "ffmpeg", true, 48000, 1 }, { "ffmpeg", true, 48000, 2 },
    { "ffmpeg", false, 44100, 1 }, { "ffmpeg", false, 44100, 2 }, { "ffmpeg", false, 48000, 1 }, { "ffmpeg", false, 48000, 2 },
};

/** A second of sines made by sox, encoded as the case says. */
juce::File makeMp3 (const qltest::TempFolder& folder, const Mp3Case& c, int row)
{
    const auto wav = folder.child ("source" + juce::String (row) + ".wav");
    const auto mp3 = folder.child ("take" + juce::String (row) + ".mp3");
    qltest::runToolOrFail ({ "sox", "-D", "-r", juce::String (c.rate), "-n", "-b", "16", "-c", juce::String (c.channels), wav.getFullPathName(),
           "synth", "1", "sine", "997", "sine", "1499", "gain", "-3" });
    if (juce::String (c.encoder) == "lame")
    {
        juce::StringArray command { "lame", "--quiet" };
        if (! c.infoHeader)
            command.add ("-t");
        command.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });
        qltest::runToolOrFail (command);
    }
    else
    {
        qltest::runToolOrFail ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav.getFullPathName(), "-c:a", "libmp3lame",
               "-write_xing", c.infoHeader ? "1" : "0", mp3.getFullPathName() });
    }
    return mp3;
}
}

TEST (MP3Decoding, EveryReaderGivesFfmpegsFramesFromItsFirstSample)
{
    qltest::TempFolder folder;
    int row = 0;
    for (const auto& c : mp3Cases)
    {
        SCOPED_TRACE (juce::String (c.encoder) + (c.infoHeader ? " with" : " without") + " Info header, "
                      + juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " ch");
        const auto mp3 = makeMp3 (folder, c, row++);
        ASSERT_TRUE (mp3.existsAsFile());

        const auto raw = folder.child ("ffmpeg.raw");
        const auto theirs = decodedBy ({ "ffmpeg", "-nostdin", "-v", "error", "-i", mp3.getFullPathName(), "-f", "s16le",
                                         raw.getFullPathName() }, raw);
        const auto frames = (juce::int64) theirs.size() / c.channels;
        ASSERT_GT (frames, 40000);
        // mpg123 agrees with ffmpeg to the frame.
        EXPECT_EQ (decodedBy ({ "mpg123", "-q", "-s", "-O", raw.getFullPathName(), mp3.getFullPathName() }, raw).size(), theirs.size());

        // The scanner's count and the decoder's length.
        EXPECT_EQ (QLAudioScanner (mp3).getTotalFrames(), frames);
        auto decoder = QTManager::createProcessor (mp3.getFullPathName(), false, 0);
        ASSERT_NE (decoder, nullptr);
        EXPECT_EQ (decoder->getTotalLength(), frames);
        EXPECT_EQ (decoder->getSampleRate(), c.rate);
        ASSERT_EQ (decoder->getNumChannels(), c.channels);

        // The sound itself, every frame of it: ffmpeg's samples within decoder rounding (one
        // 16-bit step), so nothing is shifted by the encoder's delay.
        decoder->prepareToPlay (512, c.rate);
        const auto ours = auditiontest::render (*decoder, c.channels, (int) frames + 1024);
        int worst = 0;
        for (int i = 0; i < (int) frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const auto sample = (int) std::lrint (juce::jlimit (-32768.0f, 32767.0f, ours.getSample (ch, i) * 32768.0f));
                worst = juce::jmax (worst, std::abs (sample - (int) theirs[(size_t) (i * c.channels + ch)]));
            }
        EXPECT_LE (worst, 1);
        EXPECT_EQ (ours.getMagnitude (0, (int) frames, 1024), 0.0f) << "nothing after the last frame";
        decoder->releaseResources();
    }
}
