/*
 * Draws the rows of the suggestion list and turns a press on one into a message for its listeners.
 * The press reaches the row component, which selects its tree item; the change of selection then
 * builds the message from the record and fires the signal. The component keeps a reference to its
 * item, so the item must outlive it.
 */
#include "tags/suggest/QLAutoSuggestItems.h"

void QLAutoSuggestTreeViewItemHeader::paintItem (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (headerColour));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (text, 1, 1, width, height, juce::Justification::centred, true);
}

//==================================================================================================
std::unique_ptr<juce::Component> QLAutoSuggestTreeViewItem::createItemComponent()
{
    return std::make_unique<AutoSuggestItem> (*this, record);
}

juce::var QLAutoSuggestTreeViewItem::chosenMessageFor (const juce::var& record)
{
    // The returned var holds a counted reference to this object, so nothing deletes it by hand. A
    // facet record with field "Category" and id "RAIN" gives facet "Category" and value "RAIN"; a
    // record of neither type gives the value alone.
    auto* message = new juce::DynamicObject();
    const auto type = record.getProperty ("type", {}).toString();
    if (type == "facet")
        message->setProperty ("facet", record.getProperty ("field", {}));
    else if (type == "playlist")
        message->setProperty ("playlist", record);
    message->setProperty ("value", record.getProperty ("id", {}));
    return juce::var (message);
}

void QLAutoSuggestTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Losing the selection also lands here and must stay silent, or moving from one row to another
    // would fire for both.
    if (! isNowSelected || record.isVoid())
        return;
    chosen (chosenMessageFor (record));
}

//==================================================================================================
AutoSuggestItem::AutoSuggestItem (juce::TreeViewItem& ownerItem, const juce::var& suggestion)
    : owner (ownerItem), record (suggestion)
{
    setInterceptsMouseClicks (true, false);
    setRepaintsOnMouseActivity (true);
}

void AutoSuggestItem::mouseEnter (const juce::MouseEvent&)  { hovered = true; repaint(); }
void AutoSuggestItem::mouseExit (const juce::MouseEvent&)   { hovered = false; repaint(); }

void AutoSuggestItem::mouseDown (const juce::MouseEvent&)
{
    // Selecting the item makes it fire its chosen signal; an item already selected stays quiet.
    owner.setSelected (true, true);
}

void AutoSuggestItem::paint (juce::Graphics& g)
{
    if (hovered)
        g.fillAll (juce::Colour (hoverColour));
    if (record.isVoid())
        return;
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (record.getProperty ("id", {}).toString(), 1, 1, getWidth(), getHeight(),
                juce::Justification::centredLeft, true);
}
