#pragma once

#include "QLJuce.h"
#include "sampler/engine/sound/QLRoundRobinRegions.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLEnvelope;
class QLLayerParameterHolder;
struct playerAttributes;

/**
    One playable sound of a sampler slot: its audio, the unprocessed copy kept once a destructive
    process ran, the playback settings its voices read, the replayable list of destructive
    processes ("processHistory": "rvs", "flip", "rb"), and the round robin of its source's regions.

    The settings are written on the message thread and read by the voices on the audio thread.
    Stretching replaces the audio by a new shared buffer, so a voice that holds the old one plays
    on; reversing and flipping work in place on the shared buffers.
*/
class QLSamplerSound : public juce::SynthesiserSound
{
public:
    using Buffer = juce::AudioBuffer<float>;
    using BufferPtr = std::shared_ptr<Buffer>;

    QLSamplerSound (const juce::String& name, boost::shared_ptr<playerAttributes> attributes, BufferPtr audio,
                    double sourceSampleRate, const juce::BigInteger& midiNotes, int midiRootNote, int midiChannel,
                    QLLayerParameterHolder* layer);
    ~QLSamplerSound() override;

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;

    //==============================================================================
    int getMidiRootNote() const noexcept  { return midiRootNote; }
    void setMidiRootNote (int note);
    int getLoopType() const noexcept  { return loopType; }
    void setLoopType (int type);
    float getStartOffset() const noexcept  { return startOffset; }
    void setStartOffset (float v) noexcept  { startOffset = v; }
    float getStopOffset() const noexcept  { return stopOffset; }
    void setStopOffset (float v) noexcept  { stopOffset = v; }
    float getLoopStart() const noexcept  { return loopStart; }
    void setLoopStart (float v) noexcept  { loopStart = v; }
    float getLoopStop() const noexcept  { return loopStop; }
    void setLoopStop (float v) noexcept  { loopStop = v; }
    float getLoopXfade() const noexcept  { return loopXfade; }
    void setLoopXfade (float v) noexcept  { loopXfade = v; }
    float getPauseDelay() const noexcept  { return pauseDelay; }
    void setPauseDelay (float v) noexcept  { pauseDelay = v; }
    float getFadeOut() const noexcept  { return fadeOut; }
    void setFadeOut (float v) noexcept  { fadeOut = v; }
    bool isScrub() const noexcept  { return scrub; }
    void setScrub (bool v) noexcept  { scrub = v; }
    bool isHighQuality() const noexcept  { return hq; }
    void setHighQuality (bool v) noexcept  { hq = v; }
    bool isRandomMute() const noexcept  { return rndmute; }
    void setRandomMute (bool v) noexcept  { rndmute = v; }

    /** The audio that plays; a voice keeps its own copy of the pointer while it plays. */
    BufferPtr getAudioBuffer() const  { return std::atomic_load (&audio); }
    BufferPtr getOriginalAudio() const  { return originalAudio; }
    void setOriginalAudio (BufferPtr buffer)  { originalAudio = std::move (buffer); }

    const juce::String& getName() const noexcept  { return name; }
    double getSourceSampleRate() const noexcept  { return sourceSampleRate; }
    int getLengthInSamples() const noexcept  { return lengthInSamples; }
    int getMidiChannel() const noexcept  { return midiChannel; }
    const juce::BigInteger& getMidiNotes() const noexcept  { return midiNotes; }
    QLLayerParameterHolder* getLayer() const noexcept  { return layer; }
    boost::shared_ptr<playerAttributes> getAttributes() const  { return attributes; }
    QLRoundRobinRegions& getRegions() noexcept  { return regions; }
    const juce::ValueTree& getProcessHistory() const noexcept  { return processHistory; }

    //==============================================================================
    int getLowNote() const;
    int getHighNote() const;
    void setLowNote (int note);
    void setHighNote (int note);

    /** Reads a "sample" tree; an invalid tree changes nothing. */
    void restoreFromTree (const juce::ValueTree& tree);

    /** A stored note set: the decimal text createStateTree writes, any other character passed
        over as the framework's parser passes it. A text of more significant digits than
        maxNoteSetDigits (stored notes take at most 39) names no notes and reads as none: the
        framework's parser multiplies the whole number once for every digit. */
    static juce::BigInteger notesFromText (const juce::String& text);
    static constexpr int maxNoteSetDigits = 1000;
    juce::ValueTree createStateTree() const;

    //==============================================================================
    /** Replays a history, then adopts it whole as this sound's history. */
    void restoreProcessHistory (juce::ValueTree history);
    void reverse (bool mirrorRegions);
    void flipChannels();
    bool isReversed() const;
    /** Stretch (time ratio) and pitch (scale) of the unprocessed audio; (1, 1) undoes it. */
    void stretchAndPitch (float stretch, float pitch);
    void applyCurves (const QLEnvelope& stretchCurve, const QLEnvelope& pitchCurve);
    void applyAudioScale (float factor);

    juce::var extractEnvelope() const;

    //==============================================================================
    /** Adler-32 of every channel's float bytes in turn, in lower-case hexadecimal. */
    juce::String getAudioHash() const;
    juce::String getOriginalAudioHash() const;
    static juce::String hashOf (const Buffer& buffer);

    /** The audio as a 24-bit FLAC image; null without audio or when encoding fails. */
    std::shared_ptr<juce::MemoryBlock> getAudioData() const;
    std::shared_ptr<juce::MemoryBlock> getOriginalAudioData() const;

    /** Writes the audio as a FLAC file; an error text, empty on success. */
    juce::String writeAudio (const juce::File& target) const;

    static const juce::Identifier sampleType, historyType, processEntry, processProperty;

private:
    void toggleHistoryEntry (const juce::String& process);
    int findHistoryEntry (const juce::String& process) const;
    /** Steps 1 and 2 of every stretch: removes the "rb" entry (returning its index) and gives a
        copy of the unprocessed audio, keeping that audio as the original first when needed. */
    BufferPtr takeUnprocessedCopy (int& rbIndex);
    void setAudio (BufferPtr buffer);
    std::shared_ptr<juce::MemoryBlock> encode (const BufferPtr& buffer) const;

    QLLayerParameterHolder* layer = nullptr;
    juce::ValueTree processHistory { historyType };
    BufferPtr audio;
    BufferPtr originalAudio;
    juce::String name;
    double sourceSampleRate = 0.0;
    juce::BigInteger midiNotes;
    int lengthInSamples = 0;
    int midiRootNote = 60;
    int midiChannel = 1;
    float startOffset = 0.0f, stopOffset = 1.0f, loopStart = 0.0f, loopStop = 0.0f, pauseDelay = 0.0f,
          loopXfade = 0.0f, fadeOut = 0.0f;
    int loopType = 0;
    boost::shared_ptr<playerAttributes> attributes;
    QLRoundRobinRegions regions;
    bool hq = false;
    bool scrub = false;
    bool rndmute = false;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerSound)
};
