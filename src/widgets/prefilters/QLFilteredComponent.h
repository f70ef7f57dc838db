#pragma once

#include "QLJuce.h"

#include "search/query/SearchCriterion.h"

#include <memory>

class AdvancedFindComponentModel;
class QLFilteredViewPort;

/**
    The search pre-filters panel: a row per field of the advanced-find field model; the values
    chosen in an open row become one value-list condition (operator 14) of the field, which the
    main content keeps and hands back the next time, so the rows open again as they were. The
    content shows it in a call-out box and reads getCriteria() when the box closes.
*/
class QLFilteredComponent : public juce::GroupComponent
{
public:
    /** Takes over the model; the criteria are read and the caller's array is emptied. */
    QLFilteredComponent (AdvancedFindComponentModel* model, juce::ReferenceCountedArray<SearchCriterion>& criteria);
    ~QLFilteredComponent() override;

    juce::ReferenceCountedArray<SearchCriterion>& getCriteria (juce::ReferenceCountedArray<SearchCriterion>& out) const;

    juce::GroupComponent& getInnerGroup() noexcept  { return *innerGroup; }
    QLFilteredViewPort& getViewport() noexcept      { return *viewport; }

    void resized() override;

private:
    std::unique_ptr<juce::GroupComponent> innerGroup;
    std::unique_ptr<QLFilteredViewPort> viewport;

    JUCE_DECLARE_NON_COPYABLE (QLFilteredComponent)
};
