#pragma once

#include "audition/chain/SRProcessorInterface.h"

#include <atomic>
#include <memory>
#include <vector>

class SoxrChannelGroups;
struct soxr;

/**
    Plays an audio source of any rate at the output rate and at any pitch, through soxr with
    libsamplerate's converter types (its fastest sinc, type 2, at about a tenth of libsamplerate's
    cost, with the same response).
    The speed is set with an atomic exchange and takes effect at the next block; nothing is rebuilt.
    A speed of exactly 1 bypasses the converter: the input renders straight into the caller's block.

    For audition, whose pitch moves while it plays, setVariableRate puts soxr in its variable-rate
    mode, designed once for the whole range of speeds (up to 256): every later speed is glided to
    over a block with the converter's history kept, so a sweep has no gap. A run that starts at
    speed 1 plays its input straight through, keeping the last historyFrames of it; at the first
    other speed the converter is primed with them at speed 1, so that its output lines up with
    the input, and the block cross-fades from the input into it over takeOverFrames before the
    new speed is glided to: leaving speed 1 has no jump either. Without it (transfers,
    analysis: one speed a run) the state is designed for the first speed of a run, with the
    chosen converter's response, and a later speed that asks for more decimation than that
    design filters for gets a new design.

    A run at one fixed speed may convert on threads of its own (setConverterThreads): the channels
    are cut into groups, one soxr state and one thread each (SoxrChannelGroups), and the input is
    pulled a chunk of about chunkOutputFrames output frames at a time, up to
    SoxrChannelGroups::maxChunks chunks ahead. While the groups convert the queued chunks, the
    caller's thread hands out the oldest one's output block by block and reads the next, so
    reading, converting and what the caller does with the blocks overlap. soxr's output depends
    neither on how its input is cut nor on which channels share a state, so the blocks are those
    of the block-by-block path, sample for sample; only the input is read ahead, in chunks
    rather than a block. The speed of such a run is the one set before prepareToPlay.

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
    /** From the next prepareToPlay on, a run at a speed other than 1 converts its channels in
        this many groups at once (at most one a channel), each on a thread of its own, reading
        its input chunks ahead of the blocks, at the speed set before the prepare (later
        speeds wait for the next prepare); 0 (as made) converts block by block on the caller's
        thread. Not with variable rate. Only for callers whose input may be read
        ahead: a source read by its position (a fade placed by the read position, the split
        source skipping silence a block at a time) must keep 0. */
    void setConverterThreads (int threads);
    /** The threads the prepared run converts on (0 on the block-by-block path). */
    int getConverterThreadsInUse() const noexcept;
    int getNumChannels() const noexcept  { return numChannels; }
    int getConverterType() const noexcept  { return converterType; }

    /** 1 / speed limited to 1/256 .. 256. */
    static double ratioForSpeed (float speed);

private:
    void clearProcessRecord();
    void createState();
    /** Designs the state's filters for this output/input ratio (1 or none: nothing). */
    void designFor (double ratio);
    /** Variable rate: keeps the frames just played straight through for the converter's priming. */
    void rememberPassedThrough (const juce::AudioSourceChannelInfo& info);
    /** Variable rate: primes the fresh converter with the remembered input at speed 1 and arms
        the cross-fade into it. */
    void takeOverFromPassthrough();
    void allocateTakeOver();
    /** The chunked path (setConverterThreads): designs the groups for the speed of the run. */
    void prepareGroups (int blockSize);
    void renderFromGroups (const juce::AudioSourceChannelInfo& info);
    /** Reads the next chunk into the slot just handed out and queues it (the first time, a
        chunk into every slot), then waits for the oldest queued chunk, whose output is handed
        out from now on. */
    void nextChunk (int channelsWanted);
    void pullChunk (int slot, int channelsWanted);

    /** The input the converter is primed with when it takes over: more than its filter spans. */
    static constexpr int historyFrames = 1024;
    /** The cross-fade from the straight input into the converter's output. */
    static constexpr int takeOverFrames = 512;
    /** The chunked path: output frames a chunk of input makes, and most input frames a chunk. */
    static constexpr int chunkOutputFrames = 8192;
    static constexpr int chunkInputLimit = 65536;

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

    // Variable rate, taking over from the straight passthrough: the ring of the input last passed
    // through (interleaved, historyFrames frames), the first takeOverFrames input frames read
    // after the switch (interleaved, the cross-fade's other side), how many converter output
    // frames are still to be dropped to line up with them, and how far the cross-fade is.
    juce::HeapBlock<float> history, takeOverInput;
    int historyChannels = 0, historyWrite = 0;
    bool passedThrough = false;
    int dropFrames = 0, takeOverCaptured = takeOverFrames, takeOverDone = takeOverFrames;

    // The chunked path, a ring of slots of a chunk each: the chunk of the slot handed out
    // (convertedStart up to convertedEnd of its output), and the chunks of the others read and
    // queued to be converted. The groups (null on the block-by-block path) are the last member,
    // so that they stop before the buffers they fill go.
    int converterThreads = 0;
    int chunkInputFrames = 0;
    std::vector<juce::AudioBuffer<float>> chunkInput, converted;
    bool chunksStarted = false;
    juce::int64 chunksCollected = 0;
    int handedSlot = 0;
    int convertedStart = 0, convertedEnd = 0;
    std::unique_ptr<SoxrChannelGroups> groups;

    JUCE_DECLARE_NON_COPYABLE (SampleRateProcessor)
};
