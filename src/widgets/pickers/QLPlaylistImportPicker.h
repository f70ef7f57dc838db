#pragma once

#include "QLJuce.h"
#include "widgets/pickers/QLPlaylistPickerModel.h"

/**
    The modal "Playlist Picker" window through which the user picks one of the playlists an
    import found. The caller owns it, runs it modally (1: import getSelection's rows, 0: cancel;
    the close button gives 0) and keeps the entries, which the picker only reads. The window
    owns its QLPlaylistPickerContent.
*/
class QLPlaylistImportPicker : public juce::DocumentWindow
{
public:
    explicit QLPlaylistImportPicker (PlaylistPickerEntries entries);
    ~QLPlaylistImportPicker() override;

    /** The selected rows (indexes into the entries). */
    juce::SparseSet<int> getSelection() const;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLPlaylistImportPicker)
};
