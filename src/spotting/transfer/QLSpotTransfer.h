#pragma once

#include "QLJuce.h"

#include "spotting/spotlists/QLSpotManager.h"

#include "spotting/views/QLTreeView.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class QLDAWSpot;
class QLFileConversion;
class QLFileXfer;
class QLProcess;

/**
    One transfer-and-spot run over spot-list nodes: every sound is transferred into the run's
    folder (or a folder structure below it) and spotted right after the one before it on the
    host's timeline. Failures go to "Transfer Log.txt" in the user's own temporary folder, which
    the run's creator shows when anything failed and which goes with the run.

    The run works on one deep copy of the transfer preferences, made when it starts: a run
    changes none of the user's settings. Message thread only (each transfer runs in the modal
    transfer window). The sounds of a run share one transfer window, which shows the run's
    progress from sound to sound and closes when a sound fails, when the run closes it, or with
    the run.
*/
class QLSpotTransfer : public QLSpotTransferJob
{
public:
    /** The run into the folder over a copy of the options (valuePrefs when invalid). */
    QLSpotTransfer (const juce::File& transferFolder, const juce::ValueTree& options = {});
    ~QLSpotTransfer() override;

    /** A folder's children in order, an item's sound; false stops the run. */
    bool transferNode (juce::ValueTree node, std::shared_ptr<QLFileConversion> conversion);
    bool transferNode (juce::ValueTree node, int index, std::shared_ptr<QLFileConversion> conversion) override;
    int getErrorCount() const override  { return errorCount; }
    int getWrittenCount() const override  { return writtenCount; }
    juce::File getLogFile() const override  { return logFile; }

    /** The run's spotter (not owned): each sound is spotted through it, unless the run only
        transfers. Without one each sound gets a spotter of the DAW of the options. */
    void setSpotter (QLDAWSpot* runSpotter, bool onlyTransfer) noexcept  { spotter = runSpotter; transferOnly = onlyTransfer; }
    /** One sound with the options given, or the run's options when that tree is invalid. */
    bool transferItem (juce::ValueTree item, juce::ValueTree options, std::shared_ptr<QLFileConversion> conversion);

    /** Where a stored source path is read now (the controller's lookup); unset, a path that
        exists as a file stands for itself. */
    std::function<juce::String (const juce::String& storedPath)> resolveSource;

    /** The destination folder of an item under the run's folder and options. */
    juce::File destinationFor (const juce::ValueTree& item, const juce::ValueTree& options) const;

    juce::String getLogText() const  { return logFile.loadFileAsString(); }
    juce::int64 getSpotPosition() const noexcept  { return spotPosition; }
    void setItemTotal (int total) noexcept  { itemTotal = total; }
    int getItemIndex() const noexcept  { return itemIndex; }
    const juce::ValueTree& getRunOptions() const noexcept  { return runOptions; }
    /** Closes the run's transfer window, if one is open. */
    void closeWindow() override;

    /** Puts the run, and the log viewer for its log, behind the spot-list view's
        transfer-and-spot (start-up). */
    static void install();

    /** How long a look at the running hosts serves the sounds that follow it. */
    static constexpr juce::uint32 hostsLifetimeMs = 500;

private:
    void logFailure (const juce::String& text);
    /** The running hosts as last seen, looked at afresh once they are older than the lifetime. */
    const QLProcess& runningHosts();

    juce::File transferFolder;
    juce::File logFile;
    int errorCount = 0;
    int writtenCount = 0;
    juce::int64 spotPosition = 0;
    int itemTotal = -1;
    int itemIndex = 0;
    juce::ValueTree runOptions;
    QLDAWSpot* spotter = nullptr;
    bool transferOnly = false;
    // The window of the run's sounds, with the options and conversion it was made for: a sound
    // with other options, or another conversion, gets a window of its own.
    boost::shared_ptr<QLFileXfer> window;
    juce::ValueTree windowOptions;
    std::shared_ptr<QLFileConversion> windowConversion;
    // The items' flags and the run's other spot-list writes go to the file in steps of a second,
    // not one synced commit each.
    QLSpotManager::BatchedWrites batchedWrites;
    std::unique_ptr<QLProcess> hosts;
    juce::uint32 hostsSeenAt = 0;

    JUCE_DECLARE_NON_COPYABLE (QLSpotTransfer)
};
