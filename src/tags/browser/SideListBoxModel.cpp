/*
 * Paints the family names and passes row selections on through rowSelected. It keeps its own copy
 * of the family array, so a new tree needs a new model.
 */
#include "tags/browser/SideListBoxModel.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"

SideListBoxModel::SideListBoxModel (const juce::Array<juce::var>& familiesToShow)
    : families (familiesToShow),
      textColour (QLCustomization::getInstance()->getCustomColour ("tagSideTextColour", juce::Colour (0xff979595)))
{
}

int SideListBoxModel::getNumRows()
{
    return families.size();
}

juce::String SideListBoxModel::getFamilyName (int row) const
{
    if (row < 0 || row >= families.size())
        return {};

    const auto items = families.getReference (row)["items"];
    jassert (items.isArray());
    if (! items.isArray() || items.size() == 0)
        return {};

    return items[0]["tag_type"].toString();
}

void SideListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.fillAll (juce::Colour (selectedFill));

        juce::Path notch;
        // The notch is 10 pixels deep with its tip at half height, in the same colour setting as
        // the tag list's background.
        notch.addTriangle ((float) width - 10.0f, (float) height / 2.0f, (float) width, 0.0f, (float) width, (float) height);
        g.setColour (QLCustomization::getInstance()->getCustomColour ("ResultsBackgroundColour", juce::Colours::white));
        g.fillPath (notch);
        g.setColour (juce::Colours::white);
    }
    else
    {
        g.setColour (textColour);
    }

    const juce::Font font (16.0f, juce::Font::bold);
    g.setFont (font);

    const auto ascent = font.getAscent();
    const auto text = QLApplication::getInstance()->localise (getFamilyName (row));
    // Sets the baseline so that the ascent is centred: height 22 and ascent 14 give 14 + 4 = 18.
    g.drawSingleLineText (text, 5, juce::roundToInt (ascent + ((float) height - ascent) / 2.0f));
}

void SideListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    // Also emitted with -1 when the selection is cleared, so slots have to accept it.
    rowSelected (lastRowSelected);
}
