#include "search/advancedfind/AdvancedFindInnerComponent.h"

#include "app/branding/QLCustomization.h"
#include "platform/focus/QLKeyboardHandover.h"
#include "search/advancedfind/AdvancedFindInnerComponentRow.h"

AdvancedFindInnerComponent::AdvancedFindInnerComponent (AdvancedFindComponent* o)
    : owner (o)
{
    setOpaque (true);
    setColour (juce::TextEditor::backgroundColourId,
               QLCustomization::getInstance()->getCustomColour ("advancedFindInnerColour", juce::Colour (0xffffff00)));
    addRow();
}

AdvancedFindInnerComponent::~AdvancedFindInnerComponent() = default;

void AdvancedFindInnerComponent::addRow()
{
    auto* row = rows.add (new AdvancedFindInnerComponentRow (owner));
    addAndMakeVisible (row);
    layoutRows();
    updateRowButtons();
    if (row->isShowing())
        row->grabKeyboardFocus();
}

void AdvancedFindInnerComponent::removeRow (AdvancedFindInnerComponentRow* row)
{
    if (rows.size() < 2 || ! rows.contains (row))
        return;

    rows.removeObject (row);
    layoutRows();
    updateRowButtons();
}

void AdvancedFindInnerComponent::focusLastRow()
{
    // The window has just been shown: the row's value box takes the keys once the window has the
    // system's focus, which the window manager hands over a moment later (the window's first
    // control, the field menu, would have them then).
    if (auto* last = rows.getLast(); last != nullptr && last->isShowing())
        QLKeyboardHandover::give (last->getValueEditor());
}

void AdvancedFindInnerComponent::layoutRows()
{
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (8, 8 + 48 * i, getWidth() - 16, 40);

    const int height = 8 + 48 * rows.size();
    if (getHeight() != height)
        setSize (getWidth(), height);
}

void AdvancedFindInnerComponent::updateRowButtons()
{
    const bool several = rows.size() > 1;

    for (auto* row : rows)
    {
        row->getMinusButton().setVisible (several);
        row->getPlusButton().setVisible (! several);
    }

    if (auto* last = rows.getLast())
        last->getPlusButton().setVisible (true);
}

void AdvancedFindInnerComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void AdvancedFindInnerComponent::resized()
{
    layoutRows();
}
