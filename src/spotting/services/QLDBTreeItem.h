#pragma once

#include "spotting/services/QLTreeBase.h"

#include <boost/shared_ptr.hpp>

/** A row of the spot-list tree view: shows one spot-tree node, whose ownership it shares. */
class QLDBTreeItem : public juce::TreeViewItem
{
public:
    explicit QLDBTreeItem (boost::shared_ptr<QLTreeBase> nodeToShow) : node (std::move (nodeToShow)) {}

    boost::shared_ptr<QLTreeBase> getTreeNode() const  { return node; }

    bool mightContainSubItems() override  { return node != nullptr && node->getNode().getNumChildren() > 0; }

private:
    boost::shared_ptr<QLTreeBase> node;

    JUCE_DECLARE_NON_COPYABLE (QLDBTreeItem)
};
