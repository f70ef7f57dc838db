#pragma once

#include "audition/buffers/QLAudioRingBuffer.h"
#include "audition/writers/PCMAudioWriter.h"

#include <atomic>
#include <forward_list>
#include <functional>
#include <memory>

/**
    Writes a recording: a stereo broadcast-wave file of what the player plays and, when asked at
    the end, one stereo "stem" file for each non-silent pair of the sampler's separate outputs,
    in a "STEMS" folder beside it. The audio thread only copies blocks into lock-free rings; the
    thread "audiowriter" drains them to disk (the main file) and to memory (the stems, written
    when the object is deleted). The recorder owns one per recording; deleting it completes
    every file.
*/
class QLWriteAudioOutput : private juce::Thread
{
public:
    static constexpr int ringFrames = 32768;

    /** An existing file at path is replaced. When it cannot be opened the failure is logged and
        the recording only counts frames. */
    QLWriteAudioOutput (const juce::File& path, double sampleRate, const juce::ValueTree& metadata,
                        bool waitForStart, int bitsPerSample, int stemChannels);
    ~QLWriteAudioOutput() override;

    /** Audio thread. Before start (when waiting for it) does nothing and returns true; otherwise
        queues the first two channels and counts the frames even when the ring is full (the block
        is then dropped and false is returned; the writer thread logs the drop). */
    bool writeOutput (const float* const* channels, int frames, int numSourceChannels);
    /** Audio thread. Keeps the sampler's separate outputs, only for a recording that waited for
        its start and has started. */
    bool writeStemBlock (const juce::AudioBuffer<float>& buffer, int frames);

    void start() noexcept                { started = true; }
    bool isWaiting() const noexcept      { return waitForStart && ! started; }
    float getLengthInSeconds() const noexcept;
    juce::String getPath() const         { return path.getFullPathName(); }
    void setWriteStems (bool shouldWrite) noexcept  { writeStems = shouldWrite; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Runs on the writer thread before each pass over the rings (measurements simulate a slow
        disk with it). Set before the first block. */
    void setDrainHook (std::function<void()> hook)  { drainHook = std::move (hook); }

    /** Cue points of the main file, written as its cue chunk at the end when there are any. */
    void addCuePosition (int sampleOffset)  { cuePositions.add (sampleOffset); }

    /** Writes the cue chunk into a finished file; installed by the metadata layer. Unset, no cue
        chunk is written. */
    using CueChunkWriter = std::function<void (const juce::File&, const juce::Array<int>&)>;
    static CueChunkWriter& cueChunkWriter();

private:
    void run() override;
    bool drainMain();
    void logDroppedBlocks();
    bool drainStems();
    void writeStemFiles();

    std::unique_ptr<PCMAudioWriter> pcmWriter;
    std::unique_ptr<QLAudioRingBuffer> mainRing;
    std::unique_ptr<QLAudioRingBuffer> stemRing;
    juce::AudioBuffer<float> scratch;
    std::forward_list<std::shared_ptr<juce::AudioBuffer<float>>> stemBlocks;
    std::forward_list<std::shared_ptr<juce::AudioBuffer<float>>>::iterator stemTail;
    juce::Array<int> cuePositions;
    const bool waitForStart;
    std::atomic<bool> started { false };
    const juce::File path;
    const double sampleRate;
    std::atomic<int> framesWritten { 0 };
    const int stemChannels;
    std::atomic<bool> writeStems { false };
    std::function<void()> drainHook;
    std::atomic<int> droppedBlocks { 0 };

    JUCE_DECLARE_NON_COPYABLE (QLWriteAudioOutput)
};
