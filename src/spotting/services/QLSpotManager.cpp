#include "spotting/services/QLSpotManager.h"

#include "spotting/services/QLTreeBase.h"

QLSpotManager::QLSpotManager()
    : root (std::make_shared<QLTreeBase> (juce::ValueTree ("f")))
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

juce::ValueTree QLSpotManager::addFolder (juce::ValueTree parent, const juce::String& title)
{
    juce::ValueTree folder ("f");
    folder.setProperty ("title", title, nullptr);
    folder.setProperty ("xferpath", juce::String(), nullptr);
    parent.appendChild (folder, nullptr);
    return folder;
}

juce::ValueTree QLSpotManager::addSpotItem (juce::ValueTree folder, const juce::String& title, int index)
{
    juce::ValueTree item ("i");
    item.setProperty ("title", title, nullptr);
    folder.addChild (item, juce::jlimit (0, folder.getNumChildren(), index), nullptr);
    return item;
}

int QLSpotManager::addAsset (const juce::ValueTree& item, const QLCFDictionary& metadata)
{
    if (assetStore)
        return assetStore (item, metadata);
    return ++lastAssetId;
}

void QLSpotManager::addTrack (juce::ValueTree item, int assetId)
{
    item.setProperty ("assetid", assetId, nullptr);
    item.setProperty ("track", true, nullptr);
}

void QLSpotManager::renumber (const juce::ValueTree& item)
{
    auto folder = item.getParent();
    for (int i = 0; i < folder.getNumChildren(); ++i)
        folder.getChild (i).setProperty ("index", i, nullptr);
}
