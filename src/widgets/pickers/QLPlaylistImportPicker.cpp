/*
 * Hosts the playlist list in a window and passes its selection out. The close button ends the
 * modal loop, yet the content lives on with the window, so getSelection still works until the
 * window is destroyed.
 */
#include "widgets/pickers/QLPlaylistImportPicker.h"

#include "platform/displays/QLDialogPlacement.h"

#include "widgets/pickers/QLPlaylistPickerContent.h"

QLPlaylistImportPicker::QLPlaylistImportPicker (PlaylistPickerEntries entries)
    : juce::DocumentWindow ("Playlist Picker", juce::Colour (0xff000000),
                            juce::DocumentWindow::maximiseButton | juce::DocumentWindow::closeButton, true)
{
    setContentOwned (new QLPlaylistPickerContent (std::move (entries)), false);
    // Over the window it is chosen from, made where it goes.
    setSize (400, 400);
    QLDialogPlacement::centreOver (*this, QLDialogPlacement::dialogParent());
    setVisible (true);
}

QLPlaylistImportPicker::~QLPlaylistImportPicker() = default;

juce::SparseSet<int> QLPlaylistImportPicker::getSelection() const
{
    if (auto* content = dynamic_cast<QLPlaylistPickerContent*> (getContentComponent()))
        return content->getSelectedRows();
    // Without the expected content the result is an empty set, the same as no selection.
    return {};
}

void QLPlaylistImportPicker::closeButtonPressed()
{
    exitModalState (0);
}
