#include "search/advancedfind/AdvancedFindInnerComponentRow.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "search/advancedfind/AdvancedFindComponent.h"
#include "search/advancedfind/AdvancedFindComponentModel.h"
#include "search/advancedfind/AdvancedFindInnerComponent.h"
#include "search/query/SearchCriterion.h"

namespace
{
struct AdvancedFindOperatorItem { const char* text; int id; };

void advancedFindFillOperators (juce::ComboBox& menu, int datatype)
{
    static const AdvancedFindOperatorItem numberItems[] = {
        { "is equal to", 1 }, { "is not", 6 }, { "is greater than", 2 }, { "is less than", 3 }, { "is >=", 4 }, { "is <=", 5 } };
    static const AdvancedFindOperatorItem textItems[] = {
        { "contains", 9 }, { "does not contain", 10 }, { "starts with", 11 }, { "ends with", 12 }, { "is", 1 }, { "is not", 6 },
        { "is empty", 25 } };
    static const AdvancedFindOperatorItem dateItems[] = {
        { "is on", 21 }, { "is not on", 22 }, { "is after", 19 }, { "is before", 20 }, { "is on or after", 24 }, { "is on or before", 23 } };
    static const AdvancedFindOperatorItem boolItems[] = { { "Yes", 13 }, { "No", 14 } };

    const auto add = [&menu] (const auto& items)
    {
        for (const auto& item : items)
            menu.addItem (juce::translate (item.text), item.id);
    };

    switch (datatype)
    {
        case SearchCriterion::number:  add (numberItems); break;
        case SearchCriterion::text:    add (textItems); break;
        case SearchCriterion::date:    add (dateItems); break;
        case SearchCriterion::boolean: add (boolItems); break;
        default: break;
    }
}
}

AdvancedFindInnerComponentRow::AdvancedFindInnerComponentRow (AdvancedFindComponent* o)
    : owner (o)
{
    for (auto* child : std::initializer_list<juce::Component*> { &fieldMenu, &operatorMenu, &valueEditor, &minusButton, &plusButton })
        addAndMakeVisible (child);

    valueEditor.setMultiLine (false);
    if (owner != nullptr)
        valueEditor.addListener (owner);

    fieldMenu.addListener (this);
    operatorMenu.addListener (this);
    minusButton.addListener (this);
    plusButton.addListener (this);

    fillFieldMenu();
    fieldMenu.setSelectedItemIndex (0, juce::sendNotificationAsync);

    setOpaque (true);
    setWantsKeyboardFocus (true);
    setColour (juce::TextEditor::outlineColourId,
               QLCustomization::getInstance()->getCustomColour ("advancedFindBorderColour", juce::Colour (0xff9acd32)));
}

AdvancedFindInnerComponentRow::~AdvancedFindInnerComponentRow()
{
    if (owner != nullptr)
        valueEditor.removeListener (owner);
}

void AdvancedFindInnerComponentRow::fillFieldMenu()
{
    fieldMenu.clear (juce::dontSendNotification);

    auto* model = owner != nullptr ? owner->getModel().get() : nullptr;
    if (model == nullptr)
        return;

    auto app = QLApplication::getInstance();
    const auto names = model->getFieldNames();
    const auto& ignored = app->getIgnoredFields();

    for (int i = 0; i < names.size(); ++i)
        if (! ignored.contains (names[i], false))
            fieldMenu.addItem (app->localise (names[i]), i + 1);
}

void AdvancedFindInnerComponentRow::comboBoxChanged (juce::ComboBox* menu)
{
    if (menu == &fieldMenu)
        fieldChosen();
    else if (menu == &operatorMenu)
        operatorChosen();
}

void AdvancedFindInnerComponentRow::fieldChosen()
{
    auto* model = owner != nullptr ? owner->getModel().get() : nullptr;
    if (fieldMenu.getSelectedId() < 1 || model == nullptr)
        return;

    const auto datatype = model->getDataType (QLApplication::getInstance()->delocalise (fieldMenu.getText()));

    operatorMenu.clear (juce::dontSendNotification);
    advancedFindFillOperators (operatorMenu, datatype);

    if (datatype != SearchCriterion::boolean)
        valueEditor.setEnabled (true);

    // Asynchronous, as the user's own choice would be: the operator handler runs on a later turn.
    operatorMenu.setSelectedItemIndex (0, juce::sendNotificationAsync);
}

void AdvancedFindInnerComponentRow::operatorChosen()
{
    if (operatorMenu.getSelectedId() == isEmptyId)
    {
        valueEditor.setText ({}, false);
        valueEditor.setEnabled (false);
        return;
    }

    // A box that "is empty" disabled starts empty again rather than showing a stale value.
    if (! valueEditor.isEnabled())
        valueEditor.setText ({}, false);
    valueEditor.setEnabled (true);
}

void AdvancedFindInnerComponentRow::buttonClicked (juce::Button* button)
{
    auto* holder = findParentComponentOfClass<AdvancedFindInnerComponent>();
    if (holder == nullptr)
        return;

    if (button == &plusButton)
        holder->addRow();
    else if (button == &minusButton)
        holder->removeRow (this);   // may delete this row: nothing follows
}

void AdvancedFindInnerComponentRow::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::TextEditor::outlineColourId));
}

void AdvancedFindInnerComponentRow::resized()
{
    const int h = getHeight();
    const int c = h - 16;

    fieldMenu.setBounds (8, 8, 110, c);
    operatorMenu.setBounds (fieldMenu.getRight() + 8, 8, 120, c);
    valueEditor.setBounds (operatorMenu.getRight() + 8, 8, getWidth() - 3 * h - operatorMenu.getRight(), c);

    // Three square slots after the value box; the first stays empty.
    const int firstSlot = valueEditor.getRight() + 8;
    minusButton.setBounds (firstSlot + (c + 8), 8, c, c);
    plusButton.setBounds (firstSlot + 2 * (c + 8), 8, c, c);
}

void AdvancedFindInnerComponentRow::focusGained (FocusChangeType)
{
    valueEditor.grabKeyboardFocus();
}
