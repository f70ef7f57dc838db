#include "spotting/services/QLSpotManager.h"

#include "spotting/services/QLTreeBase.h"

QLSpotManager::QLSpotManager()
    : root (std::make_shared<QLTreeBase> (juce::ValueTree ("spotroot")))
{
}

QLSpotManager::Ptr QLSpotManager::getInstance()
{
    // Views keep counted references; the manager lives as long as the last of them.
    static juce::ReferenceCountedObjectPtr<QLSpotManager> instance (new QLSpotManager());
    return instance;
}

void QLSpotManager::deleteNode (const juce::ValueTree& node)
{
    if (node.isValid())
        ++deletedNodes;
}
