#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class QLCFArray;
class QLCFDictionary;
class QLDAWSpot;

/**
    The transfer window: converts and copies sounds one at a time into a transfer folder with a
    set of transfer options (a copy of "valuePrefs"), and keeps the files the last transfer
    wrote for spotting. Made by the controller for one command (create); tests replace the
    factory to stand in for the conversion.

    What it does so far is the conversion engine's stand-in (QLFileConversion): one WAV file per
    source. The progress window, the plug-in chain and the conversion's options come with the
    transfer subsystem's own work.
*/
class QLFileXfer
{
public:
    /** transferFiles: the files are converted and copied (Transfer Files); otherwise the batch
        only converts (Batch Transfer). onComplete, when set, runs after each transfer. */
    QLFileXfer (bool transferFiles, const juce::ValueTree& options, std::function<void()> onComplete = {});
    virtual ~QLFileXfer();

    using Factory = std::function<boost::shared_ptr<QLFileXfer> (bool transferFiles, const juce::ValueTree& options)>;
    /** A transfer window from the factory, or a QLFileXfer when none is set. */
    static boost::shared_ptr<QLFileXfer> create (bool transferFiles, const juce::ValueTree& options);
    static Factory factory;

    /** The rack state the transfers are processed with (null: no processing). */
    void setPlugIns (boost::shared_ptr<QLCFArray> rackState)  { plugIns = std::move (rackState); }
    boost::shared_ptr<QLCFArray> getPlugIns() const  { return plugIns; }

    /** "Transferring <done> of <total>". */
    void setProgress (int done, int total);
    juce::String getProgressText() const  { return progressText; }

    /** Converts one source file with its metadata into the folder. The frames written; -1 when
        the conversion did not succeed; 0 after an error that was reported. */
    virtual juce::int64 transferFile (const juce::String& sourcePath, boost::shared_ptr<QLCFDictionary> metadata,
                                      const juce::String& transferFolder, int transferOption);

    /** The files the last transfer wrote (empty after a failure). */
    const juce::Array<juce::File>& getWrittenFiles() const noexcept  { return writtenFiles; }
    boost::shared_ptr<QLCFDictionary> getLastMetadata() const  { return lastMetadata; }
    const juce::ValueTree& getOptions() const noexcept  { return options; }
    bool isTransferringFiles() const noexcept  { return transferFiles; }

protected:
    juce::Array<juce::File> writtenFiles;
    boost::shared_ptr<QLCFDictionary> lastMetadata;

private:
    bool transferFiles;
    juce::ValueTree options;
    std::function<void()> onComplete;
    boost::shared_ptr<QLCFArray> plugIns;
    juce::String progressText;

    JUCE_DECLARE_NON_COPYABLE (QLFileXfer)
};

/** Spots every file the last transfer wrote, the first at the spot index, each with the
    transfer's metadata: regions go onto tracks from the spot index on, or only into the region
    bin when "spotOntoTrack" is off. Answers the number of files spotted. */
int spotTransferredFiles (const QLFileXfer& transfer, int spotIndex, QLDAWSpot& spotter);
