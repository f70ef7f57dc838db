#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <memory>

class QLOverviewComponent;
class QLSizingComponent;

/**
    The viewport over a layer's waveform overview, with a zoom bar 10 pixels high underneath.
    The bar's span sets how much wider than the viewport the overview is drawn, its in point
    where the view sits; every change of the span is reported, once per message-loop turn,
    through zoomChanged with the bar's range, which the sound controls store in the layer.

    The viewport owns the content given to it (the overview container); the overview lives
    inside that content. Message thread only.
*/
class QLSamplerOverviewVP : public juce::Component,
                            public juce::AsyncUpdater
{
public:
    QLSamplerOverviewVP (juce::Component* content, QLOverviewComponent* overview);
    ~QLSamplerOverviewVP() override;

    /** (start, end), each in 0..1. */
    boost::signals2::signal<void (float, float)> zoomChanged;

    /** The zoom bar's range, each limited to 0..1. */
    void getZoomRange (float& start, float& end) const;
    /** start limited to 0..end, end to start..1, then shown with the bar centred on centre x
        the bar's width. */
    void setZoomRange (float start, float end, float centre);
    /** Move one handle of the zoom bar to x (0..1, else the bar asserts). */
    void setZoomStart (float x);
    void setZoomEnd (float x);

    /** The zoom bar's two callbacks: v the visible proportion of the sound (0 < v <= 1),
        p the view's left edge as a proportion of the content's width. */
    void zoomWidthChanged (float v);
    void zoomPositionChanged (float p);

    QLSizingComponent& getZoomBar() const noexcept  { return *zoomBar; }
    juce::Viewport& getViewport() noexcept          { return viewport; }
    QLOverviewComponent* getOverview() const noexcept  { return overview; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleAsyncUpdate() override;

    static constexpr int zoomBarHeight = 10;
    static constexpr int overviewTop = 20;
    static constexpr juce::uint32 zoomTrackColour = 0xff7892a3;
    static constexpr juce::uint32 zoomBackgroundColour = 0xff5d6f7b;

private:
    std::unique_ptr<QLSizingComponent> zoomBar;
    juce::Viewport viewport;
    QLOverviewComponent* const overview;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSamplerOverviewVP)
};
