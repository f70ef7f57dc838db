/*
 * Drives a facet column through listener callbacks that meet in a few shared methods. A change of
 * field runs comboBoxChanged, which renames the column, drops the old choice and refreshes the
 * panel. A click on the column or its disclosure button ends in buttonClicked, which fetches the
 * values through the holder, fills the value list and then animates the column open. Changes of
 * the choice pass through setValue, which keeps label, clear button and holder in step but leaves
 * refreshNow to its callers. Chooser item ids are positions in fieldChoices plus one, so the two
 * must be replaced together.
 */
#include "search/facets/QLRDBFiltering.h"

#include "foundation/text/QLNaturalSort.h"
#include "app/preferences/QLApplication.h"
#include "search/facets/CalloutChoiceComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
    constexpr juce::uint32 facetColumnTextColour = 0xffe9e9e9;
    constexpr juce::uint32 facetColumnOutlineColour = 0xff353535;

    // The track colour field is looked up without its leading underscore; other names go to
    // localise as they are. The result is for display, while comparisons use the raw name.
    juce::String facetShownFieldName (const juce::String& field)
    {
        return QLApplication::getInstance()->localise (field == "_TrackColour" ? juce::String ("TrackColour") : field);
    }

    // Reads the digits as alpha, red, green, blue: "0xff102030" becomes "ff102030", an opaque
    // colour. Without the two alpha digits, "102030" has alpha 0 and is fully transparent.
    juce::Colour facetColourFromHex (const juce::String& text)
    {
        const auto digits = text.startsWithIgnoreCase ("0x") ? text.substring (2) : text;
        return juce::Colour ((juce::uint32) digits.getHexValue64());
    }
}

QLRDBFiltering::QLRDBFiltering (QLRDBFilterHolder& owningPanel)
    : holder (owningPanel)
{
    fieldChooser.addListener (this);
    addAndMakeVisible (fieldChooser);

    disclosureButton = std::make_unique<QLInterfaceButton> ("disclose", true);
    QLInterfaceButtonStyle style;
    // Unit-square paths: the triangle points right while the column is closed and down while it is
    // open.
    style.normalPath.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
    style.toggledPath.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    style.fillColour = facetColumnTextColour;
    style.toggledOnColour = facetColumnTextColour;
    style.width = style.height = 15;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    disclosureButton->setStyle (style, false);
    disclosureButton->addListener (this);
    addAndMakeVisible (*disclosureButton);

    valueLabel.setColour (juce::Label::textColourId, juce::Colour (facetColumnTextColour));
    valueLabel.setEditable (false, false, false);
    valueLabel.setInterceptsMouseClicks (false, false);   // a click on the label opens the column
    addAndMakeVisible (valueLabel);

    clearButton.addListener (this);
    // Added hidden; setValue shows it once there is a choice to clear.
    addChildComponent (clearButton);

    valueList = std::make_unique<CalloutChoiceComponent> (nullptr, this);
    addAndMakeVisible (*valueList);
}

QLRDBFiltering::~QLRDBFiltering()
{
    fieldChooser.removeListener (this);
}

juce::Button& QLRDBFiltering::getDisclosureButton() noexcept
{
    return *disclosureButton;
}

// Id 3 yields fieldChoices[2]. With nothing selected the id is 0 and the component name answers,
// which comboBoxChanged last set to the chosen field.
juce::String QLRDBFiltering::getField() const
{
    const int id = fieldChooser.getSelectedId();
    if (fieldChoices != nullptr && id >= 1 && id <= fieldChoices->size())
        return (*fieldChoices)[id - 1];
    return getName();
}

void QLRDBFiltering::setFieldChoices (SharedStrings fields, const juce::String& current, bool notify)
{
    // Must be read before clear(), which empties the chooser's text.
    const auto remembered = QLApplication::getInstance()->delocalise (fieldChooser.getText());

    fieldChooser.clear (juce::dontSendNotification);
    fieldChoices = fields;
    if (fields == nullptr || fields->isEmpty())
        return;

    int currentId = 0;
    for (int i = 0; i < fields->size(); ++i)
    {
        fieldChooser.addItem (facetShownFieldName ((*fields)[i]), i + 1);
        if ((*fields)[i] == current)
            currentId = i + 1;
    }

    const bool found = currentId > 0;
    // With the fields "Artist" and "Album", a current "Album" selects id 2 and may stay silent. A
    // current "Genre" is not found, so id 1 is selected and listeners are told, because the column
    // now stands for another field than the one asked for.
    const bool tell = ! found || notify || remembered != current;
    fieldChooser.setSelectedId (found ? currentId : 1, tell ? juce::sendNotificationSync : juce::dontSendNotification);
}

void QLRDBFiltering::selectField (const juce::String& field)
{
    if (fieldChoices == nullptr)
        return;
    const int index = fieldChoices->indexOf (field);
    if (index >= 0 && (*fieldChoices)[index] == field)
        fieldChooser.setSelectedId (index + 1, juce::sendNotificationAsync);
}

void QLRDBFiltering::deselectField()
{
    // No item has id -1, so the text becomes empty. comboBoxChanged still runs and clears the
    // choice, while getField falls back to the name and keeps reporting the previous field.
    fieldChooser.setSelectedId (-1, juce::sendNotificationSync);
}

void QLRDBFiltering::setValues (SharedStrings values, const juce::String& field)
{
    if (values == nullptr)
        return;

    // Fields with a separator, and track colours, keep the order they arrive in. Other fields are
    // sorted naturally, in the shared array itself, so whoever else holds the pointer sees the new
    // order.
    juce::juce_wchar separator = 0;
    bool colours = false;
    if (field == "Pathname" || field == "SpottingFolderPath")
        separator = '/';
    else if (field.startsWith ("CategoryFull") || field.startsWith ("OpenTier"))
        separator = '-';
    else if (field.startsWith ("Location"))
        separator = ',';
    else if (field == "_TrackColour")
        colours = true;
    else
        QLNaturalSort::sort (*values);

    valueList->setValues (values, separator, colours);
}

void QLRDBFiltering::setValue (const juce::var& choice, bool notify)
{
    // Void and an empty array both count as no choice: the text stays empty, the clear button
    // hides and a colour left by a track colour choice is removed.
    juce::String text;
    if (choice.isArray() && choice.size() > 0)
    {
        text = choice[0].toString();
        clearButton.setVisible (true);
        if (getField() == "_TrackColour")
            valueLabel.setColour (juce::Label::backgroundColourId, facetColourFromHex (text));
    }
    else
    {
        clearButton.setVisible (false);
        valueLabel.removeColour (juce::Label::backgroundColourId);
    }

    valueLabel.setText (text, juce::dontSendNotification);
    // The holder gets the choice as it came, not just the first element shown in the label.
    holder.setColumnValue (this, choice, notify);
}

void QLRDBFiltering::clearValue()
{
    setValue ({}, true);
    holder.refreshNow();
}

void QLRDBFiltering::closeDisclosure()
{
    // Silent on purpose: a notification would reach buttonClicked and start the closing animation.
    disclosureButton->setToggleState (false, juce::dontSendNotification);
}

void QLRDBFiltering::toggleDisclosure()
{
    // The synchronous notification arrives as a click, so this takes the same path through
    // buttonClicked as the button itself.
    disclosureButton->setToggleState (! disclosureButton->getToggleState(), juce::sendNotificationSync);
}

void QLRDBFiltering::comboBoxChanged (juce::ComboBox*)
{
    // The name comes first, because getField relies on it as soon as the chooser has no selection.
    setName (getField());
    valueLabel.setText ({}, juce::dontSendNotification);
    setValue ({}, false);

    // While the user is at the disclosure button, its own click fetches the values.
    if (! disclosureButton->isOver() && ! disclosureButton->isDown())
        holder.refreshNow();

    valueLabel.removeColour (juce::Label::backgroundColourId);
}

void QLRDBFiltering::buttonClicked (juce::Button* button)
{
    if (button == &clearButton)
    {
        setValue ({}, true);
        holder.refreshNow();
        return;
    }

    if (button != disclosureButton.get())
        return;

    if (! disclosureButton->getToggleState())
    {
        holder.animateColumn (this, false);
        return;
    }

    // An unset facetValues gives a null list and is treated like a fetch without a result.
    auto values = holder.facetValues ? holder.fetchColumnValues (this) : SharedStrings();
    if (values == nullptr)
    {
        // Nothing to show: the column stays closed, and so does its button.
        closeDisclosure();
        return;
    }

    // The list is filled before the column opens, and scrolling comes last because it needs the
    // new values in place.
    setValues (values, getField());
    holder.animateColumn (this, true);
    if (valueLabel.getText().isNotEmpty())
        valueList->scrollToValue (valueLabel.getText());
}

void QLRDBFiltering::mouseDown (const juce::MouseEvent&)
{
    toggleDisclosure();
}

void QLRDBFiltering::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff181818));
    g.setColour (juce::Colour (facetColumnOutlineColour));
    g.drawRect (getLocalBounds(), 1);
}

void QLRDBFiltering::resized()
{
    const int width = getWidth();
    fieldChooser.setBounds (3, 3, 120, 20);
    disclosureButton->setBounds (3, 30, 15, 15);
    valueLabel.setBounds (20, 28, width - 50, 18);
    clearButton.setBounds (width - 22, 28, 20, 15);
    // The list takes what lies below the 50 pixel header, the same height as collapsedHeight: a
    // column 200 high leaves 150. A collapsed column leaves 0, and jmax keeps the height from
    // going negative during animation.
    valueList->setBounds (1, 50, width - 2, juce::jmax (0, getHeight() - 50));
}
