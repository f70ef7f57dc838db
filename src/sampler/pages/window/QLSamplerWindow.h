#pragma once

#include "platform/focus/QLEscapeCloses.h"

#include "QLJuce.h"

#include <functional>

/**
    The document window that hosts the sampler's page: white, with the system's title bar and a
    resizer in the corner, on the desktop from construction. The main content makes it on the
    first request to show the sampler, sets its limits, bounds, owner and visibility, and keeps it
    until the content goes. The page belongs to the player: the window shows it without owning it
    and takes its size. Pressing close, or Escape, runs the close callback (the content's, which
    hides the window); without one the close button does nothing.
*/
class QLSamplerWindow : public juce::DocumentWindow
{
public:
    QLSamplerWindow (std::function<void()> closeCallback, const juce::String& title, juce::Component* page);
    ~QLSamplerWindow() override;

    juce::Component* getPage() const noexcept  { return page; }
    void closeButtonPressed() override;

private:
    std::function<void()> onClose;
    juce::Component* page;
    QLEscapeCloses escapeCloses { *this };

    JUCE_DECLARE_NON_COPYABLE (QLSamplerWindow)
};
