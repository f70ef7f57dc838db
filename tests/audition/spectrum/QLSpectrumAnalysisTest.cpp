/*
 * Follows a sound from file to picture: analysis into frames of 1024 magnitudes, rendering to a
 * bitmap of one byte per pixel, reduction to a thumbnail, and colouring. The fixture supplies
 * generated audio files for the tests that start from a file, while the bitmap and colour tests
 * feed in magnitudes or pixels directly. The last test runs the spectrum's transform and the tempo
 * detector in one process and checks both results against known input.
 */
#include "QLTestSupport.h"

#include "audition/spectrum/QLFFTSpectrum.h"
#include "audition/spectrum/QLSpectrumAnalysis.h"
#include "audition/spectrum/QLSpectrumHelpers.h"
#include "audition/spectrum/kissFFT.h"
#include "platform/analysis/QLTempoKit.h"
#include "../../waveform/support/QLWaveformTestAudio.h"

#include <cmath>

namespace
{
constexpr int spectrumW = QLSpectrumAnalysis::bitmapWidth;
constexpr int spectrumH = QLSpectrumAnalysis::bitmapHeight;

// How far up the picture a bin reaches, counted from the bottom on a logarithmic scale, so the row
// to read is spectrumH minus this. Bin 0 gives 10 (row 1014), bin 93 gives 422 (row 602), and bin
// 1023 gives the full 1024 (row 0). It repeats the renderer's mapping on its own, so a change of
// scale there has to be made here too.
int binTopRow (int bin)
{
    return (int) std::floor (std::log10 ((double) (bin + 1) / 1024.0 * 39.0 + 1.0) / std::log10 (40.0) * spectrumH);
}

int spectrumPixel (const juce::MemoryBlock& bitmap, int x, int row)
{
    // Rows follow one another without padding, row 0 at the top, so the offset is row x 4096 + x.
    return static_cast<const juce::uint8*> (bitmap.getData())[(size_t) row * spectrumW + (size_t) x];
}

class QLSpectrumAnalysisTest : public ::testing::Test
{
protected:
    // Writes a mono file and returns its full path. The check on writing is an EXPECT because this
    // function returns a value, which a gtest ASSERT does not allow.
    juce::String writeFile (const char* name, juce::int64 frames, const qlwavetest::SampleFunction& f, double rate = 44100.0)
    {
        const auto file = folder.child (name);
        EXPECT_TRUE (qlwavetest::writeAudioFile (file, 1, rate, frames, f, 32));
        return file.getFullPathName();
    }

    qltest::TempFolder folder;
    // Uses folder in its initialiser, so it has to stay declared after it.
    qlwavetest::ScopedSupportFolder support { folder.child ("support") };
};

TEST_F (QLSpectrumAnalysisTest, SineGivesABrightBandAtItsBinAndSilenceStaysDark)
{
    // Two seconds of a 1000 Hz tone, so the middle column read below lies well inside the sound.
    const auto bitmap = QLSpectrumAnalysis::computeSpectrogramBitmap (writeFile ("sine.wav", 88200, qlwavetest::sine (1000.0, 44100.0)));
    ASSERT_NE (bitmap, nullptr);
    ASSERT_EQ (bitmap->getSize(), (size_t) spectrumW * spectrumH);

    // The band: the bins drawn at full level in a column are those next to bin 93
    // (1000 / 22050 x 2048), while bins far off stay much darker.
    const int column = spectrumW / 2;
    auto binLevel = [&] (int bin) { return spectrumPixel (*bitmap, column, spectrumH - binTopRow (bin)); };
    EXPECT_EQ (binLevel (93), 254);
    // Walks outwards from bin 93 while the level stays full, stopping at the first and last bin.
    // The band has to end within bins 81 to 105, which leaves room for the spread around the tone.
    int lowestFull = 93, highestFull = 93;
    while (lowestFull > 0 && binLevel (lowestFull - 1) == 254) --lowestFull;
    while (highestFull < 1023 && binLevel (highestFull + 1) == 254) ++highestFull;
    EXPECT_GT (lowestFull, 80) << highestFull;
    EXPECT_LT (highestFull, 106) << lowestFull;
    // A bin is 22050 / 2048, about 10.8 Hz, wide. Bin 20 is thus near 215 Hz and bin 900 near 9700
    // Hz, both far from the tone.
    EXPECT_LT (binLevel (20), 200);
    EXPECT_LT (binLevel (900), 200);

    const auto quiet = QLSpectrumAnalysis::computeSpectrogramBitmap (writeFile ("silence.wav", 44100, qlwavetest::silence()));
    ASSERT_NE (quiet, nullptr);
    const auto* bytes = static_cast<const juce::uint8*> (quiet->getData());
    // Silence has to give byte 0 in the whole bitmap, with no faint floor.
    EXPECT_EQ (std::count (bytes, bytes + quiet->getSize(), 0), (std::ptrdiff_t) quiet->getSize());
}

TEST_F (QLSpectrumAnalysisTest, ShortFilesStillGiveAFrameAndAFullBitmap)
{
    // 300 samples are far fewer than the 2048 of one transform, so the analysis has to make a
    // frame out of a partly filled window.
    const auto path = writeFile ("short.wav", 300, qlwavetest::sine (440.0, 22050.0), 22050.0);
    const auto spectrum = QLSpectrumAnalysis::analyseAudioFile (path, 22050.0);
    ASSERT_NE (spectrum, nullptr);
    EXPECT_GE (spectrum->getEngine().frameCount, 1);
    // The magnitudes of all frames lie in one vector, 1024 to a frame, so frame n starts at n x
    // 1024.
    EXPECT_EQ (spectrum->getEngine().magnitudes.size(), (size_t) spectrum->getEngine().frameCount * 1024);

    const auto bitmap = QLSpectrumAnalysis::computeSpectrogramBitmap (path);
    ASSERT_NE (bitmap, nullptr);
    EXPECT_EQ (bitmap->getSize(), (size_t) spectrumW * spectrumH);

    const auto thumbnail = QLSpectrumHelpers::makeThumbnailBytes (bitmap);
    ASSERT_NE (thumbnail, nullptr);
    // 7612 is 173 x 44, one byte per pixel of the results list's thumbnail.
    EXPECT_EQ (thumbnail->getSize(), 7612u);
    EXPECT_EQ (QLSpectrumHelpers::makeThumbnailBytes ({}), nullptr);
}

TEST_F (QLSpectrumAnalysisTest, MissingFilesAndStoppedAnalysesGiveNothing)
{
    // Three kinds of unusable path: a file that does not exist, a folder, and a file that has an
    // audio extension but holds text.
    EXPECT_EQ (QLSpectrumAnalysis::computeSpectrogramBitmap (folder.child ("none.wav").getFullPathName()), nullptr);
    EXPECT_EQ (QLSpectrumAnalysis::computeSpectrogramBitmap (folder.get().getFullPathName()), nullptr);
    folder.child ("text.wav").replaceWithText ("no audio");
    EXPECT_EQ (QLSpectrumAnalysis::computeSpectrogramBitmap (folder.child ("text.wav").getFullPathName()), nullptr);

    struct StoppedThread : juce::Thread
    {
        explicit StoppedThread (juce::String p) : juce::Thread ("stopped"), path (std::move (p)) {}
        void run() override
        {
            // The thread asks itself to stop before the analysis begins, so the flag is set from
            // the start and the result does not depend on timing. The analysis has to notice the
            // flag of the thread it runs on.
            signalThreadShouldExit();
            gotNothing = QLSpectrumAnalysis::analyseAudioFile (path, 22050.0) == nullptr;
        }
        juce::String path;
        // Written on the worker thread and read on the test's thread.
        std::atomic<bool> gotNothing { false };
    };
    StoppedThread thread (writeFile ("long.wav", 44100, qlwavetest::sine (300.0, 44100.0)));
    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (qltest::waitMilliseconds));
    EXPECT_TRUE (thread.gotNothing.load());
}

TEST (QLSpectrumBitmap, LevelsSpanMinus100To0DecibelsOfTheRawMagnitude)
{
    EXPECT_EQ (QLSpectrumAnalysis::renderMagnitudeBitmap ({}, 2048, 4), nullptr);

    // The byte grows linearly with decibels. A magnitude of 0.01 is -40 dB, 60 of the 100 dB
    // range, and 0.6 x 254 = 152.4 gives 152. A magnitude of 10 is +20 dB and is held at 254;
    // 1.0e-6 is -120 dB and falls to 0, as does 0 itself, which has no logarithm.
    struct Case { float magnitude; int byte; };
    for (const auto& c : { Case { 1.0f, 254 }, Case { 10.0f, 254 }, Case { 0.01f, 152 }, Case { 1.0e-6f, 0 }, Case { 0.0f, 0 } })
    {
        const std::vector<float> oneFrame (1024, c.magnitude);
        const auto bitmap = QLSpectrumAnalysis::renderMagnitudeBitmap (oneFrame, 2048, 4);
        ASSERT_NE (bitmap, nullptr);
        ASSERT_EQ (bitmap->getSize(), (size_t) spectrumW * spectrumH);
        // Two opposite corners and a point near the middle: a frame of equal magnitudes has to
        // fill the whole bitmap.
        for (auto [x, row] : { std::pair<int, int> { 0, 0 }, { 4095, 1023 }, { 2000, 512 } })
            EXPECT_EQ (spectrumPixel (*bitmap, x, row), c.byte) << c.magnitude << " at " << x << "," << row;
    }

    // Two frames share the width; the low bins are stretched over many rows at the bottom.
    std::vector<float> twoFrames (2048, 1.0e-6f);
    // Index 0 is bin 0 of the first frame; the second frame starts at index 1024 and stays dark.
    twoFrames[0] = 1.0f;
    const auto bitmap = QLSpectrumAnalysis::renderMagnitudeBitmap (twoFrames, 2048, 4);
    // The first frame owns columns 0 to 2047 and the second starts at 2048. Bin 0 fills the bottom
    // 10 rows, 1014 to 1023, so row 1013 is already dark.
    EXPECT_EQ (spectrumPixel (*bitmap, 0, spectrumH - 1), 254);
    EXPECT_EQ (spectrumPixel (*bitmap, 2047, spectrumH - binTopRow (0)), 254);
    EXPECT_EQ (spectrumPixel (*bitmap, 2048, spectrumH - 1), 0);
    EXPECT_EQ (spectrumPixel (*bitmap, 0, spectrumH - binTopRow (0) - 1), 0);
}

// The bitmap is 4096 × 1024 whatever the length of the file. Frame counts whose column width
// 4096 / frames is not exact in single precision (3, 5, 7, 997, 6979 ...: about half of them)
// once gave 4097 columns, and the thumbnail step, reading rows 4096 wide, sheared the picture.
TEST (QLSpectrumBitmap, IsFixedAt4096By1024ForEveryFrameCount)
{
    // Covers frames wider than a column, exactly one column wide (4096), and more frames than
    // there are columns.
    for (int frames : { 1, 2, 3, 5, 7, 13, 39, 64, 997, 1994, 4095, 4096, 4097, 6979 })
    {
        // 0.5 is about -6 dB, which gives a bright byte, so a column left undrawn would stand out
        // as 0.
        const std::vector<float> magnitudes ((size_t) frames * 1024, 0.5f);
        const auto bitmap = QLSpectrumAnalysis::renderMagnitudeBitmap (magnitudes, 2048, 4);
        ASSERT_NE (bitmap, nullptr);
        EXPECT_EQ (bitmap->getSize(), (size_t) spectrumW * spectrumH) << frames << " frames";
        // Every column is drawn: the last frame reaches the right edge and no further.
        EXPECT_NE (spectrumPixel (*bitmap, spectrumW - 1, spectrumH - 1), 0) << frames << " frames";
    }
}

TEST (QLSpectrumColours, SchemesFollowTheirHueAndRamp)
{
    const auto one = QLSpectrumHelpers::colourScheme (1);
    EXPECT_FLOAT_EQ (one.hue, 0.666f);
    EXPECT_EQ (one.function (1.0f, one.hue).getARGB(), 0xffffffffu);
    // At a quarter of the level the colour is fully saturated at half brightness, while at full
    // level it is white. The ramp therefore has to lose its saturation somewhere above a quarter.
    const auto quarter = one.function (0.25f, one.hue);
    EXPECT_NEAR (quarter.getBrightness(), 0.5f, 0.01f);
    EXPECT_NEAR (quarter.getSaturation(), 1.0f, 0.01f);

    struct Case { int value; float hue; };
    // 0 and 9 lie outside the schemes 1 to 6 and fall back to the hue of scheme 1.
    for (const auto& c : { Case { 2, 0.971f }, Case { 3, 0.781f }, Case { 4, 0.372f }, Case { 5, 0.15134f }, Case { 6, 0.0f }, Case { 0, 0.666f }, Case { 9, 0.666f } })
        EXPECT_FLOAT_EQ (QLSpectrumHelpers::colourScheme (c.value).hue, c.hue) << c.value;

    const auto five = QLSpectrumHelpers::colourScheme (5);
    // Scheme 5 reaches half brightness at level 0.5, where scheme 1 is there at 0.25, so the
    // schemes differ in ramp as well as hue.
    EXPECT_NEAR (five.function (0.5f, five.hue).getBrightness(), 0.5f, 0.01f);
    EXPECT_NEAR (five.function (0.5f, five.hue).getHue(), 0.15134f, 0.01f);
    const auto six = QLSpectrumHelpers::colourScheme (6);
    EXPECT_EQ (six.function (1.0f, six.hue).getARGB(), 0xffffffffu);

    juce::Image grey (juce::Image::SingleChannel, 3, 2, true);
    {
        // The scope ends the write access before colourise reads the image. The image was created
        // cleared, so the other five pixels are 0.
        juce::Image::BitmapData data (grey, juce::Image::BitmapData::writeOnly);
        *data.getPixelPointer (1, 0) = 255;
    }
    const auto coloured = QLSpectrumHelpers::colourise (grey, six.hue, six.function);
    ASSERT_TRUE (coloured.isValid());
    EXPECT_EQ (coloured.getFormat(), juce::Image::RGB);
    EXPECT_EQ (coloured.getPixelAt (1, 0).getARGB(), 0xffffffffu);
    // Level 0 becomes opaque black, not transparent.
    EXPECT_EQ (coloured.getPixelAt (0, 0).getARGB(), 0xff000000u);
}
}

namespace
{
/** A click of 5 ms every half second: 120 beats per minute. */
std::vector<float> clickTrack (double rate, double seconds)
{
    std::vector<float> samples ((size_t) (rate * seconds), 0.0f);
    // At 44100 Hz the period is 22050 samples and the click 220, with a linear fade to silence.
    // The inner loop also checks the end of the buffer, as the last click may be cut off.
    const auto period = (size_t) (rate * 0.5), click = (size_t) (rate * 0.005);
    for (size_t start = 0; start < samples.size(); start += period)
        for (size_t i = 0; i < click && start + i < samples.size(); ++i)
            samples[start + i] = (float) std::sin ((double) i * 0.3) * (1.0f - (float) i / (float) click);
    return samples;
}
}

// The tempo and key detectors' library carries a double-precision KISS FFT under the same C names
// as the float library the spectrum's transform came from; in one process whichever loaded first
// served both, so one of them computed on the other's number format. Both run here, in one
// process, each on its own transform.
TEST (SpectrumBesideTheTempoDetector, EachComputesWithItsOwnTransform)
{
    kissFFT fft (1024);
    std::vector<float> sine (1024);
    // Exactly 64 cycles fit in the 1024 samples, so the energy falls into bin 64 without leaking
    // into its neighbours.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 64.0 * (double) i / 1024.0);
    fft.process (sine.data(), (int) sine.size());
    // Bin 0 is the starting candidate, so the search begins at 1. It stops before 512, the upper
    // half of a real signal's spectrum being a mirror of the lower.
    int loudest = 0;
    for (int bin = 1; bin < 512; ++bin)
        if (std::hypot (fft.re[(size_t) bin], fft.im[(size_t) bin]) > std::hypot (fft.re[(size_t) loudest], fft.im[(size_t) loudest]))
            loudest = bin;
    EXPECT_EQ (loudest, 64);
    // The transform is not scaled: a sine of amplitude 1 gives N / 2 = 512 in its bin.
    EXPECT_NEAR (std::hypot (fft.re[64], fft.im[64]), 512.0, 1.0);
    EXPECT_NEAR (fft.re[0], 0.0, 1.0e-3);
    EXPECT_EQ (fft.im[0], 0.0);

    const double rate = 44100.0;
    const auto clicks = clickTrack (rate, 12.0);
    QLTempoKit* kit = nullptr;
    // Creation fills in the pointer, and the calls below use it, so a failure has to end the test
    // here.
    ASSERT_EQ (QLTempoKit::CreateInstance (kit, (float) rate, 1, 1, 60.0f), QLTempoKit::noError);
    const float* channels[] = { clicks.data() };
    // The steps run in a fixed order: feed the samples, close the pre-analysis, analyse, then ask
    // for the tempo. Being EXPECT checks, they let a failure run on to DestroyInstance.
    EXPECT_EQ (kit->ProcessBlock (channels, (int) clicks.size()), QLTempoKit::noError);
    EXPECT_EQ (kit->FinishPreAnalysis (1), QLTempoKit::noError);
    EXPECT_EQ (kit->Analyse (0.0, nullptr, nullptr, nullptr), QLTempoKit::noError);
    EXPECT_NEAR (kit->GetTempo (0), 120.0, 1.0);
    QLTempoKit::DestroyInstance (kit);
}
