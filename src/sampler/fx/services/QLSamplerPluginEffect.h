#pragma once

#include "sampler/engine/services/QLSamplerProcessor.h"

#include <atomic>
#include <memory>

class QLVSTEffect;

/**
    A hosted plug-in slot of a sampler layer ("plugina" to "plugind"): a VST 3 or VST 2 plug-in
    (rack/services' QLVSTEffect) run in stereo through the base's click-free switch. Parameter 0
    is its on switch, 1-4 the macros, 5 and 6 the remembered editor position (-1 when none), 7 the
    remembered editor-visible state, 12 the visibility switch and 15 the smoothing.

    Loading, unloading, state and editor operations run on the message thread (asserted); the
    audio thread reaches the plug-in through an atomic pointer, and an unload waits until the
    block that may still be using the old instance has finished before releasing it.
*/
class QLSamplerPluginEffect : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, xPosIndex = 5, yPosIndex = 6, visibleIndex = 7, visibilityIndex = 12, smoothingIndex = 15,
           numPluginParameters = 16 };

    QLSamplerPluginEffect();
    ~QLSamplerPluginEffect() override;

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    /** Scans pluginFile (as VST 3 when its path ends with "vst3", falling back to VST 2; else as
        VST 2), picks the plug-in whose unique id (decimal) is uniqueId and installs it. Returns
        an empty text on success, else "Unable to match uniqueID" or "Unable to load plugin". */
    juce::String loadPlugin (const juce::String& pluginFile, const juce::String& uniqueId, juce::Component* editorParent);
    /** Releases the plug-in, closes its editor forgetting its visibility, resets the editor
        position and forgets the stored state. */
    void unloadPlugin();

    /** The plug-in's "plugin" state tree with the slot's settings ("macro1ctl" ... "smooth");
        without a plug-in, a copy of the state last restored (invalid when none was). */
    juce::ValueTree getStateTree() const;
    /** Unloads, keeps the state and loads the plug-in and settings it describes. */
    void restoreFromStateTree (const juce::ValueTree& state);

    /** The name of the plug-in parameter that a "..._macro1" to "_macro3" id drives; empty without
        a macro mapping. */
    juce::String getMacroName (const juce::String& parameterId) const;

    // The editor window.
    void closeEditor (bool forgetVisibility) override;
    void showEditorIfVisible (juce::Component* parent);
    void attachEditor (juce::Component* parent);
    void moveEditorBy (juce::Point<int> offset);
    void setEditorPosition (int x, int y);
    bool isEditorShowing() const noexcept;
    juce::Rectangle<int> getEditorBounds() const;

    bool isOn() const noexcept            { return getParameter (onIndex) > 0.5f; }
    bool isPluginLoaded() const noexcept  { return effect != nullptr; }
    const juce::String& getPluginName() const noexcept  { return pluginName; }
    QLVSTEffect* getEffect() const noexcept;

private:
    class EditorWindow;

    juce::ReferenceCountedObjectPtr<QLVSTEffect> effect;
    std::atomic<QLVSTEffect*> active { nullptr };
    std::atomic<bool> processing { false };
    static constexpr int workChannels = 32;   // the rack's width
    juce::AudioBuffer<float> workBuffer;      // made when a plug-in loads
    juce::MidiBuffer* blockMidi = nullptr;
    void* blockContext = nullptr;
    juce::String pluginName;
    int macroParameters[3] = { -1, -1, -1 };
    juce::ValueTree restoredState;
    std::unique_ptr<EditorWindow> editorWindow;
};
