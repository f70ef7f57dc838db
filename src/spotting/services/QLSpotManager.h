#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;
class QLTreeBase;

/** The spot lists of the program: one tree of folders and spot items under a root node, which
    the "Spotting" tab shows. A process-wide singleton, shared by the views that show it; the
    tree lives in memory until the spot-list store is attached to it. */
class QLSpotManager : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLSpotManager>;

    /** The manager, made on first use. */
    static Ptr getInstance();

    std::shared_ptr<QLTreeBase> getRoot() const  { return root; }

    /** Deletes a spot node from the spot-list store: a track, or a folder with its contents
        first. The caller removes the node from its parent. Until the store is attached the
        tree lives only in memory, so there is nothing to delete; the count says how often. */
    void deleteNode (const juce::ValueTree& node);
    int getDeletedNodeCount() const noexcept  { return deletedNodes; }

    /** Marks a spot-list item as transferred. */
    void setTransferred (juce::ValueTree item)  { item.setProperty ("transferred", true, nullptr); }
    /** Writes a sound's metadata into its assets row; until the store is attached the writes
        are only counted (with the last asset's uuid). */
    void updateAssetMetadata (const juce::String& mduuid, boost::shared_ptr<QLCFDictionary> metadata, int flag)
    {
        juce::ignoreUnused (metadata, flag);
        lastUpdatedAsset = mduuid;
        ++assetUpdates;
    }
    int getAssetUpdateCount() const noexcept  { return assetUpdates; }
    juce::String getLastUpdatedAsset() const  { return lastUpdatedAsset; }

private:
    QLSpotManager();

    std::shared_ptr<QLTreeBase> root;
    int deletedNodes = 0;
    int assetUpdates = 0;
    juce::String lastUpdatedAsset;

    JUCE_DECLARE_NON_COPYABLE (QLSpotManager)
};
