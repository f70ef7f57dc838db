#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

namespace RubberBand { class RubberBandStretcher; }

/**
    Block-by-block pitch shifting and time stretching of a stereo stream on the audio thread,
    through a real-time RubberBand stretcher. In direct mode each block of the host buffer is
    shifted in place (the input passes through unchanged while the stretcher fills its latency);
    in pull mode the stretcher draws its input from the input callback and fills the host buffer
    from its output, so the stream can also run faster or slower than the host.

    prepare runs on the owner's set-up path, never during process; process and setPitchScale
    run on the audio thread and allocate nothing, except that the input buffer grows when the
    stretcher asks for more than four blocks at once.
*/
class QLRubberBandLiveTimeStretch
{
public:
    /** Fills the buffer with up to the given number of samples, returns how many it wrote. */
    using InputCallback = std::function<int (juce::AudioBuffer<float>&, int)>;

    explicit QLRubberBandLiveTimeStretch (bool directMode = true);
    ~QLRubberBandLiveTimeStretch();

    void prepare (int blockSize, double sampleRate);

    /** Direct mode: applied at the start of the next block. Pull mode: passed on at once
        (nothing before prepare). */
    void setPitchScale (float scale);
    void setTimeRatio (double ratio);

    /** Renders numSamples samples into buffer at writePosition (advanced in pull mode). 0 when the
        request was met, -1 (as unsigned) when samples are missing; 0 and nothing done before
        prepare. */
    unsigned int process (juce::AudioBuffer<float>& buffer, int numSamples, int& writePosition);

    /** Retrieves up to maxSamples into the first two channels of buffer at offset; -1 before
        prepare or while the stretcher has nothing available. */
    int retrieveInto (juce::AudioBuffer<float>& buffer, int maxSamples, int offset);

    void setInputCallback (InputCallback callback)  { inputCallback = std::move (callback); }
    void setDirectMode (bool shouldBeDirect) noexcept  { direct = shouldBeDirect; }
    bool isDirectMode() const noexcept    { return direct; }
    bool isPrepared() const noexcept      { return stretcher != nullptr; }
    float getPendingPitch() const noexcept  { return pendingPitch; }
    /** True once a pull callback returned fewer samples than asked (the input has ended). */
    bool hasFinalInput() const noexcept   { return finalInput; }

private:
    unsigned int processDirect (juce::AudioBuffer<float>& buffer, int numSamples, int writePosition);
    unsigned int processPull (juce::AudioBuffer<float>& buffer, int numSamples, int& writePosition);

    InputCallback inputCallback;
    juce::AudioBuffer<float> inputBuffer;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    std::unique_ptr<const float*[]> inputPointers;
    std::unique_ptr<float*[]> outputPointers;
    int numChannels = 0;
    bool direct = true;
    bool finalInput = false;
    float pendingPitch = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (QLRubberBandLiveTimeStretch)
};
