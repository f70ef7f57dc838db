/*
 * Lets the user narrow one field to chosen values. Row 0 of the list stands for ALL and row n for
 * entry n - 1 of values, which is held only while the row is open. The button's toggle state
 * records open or closed: clicks on it, presses on the label and a return to ALL change it, and
 * buttonClicked() then calls setExpanded(). The list's selection is copied into chosenRows, which
 * getSelectedValues() turns into text.
 */
#include "widgets/prefilters/QLFilteredSearchRow.h"

#include "search/advancedfind/AdvancedFindComponentModel.h"
#include "widgets/prefilters/DisclosureButton.h"
#include "widgets/prefilters/FieldLabel.h"
#include "widgets/prefilters/QLFilteredComponentHolder.h"
#include "widgets/prefilters/QLFilteredViewPort.h"

namespace
{
// Only logs; the caller carries on whether or not the condition holds.
void filteredRowAssertion (bool condition, const char* what, int line)
{
    if (! condition)
        juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLFilteredSearchRow.cpp:")
                                  + juce::String (line) + ": " + what);
}
}

QLFilteredSearchRow::QLFilteredSearchRow (QLFilteredViewPort* owner, const juce::String& fieldName,
                                          const juce::SparseSet<int>& initialRows)
    : viewport (owner)
{
    disclosure = std::make_unique<DisclosureButton>();
    disclosure->addListener (this);
    addAndMakeVisible (*disclosure);

    label = std::make_unique<FieldLabel> (fieldName);
    label->addActionListener (this);
    addAndMakeVisible (*label);

    listBox = std::make_unique<juce::ListBox> (fieldName + "lb", this);
    listBox->setRowHeight (16);
    listBox->setMultipleSelectionEnabled (true);
    addAndMakeVisible (*listBox);

    if (! initialRows.isEmpty())
    {
        // Set without notification, since setExpanded() is called directly next. That call must
        // come before the rows are selected, because it loads the values that make them exist.
        disclosure->setToggleState (true, juce::dontSendNotification);
        setExpanded (true);

        for (int i = 0; i < initialRows.size(); ++i)
            listBox->selectRow (initialRows[i], true, i == 0);
        // setExpanded() cleared chosenRows and the selection callbacks may have changed it, so the
        // full set is stored last.
        chosenRows = initialRows;
    }
    else
    {
        listBox->selectRow (0);
    }
}

QLFilteredSearchRow::~QLFilteredSearchRow()
{
    // Stops the list from calling back into a row that is being destroyed.
    listBox->setModel (nullptr);
    label->removeActionListener (this);
    disclosure->removeListener (this);
}

void QLFilteredSearchRow::setExpanded (bool open)
{
    auto* model = viewport != nullptr ? viewport->getModel() : nullptr;

    if (open)
    {
        values = model != nullptr ? model->getValueList (getFieldName()) : nullptr;
        chosenRows.clear();
    }
    else
    {
        // Leaves ALL as the sole row: if rows 2 and 3 were selected, updateContent() below drops
        // them and selectedRowsChanged() selects row 0.
        values = nullptr;
    }

    if (viewport != nullptr)
        viewport->relayout();
    listBox->updateContent();
    listBox->repaint();
}

bool QLFilteredSearchRow::isExpanded() const
{
    return disclosure->getToggleState();
}

void QLFilteredSearchRow::getSelectedValues (juce::StringArray& out) const
{
    // Chosen rows are in ascending order, so ALL can only come first. Adding nothing means no
    // restriction on the field.
    if (values == nullptr || chosenRows.isEmpty() || chosenRows[0] == 0)
        return;

    for (int i = 0; i < chosenRows.size(); ++i)
    {
        // Rows 1 and 3 add entries 0 and 2; a row past the end of the values is skipped.
        const auto row = chosenRows[i];
        if (row >= 1 && row <= values->size())
            out.add ((*values)[row - 1]);
    }
}

juce::String QLFilteredSearchRow::getFieldName() const
{
    return label->getText();
}

void QLFilteredSearchRow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffffc83d));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void QLFilteredSearchRow::resized()
{
    disclosure->setBounds (5, 8, 11, 11);
    label->setBounds (20, 0, 100, 30);
    listBox->setBounds (130, 5, getWidth() - 150, getHeight() - 10);
}

int QLFilteredSearchRow::getNumRows()
{
    return (values != nullptr ? values->size() : 0) + 1;
}

void QLFilteredSearchRow::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (juce::Colour (0xffd3d3d3));
    g.setFont (juce::Font ((float) (listBox->getRowHeight() - 4), juce::Font::bold));
    const juce::Rectangle<int> area (2, 0, width - 4, height);

    if (row == 0)
        g.drawText (juce::translate ("ALL"), area, juce::Justification::centred, true);
    else if (values != nullptr && row <= values->size())
        g.drawText ((*values)[row - 1], area, juce::Justification::centredLeft, true);
}

void QLFilteredSearchRow::selectedRowsChanged (int)
{
    filteredRowAssertion (listBox != nullptr, "a row without a list box", __LINE__);

    // Either change calls back here; the inner call then finishes the work. (The list reports
    // -1 as the last row also when another row is still selected, so the rows are counted.)
    if (listBox->getNumSelectedRows() == 0)
    {
        listBox->selectRow (0);
        return;
    }

    // With ALL selected, adding row 3 gives {0, 3}; row 0 is dropped and the inner call stores
    // {3}.
    if (listBox->getNumSelectedRows() > 1 && listBox->isRowSelected (0))
    {
        listBox->deselectRow (0);
        return;
    }

    chosenRows = listBox->getSelectedRows();

    // A return to ALL alone closes the row; the synchronous notification runs buttonClicked() and
    // setExpanded (false) before this method returns.
    if (chosenRows.size() == 1 && chosenRows[0] == 0 && disclosure->getToggleState())
        disclosure->setToggleState (false, juce::sendNotificationSync);
}

void QLFilteredSearchRow::buttonClicked (juce::Button* button)
{
    filteredRowAssertion (disclosure != nullptr && viewport != nullptr, "a row without its disclosure or viewport", __LINE__);

    if (button == disclosure.get())
        setExpanded (disclosure->getToggleState());
}

void QLFilteredSearchRow::actionListenerCallback (const juce::String& message)
{
    // Toggling the button rather than calling setExpanded() keeps the triangle and the list in
    // step.
    if (message == "fieldClicked")
        disclosure->setToggleState (! disclosure->getToggleState(), juce::sendNotificationSync);
}
