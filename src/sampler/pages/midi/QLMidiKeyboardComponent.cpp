/*
 * Adds a right-click menu to JUCE's on-screen keyboard, through which a key's note number is
 * stored in the application's preferences. mouseDownOnKey decides between playing and the menu,
 * and the menu's result goes to renderPitchChosen.
 */
#include "sampler/pages/midi/QLMidiKeyboardComponent.h"

#include "app/preferences/QLApplication.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

QLMidiKeyboardComponent::QLMidiKeyboardComponent (juce::MidiKeyboardState& state,
                                                  juce::KeyboardComponentBase::Orientation orientation)
    : juce::MidiKeyboardComponent (state, orientation)
{
}

juce::PopupMenu QLMidiKeyboardComponent::createRenderPitchMenu (int note)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    // The last argument makes middle C octave 3, so note 60 reads "C3".
    menu.addItem (1, juce::translate ("Set") + " " + juce::MidiMessage::getMidiNoteName (note, true, true, 3) + " "
                         + juce::translate ("as the render pitch."));
    return menu;
}

void QLMidiKeyboardComponent::renderPitchChosen (int note, int result)
{
    if (result == 1)
        QLApplication::getInstance()->ferritePrefs.setProperty ("renderNote", note, nullptr);
}

bool QLMidiKeyboardComponent::mouseDownOnKey (int note, const juce::MouseEvent& e)
{
    // True lets the base class play the key; the false below keeps it silent.
    if (! e.mods.isRightButtonDown())
        return true;

    // Only the note is captured and the handler is static, so the choice works even if the
    // keyboard has been deleted meanwhile.
    createRenderPitchMenu (note).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                                [note] (int result) { renderPitchChosen (note, result); });
    return false;
}
