#pragma once

#include "QLJuce.h"

/** What a QLPosterViewComponent asks of the data it shows: how many cells, their size, the
    component that draws one cell and its tooltip. The grid's tiles own the components they are
    handed; the model may reuse the existing one it is given. Implemented by the artwork tab's model; message thread
    only. */
class ImageViewModel
{
public:
    virtual ~ImageViewModel() = default;

    virtual int getNumItems() = 0;
    /** The component for a cell: `existing` (the cell's previous component, or null) when it can
        be reused, else a new one; null for an index the model does not have. A component that
        is not handed back is deleted by the caller. */
    virtual juce::Component* refreshComponentForItem (int index, bool selected, juce::Component* existing) = 0;
    /** Whether the model draws a cell's selection itself (the grid's tiles frame a chosen one). */
    virtual bool drawsSelection()  { return false; }
    /** The tooltip of a cell; none by default. */
    virtual juce::String getTooltipForItem (int index)  { juce::ignoreUnused (index); return {}; }
    virtual int getItemWidth() = 0;
    virtual int getItemHeight() = 0;
};
