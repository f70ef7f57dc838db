#pragma once

#include "QLJuce.h"

#include <memory>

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

private:
    QLSpotManager();

    std::shared_ptr<QLTreeBase> root;
    int deletedNodes = 0;

    JUCE_DECLARE_NON_COPYABLE (QLSpotManager)
};
