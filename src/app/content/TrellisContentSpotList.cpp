#include "app/content/TrellisContent.h"

#include "spotting/services/QLTreeBase.h"

juce::ValueTree TrellisContent::getSpotListTree()
{
    return spotRoot != nullptr ? spotRoot->getNode() : juce::ValueTree();
}
