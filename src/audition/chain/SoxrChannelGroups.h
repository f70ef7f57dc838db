#pragma once

#include "QLJuce.h"

#include <memory>
#include <vector>

struct soxr;

/**
    One soxr converter split by channels into groups, each group a state of its own converting
    on a thread of its own, so that a chunk of sound takes about the time of its largest group,
    and the caller's thread is free meanwhile (to read the next chunk and to pass on the last
    one's output): begin starts a chunk, end waits for it.

    soxr filters every channel on its own and its output does not depend on how its input is
    cut into calls, so the groups together give exactly what one state over every channel gives
    (SampleRateProcessor's block-by-block path), sample for sample.

    Input and output are planar (a buffer per channel), as the read chain holds its sound:
    neither our code nor soxr interleaves anything. Owned by SampleRateProcessor while it
    converts a run at one fixed speed; made and designed before the run (the states and the
    threads allocate), after which process allocates nothing.
*/
class SoxrChannelGroups
{
public:
    /** numGroups is limited to 1 .. numChannels; recipe is a soxr quality recipe. */
    SoxrChannelGroups (int numChannels, int numGroups, unsigned long recipe);
    ~SoxrChannelGroups();

    int getNumGroups() const noexcept  { return (int) groups.size(); }

    /** Fresh states designed for input frames per output frame (their history dropped). Not
        while a chunk converts (it is waited for). */
    bool design (double ioRatio);
    /** Glides every group to another ratio over `slew` output frames, the history kept (from
        the next chunk begun). */
    void setIoRatio (double ioRatio, size_t slew);

    /** Starts converting `frames` frames of every channel into out[c] (at most `capacity`
        frames a channel); the buffers must stay as they are until end. Room for the output of
        all the input must be given (about frames / ratio and a filter's length), as input the
        converter could not take is not kept. */
    void begin (const float* const* in, size_t frames, float* const* out, size_t capacity);
    /** Waits for the chunk begun last; the frames it made (0 when none was begun or the
        converter failed). */
    size_t end();
    bool isConverting() const noexcept  { return converting; }

private:
    struct Group;
    class Helper;

    void convertGroup (Group& group);

    int numChannels;
    unsigned long recipe;
    std::vector<std::unique_ptr<Group>> groups;
    std::vector<std::unique_ptr<Helper>> helpers;   // one for each group
    bool converting = false;

    JUCE_DECLARE_NON_COPYABLE (SoxrChannelGroups)
};
