#pragma once

#include "audition/player/QLAudioPlayerInterface.h"

#include <boost/function.hpp>
#include <boost/signals2.hpp>

#include <array>
#include <atomic>
#include <memory>

class AbstractAudioPlayerDelegate;
class FadeAudioSource;
class QLAudioRecorder;
class QLAudioSourceProcessor;
class QLFinalStage;
class QLMonitorMatrix;
class QLSamplerAudioProcessor;
class QLSamplerSide;
class QLSamplerWrapperAudioProcessor;
class QLVSTSource;
class QLVSTEffect;
struct VSTPlugInSupport;
class QTAudioProcessor;
class SampleRateProcessor;
class QLSplitSourceStage;

/**
    The audition player: the one object through which the program listens to a sound. It opens a
    file, a split multi-mono set or an http URL (one buffered decoder per member), plays it
    through a chain built once and never rebuilt:

        split source -> sample-rate stage (pitch) -> monitor matrix -> fade-out -> plug-in rack
        -> final stage (volume, mono fold, peak) -> recorder -> audio-source processor

    and hands the processor to its output delegate (the sound card, or ReWire). A process-wide
    singleton created on first use on the message thread (getInstance); tests may construct their
    own. Every operation runs on the message thread; the chain and the per-block hook run on the
    output's audio thread and read only atomics written here.
*/
class QLAudioPlayer : public QLAudioPlayerInterface,
                      private juce::Value::Listener
{
public:
    QLAudioPlayer();
    ~QLAudioPlayer() override;

    static QLAudioPlayer* getInstance();
    static QLAudioPlayer* getInstanceWithoutCreating();
    static void deleteInstance();

    //==============================================================================
    void loadFile (const juce::String& basePath, const juce::String& suffix) override;
    void loadSource (const juce::String& pathOrUrl) override;
    void openPath (const juce::String& pathOrUrl) override;
    void setMetadata (boost::shared_ptr<QLCFDictionary> metadata) override;
    void setAuditionVolume (float volume) override;
    void setOutputGain (float gain) override;
    void setCurrentPlayPosition (float fraction, bool start) override;
    void setPlayLimits (float startFraction, float endFraction, bool startNow) override;
    void setMaxPlayableFrame (float fraction) override;
    float currentPlayPosition() override;
    void togglePlay() override;
    double getTotalTime() override;
    double getRealTimePosition() override;
    void play() override;
    void stop (bool immediate) override;
    bool isPlaying() override;
    void startRecording (const juce::File& file, bool waitForTrigger, int stemChannels) override;
    juce::String stopRecording (int stemSwitch) override;
    void finishRecording (bool finishing) override;
    float getRecordedSeconds() override;
    void setSamplerMode (int mode) override;
    void closeFiles() override;
    bool hasFileReadyToPlay() override;
    bool isFinishedPlaying() override;
    int getNumChannels() override;
    void setMonoSum (int on) override;
    void setMidSideEncode (int on) override;
    void setMidSideDecode (int on) override;
    double getAuditionedTime() override;
    float currentPeakLevel() override;
    void resetMonitorMatrix() override;
    void soloMonitorOutput (int outputChannel) override;
    void setMonitorOutputs (const juce::BigInteger& outputs) override;
    juce::String getMonitorMatrixText() override;
    void setPitch (float pitch) override;
    boost::shared_ptr<QLCFArray> copyRackState() override;

    //==============================================================================
    void openSource (const juce::String& pathOrUrl);
    double getOutputSampleRate();
    void createOutput (bool useReWire);
    juce::String connectReWire() override;
    void disconnectReWire() override;
    bool isReWireOutput() const noexcept override  { return reWire; }
    /** The sound card's device manager; null while ReWire is the output. */
    juce::AudioDeviceManager* getAudioDeviceManager() override;

    /** Reloads the sampler's last rack state from the library folder (see the .cpp). */
    void restoreRackState() override;
    /** The sampler's main page, made on first request and owned by the player. */
    juce::Component* getSamplerEditor() override;
    void samplerEditorVisibilityChanged (bool visible) override;
    /** While the sampler window shows, the output runs the sampler (sampler mode), so that its
        keyboard, the computer keys and MIDI play it; a change stops the audition. */
    void setSamplerWindowShown (bool shown) override;
    bool isSamplerWindowShown() const noexcept  { return samplerWindowShown; }
    void setSamplerState (const juce::MemoryBlock& state) override;

    /** Renders the sampler's slot offline at the sample rate, at the "renderNote" preference of
        the sampler preferences (60 when unset); returns the render's result text. */
    juce::String renderSamplerSlot (double sampleRate, boost::shared_ptr<QLCFDictionary> properties);
    void addSamplerRecording (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata);
    void addRecordingToSampler (const juce::String& path, boost::shared_ptr<QLCFDictionary> metadata) override
    {
        addSamplerRecording (path, std::move (metadata));
    }
    void addSoundToSampler (std::shared_ptr<playerAttributes> request, std::shared_ptr<juce::AudioBuffer<float>> audio,
                            unsigned sampleRate, int slot) override;

    /** Rack operations of the rack window: the first three stop and restart a running playback. */
    void setRackPlugIn (juce::ReferenceCountedObjectPtr<QLVSTEffect> effect, int slot, bool bypass);
    void removeRackPlugIn (int slot);
    /** Nothing happens without a chain. */
    void setRack (std::shared_ptr<VSTPlugInSupport> chain);
    void moveRackSlot (int from, int to);
    void restoreRackMidiLearn (const juce::var& assignments, int slot);
    void setRackBypass (int slot, bool bypass);
    boost::shared_ptr<QLCFDictionary> getRackSlotState (int slot);

    //==============================================================================
    // The sampler page's requests, forwarded to the controller callbacks. An unset callback does
    // nothing (after a logged assertion); the query gives an empty value.
    void forwardIntRequest (int value);
    void forwardStringListRequest (const juce::StringArray& values);
    void forwardDictionaryRequest (boost::shared_ptr<QLCFDictionary> record);
    juce::var forwardQuery (const juce::var& first, const juce::var& second);

    boost::function<void (int)> intCallback;
    boost::function<void (const juce::StringArray&)> stringListCallback;
    boost::function<void (boost::shared_ptr<QLCFDictionary>)> dictionaryCallback;
    boost::function<juce::var (const juce::var&, const juce::var&)> queryCallback;

    boost::signals2::signal<void()> stopped;
    boost::signals2::signal<void()> started;
    boost::signals2::signal<void (float)> volumeChanged;

    //==============================================================================
    // Stages, for the tests and the benchmark.
    AbstractAudioPlayerDelegate* getOutput() const noexcept  { return output.get(); }
    QLSplitSourceStage& getSplitSource() const noexcept      { return *splitter; }
    SampleRateProcessor& getRateStage() const noexcept       { return *rateStage; }
    QLMonitorMatrix& getMonitorMatrix() const noexcept       { return *matrix; }
    FadeAudioSource& getFadeStage() const noexcept           { return *fade; }
    QLVSTSource& getRackStage() const noexcept               { return *rack; }
    QLFinalStage& getFinalStage() const noexcept             { return *finalStage; }
    QLAudioSourceProcessor& getSourceProcessor() const noexcept { return *sourceProcessor; }
    QLSamplerAudioProcessor& getSampler() const noexcept     { return *sampler; }
    QLSamplerWrapperAudioProcessor& getSamplerWrapper() const noexcept { return *samplerWrapper; }
    /** The sampler's MIDI inputs and main page; null when start-up installed no maker. */
    QLSamplerSide* getSamplerSide() const noexcept           { return samplerSide.get(); }
    QLAudioRecorder& getRecorder() const noexcept            { return *recorder; }
    QTAudioProcessor* getDecoder (int index) const;
    int getNumDecoders() const noexcept  { return decoders.size(); }
    juce::String getCurrentPath() const  { return currentPath; }
    int getTailCountdown() const noexcept  { return tailCountdown; }

    /** The per-block hook: run by the audio-source processor after every block it renders. */
    void blockRendered (int numSamples);

private:
    void valueChanged (juce::Value&) override  { refreshMirrors(); }
    void refreshMirrors();

    std::unique_ptr<QLSplitSourceStage> splitter;
    std::unique_ptr<SampleRateProcessor> rateStage;
    std::unique_ptr<QLMonitorMatrix> matrix;
    bool midSideEncode = false, midSideDecode = false;
    std::unique_ptr<FadeAudioSource> fade;
    std::unique_ptr<QLVSTSource> rack;
    std::unique_ptr<QLFinalStage> finalStage;
    std::unique_ptr<QLAudioRecorder> recorder;
    std::unique_ptr<QLAudioSourceProcessor> sourceProcessor;
    std::unique_ptr<QLSamplerAudioProcessor> sampler;
    std::unique_ptr<QLSamplerWrapperAudioProcessor> samplerWrapper;

    juce::Array<QTAudioProcessor*> decoders;   // owned by the splitter
    std::atomic<QTAudioProcessor*> firstDecoder { nullptr };
    juce::String currentPath;
    juce::CriticalSection playerLock;
    std::unique_ptr<AbstractAudioPlayerDelegate> output;
    std::atomic<double> outputSampleRate { 0.0 };
    // The device whose rate of 0 the user was told of: every later selection on it is refused
    // without the same box again, until another device (or a working rate) is in use.
    bool nullRateTold = false;
    juce::String nullRateDevice;
    std::atomic<int> tailCountdown { 0 };
    int samplerMode = 0;
    std::unique_ptr<QLSamplerSide> samplerSide;   // goes before the sampler and its wrapper
    bool samplerWindowShown = false;
    bool reWire = false;
    bool monitorRoutingChanged = false;
    juce::BigInteger monitorOutputs;
    std::atomic<bool> stopPending { false };

    // Atomic copies of the shared values for the audio thread.
    std::atomic<float> pitchMirror { 1.0f };
    std::atomic<float> fadeMirror { 0.0f };
    std::atomic<float> tailMirror { 0.0f };

    boost::signals2::scoped_connection blockConnection;

    // The MIDI handlers run on the MIDI input threads; the collector of the sound card's
    // processor player they queue into is swapped under midiTargetLock when the output changes,
    // and they act only while the sound card is the output (midiConnected).
    void primaryMidiReceived (const juce::MidiMessage& message);
    void secondaryMidiReceived (const juce::MidiMessage& message);
    /** Into the collector of the sound card's processor player, when there is one. */
    void queueForSampler (const juce::MidiMessage& message);
    juce::SpinLock midiTargetLock;
    juce::MidiMessageCollector* midiTarget = nullptr;
    std::atomic<bool> midiConnected { false };
    boost::signals2::scoped_connection renderConnection;

    JUCE_DECLARE_NON_COPYABLE (QLAudioPlayer)
};
