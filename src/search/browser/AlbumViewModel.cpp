#include "search/browser/AlbumViewModel.h"

void AlbumViewModel::setItems (const juce::StringArray& artworkKeys)
{
    keys = artworkKeys;
    changed();
}
