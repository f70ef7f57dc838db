#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QLCFDictionary;
class QLSpotItem;
class QLTreeBase;
class QLXMLElement;

/**
    Walks a node and everything below it in pre-order: the start node, then its first child and
    that child's whole subtree, then the next child. Spot items are visited, folders are visited
    and descended into. Started on a spot item (a caller error, logged) it visits nothing.
*/
class QLTreeNodeIterator
{
public:
    explicit QLTreeNodeIterator (std::shared_ptr<QLTreeBase> start);

    /** The node visited now; null once the walk has ended. */
    std::shared_ptr<QLTreeBase> getCurrent() const  { return current; }
    /** Moves to the next node and gives it; null when there is none. */
    std::shared_ptr<QLTreeBase> next();

private:
    std::vector<std::shared_ptr<QLTreeBase>> parents;
    std::vector<int> indices;
    std::shared_ptr<QLTreeBase> current, parent;
    int index = -1;
};

/**
    One node of the spot-list tree over its ValueTree: a folder (type "f"), a spotted sound
    (type "i"), or a bare node made from a title (type "vt"). Nodes are shared (std::shared_ptr);
    a node holds its child nodes the same way, in the order of their trees, and knows its parent
    node without owning it.

    The getters read the tree's properties (with the defaults below), so a node and the views
    over the same tree agree; the spot manager mirrors the properties into spots.sqlite. The
    children array is guarded by the node's own lock. Message thread only otherwise.
*/
class QLTreeBase : public juce::ValueTree::Listener,
                   public std::enable_shared_from_this<QLTreeBase>
{
public:
    using Ptr = std::shared_ptr<QLTreeBase>;
    using Iterator = QLTreeNodeIterator;

    /** A new tree of type "vt"; the title is kept by the node, not set on the tree. */
    explicit QLTreeBase (const juce::String& title);
    /** Adopts (shares) an existing tree; no title kept, no parent. */
    explicit QLTreeBase (juce::ValueTree existing);
    ~QLTreeBase() override;

    //==============================================================================
    /** A new, unstored copy: a deep copy of the tree (folders and items without "recid") and a
        clone of every child node, bound to the copied child trees. */
    virtual Ptr clone() const;
    /** The folder that holds the node: the node itself here and for folders, the parent node
        for the nodes of the tree. */
    virtual QLTreeBase* getContainingFolder()  { return this; }
    virtual bool hasChildren() const;
    /** The node in the export formats; the base writes nothing. */
    virtual std::unique_ptr<juce::XmlElement> toSpottingListXml() const  { return nullptr; }
    virtual std::unique_ptr<juce::XmlElement> toXml() const  { return nullptr; }
    virtual std::shared_ptr<QLXMLElement> toXmlNode() const  { return {}; }
    virtual void writeHtml (juce::String& text) const  { juce::ignoreUnused (text); }
    /** An empty set of field names writes every field. */
    virtual void writeText (juce::String& text, const std::set<juce::String>& fields) const  { juce::ignoreUnused (text, fields); }
    /** A walk over this node and everything below it. */
    QLTreeNodeIterator createIterator();

    //==============================================================================
    juce::ValueTree getNode() const  { return node; }
    /** Shows another tree (the manager gives its root node the tree it built). */
    void setNode (juce::ValueTree newTree);

    bool isFolder() const  { return node.hasType ("f"); }
    bool isItem() const    { return node.hasType ("i"); }

    //==============================================================================
    // Children and structure.
    /** Adds the child's tree to this tree at the index (-1: at the end) unless it is there
        already, makes this node its parent, and inserts it into the children at the index. */
    bool insertChild (int index, Ptr child);
    /** insertChild at the end; the new number of children. */
    int addChild (Ptr child);
    /** A new item of that title inserted at the index. */
    std::shared_ptr<QLSpotItem> addSpotItem (const juce::String& title, int index = -1);
    /** The child node at the index; null when out of range. */
    Ptr getChild (int index) const;
    int getNumChildren() const;
    void clearChildren();
    /** The number of children of the node's tree. */
    int getNumTreeChildren() const  { return node.getNumChildren(); }

    void setParent (const Ptr& newParent);
    /** The parent node while the node's tree still has a parent tree; null otherwise. */
    Ptr getParent() const;
    /** True when the node's tree has no parent tree. */
    bool hasNoParent() const  { return ! node.getParent().isValid(); }
    /** The index of this tree in the parent node's tree; -1 without a parent node. */
    int getIndexInParent() const;
    /** The index of this tree in its parent tree; -1 without one. */
    int getTreeIndex() const;

    /** "recid", -1 when absent. */
    juce::int64 getRecId() const;
    /** The parent tree's "recid"; 0 when the tree has no parent. */
    juce::int64 getParentRecId() const;

    //==============================================================================
    // Accessors.
    juce::String getTitle() const  { return node["title"].toString(); }
    void setTitle (const juce::String& title);
    /** An empty path is stored as empty (the property stays). */
    virtual void setXferPath (const juce::String& path);
    /** True when the node has a non-empty "xferpath". */
    bool hasXferPath() const  { return node["xferpath"].toString().isNotEmpty(); }
    bool getTransferredFlag() const  { return (bool) node.getProperty ("flag", false); }
    virtual void setTransferredFlag (bool transferred);
    juce::String getSuperNote() const  { return node["supernote"].toString(); }
    virtual void setSuperNote (const juce::String& note);
    /** Folders only: the id of the folder's super-note record. */
    virtual void setSuperNoteId (int id);
    juce::String getUmid() const  { return node["umid"].toString(); }
    /** An empty umid removes the property. */
    virtual void setUmid (const juce::String& umid);

    /** A folder's destination: its own transfer path when set, else its parent's destination
        and its title ("" when the parent has none or there is no parent). */
    juce::String getTransferPath() const;

protected:
    /** The bare node of the same class over the tree, without children; clone fills them. */
    virtual Ptr makeEmptyCopy (juce::ValueTree copiedTree) const;
    /** Folders' and items' clones are new, unstored nodes. */
    virtual bool clonesAreUnstored() const  { return false; }
    /** The transfer path the node keeps itself (a folder's). */
    virtual juce::String getOwnTransferPath() const  { return {}; }
    /** Items keep their spot values and drop their cached dictionary when "reload" changes. */
    void listenToOwnTree();

    juce::ValueTree node;
    juce::String titleMember;

private:
    Ptr cloneInto (juce::ValueTree copiedTree) const;

    std::weak_ptr<QLTreeBase> parent;
    std::vector<Ptr> children;
    mutable juce::CriticalSection childLock;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (QLTreeBase)
};

/** The node class of the tree's leaves; spot items derive from it. Its containing folder is
    its parent node. */
class QLTreeNode : public QLTreeBase
{
public:
    using QLTreeBase::QLTreeBase;

    Ptr clone() const override;
    QLTreeBase* getContainingFolder() override  { return getParent().get(); }

protected:
    Ptr makeEmptyCopy (juce::ValueTree copiedTree) const override;
};

/** A folder node: a tree of type "f" with its title, its transfer path and its super-note id. */
class QLSpotFolder : public QLTreeBase
{
public:
    explicit QLSpotFolder (const juce::String& title);
    /** Adopts the tree; the parent may be null. */
    explicit QLSpotFolder (juce::ValueTree existing, const Ptr& parentNode = nullptr);

    Ptr clone() const override;
    /** The export writers (QLSpotListFormats.cpp): the folder and everything below it. */
    std::unique_ptr<juce::XmlElement> toSpottingListXml() const override;
    std::unique_ptr<juce::XmlElement> toXml() const override;
    /** The folder as a libxml2 element: "SpotFolder" with Title, XFERPath when set, and its
        children's elements. The element belongs to no document and is freed with its pointer. */
    std::shared_ptr<QLXMLElement> toXmlNode() const override;
    void writeHtml (juce::String& text) const override;
    /** The text lines of every item below the folder, from their stored records. */
    void writeText (juce::String& text, const std::set<juce::String>& fields) const override;
    void setXferPath (const juce::String& path) override;
    void setSuperNoteId (int id) override;
    int getSuperNoteId() const noexcept  { return superNoteId; }

    /** Adds the titles of the child folders (and theirs, when recursive). */
    void collectFolderTitles (std::set<juce::String>& titles, bool recursive) const;
    /** Adds the titles of the child items (and those of the child folders, when recursive). */
    void collectItemTitles (std::set<juce::String>& titles, bool recursive) const;
    /** Adds the mduuid of every child item (and those of the child folders, when recursive). */
    void collectMdUuids (std::set<juce::String>& uuids, bool recursive) const;

protected:
    Ptr makeEmptyCopy (juce::ValueTree copiedTree) const override;
    bool clonesAreUnstored() const override  { return true; }
    juce::String getOwnTransferPath() const override  { return transferPath; }

private:
    juce::String transferPath;
    int superNoteId = -1;
};

/**
    A spotted sound: a tree of type "i". Beside the tree's properties it keeps copies of what its
    setters were given (the export writers read those) and a cached spot dictionary, dropped when
    the tree's "reload" property changes.
*/
class QLSpotItem : public QLTreeNode
{
public:
    explicit QLSpotItem (const juce::String& title);
    /** Adopts the tree; the parent may be null. */
    explicit QLSpotItem (juce::ValueTree existing, const Ptr& parentNode = nullptr);

    Ptr clone() const override;
    std::unique_ptr<juce::XmlElement> toSpottingListXml() const override;
    std::unique_ptr<juce::XmlElement> toXml() const override;
    /** "SpotItem" with Title, SourceFile and MDUUID, as the folder's form gives it. */
    std::shared_ptr<QLXMLElement> toXmlNode() const override;
    void writeHtml (juce::String& text) const override;
    /** The item's text line from its spot dictionary. */
    void writeText (juce::String& text, const std::set<juce::String>& fields) const override;

    /** Adds getMdUuid. */
    void collectMdUuids (std::set<juce::String>& uuids);
    /** The asset's stored record with the spot's values over it: "_spotmanger_id" (64-bit
        recid), "UUID", "InPoint", "OutPoint", "SyncPoint", "Pitch" (64-bit floats) and
        "SuperNote". Cached until "reload" changes; empty when no asset is stored. */
    boost::shared_ptr<QLCFDictionary> toSpotDictionary();
    void setSpotDictionary (boost::shared_ptr<QLCFDictionary> dictionary)  { spotDictionary = std::move (dictionary); }

    juce::String getSourceFile() const  { return node["sourcefile"].toString(); }
    void setSourceFile (const juce::String& path);
    juce::String getDbUuid() const  { return node["dbuuid"].toString(); }
    void setDbUuid (const juce::String& uuid);
    juce::int64 getDbRecId() const  { return (juce::int64) node.getProperty ("dbrecid", -1); }
    void setDbRecId (juce::int64 id);
    int getAssetRecId() const  { return (int) node.getProperty ("assetrecid", 0); }
    /** The id must be above 0 (a caller error otherwise, logged, nothing stored). */
    void setAssetRecId (int id);
    /** The property "mduuid"; without one, a new id (32 lower-case hexadecimal digits) is made
        and stored, and every later read gives it. */
    juce::String getMdUuid();
    /** Writes the property; the node takes the id as its own only the first time (a second
        call is a caller error, logged). */
    void setMdUuid (const juce::String& uuid);
    /** Ignored for an empty id, or once the node has one. */
    void setUuid (const juce::String& uuid);

    double getInPoint() const    { return (double) node.getProperty ("inpoint", 0.0); }
    double getOutPoint() const   { return (double) node.getProperty ("outpoint", 1.0); }
    double getSyncPoint() const  { return (double) node.getProperty ("syncpoint", 1.0); }
    double getPitch() const      { return (double) node.getProperty ("pitch", 1.0); }
    void setInPoint (double value);
    void setOutPoint (double value);
    void setSyncPoint (double value);
    void setPitch (double value);

    void setTransferredFlag (bool transferred) override;
    void setSuperNote (const juce::String& note) override;
    void setUmid (const juce::String& umid) override;

    /** The copies the export writers read. */
    struct Copies
    {
        juce::String dbUuid, umid, uuid, mdUuid, superNote, sourceFile;
        juce::int64 dbRecId = -1;
        double inPoint = 0.0, outPoint = 0.0, syncPoint = 0.0, pitch = 1.0;
        bool transferred = false;
        int assetRecId = -1;
    };
    const Copies& getCopies() const noexcept  { return copies; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

protected:
    Ptr makeEmptyCopy (juce::ValueTree copiedTree) const override;
    bool clonesAreUnstored() const override  { return true; }

private:
    boost::shared_ptr<QLCFDictionary> spotDictionary;
    Copies copies;
};

//==============================================================================
// Building node objects from a stored tree. The built objects own fresh trees (a copy of the
// structure): edits to them do not reach the tree they were built from.
/** The folder object tree of an "f" tree; null for any other tree (logged). */
std::shared_ptr<QLSpotFolder> spotFolderFromTree (const juce::ValueTree& folder);
std::shared_ptr<QLSpotFolder> buildSpotFolder (const juce::ValueTree& folder);
/** An item object from an "i" tree; a missing or non-positive pitch is 1.0. */
std::shared_ptr<QLSpotItem> buildSpotItem (const juce::ValueTree& item);

//==============================================================================
// Paths, all with "/" between levels.
/** A folder's path: its non-empty "xferpath" as it is; "/" for the root; else its parent's path
    (empty for the root) + "/" + its title. Empty for a tree that is no folder (logged). */
juce::String folderPathForTree (const juce::ValueTree& folder);
/** folderPathForTree of the item's parent; empty without a parent. */
juce::String parentFolderPathForTree (const juce::ValueTree& item);
/** Where a node is transferred to: its non-empty "xferpath"; the default path at the root; else
    its parent's destination, with the folder's title added when building the folder structure. */
juce::String resolveTransferFolder (const juce::String& defaultPath, const juce::ValueTree& tree, bool buildFolderStructure);
/** The titles from below the root down to and including the node, each after a "/". */
juce::String spotFolderTitlePath (const juce::ValueTree& tree);
/** True when the node or one of its folders below the root has a non-empty "xferpath". */
bool hasTransferPathOverride (const juce::ValueTree& tree);

//==============================================================================
// Walks.
/** Calls the function for every item below the folder, in tree order. */
void forEachSpotItem (const juce::ValueTree& folder, const std::function<void (juce::ValueTree)>& function);
/** The first item of that recid in the tree (pre-order); an invalid tree for none. */
juce::ValueTree findSpotItemByRecId (juce::int64 recordId, const juce::ValueTree& tree);
