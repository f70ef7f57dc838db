#pragma once

#include "QLJuce.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTAudioProcessor;

/*  The first and last stages of every read chain (the split source and the final source) and the
    file linker belong to the transfer subsystem, and the automatic file look-up to the tags
    subsystem; both stand above this library and use its decoders and converter. The player, the
    spectrum analysis and the spectrogram cache reach them through the interfaces here, which the
    higher libraries fill at start-up (installReadChainStages() of transfer_derived and
    QLAutoLookup::install() of tags_filelookup; tests before they play, analyse or draw). The
    table is filled once before the first sound is opened and only read afterwards. */

/** Plays one or several decoders as one multichannel source: a split multi-mono set becomes one
    channel per file, a single file passes through with its own channels. Owns its decoders. */
class QLSplitSourceStage : public juce::PositionableAudioSource
{
public:
    /** Ignored when null or present already; prepares a newcomer when this source is prepared. */
    virtual void addSource (QTAudioProcessor* decoder) = 0;
    virtual void removeAllSources() = 0;
    /** Discards leading blocks quieter than the "skipSilenceAudioLevel" preference. */
    virtual void setSkipSilence (bool shouldSkip) = 0;
    /** One source: its channel count; otherwise the number of sources. */
    virtual int getNumChannels() const = 0;
};

/** The last stage of a read chain: the listening gain, fold to mono, the peak of channel 0 and the
    loudspeaker protection. The owner writes the controls below from its own thread; the stage
    reads them on the audio thread, so they are plain atomics. */
class QLFinalStage : public juce::AudioSource
{
public:
    /** A fader value, applied as gain^4. */
    std::atomic<float> gain { 1.0f };
    /** A linear trim on top of the gain. */
    std::atomic<float> gainTrim { 1.0f };
    /** The signed maximum of channel 0 in the last block. */
    std::atomic<float> peak { 0.0f };
    std::atomic<bool> foldToMono { false };
    /** Off: the block passes through untouched (no gain, protection or peak). */
    std::atomic<bool> processingOn { true };
};

/** What openSplitSourceResampled is asked for and what it reports back. */
struct QLSplitSourceRequest
{
    int numChannels = 0;                         // out: the split source's channel count
    std::vector<QTAudioProcessor*> decoders;     // out: every decoder added (owned by the chain)
    int resamplerKind = 0;                       // 0: SampleRateProcessor, 1: juce::ResamplingAudioSource
    bool bestQuality = false;                    // kind 0: libsamplerate's fastest sinc, else linear
};

/** The higher libraries' parts of the read chains; an empty entry is one not installed yet. */
struct QLReadChainStages
{
    std::function<std::unique_ptr<QLSplitSourceStage>()> makeSplitSource;
    std::function<std::unique_ptr<QLFinalStage> (juce::AudioSource* input, bool ownsInput)> makeFinalStage;
    /** The whole chain of a file (with its split companions) or an http URL at a wanted rate;
        the final stage owns it. Null when nothing could be opened. */
    std::function<std::unique_ptr<QLFinalStage> (const juce::String& pathOrUrl, float wantedRate,
                                                 QLSplitSourceRequest& request)> openSplitSourceResampled;
    /** The file linker's local path of a stored path (often from another computer); empty when
        it cannot map it. */
    std::function<juce::String (const juce::String& storedPath)> locateLinkedFile;
    /** The automatic look-up of a file that is not where its record says. */
    std::function<juce::File (const juce::String& storedPath)> lookUpFile;
};

/** The one table of the process. */
QLReadChainStages& readChainStages();
