#pragma once

#include "sampler/engine/services/QLSamplerProcessor.h"

/**
    A hosted plug-in slot of a sampler layer ("plugina" to "plugind"). Parameter 0 is its on
    switch, 5 and 6 the remembered editor position (-1 when none), 7 the remembered
    editor-visible state.

    Hosting itself (scanning the file, instantiating the plug-in and its editor window) is the
    plug-in host's: until it is wired in, no plug-in loads (loadPlugin answers "Unable to load
    plugin") and the slot passes its input through.
*/
class QLSamplerPluginEffect : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, xPosIndex = 5, yPosIndex = 6, visibleIndex = 7, minParameters = 8 };

    explicit QLSamplerPluginEffect (int numParameters);

    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&, void*) override {}
    void reset() override {}

    /** Hides and deletes the editor window, keeping its position; with forgetVisibility the
        remembered visible state goes to 0 as well. Message thread. */
    void closeEditor (bool forgetVisibility) override;
    /** Shows the editor in the parent when the remembered state says visible. */
    void showEditorIfVisible (juce::Component* parent);
    void attachEditor (juce::Component* parent);
    void unloadPlugin();
    /** Returns the status text. */
    juce::String loadPlugin (const juce::String& format, const juce::String& uniqueId, juce::Component* parent);

    bool isOn() const noexcept              { return getParameter (onIndex) > 0.5f; }
    bool isPluginLoaded() const noexcept    { return false; }
    bool isEditorShowing() const noexcept   { return false; }
    juce::Rectangle<int> getEditorBounds() const  { return {}; }
};
