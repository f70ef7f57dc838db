#pragma once

#include "QLJuce.h"

/** The side panel's on-screen keyboard: keys play as usual; a right-click on a key offers to
    make it the note sounds are rendered at ("renderNote" of the sampler preferences) and plays
    nothing. */
class QLMidiKeyboardComponent : public juce::MidiKeyboardComponent
{
public:
    QLMidiKeyboardComponent (juce::MidiKeyboardState& state, juce::KeyboardComponentBase::Orientation orientation);

    /** The one-item menu of a right-click on the note. */
    static juce::PopupMenu createRenderPitchMenu (int note);
    /** Item 1 stores the note as the render pitch; anything else does nothing. */
    static void renderPitchChosen (int note, int result);

    bool mouseDownOnKey (int midiNoteNumber, const juce::MouseEvent&) override;
};
