#pragma once

#include "QLJuce.h"
#include "widgets/posters/ImageViewModel.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>

/**
    The model of the new-releases grid: the record ids of the newest releases, one 210 x 150 cell
    each, in rows of alternating shade. A cell shows the image rendered for its record id; an id
    without one is queued for the renderer, which `rendererWanted` wakes and which hands each
    image back through `setImage` (any thread). Owned by the new-releases window, with the grid
    (QLPosterViewComponent) that shows it.
*/
class NewReleasesModel : public ImageViewModel
{
public:
    using RecordIDs = boost::shared_ptr<const juce::Array<int>>;

    static constexpr int cellWidth = 210;
    static constexpr int cellHeight = 150;
    static constexpr juce::uint32 cellColour = 0xffd3d3d3;

    /** Replaces the record ids (null: none). */
    void setRecordIDs (RecordIDs ids);
    /** The record id of a cell, 0 beyond the list. */
    int getRecordIDAt (int index) const;

    /** The rendered image of a record id; the next refresh of its cell shows it. */
    void setImage (int recid, const juce::Image& image);
    juce::Image getImage (int recid) const;
    /** The ids waiting for an image, oldest first (a copy). */
    juce::Array<int> getPendingIDs() const;
    /** Takes the oldest waiting id off the queue; false when none waits. */
    bool takePendingID (int& recid);

    /** Called on the message thread after an id was queued: wakes the renderer. */
    std::function<void()> rendererWanted;

    int getNumItems() override;
    juce::Component* refreshComponentForItem (int index, bool selected, juce::Component* existing) override;
    int getItemWidth() override   { return cellWidth; }
    int getItemHeight() override  { return cellHeight; }

private:
    RecordIDs recordIDs;
    juce::CriticalSection lock;
    std::map<int, juce::Image> images;
    juce::Array<int> pending;
};
