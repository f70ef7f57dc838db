/*
 * Minimises through the component's peer; getPeer climbs the parents, so a component inside a
 * window minimises that whole window.
 */
#include "widgets/native/WindowsHelpers.h"

void minimiseWindow (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
    {
        juce::Logger::writeToLog ("minimiseWindow: the component has no window");
        jassertfalse;
        return;
    }
    peer->setMinimised (true);
}
