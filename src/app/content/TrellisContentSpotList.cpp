/*
 * Hands out spot-list trees from the spotting views, or an invalid tree when there are none.
 */
#include "app/content/TrellisContent.h"

#include "spotting/views/QLSpottingContent.h"
#include "spotting/spotlists/QLTreeBase.h"

juce::ValueTree TrellisContent::getSpotListTree()
{
    return spotRoot != nullptr ? spotRoot->getNode() : juce::ValueTree();
}

juce::ValueTree TrellisContent::getSpotFolderToSwap()
{
    // Without spotting content, the whole root node stands in for the folder.
    return spottingContent != nullptr ? spottingContent->getFolderToSwap() : getSpotListTree();
}

void TrellisContent::endSpotFolderSwap()
{
    if (spottingContent != nullptr)
        spottingContent->refresh();
}
