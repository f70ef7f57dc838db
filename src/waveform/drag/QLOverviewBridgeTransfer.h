#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <memory>

class QLFileConversion;

/**
    The conversion behind the overview's drag button: one QLFileConversion at a time of the
    sound now shown, into the transfer folder with the user's transfer settings, and the files
    it wrote once it has finished. A conversion that is cancelled or aborted leaves no file
    behind. Owned by the drag button; message thread only, except the conversion's own thread,
    whose progress, running state and files are read under the lock.
*/
class QLOverviewBridgeTransfer : private juce::Timer
{
public:
    static constexpr int pollMilliseconds = 33;

    QLOverviewBridgeTransfer();
    ~QLOverviewBridgeTransfer() override;

    /** Starts converting the sound unless a conversion exists; a missing transfer folder asks
        for a new one instead, a missing source or a reference-original setting shows an error. */
    void startTransfer (const playerAttributes& sound);
    /** Stops the conversion (waiting for its thread) and deletes what it wrote. */
    void cancel();

    bool isRunning() const;
    juce::StringArray getFiles() const;
    float getProgress() const;
    void clearFiles();

    /** The conversion under way, null when none (for tests). */
    std::shared_ptr<QLFileConversion> getConversion() const;

    /** The error alerts, posted to the message thread: an "ERROR" box without icon. */
    static void postError (const juce::String& text);

private:
    void timerCallback() override;

    juce::CriticalSection lock;
    juce::StringArray files;
    juce::String transferPath;
    playerAttributes sound;
    std::shared_ptr<QLFileConversion> conversion;

    JUCE_DECLARE_NON_COPYABLE (QLOverviewBridgeTransfer)
};
