#pragma once

#include "audition/chain/SRProcessorInterface.h"

#include <atomic>
#include <memory>

struct soxr;

/**
    Plays an audio source of any rate at the output rate and at any pitch, through soxr with
    libsamplerate's converter types (its fastest sinc, type 2, at about a tenth of libsamplerate's
    cost, with the same response).
    The speed is set with an atomic exchange and takes effect at the next block; nothing is rebuilt.
    A speed of exactly 1 bypasses the converter: the input renders straight into the caller's block.

    For audition, whose pitch moves while it plays, setVariableRate puts soxr in its variable-rate
    mode, designed once for the whole range of speeds (up to 256): every later speed is glided to
    over a block with the converter's history kept, so a sweep has no gap. Without it (transfers,
    analysis: one speed a run) the state is designed for the first speed of a run, with the
    chosen converter's response, and a later speed that asks for more decimation than that
    design filters for gets a new design.

    Allocates only in prepareToPlay (work buffers of 2 x max(block, 8192) frames per channel) and
    in setNumChannels, which replaces the converter state: call it while the chain is not running.
    The converter state carries across blocks until the next prepare.
*/
class SampleRateProcessor : public SRProcessorInterface
{
public:
    /** converterType is libsamplerate's (0 best sinc .. 2 fastest sinc; 3 and 4 get a quick cubic). */
    SampleRateProcessor (juce::AudioSource* input, bool ownsInput, int numChannels, int converterType);
    ~SampleRateProcessor() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void setSpeed (float speed) override;
    float getSpeed() const override  { return speed.load(); }
    void setNumChannels (int count) override;
    /** Variable-rate conversion from the next prepareToPlay on (or at once, while not running):
        the speed may change at every block without a gap; a run that leaves speed 1 stays in
        the converter until the next prepare, so that returning to 1 has no jump either. */
    void setVariableRate (bool variable);
    bool isVariableRate() const noexcept  { return variableRate; }
    int getNumChannels() const noexcept  { return numChannels; }
    int getConverterType() const noexcept  { return converterType; }

    /** 1 / speed limited to 1/256 .. 256. */
    static double ratioForSpeed (float speed);

private:
    void clearProcessRecord();
    void createState();
    /** Designs the state's filters for this output/input ratio (1 or none: nothing). */
    void designFor (double ratio);

    juce::AudioSource* input;
    bool ownsInput;
    int numChannels;
    int bufferSize = 0;
    std::atomic<float> speed { 1.0f };
    std::shared_ptr<juce::AudioBuffer<float>> inputBlock;
    juce::AudioSourceChannelInfo inputInfo;
    juce::HeapBlock<float> interleavedIn, interleavedOut;
    soxr* state = nullptr;
    double designedRatio = 0.0, currentRatio = 0.0;   // input frames per output frame

    struct Record
    {
        const float* dataIn = nullptr;
        float* dataOut = nullptr;
        long inputFrames = 0, outputFrames = 0, inputFramesUsed = 0, outputFramesGenerated = 0;
        int endOfInput = 0;
        double ratio = 1.0;
    } record;

    int converterType;
    bool variableRate = false;
    bool converting = false;   // variable rate: the run has left speed 1

    JUCE_DECLARE_NON_COPYABLE (SampleRateProcessor)
};
