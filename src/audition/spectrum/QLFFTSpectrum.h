#pragma once

#include "QLJuce.h"

#include "audition/spectrum/kissFFT.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

/**
    An audio source that analyses what it passes on: channel 0 of every block goes into a ring,
    and every 512 samples the last 2048, Hann-windowed, are transformed. Wraps and owns the source
    it analyses; lives for one analysis (made, pulled to the end, asked for its bitmap, deleted)
    on one thread.
*/
class QLFFTSpectrum : public juce::AudioSource
{
public:
    explicit QLFFTSpectrum (juce::AudioSource* sourceToAnalyse);
    ~QLFFTSpectrum() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void pushSamples (const float* samples, int count);

    /** The 4096 x 1024 level bitmap of every frame so far; null when nothing was transformed. */
    boost::shared_ptr<juce::MemoryBlock> getMagnitudeBitmap();

    const QLFFTEngine& getEngine() const noexcept  { return fft; }

    /** Sizes the magnitude list for the frames expected, so that long files do not make it grow
        by doubling (which would briefly need half as much again). */
    void reserveFrames (juce::int64 frames);

    static constexpr int frameSize = 2048;
    static constexpr int hop = 512;

private:
    std::unique_ptr<juce::AudioSource> source;
    double sampleRate = 0.0;
    bool overlapping = true;
    std::vector<float> window, frame, ring;
    kissFFT fft;
    int readStart = 0, sinceLastFrame = 0, writeIndex = 0;

    JUCE_DECLARE_NON_COPYABLE (QLFFTSpectrum)
};
