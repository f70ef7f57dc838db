/*
 * Supplies the rows of a summary tree: their memory, their texts and values, their painting and
 * their reactions to the user. A row's highlight component selects the item, the item tells the
 * root, and the root collects the selected values for its owner. The text stays fixed after
 * construction, while the value derived from it depends on whether the item has children.
 */
#include "search/summary/QLSummaryTreeViewItem.h"

#include "search/summary/QLHighlightComponent.h"
#include "search/summary/QLSummaryTreeViewRootItem.h"

namespace
{
    // Must equal summaryTreeTextColourId in the summary view, which sets this colour on the tree
    // that the items ask.
    constexpr int summaryTextColourId = 0x1000281;

    void summaryCloseAll (juce::TreeViewItem& item)
    {
        // Children close before their parent. With Alt still down each close comes back through
        // itemOpennessChanged, which then finds everything beneath closed already, so the
        // recursion ends.
        for (int i = 0; i < item.getNumSubItems(); ++i)
            summaryCloseAll (*item.getSubItem (i));
        item.setOpen (false);
    }
}

void* QLSummaryTreeViewItem::Store::allocate (size_t bytes)
{
    constexpr size_t unit = sizeof (std::max_align_t);
    // Rounded up to whole units so that the next piece starts aligned too: with units of 16 bytes,
    // 100 bytes take 7 units.
    const size_t units = (bytes + unit - 1) / unit;

    // A block never grows, because items already made in it must not move; the unused tail is
    // given up. Small requests get blocks of 64, 128, 256 units and so on.
    if (blocks.empty() || used + units > capacity)
    {
        // Blocks double up to a size where one more costs nothing next to filling it.
        capacity = juce::jmax (units, juce::jlimit ((size_t) 64, (size_t) 16384, capacity * 2));
        blocks.emplace_back (new std::max_align_t[capacity]);
        used = 0;
    }

    void* piece = blocks.back().get() + used;
    used += units;
    return piece;
}

QLSummaryTreeViewItem::QLSummaryTreeViewItem (const juce::String& t, juce::juce_wchar sep, bool colours,
                                              QLSummaryTreeViewRootItem* r)
    : text (t), separator (sep), colourList (colours), root (r)
{
}

juce::String QLSummaryTreeViewItem::getShownText() const
{
    if (separator == 0)
        return text;
    // With '/' the text "/a/b" shows as "b"; a text without the separator shows whole.
    return text.fromLastOccurrenceOf (juce::String::charToString (separator), false, false);
}

juce::String QLSummaryTreeViewItem::getValue() const
{
    return getUniqueName();
}

bool QLSummaryTreeViewItem::mightContainSubItems()
{
    return getNumSubItems() > 0;
}

juce::String QLSummaryTreeViewItem::getUniqueName() const
{
    // JUCE also saves open folders under this name, so a change of its form loses their saved
    // state.
    if (getNumSubItems() > 0 && separator != 0)
        return text + (separator == '/' ? "/*" : "*");
    return text;
}

int QLSummaryTreeViewItem::getItemHeight() const
{
    return colourList ? 30 : 15;
}

void QLSummaryTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (colourList)
    {
        // "0xff336699" fills the row with that ARGB colour; a value without the prefix leaves the
        // row blank.
        if (text.startsWith ("0x"))
        {
            g.setColour (juce::Colour ((juce::uint32) text.substring (2).getHexValue64()));
            g.fillRect (0, 0, juce::jmax (0, width - 30), height);
        }
        return;
    }

    auto* view = getOwnerView();
    g.setColour (view != nullptr ? view->findColour (summaryTextColourId) : juce::Colours::white);
    juce::Font font ((float) (height - 3), juce::Font::bold);
    g.setFont (font);
    g.drawText (getShownText(), 5, (int) (font.getDescent() - 2.0f), width - 10, height,
                juce::Justification::topLeft, true);
}

void QLSummaryTreeViewItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                  juce::Colour, bool isMouseOver)
{
    auto* view = getOwnerView();
    const auto colour = view != nullptr ? view->findColour (summaryTextColourId) : juce::Colours::white;
    g.setColour (colour.withAlpha (isMouseOver ? 1.0f : 0.3f));

    juce::Path triangle;
    // Points down when open and right when closed, drawn in a unit square that is scaled into the
    // button area below.
    if (isOpen())
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    const auto box = area.reduced (3.0f, area.getHeight() / 4.0f);
    g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true));
}

std::unique_ptr<juce::Component> QLSummaryTreeViewItem::createItemComponent()
{
    return std::make_unique<QLHighlightComponent> (*this);
}

void QLSummaryTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Deselections are not reported, so moving the selection from one item to another reaches the
    // root once.
    if (isNowSelected && root != nullptr)
        root->itemSelectionChanged();
}

void QLSummaryTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    if (! isNowOpen && juce::ModifierKeys::currentModifiers.isAltDown())
        summaryCloseAll (*this);
}
