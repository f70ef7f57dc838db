#pragma once

#include "QLJuce.h"

class AdvancedFindComponent;

/** One condition row of the Advanced Find window: field menu, operator menu (filled for the
    chosen field's data type), value box and the minus and plus buttons. The value box reports
    to the owning AdvancedFindComponent, so Return and Escape act on the whole window. Owned by
    the criteria holder (AdvancedFindInnerComponent); message thread only. */
class AdvancedFindInnerComponentRow : public juce::Component,
                                      public juce::Button::Listener,
                                      public juce::ComboBox::Listener,
                                      public juce::TextEditor::Listener
{
public:
    /** Operator menu id of "is" (the whole text, unsplit) and of "is empty" (no value). */
    static constexpr int isId = 1;
    static constexpr int isEmptyId = 25;

    explicit AdvancedFindInnerComponentRow (AdvancedFindComponent* owner);
    ~AdvancedFindInnerComponentRow() override;

    /** Fills the field menu from the owner's model, leaving out the ignored fields; item ids
        are the model positions + 1, so left-out fields leave gaps. */
    void fillFieldMenu();

    juce::ComboBox& getFieldMenu() noexcept        { return fieldMenu; }
    juce::ComboBox& getOperatorMenu() noexcept     { return operatorMenu; }
    juce::TextEditor& getValueEditor() noexcept    { return valueEditor; }
    juce::TextButton& getMinusButton() noexcept    { return minusButton; }
    juce::TextButton& getPlusButton() noexcept     { return plusButton; }

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void focusGained (FocusChangeType) override;

private:
    void fieldChosen();
    void operatorChosen();

    AdvancedFindComponent* owner;
    juce::ComboBox fieldMenu { "field" }, operatorMenu { "operator" };
    juce::TextEditor valueEditor { "value" };
    juce::TextButton minusButton { "-" }, plusButton { "+" };

    JUCE_DECLARE_NON_COPYABLE (AdvancedFindInnerComponentRow)
};
