/*
 * Formats shared playlist entries as row text and hands it to paintPickerRow. A null vector counts
 * as an empty list.
 */
#include "widgets/pickers/QLPlaylistPickerModel.h"

#include "widgets/pickers/QLPickerRowPainter.h"

QLPlaylistPickerModel::QLPlaylistPickerModel (PlaylistPickerEntries playlistEntries)
    : entries (std::move (playlistEntries))
{
}

QLPlaylistPickerModel::~QLPlaylistPickerModel() = default;

int QLPlaylistPickerModel::getNumRows()
{
    return entries != nullptr ? (int) entries->size() : 0;
}

juce::String QLPlaylistPickerModel::getRowText (int row) const
{
    // Rows outside the vector give empty text, so painting one still draws its background.
    if (entries == nullptr || row < 0 || row >= (int) entries->size())
        return {};
    const auto& entry = (*entries)[(size_t) row];
    return entry.name + " (" + juce::String (entry.trackCount) + ")";
}

void QLPlaylistPickerModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    paintPickerRow (g, getRowText (row), width, height, rowIsSelected);
}

void QLPlaylistPickerModel::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    // The row number is not passed on; listeners learn only that a double-click happened.
    rowDoubleClicked();
}
