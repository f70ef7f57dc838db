#pragma once

#include "QLJuce.h"

#include "platform/owners/QLWindowOwner.h"
#include "widgets/native/QLPathComponents.h"

/*  The helpers that reach past JUCE to the native window or volume, in one place for their
    callers (the main content, the controller, the scanner and the relink lookup): minimising a
    window, making one top-level window owned by another (platform/owners), and a file's folder
    in the portable "/Volumes/" form (QLPathComponents). */

/** Minimises (iconifies) the component's native window. A component that is not on the desktop
    has no native window: a programming error (asserted), and nothing happens. */
void minimiseWindow (juce::Component& component);

/** Makes the component's native window owned by the owner's; see QLWindowOwner. */
inline bool setWindowOwner (juce::Component& component, juce::Component& owner)
{
    return QLWindowOwner::setWindowOwner (component, owner);
}
