#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class DisclosureButton;
class FieldLabel;
class QLFilteredViewPort;

/**
    One field of the search pre-filters: a disclosure triangle, the field name and, while open,
    the list of the field's known values under "ALL". The values chosen in an open row make one
    value-list condition of the field; choosing "ALL" alone closes the row. Owned by the
    QLFilteredComponentHolder as a child.
*/
class QLFilteredSearchRow : public juce::Component,
                            public juce::Button::Listener,
                            public juce::ListBoxModel,
                            public juce::ActionListener
{
public:
    QLFilteredSearchRow (QLFilteredViewPort* viewport, const juce::String& fieldName, const juce::SparseSet<int>& initialRows);
    ~QLFilteredSearchRow() override;

    /** Opening loads the field's values from the model and clears the choice; closing drops
        both. The rows are laid out again (animated). */
    void setExpanded (bool open);
    bool isExpanded() const;
    /** The chosen values in list order; none while "ALL" is chosen. */
    void getSelectedValues (juce::StringArray& out) const;
    juce::String getFieldName() const;

    const juce::SparseSet<int>& getChosenRows() const noexcept  { return chosenRows; }
    juce::ListBox* getListBox() const noexcept                 { return listBox.get(); }
    DisclosureButton* getDisclosure() const noexcept            { return disclosure.get(); }
    FieldLabel* getLabel() const noexcept                       { return label.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    // ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int) override {}

    void buttonClicked (juce::Button*) override;
    void actionListenerCallback (const juce::String& message) override;

private:
    QLFilteredViewPort* viewport = nullptr;
    std::unique_ptr<DisclosureButton> disclosure;
    std::unique_ptr<juce::ListBox> listBox;
    std::unique_ptr<FieldLabel> label;
    boost::shared_ptr<juce::StringArray> values;
    juce::SparseSet<int> chosenRows;

    JUCE_DECLARE_NON_COPYABLE (QLFilteredSearchRow)
};
