/*
 * Listens on the window from construction to destruction, turns a plain Escape without modifiers
 * into a close request and passes other keys on.
 */
#include "platform/focus/QLEscapeCloses.h"

QLEscapeCloses::QLEscapeCloses (juce::Component& w) : window (w)
{
    window.addKeyListener (this);
}

QLEscapeCloses::~QLEscapeCloses()
{
    window.removeKeyListener (this);
}

bool QLEscapeCloses::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return false;
    window.userTriedToCloseWindow();
    return true;
}
