#include "app/results/QLTableListBox.h"

#include "app/services/QLCustomization.h"

QLTableListBox::QLTableListBox (const juce::String& name)
    : juce::TableListBox (name, nullptr)
{
}

QLTableListBox::~QLTableListBox()
{
    tagDroppedOnRow.disconnect_all_slots();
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

    const auto row = getRowContainingPosition (details.localPosition.x, details.localPosition.y);
    if (row >= 0 && row < getNumRows())
        tagDroppedOnRow (row);
}
