#pragma once

#include "QLJuce.h"

#include <memory>

/**
    Where the preferences window shows a page of a later subsystem: it fills its tab's whole
    area with the pages' background, shows the page at the tab's width and at the page's own
    height (each page sets that from its layout), and scrolls the page vertically when it is
    taller than the tab. Shown and hidden with its tab, it passes that on to the page, whose
    visibilityChanged is how a page learns it is on show (the Live Relink page reloads then).
    Owned by QLPrefHolder through its tab; owns the page.
*/
class QLPrefPageViewport : public juce::Viewport
{
public:
    explicit QLPrefPageViewport (std::unique_ptr<juce::Component> page);
    ~QLPrefPageViewport() override;

    juce::Component& getPage() const noexcept  { return *page; }

    /** The colour of the pages' own background (their paint fills with it). */
    static constexpr juce::uint32 pageBackground = 0xff323030;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    /* The viewport's own listener follows its viewed component already: this one is the page
       holder's, and keeps the width right when the page changes its height by itself. */
    struct PageResized : public juce::ComponentListener
    {
        explicit PageResized (QLPrefPageViewport& v) : viewport (v) {}
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
        QLPrefPageViewport& viewport;
    };

    void fitPage();

    juce::Component* page = nullptr;
    PageResized pageResized { *this };
    bool fitting = false;

    JUCE_DECLARE_NON_COPYABLE (QLPrefPageViewport)
};
