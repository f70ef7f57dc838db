#pragma once

#include "QLJuce.h"

#include <atomic>
#include <memory>
#include <vector>

struct soxr;

/**
    One soxr converter split by channels into groups, each group a state of its own converting
    on a thread of its own, so that a chunk of sound takes about the time of its largest group
    and the caller's thread is free meanwhile (to read the next chunks and pass on the last
    one's output).

    The caller submits chunks, up to maxChunks ahead, and collects them in the same order. Each
    group works through the submitted chunks on its own, so a group whose thread the system
    left waiting for a while catches up on the chunks queued for it instead of holding every
    other group at each chunk; the caller waits only when the chunk it collects is not yet
    converted by every group.

    soxr filters every channel on its own and its output does not depend on how its input is
    cut into calls, so the groups together give exactly what one state over every channel gives
    (SampleRateProcessor's block-by-block path), sample for sample.

    Input and output are planar (a buffer per channel), as the read chain holds its sound:
    neither our code nor soxr interleaves anything. Owned by SampleRateProcessor while it
    converts a run at one fixed speed; made and designed before the run (the states and the
    threads allocate), after which submitting and collecting allocate nothing.
*/
class SoxrChannelGroups
{
public:
    static constexpr int maxChunks = 8;

    /** numGroups is limited to 1 .. numChannels; recipe is a soxr quality recipe. The groups
        are designed for input frames per output frame. */
    SoxrChannelGroups (int numChannels, int numGroups, unsigned long recipe, double ioRatio);
    ~SoxrChannelGroups();

    int getNumGroups() const noexcept  { return (int) groups.size(); }
    /** Whether every group's state was made. */
    bool isReady() const noexcept  { return ready; }

    /** Queues `frames` frames of every channel to be converted into out[c] (at most `capacity`
        frames a channel); the buffers must stay as they are until the chunk is collected, and
        at most maxChunks may wait to be. Room for the output of all the input must be given
        (about frames / ratio and a filter's length), as input the converter could not take is
        not kept. */
    void submit (const float* const* in, size_t frames, float* const* out, size_t capacity);
    /** Waits for the oldest chunk not yet collected; the frames it made (0 when none waits or
        the converter failed). */
    size_t collect();
    int getNumWaiting() const noexcept  { return (int) (submitted.load() - collected); }

private:
    struct Chunk
    {
        const float* const* in = nullptr;
        float* const* out = nullptr;
        size_t frames = 0, capacity = 0;
    };
    struct Group;
    class Helper;

    /** The group's thread: converts the submitted chunks it has not done yet. */
    void convertWaitingChunks (Group& group, juce::Thread& thread);
    static size_t convert (Group& group, const Chunk& chunk);

    int numChannels;
    std::vector<std::unique_ptr<Group>> groups;
    std::vector<std::unique_ptr<Helper>> helpers;   // one for each group
    Chunk chunks[maxChunks];
    std::atomic<juce::int64> submitted { 0 };
    juce::int64 collected = 0;
    juce::WaitableEvent chunkConverted;
    bool ready = true;

    JUCE_DECLARE_NON_COPYABLE (SoxrChannelGroups)
};
