#pragma once

#include "QLJuce.h"

/**
    A window's command keys: a key listener over a command manager's key mappings that also
    offers a key typed with Shift under its plain key (`QLXKeyboard::unshiftedKey`), so that a
    command key written as Ctrl+Shift+1 answers the press that types "!" (the framework names a
    shifted key by its character). A window adds it in place of the mappings themselves; it
    neither owns them nor outlives them.
*/
class QLCommandKeyListener final : public juce::KeyListener
{
public:
    explicit QLCommandKeyListener (juce::KeyPressMappingSet& mappings);

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

private:
    juce::KeyPressMappingSet& mappings;

    JUCE_DECLARE_NON_COPYABLE (QLCommandKeyListener)
};
