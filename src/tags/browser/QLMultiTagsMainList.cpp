/*
 * Acts as both component and model of its list box: setItems swaps the tag array, and the list box
 * then asks refreshComponentForRow for each visible row, reusing row components where it can.
 */
#include "tags/browser/QLMultiTagsMainList.h"

#include "app/branding/QLCustomization.h"
#include "tags/browser/FacetListComponent.h"

QLMultiTagsMainList::QLMultiTagsMainList (const juce::var& tagsToShow, boost::function<void (const juce::var&)> clickCallback)
    : tags (tagsToShow), clicked (std::move (clickCallback))
{
    auto customisation = QLCustomization::getInstance();
    listBox.setModel (this);
    listBox.setRowHeight (20);
    listBox.setColour (juce::ListBox::backgroundColourId, customisation->getCustomColour ("ResultsBackgroundColour", juce::Colours::white));
    listBox.setColour (juce::ListBox::textColourId, customisation->getCustomColour ("ResultsTextColour", juce::Colours::black));
    addAndMakeVisible (listBox);
}

QLMultiTagsMainList::~QLMultiTagsMainList()
{
    // Unhooks the model before the list box member and the model base are destroyed.
    listBox.setModel (nullptr);
}

void QLMultiTagsMainList::setItems (const juce::var& tagsToShow)
{
    tags = tagsToShow;
    listBox.scrollToEnsureRowIsOnscreen (0);
    listBox.getVerticalScrollBar().setCurrentRangeStart (0.0);
    listBox.updateContent();
}

int QLMultiTagsMainList::getNumRows()
{
    return tags.size();
}

juce::Component* QLMultiTagsMainList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box may ask for a row past the end; such a row shows a void tag.
    const auto tag = row >= 0 && row < tags.size() ? tags[row] : juce::var();

    if (auto* facet = dynamic_cast<FacetListComponent*> (existing))
    {
        facet->setItem (tag);
        return facet;
    }

    // The list box hands over ownership of existing, so a component that is not returned has to be
    // deleted here.
    delete existing;
    auto* facet = new FacetListComponent (tag);
    jassert (clicked);
    facet->clicked = clicked;
    return facet;
}

void QLMultiTagsMainList::resized()
{
    listBox.setBounds (getLocalBounds());
}
