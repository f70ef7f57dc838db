#pragma once

#include "QLJuce.h"

#include "search/query/SearchCriterion.h"

#include <memory>

class AdvancedFindComponentModel;
class QLFilteredComponentHolder;

/** The scrolling area of the search pre-filters: owns the field model it is given and the
    column of rows, one per field of the model, opened again for the conditions it was built
    with. Owned by the QLFilteredComponent. */
class QLFilteredViewPort : public juce::Viewport
{
public:
    QLFilteredViewPort (AdvancedFindComponentModel* model, const juce::ReferenceCountedArray<SearchCriterion>& criteria);
    ~QLFilteredViewPort() override;

    /** One value-list condition per open row with chosen values, in field order. */
    juce::ReferenceCountedArray<SearchCriterion>& getCriteria (juce::ReferenceCountedArray<SearchCriterion>& out) const;
    AdvancedFindComponentModel* getModel() const noexcept  { return model.get(); }
    QLFilteredComponentHolder* getHolder() const noexcept  { return holder; }
    void relayout();

    void resized() override;

private:
    std::unique_ptr<AdvancedFindComponentModel> model;
    QLFilteredComponentHolder* holder = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLFilteredViewPort)
};
