/*
 * Reads the shared list afresh at each call, so edits made elsewhere show at the next paint; a
 * null list counts as empty.
 */
#include "widgets/pickers/QLLibraryModel.h"

#include "widgets/pickers/QLPickerRowPainter.h"

QLLibraryModel::QLLibraryModel (std::shared_ptr<juce::StringArray> libraryList)
    : libraries (std::move (libraryList))
{
}

QLLibraryModel::~QLLibraryModel() = default;

int QLLibraryModel::getNumRows()
{
    return libraries != nullptr ? libraries->size() : 0;
}

void QLLibraryModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // StringArray's operator[] gives an empty text outside the list.
    paintPickerRow (g, libraries != nullptr ? (*libraries)[row] : juce::String(), width, height, rowIsSelected);
}

// The same text whichever rows are dragged: the drop target takes the moving row from the list
// box's selection.
juce::var QLLibraryModel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return dragDescription;
}
