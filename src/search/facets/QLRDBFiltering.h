#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class CalloutChoiceComponent;
class QLInterfaceButton;
class QLRDBFilterHolder;

/**
    One facet column of the facet panel: a chooser of the field, a disclosure button that opens
    the value list, a label with the chosen value and a clear button. The panel owns its columns
    and keeps their choices; a column only shows its choice and hands changes to the panel.
*/
class QLRDBFiltering : public juce::Component,
                       private juce::ComboBox::Listener,
                       private juce::Button::Listener
{
public:
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    static constexpr int collapsedHeight = 50;

    explicit QLRDBFiltering (QLRDBFilterHolder& owningPanel);
    ~QLRDBFiltering() override;

    /** The chosen entry of the field choices, else the column's component name. */
    juce::String getField() const;
    bool isExpanded() const noexcept  { return getHeight() > collapsedHeight; }

    void setFieldChoices (SharedStrings fields, const juce::String& current, bool notify);
    SharedStrings getFieldChoices() const noexcept  { return fieldChoices; }
    /** Selects `field` (asynchronous notification) when it is among the field choices. */
    void selectField (const juce::String& field);
    /** Selects nothing, notifying at once. */
    void deselectField();

    /** Shows a field's value list; a null list changes nothing. */
    void setValues (SharedStrings values, const juce::String& field);
    /** choice: an array whose first element counts, or void for none. */
    void setValue (const juce::var& choice, bool notify);
    /** No choice, applied at once, then the panel refreshes. */
    void clearValue();
    void closeDisclosure();
    /** What a click on the column does: toggles the disclosure, notifying at once. */
    void toggleDisclosure();

    juce::ComboBox& getFieldChooser() noexcept             { return fieldChooser; }
    juce::Button& getDisclosureButton() noexcept;
    juce::Label& getValueLabel() noexcept                  { return valueLabel; }
    juce::TextButton& getClearButton() noexcept            { return clearButton; }
    CalloutChoiceComponent& getValueList() noexcept        { return *valueList; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    QLRDBFilterHolder& holder;
    juce::ComboBox fieldChooser;
    std::unique_ptr<QLInterfaceButton> disclosureButton;
    juce::Label valueLabel;
    juce::TextButton clearButton { "x" };
    std::unique_ptr<CalloutChoiceComponent> valueList;
    SharedStrings fieldChoices;

    JUCE_DECLARE_NON_COPYABLE (QLRDBFiltering)
};
