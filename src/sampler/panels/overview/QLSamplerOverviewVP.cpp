/*
 * Turns the zoom bar's movements into the size and scroll position of the waveform content. A new
 * span resizes the content and the overview and queues a report to zoomChanged; a new in point
 * just scrolls. The setters pass their values to the bar alone, and the content is resized and
 * scrolled in the two handlers installed as the bar's callbacks.
 */
#include "sampler/panels/overview/QLSamplerOverviewVP.h"

#include "waveform/overview/QLOverviewComponent.h"
#include "waveform/sizing/QLSizingComponent.h"

QLSamplerOverviewVP::QLSamplerOverviewVP (juce::Component* content, QLOverviewComponent* overviewToShow)
    : overview (overviewToShow)
{
    addAndMakeVisible (viewport);
    viewport.setScrollBarsShown (false, false, false, false);
    setWantsKeyboardFocus (false);
    // Clicks pass through this component itself but still reach its children, the viewport and the
    // bar.
    setInterceptsMouseClicks (false, true);
    viewport.setViewedComponent (content, true);
    if (content != nullptr)
        content->setEnabled (true);

    zoomBar = std::make_unique<QLSizingComponent>();
    addAndMakeVisible (*zoomBar);
    zoomBar->setColour (juce::ScrollBar::trackColourId, juce::Colour (zoomTrackColour));
    zoomBar->setColour (juce::ScrollBar::backgroundColourId, juce::Colour (zoomBackgroundColour));
    zoomBar->onSpanChanged = [this] (float v) { zoomWidthChanged (v); };
    zoomBar->onInPointChanged = [this] (float p) { zoomPositionChanged (p); };

    // Unzoomed to begin with.
    zoomWidthChanged (1.0f);
}

QLSamplerOverviewVP::~QLSamplerOverviewVP()
{
    // The queued report and the bar's callbacks go first, since both would run code on this object
    // while it is being destroyed. Clearing the viewed component then deletes the content.
    cancelPendingUpdate();
    zoomBar->onSpanChanged = nullptr;
    zoomBar->onInPointChanged = nullptr;
    viewport.setViewedComponent (nullptr, true);
    zoomBar.reset();
}

void QLSamplerOverviewVP::getZoomRange (float& start, float& end) const
{
    start = juce::jlimit (0.0f, 1.0f, zoomBar->getInPoint());
    end = juce::jlimit (0.0f, 1.0f, zoomBar->getOutPoint());
}

void QLSamplerOverviewVP::setZoomRange (float start, float end, float centre)
{
    const float s = juce::jlimit (0.0f, end, start);
    const float e = juce::jlimit (s, 1.0f, end);
    zoomBar->setRange (s, e, centre);
}

void QLSamplerOverviewVP::setZoomStart (float x)
{
    zoomBar->setInPoint (x);
}

void QLSamplerOverviewVP::setZoomEnd (float x)
{
    zoomBar->setOutPoint (x);
}

void QLSamplerOverviewVP::zoomWidthChanged (float v)
{
    // A span of nothing (both points together) leaves the overview as wide as it was rather than
    // dividing by zero.
    const float proportion = v > 0.0f ? juce::jmin (v, 1.0f) : 0.0f;
    const int viewWidth = viewport.getWidth(), viewHeight = viewport.getHeight();
    if (proportion > 0.0f)
    {
        // A viewport 400 pixels wide showing 0.25 of the sound needs content 1600 wide. The cap
        // below keeps a tiny proportion from overflowing the cast to int.
        const double width = (double) viewWidth * (1.0 / (double) proportion);
        const int w = (int) juce::jmin (width, (double) std::numeric_limits<int>::max() / 2);
        if (overview != nullptr)
            overview->setBounds (0, overviewTop, w, viewHeight - overviewTop);
        if (auto* content = viewport.getViewedComponent())
            content->setSize (w, viewHeight);
    }
    // Reached for an empty span too, so listeners hear of it although the sizes were left alone.
    triggerAsyncUpdate();
}

void QLSamplerOverviewVP::zoomPositionChanged (float p)
{
    // With content 1600 wide, p = 0.5 puts the view's left edge at 800.
    if (auto* content = viewport.getViewedComponent())
        viewport.setViewPosition ((int) ((float) content->getWidth() * p), 0);
    // Scrolling leaves the overview's size unchanged, so JUCE would not call this by itself.
    if (overview != nullptr)
        overview->resized();
}

void QLSamplerOverviewVP::paint (juce::Graphics&)
{
}

void QLSamplerOverviewVP::resized()
{
    viewport.setBounds (0, 0, getWidth(), getHeight() - zoomBarHeight);
    zoomBar->setBounds (0, getHeight() - zoomBarHeight, getWidth(), zoomBarHeight);
    // Called directly because setBounds does not call it when the size stays the same.
    zoomBar->resized();
}

void QLSamplerOverviewVP::handleAsyncUpdate()
{
    float start = 0.0f, end = 1.0f;
    getZoomRange (start, end);
    zoomChanged (start, end);
}
