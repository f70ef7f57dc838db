#include "widgets/pickers/QLPlaylistImportPicker.h"

#include "widgets/pickers/QLPlaylistPickerContent.h"

QLPlaylistImportPicker::QLPlaylistImportPicker (PlaylistPickerEntries entries)
    : juce::DocumentWindow ("Playlist Picker", juce::Colour (0xff000000),
                            juce::DocumentWindow::maximiseButton | juce::DocumentWindow::closeButton, true)
{
    setContentOwned (new QLPlaylistPickerContent (std::move (entries)), false);
    centreWithSize (400, 400);
    setVisible (true);
}

QLPlaylistImportPicker::~QLPlaylistImportPicker() = default;

juce::SparseSet<int> QLPlaylistImportPicker::getSelection() const
{
    if (auto* content = dynamic_cast<QLPlaylistPickerContent*> (getContentComponent()))
        return content->getSelectedRows();
    return {};
}

void QLPlaylistImportPicker::closeButtonPressed()
{
    exitModalState (0);
}
