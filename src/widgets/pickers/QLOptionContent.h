#pragma once

#include "QLJuce.h"

#include <memory>

class QLOptionSelector;

/**
    The content of QLOptionWindow: the list "OptionListBox" of option toggles over the shared
    options tree, with OK (ends the window's modal loop with 1) and Cancel (0). The list keeps
    the keyboard focus after every layout, so Space ticks the selected row. Owned by its window.
*/
class QLOptionContent : public juce::Component,
                        private juce::Button::Listener
{
public:
    explicit QLOptionContent (const juce::ValueTree& options);
    ~QLOptionContent() override;

    juce::ListBox& getListBox() noexcept  { return *listBox; }
    juce::TextButton& getOKButton() noexcept  { return okButton; }
    juce::TextButton& getCancelButton() noexcept  { return cancelButton; }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    std::unique_ptr<QLOptionSelector> selector;
    std::unique_ptr<juce::ListBox> listBox;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE (QLOptionContent)
};
