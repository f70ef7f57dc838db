#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

#include <atomic>
#include <memory>
#include <utility>

class QLVSTEffect;
class QLVSTPCWindow;

/**
    A hosted plug-in slot of a sampler layer ("plugina" to "plugind"): a VST 3 or VST 2 plug-in
    (rack/hosting's QLVSTEffect) run over a work buffer of the plug-in's width, with the layer's
    MIDI when asked, three macros that drive chosen plug-in parameters (directly, or in short
    ramps written by the "pluginsetter" thread), an editor window that remembers its place, and
    the plug-in with these settings saved as a "plugin" state tree.

    Three threads meet here. The message thread loads, unloads and edits: it only ever writes the
    pending plug-in (made, not yet adopted) and the retiring one (unloaded, not yet released), and
    never takes the lock. The audio thread, at the start of process, prepare and reset, releases
    the retiring plug-in and adopts the pending one under the lock, and never waits for the
    message thread. The macro thread only tries the lock and skips a pass when it is taken.

    Parameters: 0 on, 1 to 3 the macros (4 is kept, drives nothing), 5 and 6 the editor position
    (-1 when never placed), 7 the editor's visible flag, 8 fixed at 1, 9 to 11 the plug-in
    parameter each macro drives (-1 for none), 12 the panel's visibility switch, 13 MIDI through,
    14 smoothing on, 15 the ramp length in steps.
*/
class QLSamplerPluginEffect : public QLSamplerProcessor,
                              public juce::AudioProcessorListener,
                              private juce::Thread,
                              private juce::Timer
{
public:
    enum
    {
        onIndex = 0, macro1Index = 1, macro2Index = 2, macro3Index = 3, macro4Index = 4, xPosIndex = 5, yPosIndex = 6,
        visibleIndex = 7, macro1TargetIndex = 9, macro2TargetIndex = 10, macro3TargetIndex = 11, visibilityIndex = 12,
        midiIndex = 13, smoothIndex = 14, smoothingIndex = 15, numPluginParameters = 16
    };
    static constexpr int defaultRampSteps = 5;

    QLSamplerPluginEffect();
    ~QLSamplerPluginEffect() override;

    // The effect unit.
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override;
    void parametersChanged (int index) override;
    void closeEditor (bool clearVisible) override;

    // Loading and state: message thread.
    /** Opens the plug-in file (the VST 3 format for a path ending "vst3", else VST), picks the
        description with the unique id given in decimal (the first when the id is empty or none
        matches) and installs it. Returns an empty text, or "Unable to load plugin". */
    juce::String loadPlugin (const juce::String& path, const juce::String& uniqueId, juce::Component* parent);
    /** Hands a made instance over to the audio thread (with its editor when parent is given). */
    juce::String installPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, juce::Component* parent);
    void unloadPlugin();
    /** Loads the plug-in a "plugin" state tree describes, with its state and settings. Returns an
        empty text, "missing/invalid desc", "unable to make plugin" or "failed to load plugin";
        the tree is kept and getState gives it back while no plug-in could be made. */
    juce::String restoreState (const juce::ValueTree& state);
    juce::ValueTree getState() const;

    // The editor: message thread.
    void openEditor (juce::AudioPluginInstance& instance, juce::Component* parent);
    void attachEditor (juce::Component* parent);
    void attachEditorIfVisible (juce::Component* parent);
    void moveEditorTo (int x, int y);
    void moveEditorBy (int dx, int dy);
    juce::Rectangle<int> getEditorBounds() const;
    bool isEditorShowing() const noexcept;
    QLVSTPCWindow* getEditorWindow() const noexcept  { return editorWindow.get(); }
    /** 1 while the editor window is shown, 0 once closed (the panel listens to it). */
    juce::Value& getEditorOpenValue() noexcept  { return editorOpen; }

    // Macros and parameters.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::pair<bool, juce::String> learnMacro (const juce::String& parameterIdSuffix);
    std::pair<bool, juce::String> setMacroTarget (int index, int parameterIndex);
    int getMacroTarget (int index) const;
    /** The name of the plug-in parameter that a "..._macro1" to "_macro3" id drives; empty
        without a mapping. */
    juce::String getMacroName (const juce::String& parameterId) const;
    /** "fx" with "name", a "p" child ("name", "index") per plug-in parameter and the touched
        one; an invalid tree without a usable plug-in. */
    juce::ValueTree getParameterList() const;

    juce::Value& getStatusValue() noexcept  { return status; }
    bool isOn() const noexcept              { return getParameter (onIndex) > 0.5f; }
    bool isPluginLoaded() const noexcept;
    void setSmooth (bool on)                { setParameter (smoothIndex, on ? 1.0f : 0.0f); }
    bool isSmooth() const noexcept          { return getParameter (smoothIndex) > 0.5f; }
    void setMidiThrough (bool on)           { setParameter (midiIndex, on ? 1.0f : 0.0f); }
    bool isMidiThrough() const noexcept     { return getParameter (midiIndex) > 0.5f; }

    /** The plug-in the audio thread runs (null before it has adopted one). */
    QLVSTEffect* getEffect() const noexcept  { return currentPlugin.load(); }
    /** How often the hand-over lock was taken, by any thread (tests). */
    int getLockCount() const noexcept        { return lock.timesTaken(); }
    int getRampSteps (int macro) const noexcept  { return ramps[macro].steps; }

private:
    /** The spin lock of the hand-over, counting how often it is taken. */
    class HandOverLock
    {
    public:
        void enter() const noexcept     { lock.enter(); ++taken; }
        bool tryEnter() const noexcept  { if (! lock.tryEnter()) return false; ++taken; return true; }
        void exit() const noexcept      { lock.exit(); }
        int timesTaken() const noexcept { return taken.load(); }

    private:
        juce::SpinLock lock;
        mutable std::atomic<int> taken { 0 };
    };
    using ScopedHandOverLock = juce::GenericScopedLock<HandOverLock>;

    struct MacroRamp
    {
        float target = 0.0f, current = 0.0f;
        int countdown = 0, steps = defaultRampSteps;
        float inverseSteps = 1.0f / defaultRampSteps, step = 0.0f;

        float next() noexcept;
    };
    /** The ramps are moved by the message thread and stepped by the setter thread: each change
        and each step is whole under this lock. */
    juce::SpinLock rampLock;

    void run() override;
    void timerCallback() override;

    void releaseRetiring();
    void adoptPending (bool underLock);
    void configure (QLVSTEffect& plugin);
    /** The plug-in the message thread may use: the pending one, else the current one unless it
        is retiring. */
    QLVSTEffect* usablePlugin() const noexcept;
    void editorClosedByWindow();

    juce::Value editorOpen { juce::var (0) };
    juce::ReferenceCountedObjectPtr<QLVSTEffect> current;   // the audio thread's
    std::atomic<QLVSTEffect*> currentPlugin { nullptr };      // what others read of it
    std::unique_ptr<QLVSTPCWindow> editorWindow;
    juce::MidiBuffer emptyMidi;
    std::atomic<QLVSTEffect*> pending { nullptr };    // holds one reference
    std::atomic<QLVSTEffect*> retiring { nullptr };   // holds one reference
    int lastBlockLength = 512;
    HandOverLock lock;
    std::atomic<int> touchedIndex { -1 };
    juce::Value status;
    juce::ValueTree stateTree;
    juce::AudioBuffer<float> workBuffer;
    MacroRamp ramps[3];
};
