/*
 * Turns the next and previous focus requests into row moves in the container, and returns null so
 * that no component is offered the focus.
 */
#include "search/metadata/MetadataTraverser.h"

#include "search/metadata/QLMetadataContainer.h"
#include "widgets/components/editors/EditLabel.h"

MetadataTraverser::MetadataTraverser (QLMetadataContainer& owner)
    : container (owner)
{
}

void MetadataTraverser::move (int step)
{
    // The editor carries its row in "index"; -1 or no property means no row, and the move is
    // dropped. From row 3, a step of -1 asks for row 2 with a false forward flag.
    const int index = container.getInlineEditor().getProperties().getWithDefault ("index", -1);

    if (index != -1)
        container.beginEditAt (index + step, step > 0);
}

juce::Component* MetadataTraverser::getNextComponent (juce::Component*)
{
    move (1);
    return nullptr;
}

juce::Component* MetadataTraverser::getPreviousComponent (juce::Component*)
{
    move (-1);
    return nullptr;
}

juce::Component* MetadataTraverser::getDefaultComponent (juce::Component*)
{
    return nullptr;
}

std::vector<juce::Component*> MetadataTraverser::getAllComponents (juce::Component*)
{
    return {};
}
