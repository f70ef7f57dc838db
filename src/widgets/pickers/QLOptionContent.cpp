/*
 * Shows the options through a selector that serves as the list box's model, and reports only OK or
 * Cancel through the window's modal result.
 */
#include "widgets/pickers/QLOptionContent.h"

#include "widgets/pickers/QLOptionSelector.h"

QLOptionContent::QLOptionContent (const juce::ValueTree& options)
    : selector (std::make_unique<QLOptionSelector> (options)),
      listBox (std::make_unique<juce::ListBox> ("OptionListBox", selector.get()))
{
    listBox->setMultipleSelectionEnabled (false);
    addAndMakeVisible (*listBox);
    listBox->updateContent();
    // Starts with a row selected, so the keyboard has one to act on at once; an empty list is left
    // without a selection.
    if (selector->getNumRows() > 0)
        listBox->selectRow (0);

    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    okButton.addListener (this);
    cancelButton.addListener (this);
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
}

QLOptionContent::~QLOptionContent()
{
    // The list's row buttons listen to the selector: they go first.
    listBox.reset();
    selector.reset();
}

void QLOptionContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    listBox->setBounds (0, 0, w, h - 40);
    okButton.setBounds (w - 100, h - 30, 80, 20);
    cancelButton.setBounds (w - 200, h - 30, 80, 20);
    listBox->updateContent();
    listBox->grabKeyboardFocus();
}

void QLOptionContent::buttonClicked (juce::Button* button)
{
    // The parent is the window that runs the modal loop; without one the click does nothing.
    if (auto* window = getParentComponent())
        window->exitModalState (button == &okButton ? 1 : 0);
}
