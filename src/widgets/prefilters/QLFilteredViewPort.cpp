/*
 * Turns search conditions into opened rows, and open rows back into conditions. The constructor
 * makes the holder, then adds one row per field name of the model, each with the list rows that
 * its first matching condition asks for. getCriteria goes the other way and reads the rows as they
 * stand at that moment. Layout requests go on to the holder, which does nothing until it exists.
 */
#include "widgets/prefilters/QLFilteredViewPort.h"

#include "search/advancedfind/AdvancedFindComponentModel.h"
#include "widgets/prefilters/QLFilteredComponentHolder.h"
#include "widgets/prefilters/QLFilteredSearchRow.h"

QLFilteredViewPort::QLFilteredViewPort (AdvancedFindComponentModel* fieldModel,
                                        const juce::ReferenceCountedArray<SearchCriterion>& criteria)
    : juce::Viewport ("FilteredComponentVP"), model (fieldModel)
{
    if (model == nullptr)
        juce::Logger::writeToLog ("JUCE Assertion failure in QLFilteredViewPort.cpp: a pre-filter viewport without a model");

    holder = new QLFilteredComponentHolder (this);
    setViewedComponent (holder, true);

    // Without a model the holder stays empty, and getCriteria returns its argument untouched.
    if (model == nullptr)
        return;

    for (const auto& name : model->getFieldNames())
    {
        juce::SparseSet<int> initialRows;
        SearchCriterion* criterion = nullptr;

        for (auto* c : criteria)
            if (c != nullptr && c->field == name)
            {
                // The first condition on a field wins; a later one for the same field is not
                // looked at.
                criterion = c;
                break;
            }

        if (criterion != nullptr)
        {
            // Only values found after the previous match come back: the model's order rules.
            const auto known = model->getValueList (name);
            int start = 0;

            if (known != nullptr)
                for (const auto& value : criterion->data)
                {
                    const auto found = known->indexOf (value, false, start);
                    if (found >= 0)
                    {
                        // List row 0 is "ALL", so the value at index 2 is row 3, given as the
                        // half-open range 3 to 4. With known values A, B, C and the data C, A,
                        // only C is chosen: the search for A starts at 3.
                        initialRows.addRange ({ found + 1, found + 2 });
                        start = found + 1;
                    }
                }
        }

        holder->addRow (name, initialRows);
    }
}

QLFilteredViewPort::~QLFilteredViewPort()
{
    // The rows ask the model while they go: the holder goes first.
    setViewedComponent (nullptr, true);
    // The viewport has just deleted the holder, so the pointer must not be used again. The model
    // is a member and goes after this body.
    holder = nullptr;
}

juce::ReferenceCountedArray<SearchCriterion>& QLFilteredViewPort::getCriteria (juce::ReferenceCountedArray<SearchCriterion>& out) const
{
    if (holder == nullptr || model == nullptr)
        return out;

    for (auto* row : holder->getRows())
    {
        if (! row->isExpanded())
            continue;

        juce::StringArray values;
        row->getSelectedValues (values);
        // "ALL" gives no values, and so no condition.
        if (values.isEmpty())
            continue;

        SearchCriterion::Ptr criterion (new SearchCriterion());
        criterion->field = row->getFieldName();
        criterion->type = SearchCriterion::oneOf;
        criterion->datatype = model->getDataType (criterion->field);
        criterion->value = {};
        criterion->data = values;
        out.add (criterion);
    }

    return out;
}

void QLFilteredViewPort::relayout()
{
    if (holder != nullptr)
        holder->layoutRows (true);
}

void QLFilteredViewPort::resized()
{
    juce::Viewport::resized();

    if (holder != nullptr)
    {
        // The width never goes below 0, however narrow the viewport is.
        holder->setSize (juce::jmax (0, getWidth() - getScrollBarThickness() - 4), holder->getHeight());
        holder->layoutRows (false);
    }
}
