/*
 * Joins the playlist model, its list box and two buttons. OK and a double-click meet in
 * acceptSelection, while Cancel ends the loop directly; both act on the parent component.
 */
#include "widgets/pickers/QLPlaylistPickerContent.h"

QLPlaylistPickerContent::QLPlaylistPickerContent (PlaylistPickerEntries entries)
    : model (std::make_unique<QLPlaylistPickerModel> (std::move (entries))),
      listBox (std::make_unique<juce::ListBox> ("PlaylistListBox", model.get()))
{
    connection = model->rowDoubleClicked.connect ([this] { acceptSelection(); });
    listBox->setMultipleSelectionEnabled (false);
    addAndMakeVisible (*listBox);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    okButton.addListener (this);
    cancelButton.addListener (this);
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
}

QLPlaylistPickerContent::~QLPlaylistPickerContent()
{
    // The list box holds a raw pointer to the model, so it goes first; the signal is disconnected
    // before either.
    connection.disconnect();
    listBox.reset();
    model.reset();
}

juce::SparseSet<int> QLPlaylistPickerContent::getSelectedRows() const
{
    return listBox->getSelectedRows();
}

void QLPlaylistPickerContent::acceptSelection()
{
    // No selection check: OK with no row chosen still ends with 1, and getSelectedRows is then
    // empty.
    if (auto* window = getParentComponent())
        window->exitModalState (1);
}

void QLPlaylistPickerContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Keeps a 40-pixel strip for the buttons: at width 400, Cancel starts at 200 and OK at 300.
    listBox->setBounds (0, 0, w, h - 40);
    okButton.setBounds (w - 100, h - 30, 80, 20);
    cancelButton.setBounds (w - 200, h - 30, 80, 20);
    listBox->updateContent();
}

void QLPlaylistPickerContent::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        acceptSelection();
    else if (auto* window = getParentComponent())
        window->exitModalState (0);
}
