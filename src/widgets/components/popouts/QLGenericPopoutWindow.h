#pragma once

#include "platform/focus/QLEscapeCloses.h"

#include "QLJuce.h"

#include <functional>

/** A top-level window that shows an existing panel (spell check, tag editors, combine files...)
    and tells its opener when the user presses its close button. It neither hides nor deletes
    itself: the opener decides. The content is shown, not owned, and the window follows the
    content's size; the content must outlive the window or be removed from it first. Escape
    closes it as its close button does. */
class QLGenericPopoutWindow : public juce::DocumentWindow
{
public:
    /** Added to the desktop at once; the caller positions it, shows it and deletes it. */
    QLGenericPopoutWindow (std::function<void()> closeCallback, const juce::String& title, juce::Component* content);

    void closeButtonPressed() override;

private:
    std::function<void()> onClose;
    QLEscapeCloses escapeCloses { *this };

    JUCE_DECLARE_NON_COPYABLE (QLGenericPopoutWindow)
};
