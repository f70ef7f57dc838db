#pragma once

#include "QLJuce.h"

/** Tab through a box shows where the keys are: `ringControls` asks for the look-and-feel's focus
    ring round every button and menu inside the component (a text field shows its caret), drawn
    while one has the keyboard. For the boxes and dialogs the program puts up. */
namespace QLFocusRings
{
void ringControls (juce::Component& box);
}
