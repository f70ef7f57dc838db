#pragma once

#include "QLJuce.h"

#include <memory>
#include <vector>

/**
    One node of the spot-list tree: a folder (type "f") or a spotted sound (type "i") over its
    ValueTree, which is the node's tree inside the spot tree. Nodes are held by std::shared_ptr;
    a node holds its child nodes the same way and knows its parent node (not owned).

    The accessors read and write the tree's properties, so a node and the views over the same
    tree always agree; the spot manager mirrors those properties into spots.sqlite.
*/
class QLTreeBase
{
public:
    using Ptr = std::shared_ptr<QLTreeBase>;

    explicit QLTreeBase (juce::ValueTree nodeToShow);
    virtual ~QLTreeBase() = default;

    juce::ValueTree getNode() const  { return node; }
    /** Replaces the tree the node shows (the manager gives the root node the tree it built). */
    void setNode (juce::ValueTree newTree)  { node = std::move (newTree); }

    bool isFolder() const  { return node.hasType ("f"); }
    bool isItem() const    { return node.hasType ("i"); }

    /** "recid", -1 when absent. */
    int getRecId() const;
    juce::String getTitle() const  { return node["title"].toString(); }
    void setTitle (const juce::String& title)  { node.setProperty ("title", title, nullptr); }

    /** The parent node; null at the root or for a node that was never added to one. */
    QLTreeBase* getParent() const noexcept  { return parent; }
    /** The index of the node's tree among its parent tree's children; -1 at the root. */
    int getIndexInParent() const;
    /** The parent tree's "recid"; 0 when the tree has no parent. */
    int getParentRecId() const;
    /** True when the node's tree has no parent tree. */
    bool hasNoParent() const  { return ! node.getParent().isValid(); }

    bool getTransferredFlag() const  { return (bool) node.getProperty ("flag", false); }
    void setTransferredFlag (bool transferred)  { node.setProperty ("flag", transferred, nullptr); }
    juce::String getUmid() const  { return node["umid"].toString(); }
    /** An empty umid removes the property. */
    void setUmid (const juce::String& umid);
    juce::String getSuperNote() const  { return node["supernote"].toString(); }
    void setSuperNote (const juce::String& note)  { node.setProperty ("supernote", note, nullptr); }
    void setSuperNoteId (int id)  { node.setProperty ("supernoteid", id, nullptr); }
    void setXferPath (const juce::String& path)  { node.setProperty ("xferpath", path, nullptr); }
    bool hasXferPath() const  { return getXferPath().isNotEmpty(); }
    juce::String getXferPath() const  { return node["xferpath"].toString(); }

    /** Adds a child node (and its tree at the same index when the tree is not there yet). */
    void addChildNode (Ptr child, int index = -1);
    int getNumChildNodes() const;
    /** The child node at the index, null when out of range. */
    Ptr getChildNode (int index) const;

    /** A folder node itself; an item's parent node. */
    QLTreeBase* getContainingFolder()  { return isFolder() ? this : parent; }

    /** A deep copy: a copy of the tree (not shared with this node), and a clone of every child
        node in order, each child's parent set to the copy. */
    virtual Ptr clone() const;

protected:
    /** The bare node of the same class over the tree, without children; clone fills them. */
    virtual Ptr makeEmptyCopy (juce::ValueTree copiedTree) const;

    juce::ValueTree node;

private:
    Ptr cloneInto (juce::ValueTree copiedTree) const;

    QLTreeBase* parent = nullptr;
    std::vector<Ptr> children;
    mutable juce::CriticalSection childLock;

    JUCE_DECLARE_NON_COPYABLE (QLTreeBase)
};

/** The node class the spot tree is made of; folders and items derive from it. */
class QLTreeNode : public QLTreeBase
{
public:
    using QLTreeBase::QLTreeBase;

    Ptr clone() const override;

protected:
    Ptr makeEmptyCopy (juce::ValueTree copiedTree) const override;
};

/** A folder node: a tree of type "f" with its title, an empty transfer path and no id. */
class QLSpotFolder : public QLTreeNode
{
public:
    explicit QLSpotFolder (const juce::String& title);
    explicit QLSpotFolder (juce::ValueTree existing) : QLTreeNode (std::move (existing)) {}

protected:
    Ptr makeEmptyCopy (juce::ValueTree copiedTree) const override;
};

/** An item node: a tree of type "i" with its title. */
class QLSpotItem : public QLTreeNode
{
public:
    explicit QLSpotItem (const juce::String& title);
    explicit QLSpotItem (juce::ValueTree existing) : QLTreeNode (std::move (existing)) {}

    juce::String getMdUuid() const  { return node["mduuid"].toString(); }
    void setMdUuid (const juce::String& uuid)  { node.setProperty ("mduuid", uuid, nullptr); }
    juce::String getSourceFile() const  { return node["sourcefile"].toString(); }
    void setSourceFile (const juce::String& path)  { node.setProperty ("sourcefile", path, nullptr); }
    juce::String getDbUuid() const  { return node["dbuuid"].toString(); }
    int getDbRecId() const  { return (int) node.getProperty ("dbrecid", -1); }
    int getAssetRecId() const  { return (int) node.getProperty ("assetrecid", -1); }
    void setAssetRecId (int id)  { node.setProperty ("assetrecid", id, nullptr); }
    double getInPoint() const  { return (double) node.getProperty ("inpoint", 0.0); }
    double getOutPoint() const  { return (double) node.getProperty ("outpoint", 1.0); }
    double getPitch() const  { return (double) node.getProperty ("pitch", 1.0); }
    void setInPoint (double v)  { node.setProperty ("inpoint", v, nullptr); }
    void setOutPoint (double v)  { node.setProperty ("outpoint", v, nullptr); }
    void setSyncPoint (double v)  { node.setProperty ("syncpoint", v, nullptr); }
    void setPitch (double v)  { node.setProperty ("pitch", v, nullptr); }

protected:
    Ptr makeEmptyCopy (juce::ValueTree copiedTree) const override;
};

/** Stores the id as the node's "recid". */
void setTreeNodeRecId (QLTreeBase& node, int id);
/** The "recid" of the node's parent folder tree; 0 when the node's tree has no parent. */
int getParentFolderRecId (const QLTreeBase& node);

/** A folder's path in the spot list: its own non-empty "xferpath", else its parent's path (when
    the parent is not the root) + "/" + its "title"; "/" for the root. */
juce::String spotFolderPath (const juce::ValueTree& folder);
/** True when the node or one of its folders below the root has a non-empty "xferpath". */
bool hasXferPathAbove (const juce::ValueTree& node);
/** The nearest non-empty "xferpath" of the node or its folders below the root; empty for none. */
juce::String nearestXferPath (const juce::ValueTree& node);
