#include "app/content/TrellisContent.h"

#include "spotting/services/QLSpottingContent.h"
#include "spotting/services/QLTreeBase.h"

juce::ValueTree TrellisContent::getSpotListTree()
{
    return spotRoot != nullptr ? spotRoot->getNode() : juce::ValueTree();
}

juce::ValueTree TrellisContent::getSpotFolderToSwap()
{
    return spottingContent != nullptr ? spottingContent->getFolderToSwap() : getSpotListTree();
}

void TrellisContent::endSpotFolderSwap()
{
    if (spottingContent != nullptr)
        spottingContent->refresh();
}
