/*
 * Walks the whole tree below the box, the box itself left out, and turns on the outline of buttons
 * and combo boxes.
 */
#include "platform/focus/QLFocusRings.h"

void QLFocusRings::ringControls (juce::Component& box)
{
    for (auto* child : box.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
            child->setHasFocusOutline (true);
        ringControls (*child);
    }
}
