#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <functional>
#include <memory>
#include <vector>

/**
    Combines several sounds into one new file on its own thread ("compositeXfer"): each sound is
    loaded into memory at one common rate and depth (the first sound's, or with the policy "l"
    the lowest and with "u" the highest of each), the sounds are laid end to end with `spacing`
    seconds of silence between them in `maxchannels` channels (a sound with fewer channels
    repeats its own in rotation), and the result is written once through the conversion engine
    into `xferPath`, named by the options' naming. With `ferriteregions` one region per sound,
    with `markers` one marker per sound (named by its file name up to the first ".") go into the
    new file's metadata.

    The combine dialog makes one per run, sets the completion callback, starts it and deletes it
    (also to cancel: deletion stops the thread and waits). The callback runs on the message
    thread with the new file, or an empty file when nothing was written; a stop request while
    loading ends the run without writing or calling back. The progress double the dialog owns is
    written by the thread alone.
*/
class QLCompositeTransfer : public juce::Thread
{
public:
    /** options: the dialog's "composite" tree (copied; interleaved, useSourceRateDepth and
        embedMetadataOnXfers forced on). progress: set 0 at the start, then loaded / items. */
    QLCompositeTransfer (double* progress, const juce::ValueTree& options);
    ~QLCompositeTransfer() override;

    /** Takes a copy of the items and starts the thread when there is at least one. Not while
        running. */
    void start (const juce::Array<playerAttributes>& items);

    std::function<void (const juce::File&)> completionCallback;

    void run() override;

    /** The combined buffer of the loaded sounds with `spacingFrames` of silence between them,
        rounded up to whole 512-frame blocks; sets "_Regions" / "_MarkerList" of the first loaded
        sound's metadata as asked. Null when nothing was loaded. */
    std::shared_ptr<juce::AudioBuffer<float>> collectRegionsAndMarkers (int spacingFrames);
    /** Writes the combined sounds into the folder (or its parent folder, when it is no folder);
        the paths written, empty on failure. */
    juce::StringArray writeBufferToDisk (const juce::File& folder, double spacingSeconds);

    /** The "sampleRate" and "bitDepth" the run chose. */
    juce::ValueTree getOverrides() const  { return overrides; }
    /** The metadata of the first loaded sound, which the new file is given (after a run). */
    boost::shared_ptr<QLCFDictionary> getFirstMetadata() const;

private:
    struct LoadedSound
    {
        std::shared_ptr<juce::AudioBuffer<float>> buffer;
        std::shared_ptr<playerAttributes> item;
    };

    void chooseRateAndDepth();

    double* progress;
    juce::ValueTree options;
    juce::ValueTree overrides { "overrides" };
    juce::Array<playerAttributes> items;
    std::vector<LoadedSound> loaded;

    JUCE_DECLARE_NON_COPYABLE (QLCompositeTransfer)
};

/** Installs the body of loadSoundIntoMemory: a "memory" conversion at the options' rate and
    depth. installReadChainStages calls it. */
void installSoundMemoryLoader();
