/*
 * Passes audio through from the wrapped source while feeding channel 0 to a ring buffer and an FFT
 * engine. prepareToPlay must run first, as it sets the ring positions; the engine gathers every
 * frame, and the bitmap is rendered from that at the end.
 */
#include "audition/spectrum/QLFFTSpectrum.h"

#include "audition/spectrum/QLSpectrumAnalysis.h"

#include <algorithm>
#include <cmath>

QLFFTSpectrum::QLFFTSpectrum (juce::AudioSource* sourceToAnalyse)
    : source (sourceToAnalyse),
      window ((size_t) frameSize),
      frame ((size_t) frameSize, 0.0f),
      ring ((size_t) frameSize, 0.0f),
      fft (frameSize)
{
    // Symmetric Hann.
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (frameSize - 1)));
}

QLFFTSpectrum::~QLFFTSpectrum() = default;

void QLFFTSpectrum::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    sampleRate = rate;
    fft.sampleRate = (float) rate;
    if (source != nullptr)
        source->prepareToPlay (samplesPerBlockExpected, rate);
    std::fill (ring.begin(), ring.end(), 0.0f);
    readStart = 0;
    sinceLastFrame = 0;
    // Starting at 1536 in a zeroed ring makes the first frame due after 512 samples: 1536 zeros,
    // then those samples. Results the engine already holds are not cleared.
    writeIndex = overlapping ? frameSize - hop : 0;
}

void QLFFTSpectrum::releaseResources()
{
    if (source != nullptr)
        source->releaseResources();
}

void QLFFTSpectrum::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (source != nullptr)
        source->getNextAudioBlock (info);
    if (info.buffer != nullptr && info.buffer->getNumChannels() > 0)
        pushSamples (info.buffer->getReadPointer (0, info.startSample), info.numSamples);
}

void QLFFTSpectrum::pushSamples (const float* samples, int count)
{
    const int period = overlapping ? hop : frameSize;
    for (int s = 0; s < count; ++s)
    {
        ring[(size_t) writeIndex] = samples[s];
        if (++writeIndex >= frameSize)
            writeIndex = 0;
        if (++sinceLastFrame < period)
            continue;

        // At this point readStart is the oldest sample, so the frame is unrolled in time order.
        // Samples left over after the last full period are not transformed.
        sinceLastFrame = 0;
        for (int k = 0; k < frameSize; ++k)
            frame[(size_t) k] = ring[(size_t) ((readStart + k) % frameSize)] * window[(size_t) k];
        fft.process (frame.data(), frameSize);
        readStart = (readStart + period) % frameSize;
    }
}

void QLFFTSpectrum::reserveFrames (juce::int64 frames)
{
    // Each frame yields 1024 magnitudes, so 100 frames reserve 102,400.
    if (frames > 0)
        fft.magnitudes.reserve ((size_t) frames * (size_t) (frameSize / 2));
}

boost::shared_ptr<juce::MemoryBlock> QLFFTSpectrum::getMagnitudeBitmap()
{
    const auto& magnitudes = fft.getMagnitudes();
    if (magnitudes.empty())
        return {};
    return QLSpectrumAnalysis::renderMagnitudeBitmap (magnitudes, frameSize, 4);
}
