#pragma once

#include "QLJuce.h"

#include <memory>

/**
    The list-box model of the library weighting list: one row per name of the shared order list.
    Its drag description ("LibraryDrag") makes the list box start a drag from a selected row,
    which QLLibraryContent turns into a move. Owned by QLLibraryContent.
*/
class QLLibraryModel : public juce::ListBoxModel
{
public:
    explicit QLLibraryModel (std::shared_ptr<juce::StringArray> libraries);
    ~QLLibraryModel() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    static constexpr const char* dragDescription = "LibraryDrag";

private:
    std::shared_ptr<juce::StringArray> libraries;

    JUCE_DECLARE_NON_COPYABLE (QLLibraryModel)
};
