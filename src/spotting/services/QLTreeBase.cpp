#include "spotting/services/QLTreeBase.h"

QLTreeBase::QLTreeBase (juce::ValueTree nodeToShow) : node (std::move (nodeToShow))
{
}

int QLTreeBase::getRecId() const
{
    return (int) node.getProperty ("recid", -1);
}

int QLTreeBase::getIndexInParent() const
{
    const auto parentTree = node.getParent();
    return parentTree.isValid() ? parentTree.indexOf (node) : -1;
}

int QLTreeBase::getParentRecId() const
{
    const auto parentTree = node.getParent();
    return parentTree.isValid() ? (int) parentTree.getProperty ("recid", -1) : 0;
}

void QLTreeBase::setUmid (const juce::String& umid)
{
    if (umid.isEmpty())
        node.removeProperty ("umid", nullptr);
    else
        node.setProperty ("umid", umid, nullptr);
}

void QLTreeBase::addChildNode (Ptr child, int index)
{
    if (child == nullptr)
        return;

    const juce::ScopedLock lock (childLock);
    child->parent = this;

    if (child->node.getParent() != node)
        node.addChild (child->node, index, nullptr);

    if (index < 0 || index > (int) children.size())
        children.push_back (std::move (child));
    else
        children.insert (children.begin() + index, std::move (child));
}

int QLTreeBase::getNumChildNodes() const
{
    const juce::ScopedLock lock (childLock);
    return (int) children.size();
}

QLTreeBase::Ptr QLTreeBase::getChildNode (int index) const
{
    const juce::ScopedLock lock (childLock);
    return juce::isPositiveAndBelow (index, (int) children.size()) ? children[(size_t) index] : nullptr;
}

QLTreeBase::Ptr QLTreeBase::makeEmptyCopy (juce::ValueTree copiedTree) const
{
    return std::make_shared<QLTreeBase> (std::move (copiedTree));
}

QLTreeBase::Ptr QLTreeBase::clone() const
{
    return cloneInto (node.createCopy());
}

QLTreeBase::Ptr QLTreeBase::cloneInto (juce::ValueTree copiedTree) const
{
    // The copied tree brings every descendant tree along; child nodes are bound to the copies
    // at their own positions, so the clone's nodes show the clone's trees only.
    auto copy = makeEmptyCopy (copiedTree);
    const juce::ScopedLock lock (childLock);

    for (const auto& child : children)
    {
        const int at = node.indexOf (child->node);
        auto childTree = at >= 0 && at < copiedTree.getNumChildren() ? copiedTree.getChild (at) : child->node.createCopy();
        auto childCopy = child->cloneInto (childTree);
        childCopy->parent = copy.get();
        copy->children.push_back (std::move (childCopy));
    }

    return copy;
}

QLTreeBase::Ptr QLTreeNode::clone() const
{
    return QLTreeBase::clone();
}

QLTreeBase::Ptr QLTreeNode::makeEmptyCopy (juce::ValueTree copiedTree) const
{
    return std::make_shared<QLTreeNode> (std::move (copiedTree));
}

QLSpotFolder::QLSpotFolder (const juce::String& title) : QLTreeNode (juce::ValueTree ("f"))
{
    node.setProperty ("title", title, nullptr);
}

QLTreeBase::Ptr QLSpotFolder::makeEmptyCopy (juce::ValueTree copiedTree) const
{
    return std::make_shared<QLSpotFolder> (std::move (copiedTree));
}

QLSpotItem::QLSpotItem (const juce::String& title) : QLTreeNode (juce::ValueTree ("i"))
{
    node.setProperty ("title", title, nullptr);
}

QLTreeBase::Ptr QLSpotItem::makeEmptyCopy (juce::ValueTree copiedTree) const
{
    return std::make_shared<QLSpotItem> (std::move (copiedTree));
}

void setTreeNodeRecId (QLTreeBase& node, int id)
{
    node.getNode().setProperty ("recid", id, nullptr);
}

int getParentFolderRecId (const QLTreeBase& node)
{
    return node.getParentRecId();
}

juce::String spotFolderPath (const juce::ValueTree& folder)
{
    const auto parent = folder.getParent();

    if (! parent.isValid())
        return "/";

    if (const auto own = folder["xferpath"].toString(); own.isNotEmpty())
        return own;

    const auto above = parent.getParent().isValid() ? spotFolderPath (parent) : juce::String();
    return above + "/" + folder["title"].toString();
}

bool hasXferPathAbove (const juce::ValueTree& node)
{
    return nearestXferPath (node).isNotEmpty();
}

juce::String nearestXferPath (const juce::ValueTree& node)
{
    // The root carries no path of its own: only the node and its folders below it count.
    for (auto level = node; level.isValid() && level.getParent().isValid(); level = level.getParent())
        if (const auto path = level["xferpath"].toString(); path.isNotEmpty())
            return path;

    return {};
}
