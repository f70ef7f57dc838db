#pragma once

#include "QLJuce.h"

#include <memory>

class QLSamplerFXPage;

/**
    A transparent strip that shows an effects page through a viewport scrolling sideways (a
    horizontal scroll bar, thumb 0xff78778c; no vertical one). The page is not owned: its creator
    deletes it, page first, and the viewport just finds it gone. Owners animate the scroll through
    getScrollX and setScrollX. Starts 600 x 400. Message thread only.
*/
class QLSamplerFXHolder : public juce::Component
{
public:
    explicit QLSamplerFXHolder (QLSamplerFXPage* page);
    ~QLSamplerFXHolder() override;

    int getScrollX() const;
    /** Moves the view sideways, keeping its vertical position. */
    void setScrollX (int x);

    juce::Viewport& getViewport() const noexcept  { return *viewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 thumbColour = 0xff78778c;

private:
    std::unique_ptr<juce::Viewport> viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSamplerFXHolder)
};
