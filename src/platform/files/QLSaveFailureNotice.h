#pragma once

#include "QLJuce.h"

#include <atomic>

/** What the user hears of a file the program keeps saving (its preferences, the saved searches,
    the key mappings) when a save fails: every failure is logged, and the first of a run of
    failures is shown once as "Write Error", saying that the program tries again at the next
    change; a save that succeeds ends the run. The file itself is written by `writeFileWhole`,
    so a failed save has left the previous one whole. Its owner also tries again when it goes
    (the quit) while the run lasts, so that room made meanwhile keeps what the user was told
    would be saved. One object per kind of file, owned by whatever saves it; any thread. */
class QLSaveFailureNotice
{
public:
    /** `whatIsSaved` begins the sentence shown: "The preferences", "The saved searches". */
    explicit QLSaveFailureNotice (juce::String whatIsSaved);

    /** Takes note of how a save ended: true when it was written. */
    bool note (const juce::Result& saved);

    /** Whether the last save noted failed: what it would have written is still to be saved. */
    bool isFailing() const noexcept  { return shown; }

private:
    const juce::String what;
    std::atomic<bool> shown { false };

    QLSaveFailureNotice (const QLSaveFailureNotice&) = delete;
    QLSaveFailureNotice& operator= (const QLSaveFailureNotice&) = delete;
};
