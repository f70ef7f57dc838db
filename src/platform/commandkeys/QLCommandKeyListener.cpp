/*
 * Offers a key press to the mappings as typed, then, if refused with Shift down, under its
 * unshifted key.
 */
#include "platform/commandkeys/QLCommandKeyListener.h"

#include "platform/xkeyboard/QLXKeyboard.h"

QLCommandKeyListener::QLCommandKeyListener (juce::KeyPressMappingSet& m) : mappings (m) {}

bool QLCommandKeyListener::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (mappings.keyPressed (key, origin))
        return true;

    if (! key.getModifiers().isShiftDown())
        return false;

    const int plain = QLXKeyboard::unshiftedKey (key.getKeyCode());
    // Shift stays in the modifiers, so the retry matches Ctrl+Shift+1, not Ctrl+1; an unchanged
    // key is not offered twice.
    return plain != key.getKeyCode() && mappings.keyPressed (juce::KeyPress (plain, key.getModifiers(), 0), origin);
}

bool QLCommandKeyListener::keyStateChanged (bool isKeyDown, juce::Component* origin)
{
    return mappings.keyStateChanged (isKeyDown, origin);
}
