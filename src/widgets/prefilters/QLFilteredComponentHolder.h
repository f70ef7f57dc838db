#pragma once

#include "QLJuce.h"

class QLFilteredSearchRow;
class QLFilteredViewPort;

/** The column of pre-filter rows inside the pre-filters' viewport: rows 30 high when closed and
    200 when open, 2 pixels apart, moved into place by its animator; it grows at once and
    shrinks when the last move has ended. Owned by the QLFilteredViewPort. */
class QLFilteredComponentHolder : public juce::Component,
                                  public juce::ChangeListener
{
public:
    explicit QLFilteredComponentHolder (QLFilteredViewPort* viewport);
    ~QLFilteredComponentHolder() override;

    void addRow (const juce::String& fieldName, const juce::SparseSet<int>& initialRows);
    void layoutRows (bool animate);

    const juce::Array<QLFilteredSearchRow*>& getRows() const noexcept  { return rows; }
    juce::ComponentAnimator& getAnimator() noexcept                    { return animator; }

    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    int runningHeight = 0;
    juce::ComponentAnimator animator;
    juce::Array<QLFilteredSearchRow*> rows;
    QLFilteredViewPort* viewport = nullptr;
    QLFilteredSearchRow* lastAnimated = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLFilteredComponentHolder)
};
