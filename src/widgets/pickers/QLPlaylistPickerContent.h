#pragma once

#include "QLJuce.h"
#include "widgets/pickers/QLPlaylistPickerModel.h"

/**
    The content of QLPlaylistImportPicker: the list "PlaylistListBox" of found playlists, one
    selectable, with OK or a double-click (end the window's modal loop with 1) and Cancel (0).
    The caller reads getSelectedRows afterwards. Owned by its window.
*/
class QLPlaylistPickerContent : public juce::Component,
                                private juce::Button::Listener
{
public:
    explicit QLPlaylistPickerContent (PlaylistPickerEntries entries);
    ~QLPlaylistPickerContent() override;

    juce::SparseSet<int> getSelectedRows() const;
    /** Confirms: the hosting window's modal loop ends with 1. */
    void acceptSelection();

    juce::ListBox& getListBox() noexcept  { return *listBox; }
    QLPlaylistPickerModel& getModel() noexcept  { return *model; }
    juce::TextButton& getOKButton() noexcept  { return okButton; }
    juce::TextButton& getCancelButton() noexcept  { return cancelButton; }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    boost::signals2::scoped_connection connection;
    std::unique_ptr<QLPlaylistPickerModel> model;
    std::unique_ptr<juce::ListBox> listBox;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE (QLPlaylistPickerContent)
};
