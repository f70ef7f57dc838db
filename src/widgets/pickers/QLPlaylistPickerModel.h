#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <memory>
#include <vector>

/** One playlist an importer found: its id in the source library, its name and track count. */
struct PlaylistPickerEntry
{
    int playlistID = 0;
    juce::String name;
    int trackCount = 0;
};

using PlaylistPickerEntries = std::shared_ptr<std::vector<PlaylistPickerEntry>>;

/**
    The list-box model of the playlist picker: one row "name (tracks)" per entry of the shared
    vector, which the caller fills and the picker only reads. A double-click is announced
    through rowDoubleClicked (the content confirms with it). Owned by QLPlaylistPickerContent.
*/
class QLPlaylistPickerModel : public juce::ListBoxModel
{
public:
    explicit QLPlaylistPickerModel (PlaylistPickerEntries entries);
    ~QLPlaylistPickerModel() override;

    boost::signals2::signal<void()> rowDoubleClicked;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    /** "Birds (12)"; empty for a row outside the list. */
    juce::String getRowText (int row) const;

private:
    PlaylistPickerEntries entries;

    JUCE_DECLARE_NON_COPYABLE (QLPlaylistPickerModel)
};
