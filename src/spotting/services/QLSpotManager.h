#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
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
    //==============================================================================
    // Building the tree (folders of type "f", items of type "i"). The spot-list
    // store keeps what these add once it is attached; until then the tree is only in memory and
    // assets get ids of their own.

    /** The root folder under which spot lists are built. */
    std::shared_ptr<QLTreeBase> buildSpottingRoot() const  { return root; }
    /** A new folder of that title (and an empty transfer path) at the end of the parent;
        folders of the same title are not reused. */
    juce::ValueTree addFolder (juce::ValueTree parent, const juce::String& title);
    /** A new spot item of that title at the index of the folder. */
    juce::ValueTree addSpotItem (juce::ValueTree folder, const juce::String& title, int index);
    /** Stores the item's record as an asset: its id, -1 on failure. */
    int addAsset (const juce::ValueTree& item, const QLCFDictionary& metadata);
    /** Stores the item as a track of the asset. */
    void addTrack (juce::ValueTree item, int assetId);
    /** Numbers the item's folder's children in order ("index"). */
    void renumber (const juce::ValueTree& item);
    /** Where assets go while no store is attached (tests put in one that fails); null keeps them
        in memory with ids from 1. */
    std::function<int (const juce::ValueTree& item, const QLCFDictionary& metadata)> assetStore;

private:
    QLSpotManager();

    std::shared_ptr<QLTreeBase> root;
    int deletedNodes = 0;
    int assetUpdates = 0;
    juce::String lastUpdatedAsset;
    int lastAssetId = 0;

    JUCE_DECLARE_NON_COPYABLE (QLSpotManager)
};
