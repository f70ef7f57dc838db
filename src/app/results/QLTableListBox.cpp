/*
 * Adds three things to the stock table: callbacks held back until a paint, a custom drag picture
 * and the acceptance of dropped tags. Callbacks wait in a list that paintOverChildren empties into
 * the message loop, so afterNextPaint asks for a repaint to be sure one comes.
 */
#include "app/results/QLTableListBox.h"

#include "app/branding/QLCustomization.h"

#include <utility>

QLTableListBox::QLTableListBox (const juce::String& name)
    : juce::TableListBox (name, nullptr)
{
}

QLTableListBox::~QLTableListBox()
{
    tagDroppedOnRow.disconnect_all_slots();
}

void QLTableListBox::afterNextPaint (std::function<void()> callback)
{
    if (callback == nullptr)
        return;

    if (! isShowing())
    {
        juce::MessageManager::callAsync (std::move (callback));
        return;
    }

    afterPaint.push_back (std::move (callback));
    repaint();
}

void QLTableListBox::paintOverChildren (juce::Graphics& g)
{
    // The list is swapped for an empty one before the loop, so each callback is posted once and
    // later paints do not repeat it.
    juce::TableListBox::paintOverChildren (g);

    // Posted, so that they run once this paint has reached the screen.
    for (auto& callback : std::exchange (afterPaint, {}))
        juce::MessageManager::callAsync (std::move (callback));
}

juce::ScaledImage QLTableListBox::createSnapshotOfRows (const juce::SparseSet<int>&, int&, int&)
{
    auto image = QLCustomization::getInstance()->getImage ("dragimage");
    if (image.isValid())
        return juce::ScaledImage (image);

    jassertfalse;   // the customisation has no drag picture
    return juce::ScaledImage (juce::Image (juce::Image::ARGB, 48, 48, true));
}

bool QLTableListBox::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == "TAGDRAG" && getNumSelectedRows() == 1;
}

void QLTableListBox::itemDropped (const SourceDetails& details)
{
    if (details.description.toString() != "TAGDRAG")
        return;

    // The row reported is the one under the pointer, which need not be the selected one. A drop
    // outside the rows reports nothing.
    const auto row = getRowContainingPosition (details.localPosition.x, details.localPosition.y);
    if (row >= 0 && row < getNumRows())
        tagDroppedOnRow (row);
}
