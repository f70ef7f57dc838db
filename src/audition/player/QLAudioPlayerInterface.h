#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFArray;
class QLCFDictionary;
struct playerAttributes;

/**
    What the rest of the program and the Lua API see of the audition player: open, play, stop,
    limits, pitch, recording, monitor routing. QLAudioPlayer is the one implementation. The four
    values are shared with the main window, which refers them to the preferences ("vstTail",
    "skipsilence", "auditionFadeOut").
*/
class QLAudioPlayerInterface
{
public:
    virtual ~QLAudioPlayerInterface() = default;

    virtual void loadFile (const juce::String& basePath, const juce::String& suffix) = 0;
    virtual void loadSource (const juce::String& pathOrUrl) = 0;
    virtual void openPath (const juce::String& pathOrUrl) = 0;
    virtual void setMetadata (boost::shared_ptr<QLCFDictionary> metadata) = 0;
    virtual void setAuditionVolume (float volume) = 0;
    virtual void setOutputGain (float gain) = 0;
    virtual void setCurrentPlayPosition (float fraction, bool start) = 0;
    virtual void setPlayLimits (float startFraction, float endFraction, bool startNow) = 0;
    virtual void setMaxPlayableFrame (float fraction) = 0;
    virtual float currentPlayPosition() = 0;
    virtual void togglePlay() = 0;
    virtual double getTotalTime() = 0;
    virtual double getRealTimePosition() = 0;
    virtual void play() = 0;
    virtual void stop (bool immediate) = 0;
    virtual bool isPlaying() = 0;
    virtual void startRecording (const juce::File&, bool, int) {}
    virtual juce::String stopRecording (int)  { return {}; }
    virtual void finishRecording (bool) {}
    virtual float getRecordedSeconds()  { return 0.0f; }
    virtual void setRecordingPaused (bool paused)  { juce::ignoreUnused (paused); }
    /** Hands a finished sampler recording to the sampler the player hosts (none: nothing). */
    virtual void addRecordingToSampler (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata)
    {
        juce::ignoreUnused (path, metadata);
    }
    /** Hands a sound the controller's sampler loader decoded to the sampler the player hosts,
        for the slot (any thread; none: nothing). */
    virtual void addSoundToSampler (std::shared_ptr<playerAttributes> request, std::shared_ptr<juce::AudioBuffer<float>> audio,
                                    unsigned sampleRate, int slot)
    {
        juce::ignoreUnused (request, audio, sampleRate, slot);
    }
    virtual void setSamplerMode (int) {}
    virtual void closeFiles() = 0;
    virtual bool hasFileReadyToPlay() = 0;
    virtual bool isFinishedPlaying()  { return false; }
    virtual int getNumChannels()  { return 0; }
    virtual void setMonoSum (int on) = 0;
    virtual void setMidSideEncode (int on) = 0;
    virtual void setMidSideDecode (int on) = 0;
    virtual double getAuditionedTime() = 0;
    virtual float currentPeakLevel() = 0;
    virtual void resetMonitorMatrix() = 0;
    virtual void soloMonitorOutput (int outputChannel) = 0;
    virtual void setMonitorOutputs (const juce::BigInteger& outputs) = 0;
    virtual juce::String getMonitorMatrixText() = 0;
    virtual boost::shared_ptr<QLCFArray> copyRackState();
    virtual void setPitch (float pitch)  { pitchValue = pitch; }

    // The output and the sampler as the main content's handlers see them. A player without
    // ReWire or a sampler keeps these defaults: ReWire cannot connect, there is no editor.
    /** Switches the output to ReWire; an empty text on success, else the failure. */
    virtual juce::String connectReWire()  { return "Unable to connect to ReWire"; }
    /** Switches the output back to the sound card. */
    virtual void disconnectReWire() {}
    virtual bool isReWireOutput() const noexcept  { return false; }
    /** The sound card's device manager; null while ReWire is the output (or without one). */
    virtual juce::AudioDeviceManager* getAudioDeviceManager()  { return nullptr; }
    /** Reloads the sampler's last rack state. */
    virtual void restoreRackState() {}
    /** The sampler's page, owned by the player; null when it offers none. */
    virtual juce::Component* getSamplerEditor()  { return nullptr; }
    /** Tells the sampler's page that its window was shown or hidden. */
    virtual void samplerEditorVisibilityChanged (bool visible)  { juce::ignoreUnused (visible); }
    /** Hands saved bytes to the hosted sampler as its state (a record's "_ferriteProps"). */
    virtual void setSamplerState (const juce::MemoryBlock& state)  { juce::ignoreUnused (state); }
    /** Whether the sampler window is shown: auditions go to the sampler while it is. */
    virtual void setSamplerWindowShown (bool shown)  { juce::ignoreUnused (shown); }

    float getPitch() const  { return (float) (double) pitchValue.getValue(); }

    juce::Value pitchValue { juce::var (1.0) };
    juce::Value tailSeconds { juce::var (0.0) };
    juce::Value skipSilence { juce::var (true) };
    juce::Value fadeOutSeconds { juce::var (0.0) };
    bool loop = false;
    juce::String channelLayout;
};
