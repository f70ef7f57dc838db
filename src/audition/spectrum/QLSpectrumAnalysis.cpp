/*
 * Pulls a decoded file through the spectrum stage block by block, and separately paints a flat
 * list of magnitudes, frame after frame with the lowest bin first, into a one-byte-per-pixel
 * picture. The path-based entry point runs the analysis and asks the finished spectrum for its
 * bitmap. The opener comes from the read-chain stages and must be installed before an analysis can
 * start; without it the result is null.
 */
#include "audition/spectrum/QLSpectrumAnalysis.h"

#include "audition/chain/QLReadChainStages.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/spectrum/QLFFTSpectrum.h"

#include <cmath>

namespace QLSpectrumAnalysis
{
namespace
{
bool analysisAskedToStop()
{
    // JUCE gives null on a thread it did not start, so an analysis run there cannot be
    // interrupted.
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->threadShouldExit();
}
}

std::unique_ptr<QLFFTSpectrum> analyseAudioFile (const juce::String& path, double sampleRate)
{
    if (path.isEmpty())
        return nullptr;

    const auto& open = readChainStages().openSplitSourceResampled;
    jassert (open != nullptr);
    if (open == nullptr)
        return nullptr;

    QLSplitSourceRequest request;
    auto chain = open (path, (float) sampleRate, request);
    if (chain == nullptr || request.decoders.empty())
        return nullptr;

    auto* first = request.decoders.front();
    auto spectrum = std::make_unique<QLFFTSpectrum> (chain.release());
    constexpr int blockSize = 512;
    spectrum->prepareToPlay (blockSize, sampleRate);
    // A decoder without a rate would divide by zero, so the reservation is skipped. 441,000
    // samples at 44,100 Hz analysed at 22,050 Hz reserve ceil(220,500 / hop) + 2 frames.
    if (first->getSampleRate() > 0)
        spectrum->reserveFrames ((juce::int64) std::ceil ((double) first->getTotalLength() * sampleRate
                                                          / (double) first->getSampleRate() / QLFFTSpectrum::hop) + 2);

    juce::AudioBuffer<float> buffer (1, blockSize);
    // The samples left in the buffer are not used here; each pull is made for what the spectrum
    // gathers. The first decoder alone decides the end, and at least one block is pulled.
    do
    {
        if (analysisAskedToStop())
        {
            spectrum->releaseResources();
            return nullptr;
        }
        spectrum->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
    }
    while (! first->isFinished());

    spectrum->releaseResources();
    // A stop request that arrives during the last block also discards the result.
    if (analysisAskedToStop())
        return nullptr;
    return spectrum;
}

boost::shared_ptr<juce::MemoryBlock> computeSpectrogramBitmap (const juce::String& path)
{
    // The absolute-path test comes first because juce::File asserts on a relative path.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return {};
    auto spectrum = analyseAudioFile (path, analysisRate);
    if (spectrum == nullptr)
        return {};
    return spectrum->getMagnitudeBitmap();
}

boost::shared_ptr<juce::MemoryBlock> renderMagnitudeBitmap (const std::vector<float>& magnitudes, int frameSize, int widthFactor)
{
    const size_t values = magnitudes.size();
    if (values < 1)
        return {};

    const int n = frameSize / 2;
    const size_t frames = values / (size_t) n;
    if (frames == 0)
        return {};
    const float d = (float) (n * widthFactor) / (float) frames;
    // In single precision, as d itself: frames × d rounds back to exactly n × widthFactor, so the
    // bitmap is 4096 wide whatever the frame count. Widened to double, the rounding error of d
    // survives and about half of all frame counts gave 4097 columns, which the thumbnail step
    // (reading rows 4096 wide) turned into a sheared picture.
    const int width = (int) std::ceil ((float) values * d / (float) n);
    const int height = n;
    // With n = 1024, widthFactor 4 and 1000 frames, d is 4.096 and each frame paints 5 columns;
    // the next frame starts at column 4 and overwrites the fifth, so rounding leaves no gaps.
    const int columns = (int) std::ceil (d);

    boost::shared_ptr<juce::MemoryBlock> bitmap (new juce::MemoryBlock ((size_t) width * (size_t) height, true));
    auto* pixels = static_cast<juce::uint8*> (bitmap->getData());
    const size_t total = bitmap->getSize();
    const double logForty = std::log10 (40.0);

    // Each bin's top row on the log axis is the same for every frame.
    std::vector<int> topRows ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // For n = 1024, bin 0 gives 10 and so fills the bottom ten rows, while the last bin gives
        // 1024, the full height.
        const double b = std::floor (std::log10 ((double) (i + 1) / n * 39.0 + 1.0) / logForty * height);
        topRows[(size_t) i] = std::isfinite (b) ? (int) b : -1;
    }

    size_t next = 0;
    float x = 0.0f;
    for (size_t f = 0; f < frames && next < values; ++f, x += d)
    {
        int previous = 0;
        for (int i = 0; i < n && next < values; ++i)
        {
            const float v = magnitudes[next++];
            // A magnitude of 0.1 is -20 dB, level 0.8, byte 203; zero gives minus infinity, which
            // the limit turns into 0.
            const float level = juce::jlimit (0.0f, 1.0f, 20.0f * std::log10 (v) / 100.0f + 1.0f);
            const int top = topRows[(size_t) i];
            // High bins crowd together on the log axis: the first to reach a new row paints it,
            // and later ones with the same top are skipped.
            if (top < 0 || top <= previous)
            {
                if (top >= 0)
                    previous = top;
                continue;
            }
            const auto byte = (juce::uint8) (level * 254.0f);
            const int left = (int) std::floor (x);
            for (int r = 0; r < top - previous; ++r)
            {
                const size_t row = (size_t) (height - top + r);
                // The width test keeps the last frame's extra columns from wrapping into the next
                // row.
                for (int c = 0; c < columns && x + (float) c < (float) width; ++c)
                {
                    const size_t index = row * (size_t) width + (size_t) (left + c);
                    if (index < total)
                        pixels[index] = byte;
                }
            }
            previous = top;
        }
    }
    return bitmap;
}
}
