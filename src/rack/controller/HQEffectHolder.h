#pragma once

#include "app/preferences/QLValueTreePropertyChangeListener.h"
#include "rack/hosting/QLVSTEffect.h"

#include <boost/shared_ptr.hpp>

class QLVSTPCWindow;

/**
    One filled slot of the rack: its plug-in, its editor window once shown, its bypass flag, the
    editor's last position and the parameters the user touched (for MIDI learn and modulation
    assignment). The slot's state tree ("pluginstate") is shared with the slot's rack row; the
    holder follows its "visible" property with the window. Owned by the rack controller; message
    thread only.
*/
class HQEffectHolder : public QLValueTreePropertyChangeListener
{
public:
    HQEffectHolder();
    ~HQEffectHolder() override;

    /** The tree's "visible" shows or hides the editor window. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** The effect's name; a Waves shell shows the name of the plug-in inside it. */
    juce::String getDisplayName() const;

    void setTouched (int index, const juce::String& name);
    /** "fx" with "name", a "p" child per parameter and, once touched, "touched_index",
        "touched_param" and "touched_bi" (the touched set in hexadecimal); invalid without effect. */
    juce::ValueTree getTouchedState() const;

    /** The window's screen position is remembered, then the window goes. */
    void closeWindow();
    bool isWindowVisible() const;

    QLVSTEffect::Ptr effect;
    boost::shared_ptr<QLVSTPCWindow> window;
    bool bypassed = false;
    int windowX = 0, windowY = 0;
    juce::String touchedName;
    int touchedIndex = -1;
    juce::BigInteger touchedParameters;
    juce::ValueTree pluginState { "pluginstate" };

    JUCE_DECLARE_NON_COPYABLE (HQEffectHolder)
};
