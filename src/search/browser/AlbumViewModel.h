#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>
#include <functional>

/** What the "Artwork" tab shows: one item per artwork (its key), with the pictures fetched
    through the data provider, which the main content points at the open database. */
class AlbumViewModel
{
public:
    AlbumViewModel() = default;

    /** Replaces the items; an empty list empties the view. */
    void setItems (const juce::StringArray& artworkKeys);
    int getNumItems() const noexcept  { return keys.size(); }
    juce::String getArtworkKey (int index) const  { return keys[index]; }

    /** The artwork of a key at a size; an invalid image when there is none. */
    std::function<juce::Image (const juce::String& key, int size)> dataProvider;

    boost::signals2::signal<void()> changed;

private:
    juce::StringArray keys;

    JUCE_DECLARE_NON_COPYABLE (AlbumViewModel)
};
