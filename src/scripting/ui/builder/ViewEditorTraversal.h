#pragma once

#include "QLJuce.h"

/*  Keyboard traversal over a column of action panels: each child of the container is a panel,
    and "editor" is a juce::TextEditor or the editor inside a type-ahead editor. */

/** The first editor depth-first in the component and its children, or null. */
juce::TextEditor* findEditor (juce::Component* component);
/** True when any child of the container holds an editor. */
bool containsEditor (juce::Component* container);
/** The editor of the next (previous) child after the child whose editor has the focus; null
    when the focus is not inside the container or no editor follows. */
juce::TextEditor* nextEditor (juce::Component* container);
juce::TextEditor* previousEditor (juce::Component* container);
/** The editor of the last child that has one, or null. */
juce::TextEditor* lastEditor (juce::Component* container);
