#pragma once

#include "QLJuce.h"

/**
    Escape closes a window as its close button does: the window is told the user tried to close
    it (a document window's closeButtonPressed), once no component inside has used the key for a
    nearer purpose (a field's own Escape, an open list's, an inline editor's). The window owns it.
    Message thread only.
*/
class QLEscapeCloses final : private juce::KeyListener
{
public:
    explicit QLEscapeCloses (juce::Component& window);
    ~QLEscapeCloses() override;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (QLEscapeCloses)
};
