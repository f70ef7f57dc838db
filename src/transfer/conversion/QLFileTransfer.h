#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <memory>

class FadeAudioSource;
class QLFinalAudioSource;
class QLMonitorMatrix;
class QLMonitorMatrixSettings;
class QLVSTSource;
class QTAudioProcessor;
class SampleRateProcessor;
class SplitAudioSource;

/**
    The audio pipeline of one conversion. The conversion engine makes one per source, gives it
    the decoders of the file (or of every member of a split multi-mono set, or a sound in
    memory), sets the range and the processing options, prepares it and then pulls fixed-size
    blocks from it on its converter thread into the output buffer, which it hands to its writers.

    The chain, source to output, all of it owned here:

        decoders -> SplitAudioSource -> SampleRateProcessor (fastest sinc) -> QLMonitorMatrix
        (transfer routing by the channel map) -> layout remapper (canonical channel order) ->
        FadeAudioSource (end-of-range fade-out) -> QLVSTSource (the rack's slots, empty until the
        engine installs plug-ins) -> post-rack remapper (identity) -> QLFinalAudioSource

    The final source's processing (listening gain and loudspeaker protection) is switched off:
    a transfer writes what the chain renders, however loud, and never silences it.

    The chain renders `processing channels`; the first `output channels` of them are copied into
    the output buffer (output channels never exceed processing channels). Everything runs on the
    owning conversion's thread; only the decoder-error callback may come from another thread.
    Buffers are reallocated only when a block's frame or channel count changes, so steady-state
    blocks allocate nothing.

    When no stage would change the decoded samples (one local WAV, AIFF or FLAC file decoded by
    the framework's reader, no rate change, a channel map that only picks channels, the layout's
    order kept, no mid/side decoding, fade-out, active plug-in or mono fold), prepare opens a
    reader of its own on the file and readBlock decodes the range straight into the output
    buffer, converting as the decoder does, instead of pulling it through the stages and the
    decoder's ring. The samples, block lengths, end and progress are the same either way.

    While the rate converter runs without a fade-out or the skip of leading silence, it converts
    its channels in groups on up to half the processors the transfer may use, reading the
    decoders a chunk ahead of the blocks (SampleRateProcessor::setParallelGroups): the same
    samples as on one thread.
*/
class QLFileTransfer
{
public:
    /** Both counts must be above 0 (a logged assertion; 1 is used instead). */
    QLFileTransfer (int outputChannels, int processingChannels);
    ~QLFileTransfer();

    //==============================================================================
    // Sources

    /** Opens a decoder for a path or http address and adds it to the split source; the first one
        added is the reference for length, rate, position and end. Throws the text
        "unable to open file" (a juce::String) when no decoder can be made. */
    void addSourceFile (const juce::String& pathOrUrl);

    /** Adds a sound in memory at the given rate as a decoder. Throws "unable to open file" when
        the pointer is empty or the buffer holds no frames. */
    void addSourceBuffer (std::shared_ptr<juce::AudioBuffer<float>> buffer, double sampleRate);
    void addSourceBuffer (boost::shared_ptr<juce::AudioBuffer<float>> buffer, double sampleRate);

    int getNumSources() const noexcept  { return decoders.size(); }
    QTAudioProcessor* getSource (int index) const noexcept  { return decoders[index]; }

    /** The reference decoder's length in frames; 0 without decoders. */
    juce::int64 getSourceLength() const;
    /** Where the reference decoder stops: the end of its range, or sooner where it found its
        sound ends before the length it gave at opening; 0 without decoders. */
    juce::int64 getSourceEndFrame() const;
    /** The reference decoder's sample rate; 0 without decoders. */
    int getSourceSampleRate() const;

    /** Where a decoder reports an error: the first one of this transfer is shown in an "ERROR"
        alert (posted, never blocking); later ones are dropped. Any thread. */
    void reportDecoderError (const juce::String& message);

    //==============================================================================
    // Processing options (before prepare)

    /** Turns channels 0 and 1 from mid/side into left/right (only while the matrix settings are
        the identity). */
    void setMidSideDecode (bool shouldDecode);
    /** Copies the monitor matrix settings (all 25 legs) into the matrix. */
    void setMonitorSettings (const QLMonitorMatrixSettings& settings);
    /** Each set bit, in ascending order, feeds the next output channel from 0. An empty set is a
        logged assertion and leaves the map unchanged. */
    void setChannelMap (const juce::BigInteger& channels);
    /** Folds channels 0 and 1 to mono in the final source. */
    void setSumToMono (bool shouldSum);
    /** Seconds of fade-out before the end of the range; 0 for none. */
    void setFadeOutLength (float seconds);
    float getFadeOutLength() const noexcept  { return fadeOutSeconds; }
    /** Multiplies the resampling ratio at the next prepare (pitch: 2 plays twice as fast). */
    void setSpeedRatio (float ratio);
    float getSpeedRatio() const noexcept  { return speedRatio; }

    //==============================================================================
    // Range (source frames)

    /** max (0, frames). */
    void setStartOffset (juce::int64 frames);
    juce::int64 getStartOffset() const noexcept  { return startOffset; }
    /** Moves every decoder to max (0, frames), at prepare (the read position says so at once). */
    void seekSources (juce::int64 frames);
    /** Every decoder's start point to max (0, frames). */
    void setSourcesStartPoint (juce::int64 frames);
    /** Never beyond getSourceLength(); 0 means none. */
    void setEndOffset (juce::int64 frames);
    juce::int64 getEndOffset() const noexcept  { return endOffset; }
    /** Every decoder's end point to max (0, frames) (0 or past the length: the length). */
    void setSourcesEndPoint (juce::int64 frames);

    //==============================================================================
    // Channel order

    /** Reorders the channels into the canonical order for the source's "ChannelLayout" text
        (names split at "/"); true when any channel moved. Layouts that keep their order ("ATMOS",
        "L/R/C/Lsr/Rsr/Lss/Rss/LFE/Lts/Rts", empty) give false and change nothing; names past
        the processing channel count are ignored, and channels with names outside the order keep
        their place. Logs "Input Channel Layout:" with the names joined by ",". */
    bool mapChannelLayout (const juce::String& layout);

    /** For each processing channel, the output channel of the layout remapper it goes to, or -1. */
    juce::Array<int> getChannelMapping() const;
    /** Every processing channel to its own output again, as a new transfer has them. */
    void resetChannelMapping();

    //==============================================================================
    // Running

    /** Readies the chain for blocks of blockSize frames at the target rate. Needs a decoder (a
        logged assertion otherwise, and nothing is prepared). */
    void prepare (int blockSize, double targetSampleRate);
    double getTargetSampleRate() const noexcept  { return targetRate; }

    /** Renders the next n frames into the output buffer. */
    void readBlock (int numFrames);

    /** Whether prepare chose to read straight from the source file (see the class notes). */
    bool isReadingDirectly() const noexcept  { return direct != nullptr; }
    /** The next source frame a block reads: the reference decoder's position, or the direct
        reader's. 0 without decoders. */
    juce::int64 getReadPosition() const;

    /** Whether prepare may read straight from the file (on unless a test compares both ways). */
    static std::atomic<bool> directReadingAllowed;
    /** Whether the rate converter may convert its channels on several threads, reading the
        decoders a chunk ahead (on unless a test compares both ways). */
    static std::atomic<bool> parallelConversionAllowed;

    /** outputChannels x the last block's frames: what the writers take. */
    const juce::AudioBuffer<float>& getOutputBuffer() const noexcept  { return outputBuffer; }

    /** Whether the reference source holds 32-bit integer samples (which floats cannot hold
        exactly). */
    bool sourceHas32BitIntegers() const;
    /** While reading straight from a source of 32-bit integers: the last block's samples as the
        file holds them, one pointer per output channel (as the output buffer's channels); else
        null. */
    const int* const* getDirectIntegers() const noexcept;

    /** Frames of real source material in the last block(s) read since the previous call;
        reading it resets the count. Without resampling, the frames the reference decoder
        delivered; while the rate converter runs, the frames of the blocks that belong to the
        range at the target rate, its filter's delay included (see isFinished). 0 without
        decoders. */
    int getLastBlockLength();

    /** The split source's end test; true when there is none. While the rate converter runs, true
        once the blocks have carried round (range frames x target rate / (source rate x speed))
        frames: the converter holds its filter's delay back until input after the end pushes it
        out, so the sound's last frames come in the blocks after the decoders have ended (fewer
        when the decoders ended early). */
    bool isFinished() const;
    /** (read position - start offset) / getTransferLength(); 0 without decoders. */
    float getProgress() const;
    /** end offset - start offset when an end offset is set, else the source length; 0 without
        decoders. */
    juce::int64 getTransferLength() const;

    /** After the range was read: empty when every decoder gave the whole range, else the
        failure naming the file that gave fewer frames (a damaged file, or one that holds less
        sound than its header says, whose reads the format reader fills with silence). */
    juce::String describeShortSource() const;

    /** Releases the chain from the final source down and shrinks both buffers to no frames. */
    void releaseResources();

    //==============================================================================
    // Stages

    int getNumOutputChannels() const noexcept      { return numOutputChannels; }
    int getNumProcessingChannels() const noexcept  { return numProcessingChannels; }

    /** The plug-in stage, where the engine puts the slots of its plug-in chain. */
    QLVSTSource* getRackSource() const noexcept  { return rackSource.get(); }
    QLMonitorMatrix* getMonitorMatrix() const noexcept  { return monitorMatrix.get(); }
    SampleRateProcessor* getRateConverter() const noexcept  { return rateConverter.get(); }
    FadeAudioSource* getFadeSource() const noexcept  { return fadeSource.get(); }
    QLFinalAudioSource* getFinalSource() const noexcept  { return finalSource.get(); }
    SplitAudioSource* getSplitSource() const noexcept  { return splitSource.get(); }

private:
    struct DirectSource;

    void addDecoder (std::unique_ptr<QTAudioProcessor> decoder);
    /** True when no stage would change what the decoder delivers (the class notes). */
    bool stagesLeaveSamplesUnchanged() const;
    std::unique_ptr<DirectSource> openDirectSource (int blockSize) const;
    void readDirectBlock (int numFrames);
    void applyPendingSeek();
    QTAudioProcessor* referenceDecoder() const noexcept  { return decoders.getFirst(); }

    std::atomic<int> decoderErrorShown { 0 };

    std::unique_ptr<QLVSTSource> rackSource;
    juce::AudioBuffer<float> processingBuffer;
    juce::AudioBuffer<float> outputBuffer;
    juce::AudioSourceChannelInfo channelInfo;
    std::unique_ptr<SampleRateProcessor> rateConverter;
    std::unique_ptr<SplitAudioSource> splitSource;
    std::unique_ptr<QLFinalAudioSource> finalSource;
    std::unique_ptr<juce::ChannelRemappingAudioSource> postRackRemapper;
    std::unique_ptr<juce::ChannelRemappingAudioSource> layoutRemapper;
    std::unique_ptr<FadeAudioSource> fadeSource;
    std::unique_ptr<QLMonitorMatrix> monitorMatrix;
    juce::Array<QTAudioProcessor*> decoders;
    juce::StringArray sourcePaths;
    std::unique_ptr<DirectSource> direct;
    juce::int64 pendingSeek = -1;

    // While the rate converter runs (readBlock counts): the range in source frames, what the
    // reference decoder has delivered of it, the output frames the range makes and those
    // rendered so far, and the real frames of the blocks since getLastBlockLength was read.
    bool converting = false;
    double outputFramesPerSourceFrame = 1.0;
    juce::int64 rangeFrames = 0, sourceFramesDelivered = 0, outputFramesWanted = 0, outputFramesRendered = 0;
    juce::int64 rangeEndFrame = 0;   // the reference decoder's end frame the range was counted to
    int realFramesPending = 0;

    juce::BigInteger activeChannels;
    bool midSideRequested = false;
    bool monitorSettingsAreIdentity = true;
    float speedRatio = 1.0f;
    int numOutputChannels;
    int numProcessingChannels;
    juce::int64 startOffset = 0;
    juce::int64 endOffset = 0;
    float fadeOutSeconds = 0.0f;
    double targetRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (QLFileTransfer)
};
