/*
 * Builds a suggestion's coloured text once, paints it centred, and on a click emits chosen at
 * once, then posts the tag to the nearest enclosing browser panel.
 */
#include "tags/browser/QLMultiTagSuggestTreeViewItem.h"

#include "tags/multitags/QLMultiTagBrowserBase.h"

QLMultiTagSuggestTreeViewItem::QLMultiTagSuggestTreeViewItem (const juce::var& tagToShow)
    : tag (tagToShow)
{
    const juce::Font font (15.0f, juce::Font::bold);
    const juce::Colour dark (0xff555555);
    text.setJustification (juce::Justification::centred);
    text.append (tag["tag_name"].toString(), font, dark);
    text.append (" in ", font, juce::Colour (0xffd3d3d3));
    text.append (tag["tag_type"].toString(), font, dark);
}

void QLMultiTagSuggestTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colours::white);
    text.draw (g, juce::Rectangle<float> (1.0f, 1.0f, (float) width, (float) height));
}

void QLMultiTagSuggestTreeViewItem::itemClicked (const juce::MouseEvent&)
{
    chosen (tag);

    auto* view = getOwnerView();
    // If no parent is a browser panel, emitting chosen is the only effect of the click.
    for (auto* c = view != nullptr ? view->getParentComponent() : nullptr; c != nullptr; c = c->getParentComponent())
        if (auto* browser = dynamic_cast<QLMultiTagBrowserBase*> (c))
        {
            // Posted: adding the tag rebuilds the list this item belongs to.
            juce::Component::SafePointer<juce::Component> safe (c);
            const auto chosenTag = tag;
            // The lambda holds copies because this item may be gone when it runs; safe turns null
            // if the panel is deleted, so browser is used only while it lives.
            juce::MessageManager::callAsync ([safe, browser, chosenTag]
            {
                if (safe != nullptr)
                    browser->addSelectedTag (chosenTag);
            });
            break;
        }
}
