/*
 * Keeps what belongs to one slot and turns it into names and state trees for others. The holder
 * listens to its own tree from construction to destruction, so a change of "visible" reaches the
 * window without a direct call.
 */
#include "rack/controller/HQEffectHolder.h"

#include "rack/editors/QLVSTPCWindow.h"

HQEffectHolder::HQEffectHolder()
{
    pluginState.addListener (this);
}

HQEffectHolder::~HQEffectHolder()
{
    pluginState.removeListener (this);
}

void HQEffectHolder::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A missing property reads as false, so removing "visible" hides the window.
    if (property == juce::Identifier ("visible") && window != nullptr)
        window->setVisible ((bool) tree.getProperty (property));
}

juce::String HQEffectHolder::getDisplayName() const
{
    if (effect == nullptr)
        return {};

    const auto name = effect->getName();
    if (name.startsWith ("WaveShell"))
        if (auto* instance = effect->getInstance())
            return instance->getPluginDescription().descriptiveName;
    return name;
}

void HQEffectHolder::setTouched (int index, const juce::String& name)
{
    touchedIndex = index;
    touchedName = name;
    // A negative index replaces the latest touch but adds nothing to the set.
    if (index >= 0)
        touchedParameters.setBit (index);
}

juce::ValueTree HQEffectHolder::getTouchedState() const
{
    if (effect == nullptr)
        return {};

    juce::ValueTree state ("fx");
    state.setProperty ("name", effect->getDescriptiveName(), nullptr);
    for (int i = 0; i < effect->getNumParameters(); ++i)
    {
        juce::ValueTree parameter ("p");
        parameter.setProperty ("name", effect->getParameterName (i), nullptr);
        state.appendChild (parameter, nullptr);
    }

    if (touchedIndex >= 0)
    {
        state.setProperty ("touched_index", touchedIndex, nullptr);
        state.setProperty ("touched_param", touchedName, nullptr);
        // One bit per parameter: touching 0, 1 and 5 gives binary 100011, written as "23".
        state.setProperty ("touched_bi", touchedParameters.toString (16), nullptr);
    }
    return state;
}

void HQEffectHolder::closeWindow()
{
    if (window == nullptr)
        return;

    // The position must be read while the window still exists; the next window for this slot is
    // placed there.
    const auto position = window->getScreenPosition();
    windowX = position.x;
    windowY = position.y;
    window = nullptr;
}

bool HQEffectHolder::isWindowVisible() const
{
    return window != nullptr && window->isVisible();
}
