#pragma once

#include "sampler/panels/base/QLFXBase.h"

#include <boost/function.hpp>

#include <map>
#include <memory>
#include <vector>

class QLFlexNode;
class QLFreeTypeLabel;
class QLFreeTypeToggleButton;
class QLInterfaceButton;
class QLOnOffButton;
class QLSamplerPluginEffect;

/**
    The panel of one hosted plug-in slot of a layer ("plugina" to "plugind"): the power button,
    the picker that loads a plug-in from the catalogue's menu or removes it, the plug-in's name,
    the "EDITOR" switch that shows its window over the sampler page, MIDI-through and smoothing
    switches written straight into the effect, and three macro knobs (a right click assigns one
    to a plug-in parameter) with a glide knob.

    The rack sets the three callbacks right after construction: unloading and loading go through
    the layer, the state provider is kept for the rack. The effect must not be null. Message
    thread only.
*/
class QLSamplerPluginEffectComponent : public QLFXBase,
                                       public juce::Value::Listener
{
public:
    QLSamplerPluginEffectComponent (QLLayerParameterHolder& holder, const juce::String& prefix, QLSamplerPluginEffect* effect);
    ~QLSamplerPluginEffectComponent() override;

    boost::function<void()> unloadPluginCallback;
    boost::function<juce::ValueTree()> stateProviderCallback;
    boost::function<void (juce::String, juce::String)> loadPluginCallback;

    void paint (juce::Graphics&) override;
    void resized() override;
    void valueChanged (juce::Value&) override;

    /** PLUGIN A for "plugina". */
    const juce::String& getTitle() const noexcept  { return title; }
    static constexpr int titleWidth = 69;

    /** The picker's click: writes the page's backup, then shows the catalogue's menu. */
    void showPluginMenu();
    /** What a choice of the picker's menu does (0 dismissed, 1 "NO PLUGIN", else a plug-in). */
    void pluginMenuChosen (int itemId);
    /** The items of the menu last shown, by id (1: "NO PLUGIN"). */
    const std::map<int, juce::ValueTree>& getPluginMenuItems() const noexcept  { return pluginItems; }

    /** The right click on macro knob n (1..3): its menu, shown; none without a usable plug-in. */
    void showMacroMenu (int macro);
    /** The menu of the macro at parameter slot 9..11 and, per item id, the plug-in parameter it
        stands for; an empty menu when the effect lists no parameters. */
    juce::PopupMenu createMacroMenu (int slot, std::map<int, int>& parameterOfItem) const;
    /** What a choice of the macro menu does (0 nothing, 99999 "No Control"). */
    void macroMenuChosen (int slot, int itemId, const std::map<int, int>& parameterOfItem);
    static constexpr int noControlItem = 99999;

    QLOnOffButton& getPowerButton() const noexcept                 { return *powerButton; }
    QLInterfaceButton& getPluginPicker() const noexcept            { return *pluginPicker; }
    QLFreeTypeToggleButton& getEditorToggle() const noexcept       { return *editorToggle; }
    QLInterfaceButton& getMidiToggle() const noexcept              { return *midiToggle; }
    QLInterfaceButton& getSmoothToggle() const noexcept            { return *smoothToggle; }
    juce::Label& getPluginNameLabel() const noexcept               { return *pluginNameLabel; }
    juce::Slider& getMacroKnob (int index) const noexcept;
    juce::Slider& getGlideKnob() const noexcept;
    juce::Component& getMacroLabel (int index) const noexcept;
    juce::Component& getGlideLabel() const noexcept;
    juce::Value& getVisibilityValue() noexcept                     { return visibilityValue; }
    QLSamplerPluginEffect* getEffect() const noexcept              { return effect; }

private:
    juce::String title;
    juce::Value visibilityValue;
    juce::Value editorShownValue;
    std::unique_ptr<QLOnOffButton> powerButton;
    std::unique_ptr<QLInterfaceButton> pluginPicker;
    std::unique_ptr<QLFreeTypeToggleButton> editorToggle;
    std::vector<std::unique_ptr<QLSamplerSlider>> macroKnobs;
    std::unique_ptr<QLSamplerSlider> glideKnob;
    std::unique_ptr<juce::Label> pluginNameLabel;
    std::vector<std::unique_ptr<QLFreeTypeLabel>> macroLabels;
    std::unique_ptr<QLFreeTypeLabel> glideLabel;
    std::unique_ptr<QLInterfaceButton> midiToggle;
    std::unique_ptr<QLInterfaceButton> smoothToggle;
    QLFlexNode* rootNode = nullptr;
    QLSamplerPluginEffect* const effect;
    std::map<int, juce::ValueTree> pluginItems;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerPluginEffectComponent)
};
