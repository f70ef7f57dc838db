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

    The rings are sized by the constructor, on the thread that creates the recording, to hold
    ringSeconds of audio at the recording's rate, so a disk that stops answering for less than
    that loses nothing. A longer stall drops blocks: they are counted, logged, and reported by
    getLostSeconds and lostAudioMessage once the recording ends.
*/
class QLWriteAudioOutput : private juce::Thread
{
public:
    /** The writer thread's scratch, and the smallest ring (a recording at a rate of 0 or a
        very low one). The writer drains a fuller ring in pieces of this size. */
    static constexpr int minimumRingFrames = 32768;
    /** How long a stall of the writer thread the rings absorb. */
    static constexpr double ringSeconds = 10.0;
    /** The frames a ring holds at a rate: at least ringSeconds of it, and minimumRingFrames. */
    static int ringFramesFor (double sampleRate) noexcept;

    /** An existing file at path is replaced. When it cannot be opened the failure is logged and
        the recording only counts frames. drainHook, when given, runs on the writer thread before
        each pass over the rings (measurements and tests simulate a slow disk with it: the writer
        touches no ring while it runs). */
    QLWriteAudioOutput (const juce::File& path, double sampleRate, const juce::ValueTree& metadata,
                        bool waitForStart, int bitsPerSample, int stemChannels,
                        std::function<void()> drainHook = {});
    ~QLWriteAudioOutput() override;

    /** Audio thread; takes no lock and allocates nothing. Before start (when waiting for it)
        does nothing and returns true; otherwise queues the first two channels and counts the
        frames even when the ring is full (the block is then dropped, counted as lost and false
        is returned; the writer thread logs the drop). */
    bool writeOutput (const float* const* channels, int frames, int numSourceChannels);
    /** Audio thread. Keeps the sampler's separate outputs, only for a recording that waited for
        its start and has started; a block the full ring cannot take is counted as lost. */
    bool writeStemBlock (const juce::AudioBuffer<float>& buffer, int frames);

    void start() noexcept                { started = true; }
    bool isWaiting() const noexcept      { return waitForStart && ! started; }
    float getLengthInSeconds() const noexcept;
    juce::String getPath() const         { return path.getFullPathName(); }
    const juce::File& getFile() const noexcept  { return path; }
    void setWriteStems (bool shouldWrite) noexcept  { writeStems = shouldWrite; }
    double getSampleRate() const noexcept { return sampleRate; }
    /** The frames the main ring holds (what a stall of the writer can outlast). */
    int getRingFrames() const noexcept    { return mainRing->getCapacity() - 1; }

    /** The audio dropped so far because a ring was full: of the main file, and of the stems. */
    double getLostSeconds() const noexcept;
    double getLostStemSeconds() const noexcept;
    /** What to tell the user about audio lost to a full ring ("2.5 s of audio were lost while
        the disk was busy..."); empty when nothing was lost. */
    juce::String lostAudioMessage() const;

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
    const std::function<void()> drainHook;
    std::atomic<int> droppedBlocks { 0 };        // not yet logged
    std::atomic<juce::int64> lostFrames { 0 };
    std::atomic<juce::int64> lostStemFrames { 0 };

    JUCE_DECLARE_NON_COPYABLE (QLWriteAudioOutput)
};
