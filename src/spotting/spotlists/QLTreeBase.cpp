/*
 * Keeps a spot list as two parallel structures: a juce::ValueTree of folders (type "f") and items
 * (type "i"), and shared node objects that wrap those trees. Nodes own their children and point
 * back to the parent weakly, while properties are written through to the tree, so a reader holding
 * just the tree sees the same list. Iterating and cloning go through the nodes; the free functions
 * at the end work on bare trees, either building nodes from them or resolving paths and finding
 * items. The child list is guarded by a lock, but the tree itself is not. Wrong calls are mostly
 * logged, and the call then returns empty or carries on.
 */
#include "spotting/spotlists/QLTreeBase.h"

#include "foundation/values/QLCFDictionary.h"
#include "spotting/spotlists/QLSpotManager.h"

namespace
{
/** Caller errors are logged as assertion failures and processing goes on. */
void logNodeAssertion (int line, const char* what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in QLTreeBase.cpp:" + juce::String (line) + ": " + what);
}

// Taking the tree by value still edits the caller's tree, because a ValueTree is a
// reference-counted handle to shared data. The whole subtree loses its ids, not just the top.
void removeRecIds (juce::ValueTree tree)
{
    tree.removeProperty ("recid", nullptr);
    for (auto child : tree)
        removeRecIds (child);
}
}

//==============================================================================
QLTreeNodeIterator::QLTreeNodeIterator (std::shared_ptr<QLTreeBase> start)
{
    // A refused start leaves both current and parent null, the same state as a finished walk, so
    // next() simply returns null.
    if (start != nullptr && dynamic_cast<QLTreeNode*> (start.get()) != nullptr)
    {
        logNodeAssertion (__LINE__, "an iterator starts on a folder, not on a spot item");
        return;
    }

    current = start;
    parent = std::move (start);
}

// Walks depth first and gives a folder before its contents. For a root holding folder A (with item
// x) and item y, the calls return A, x, y and then null. The start folder itself is not returned.
// Once the walk has ended, further calls keep returning null.
std::shared_ptr<QLTreeBase> QLTreeNodeIterator::next()
{
    if (current == nullptr && parent == nullptr)
        return {};

    for (;;)
    {
        // The index moves on before it is tested. A folder just entered therefore begins at -1,
        // and a folder that is resumed continues after the child that was last descended into.
        ++index;
        if (parent != nullptr && index < parent->getNumTreeChildren())
            break;

        current.reset();
        parent.reset();
        if (parents.empty())
            return {};

        // This folder is used up, so the walk goes back to the one above. In the example above,
        // leaving A restores the root with index 0, and the next pass raises it to 1, which is y.
        parent = parents.back();
        index = indices.back();
        parents.pop_back();
        indices.pop_back();
    }

    current = parent->getChild (index);
    // The bound counts tree children while the lookup uses node objects. If no node exists at that
    // position the walk ends here, with all state dropped so that later calls return null too.
    if (current == nullptr)
    {
        parent.reset();
        parents.clear();
        indices.clear();
        return {};
    }

    // Anything that is not a QLTreeNode counts as a folder. It is returned now and becomes the
    // parent for the next call, so its children follow directly.
    if (dynamic_cast<QLTreeNode*> (current.get()) == nullptr)
    {
        if (current->getNode().getParent().isValid())
        {
            parents.push_back (parent);
            indices.push_back (index);
        }
        parent = current;
        index = -1;
    }
    return current;
}

//==============================================================================
QLTreeBase::QLTreeBase (const juce::String& title) : node ("vt"), titleMember (title)
{
}

// Wraps the given tree without copying it: edits through this node show up in every other handle
// to the same tree.
QLTreeBase::QLTreeBase (juce::ValueTree existing) : node (std::move (existing))
{
}

QLTreeBase::~QLTreeBase()
{
    if (listening)
        node.removeListener (this);

    const juce::ScopedLock lock (childLock);
    children.clear();
}

// Can be called repeatedly; the flag keeps this node registered once, and tells the destructor and
// setNode whether there is a listener to take off.
void QLTreeBase::listenToOwnTree()
{
    if (! listening)
        node.addListener (this);
    listening = true;
}

// Listeners belong to the ValueTree handle, and assigning to a handle that has listeners reports a
// redirect to them. Taking this node off first keeps the swap silent, and adding it again
// afterwards makes it follow the new tree.
void QLTreeBase::setNode (juce::ValueTree newTree)
{
    if (listening)
        node.removeListener (this);
    node = std::move (newTree);
    if (listening)
        node.addListener (this);
}

bool QLTreeBase::hasChildren() const
{
    const juce::ScopedLock lock (childLock);
    return ! children.empty();
}

// Needs a node already held by a shared_ptr. For any other, such as one on the stack,
// weak_from_this() is empty, so the problem is logged and the iterator returned has nothing to
// walk.
QLTreeNodeIterator QLTreeBase::createIterator()
{
    auto self = weak_from_this().lock();
    if (self == nullptr)
        logNodeAssertion (__LINE__, "an iterator walks shared nodes only");
    return QLTreeNodeIterator (std::move (self));
}

// Adds the child to both structures, the tree first and then the node list. An index below 0 or
// past the end appends: index 5 with two children gives the third place. A null child is refused
// with false.
bool QLTreeBase::insertChild (int index, Ptr child)
{
    if (child == nullptr)
        return false;

    // A child whose tree already hangs under this node keeps its place there; only the node object
    // is added to the list.
    if (child->node.getParent() != node)
        node.addChild (child->node, index, nullptr);

    // The link upwards is weak because the parent holds its children strongly; a strong link both
    // ways would keep the pair alive for good.
    child->parent = weak_from_this();

    const juce::ScopedLock lock (childLock);
    if (index < 0 || index > (int) children.size())
        children.push_back (std::move (child));
    else
        children.insert (children.begin() + index, std::move (child));
    return true;
}

// Returns the number of children after the call, not the index of the new one.
int QLTreeBase::addChild (Ptr child)
{
    insertChild (-1, std::move (child));
    return getNumChildren();
}

std::shared_ptr<QLSpotItem> QLTreeBase::addSpotItem (const juce::String& title, int index)
{
    auto item = std::make_shared<QLSpotItem> (title);
    insertChild (index, item);
    return item;
}

// The Ptr is copied under the lock, so the caller's node stays alive even if it is removed from
// the list afterwards. An index out of range gives null.
QLTreeBase::Ptr QLTreeBase::getChild (int index) const
{
    const juce::ScopedLock lock (childLock);
    return juce::isPositiveAndBelow (index, (int) children.size()) ? children[(size_t) index] : nullptr;
}

int QLTreeBase::getNumChildren() const
{
    const juce::ScopedLock lock (childLock);
    return (int) children.size();
}

// Releases the node objects only; their trees stay where they are under this node's tree.
void QLTreeBase::clearChildren()
{
    const juce::ScopedLock lock (childLock);
    children.clear();
}

void QLTreeBase::setParent (const Ptr& newParent)
{
    parent = newParent;
}

QLTreeBase::Ptr QLTreeBase::getParent() const
{
    // A node whose tree was taken out of its parent tree has no parent any more, whatever it
    // was given.
    return node.getParent().isValid() ? parent.lock() : nullptr;
}

// Needs a living parent node as well as a parent tree, whereas getTreeIndex looks at the trees
// alone and still answers when no parent node was set.
int QLTreeBase::getIndexInParent() const
{
    const auto parentNode = getParent();
    return parentNode != nullptr ? parentNode->node.indexOf (node) : -1;
}

int QLTreeBase::getTreeIndex() const
{
    const auto parentTree = node.getParent();
    return parentTree.isValid() ? parentTree.indexOf (node) : -1;
}

juce::int64 QLTreeBase::getRecId() const
{
    return (juce::int64) node.getProperty ("recid", -1);
}

// Two different answers for "no id": 0 means there is no parent tree at all, -1 means the parent
// exists but carries no recid.
juce::int64 QLTreeBase::getParentRecId() const
{
    const auto parentTree = node.getParent();
    return parentTree.isValid() ? (juce::int64) parentTree.getProperty ("recid", -1) : 0;
}

void QLTreeBase::setTitle (const juce::String& title)
{
    titleMember = title;
    node.setProperty ("title", title, nullptr);
}

void QLTreeBase::setXferPath (const juce::String& path)
{
    node.setProperty ("xferpath", path, nullptr);
}

void QLTreeBase::setTransferredFlag (bool transferred)
{
    node.setProperty ("flag", transferred, nullptr);
}

void QLTreeBase::setSuperNote (const juce::String& note)
{
    node.setProperty ("supernote", note, nullptr);
}

void QLTreeBase::setSuperNoteId (int id)
{
    juce::ignoreUnused (id);
    logNodeAssertion (__LINE__, "only folders have a super-note id");
}

void QLTreeBase::setUmid (const juce::String& umid)
{
    // An empty umid removes the property, so hasProperty ("umid") stays false instead of finding
    // an empty string.
    if (umid.isEmpty())
        node.removeProperty ("umid", nullptr);
    else
        node.setProperty ("umid", umid, nullptr);
}

// The nearest path set on this node or above wins, and the titles below it are appended. With "/X"
// set on a folder, its child folder "B" gives "/X/B" and an item "s" in B gives "/X/B/s". If no
// level has a path the result is empty, not a path made of titles.
juce::String QLTreeBase::getTransferPath() const
{
    if (const auto own = getOwnTransferPath(); own.isNotEmpty())
        return own;

    const auto parentNode = getParent();
    if (parentNode == nullptr)
        return {};

    const auto above = parentNode->getTransferPath();
    return above.isEmpty() ? juce::String() : above + "/" + getTitle();
}

// Decides the type of a clone. Each node class answers with its own type and hands over the
// members that are not in the tree; a subclass without its own version would be cloned as its base
// class.
QLTreeBase::Ptr QLTreeBase::makeEmptyCopy (juce::ValueTree copiedTree) const
{
    return std::make_shared<QLTreeBase> (std::move (copiedTree));
}

QLTreeBase::Ptr QLTreeBase::clone() const
{
    return cloneInto (node.createCopy());
}

// Recursive step of clone(): the tree has been copied once at the top, and each level only binds
// new nodes to parts of that copy.
QLTreeBase::Ptr QLTreeBase::cloneInto (juce::ValueTree copiedTree) const
{
    // The copied tree brings every descendant tree along; child nodes are bound to the copies
    // at their own positions, so the clone's nodes show the clone's trees only.
    if (clonesAreUnstored())
        removeRecIds (copiedTree);

    auto copy = makeEmptyCopy (copiedTree);
    copy->titleMember = titleMember;

    const juce::ScopedLock lock (childLock);
    for (const auto& child : children)
    {
        // The position comes from the tree, not from the node list, as the two may differ. With
        // trees [a, b] and a node for b alone, at is 1 and the clone binds to the copy of b. A
        // child whose tree is not under this one gets a separate copy.
        const int at = node.indexOf (child->node);
        auto childTree = at >= 0 && at < copiedTree.getNumChildren() ? copiedTree.getChild (at) : child->node.createCopy();
        auto childCopy = child->cloneInto (childTree);
        childCopy->parent = copy;
        copy->children.push_back (std::move (childCopy));
    }

    return copy;
}

//==============================================================================
QLTreeBase::Ptr QLTreeNode::clone() const
{
    return QLTreeBase::clone();
}

QLTreeBase::Ptr QLTreeNode::makeEmptyCopy (juce::ValueTree copiedTree) const
{
    return std::make_shared<QLTreeNode> (std::move (copiedTree));
}

//==============================================================================
QLSpotFolder::QLSpotFolder (const juce::String& title) : QLTreeBase (juce::ValueTree ("f"))
{
    setTitle (title);
}

QLSpotFolder::QLSpotFolder (juce::ValueTree existing, const Ptr& parentNode) : QLTreeBase (std::move (existing))
{
    setParent (parentNode);
}

QLTreeBase::Ptr QLSpotFolder::clone() const
{
    return QLTreeBase::clone();
}

QLTreeBase::Ptr QLSpotFolder::makeEmptyCopy (juce::ValueTree copiedTree) const
{
    auto copy = std::make_shared<QLSpotFolder> (std::move (copiedTree));
    copy->transferPath = transferPath;
    copy->superNoteId = superNoteId;
    return copy;
}

void QLSpotFolder::setXferPath (const juce::String& path)
{
    transferPath = path;
    QLTreeBase::setXferPath (path);
}

void QLSpotFolder::setSuperNoteId (int id)
{
    superNoteId = id;
    node.setProperty ("supernoteid", id, nullptr);
}

// For R holding A, which holds B, the recursive result is R and A; without recursion it is R
// alone. B has no sub-folders and is left out.
void QLSpotFolder::collectFolderTitles (std::set<juce::String>& titles, bool recursive) const
{
    for (int i = 0; i < getNumChildren(); ++i)
    {
        if (auto* folder = dynamic_cast<QLSpotFolder*> (getChild (i).get()))
        {
            // Each child folder adds the title of the folder that holds it: the set names the
            // folders that have sub-folders.
            titles.insert (getTitle());
            if (recursive)
                folder->collectFolderTitles (titles, true);
        }
    }
}

void QLSpotFolder::collectItemTitles (std::set<juce::String>& titles, bool recursive) const
{
    for (int i = 0; i < getNumChildren(); ++i)
    {
        const auto child = getChild (i);
        if (auto* item = dynamic_cast<QLSpotItem*> (child.get()))
            titles.insert (item->getTitle());
        else if (auto* folder = dynamic_cast<QLSpotFolder*> (child.get()); folder != nullptr && recursive)
            folder->collectItemTitles (titles, true);
    }
}

// Not a pure read: an item without an mduuid is given one here, through getMdUuid.
void QLSpotFolder::collectMdUuids (std::set<juce::String>& uuids, bool recursive) const
{
    for (int i = 0; i < getNumChildren(); ++i)
    {
        const auto child = getChild (i);
        if (auto* item = dynamic_cast<QLSpotItem*> (child.get()))
            item->collectMdUuids (uuids);
        else if (auto* folder = dynamic_cast<QLSpotFolder*> (child.get()); folder != nullptr && recursive)
            folder->collectMdUuids (uuids, true);
    }
}

//==============================================================================
QLSpotItem::QLSpotItem (const juce::String& title) : QLTreeNode (juce::ValueTree ("i"))
{
    setTitle (title);
    listenToOwnTree();
}

QLSpotItem::QLSpotItem (juce::ValueTree existing, const Ptr& parentNode) : QLTreeNode (std::move (existing))
{
    setParent (parentNode);
    listenToOwnTree();
}

QLTreeBase::Ptr QLSpotItem::clone() const
{
    return QLTreeBase::clone();
}

QLTreeBase::Ptr QLSpotItem::makeEmptyCopy (juce::ValueTree copiedTree) const
{
    auto copy = std::make_shared<QLSpotItem> (std::move (copiedTree));
    copy->copies = copies;
    return copy;
}

// A listener also hears changes made in child trees, hence the check that the change is on this
// item's own tree. Dropping the dictionary makes the next toSpotDictionary() build it afresh.
void QLSpotItem::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == node && property == juce::Identifier ("reload"))
        spotDictionary.reset();
}

void QLSpotItem::collectMdUuids (std::set<juce::String>& uuids)
{
    uuids.insert (getMdUuid());
}

// Starts from the asset's stored metadata and lays the spot's own values over it, so those win
// where both have a key. The result is kept and the same object is handed to later callers until
// "reload" changes.
boost::shared_ptr<QLCFDictionary> QLSpotItem::toSpotDictionary()
{
    if (spotDictionary != nullptr)
        return spotDictionary;

    auto* manager = QLSpotManager::getInstanceWithoutCreating();
    const auto mduuid = getMdUuid();
    auto stored = manager != nullptr ? manager->getAssetMetadata (mduuid) : boost::shared_ptr<QLCFDictionary>();
    // A miss is not cached, so a later call tries again once the manager exists or the asset is
    // stored.
    if (stored == nullptr)
        return {};

    stored->setInt64 (getRecId(), "_spotmanger_id");
    stored->setString (mduuid, "UUID");
    stored->setDouble (getInPoint(), "InPoint");
    stored->setDouble (getOutPoint(), "OutPoint");
    stored->setDouble (getSyncPoint(), "SyncPoint");
    stored->setDouble (getPitch(), "Pitch");
    stored->setString (getSuperNote(), "SuperNote");
    spotDictionary = stored;
    return spotDictionary;
}

// Like the setters below, keeps the value in copies as well as in the tree. The tree copy carries
// the property into a clone, and makeEmptyCopy carries copies.
void QLSpotItem::setSourceFile (const juce::String& path)
{
    copies.sourceFile = path;
    node.setProperty ("sourcefile", path, nullptr);
}

void QLSpotItem::setDbUuid (const juce::String& uuid)
{
    copies.dbUuid = uuid;
    node.setProperty ("dbuuid", uuid, nullptr);
}

void QLSpotItem::setDbRecId (juce::int64 id)
{
    copies.dbRecId = id;
    node.setProperty ("dbrecid", id, nullptr);
}

void QLSpotItem::setAssetRecId (int id)
{
    if (id <= 0)
    {
        logNodeAssertion (__LINE__, "an asset id is above 0");
        return;
    }
    copies.assetRecId = id;
    node.setProperty ("assetrecid", id, nullptr);
}

// Creates the id on first use and writes it to the tree, so later calls and clones made afterwards
// return the same one.
juce::String QLSpotItem::getMdUuid()
{
    if (const auto stored = node["mduuid"].toString(); stored.isNotEmpty())
        return stored;

    const auto made = QLSpotManager::newMdUuid();
    copies.mdUuid = made;
    node.setProperty ("mduuid", made, nullptr);
    return made;
}

void QLSpotItem::setMdUuid (const juce::String& uuid)
{
    node.setProperty ("mduuid", uuid, nullptr);
    if (copies.mdUuid.isEmpty())
        copies.mdUuid = uuid;
    else
        logNodeAssertion (__LINE__, "an item's mduuid is set once");
}

// The first non-empty uuid stays; later calls are ignored without a log entry.
void QLSpotItem::setUuid (const juce::String& uuid)
{
    if (uuid.isEmpty() || copies.uuid.isNotEmpty())
        return;
    copies.uuid = uuid;
    node.setProperty ("uuid", uuid, nullptr);
}

void QLSpotItem::setInPoint (double value)
{
    copies.inPoint = value;
    node.setProperty ("inpoint", value, nullptr);
}

void QLSpotItem::setOutPoint (double value)
{
    copies.outPoint = value;
    node.setProperty ("outpoint", value, nullptr);
}

void QLSpotItem::setSyncPoint (double value)
{
    copies.syncPoint = value;
    node.setProperty ("syncpoint", value, nullptr);
}

void QLSpotItem::setPitch (double value)
{
    copies.pitch = value;
    node.setProperty ("pitch", value, nullptr);
}

void QLSpotItem::setTransferredFlag (bool transferred)
{
    copies.transferred = transferred;
    QLTreeBase::setTransferredFlag (transferred);
}

void QLSpotItem::setSuperNote (const juce::String& note)
{
    copies.superNote = note;
    QLTreeBase::setSuperNote (note);
}

void QLSpotItem::setUmid (const juce::String& umid)
{
    copies.umid = umid;
    QLTreeBase::setUmid (umid);
}

//==============================================================================
std::shared_ptr<QLSpotFolder> spotFolderFromTree (const juce::ValueTree& folder)
{
    // buildSpotFolder does not check the type of the tree it is given, so a wrong one has to be
    // stopped here.
    if (! folder.hasType ("f"))
    {
        logNodeAssertion (__LINE__, "spotFolderFromTree needs a folder tree");
        return {};
    }
    return buildSpotFolder (folder);
}

// Builds new nodes with new trees and copies the properties one at a time, so editing the result
// leaves the source tree as it was. Properties not named here or in buildSpotItem are not carried
// over.
std::shared_ptr<QLSpotFolder> buildSpotFolder (const juce::ValueTree& tree)
{
    auto folder = std::make_shared<QLSpotFolder> (tree["title"].toString());
    // Copied only when present, so that a folder never stored keeps reporting -1 from getRecId().
    if (tree.hasProperty ("recid"))
        folder->getNode().setProperty ("recid", tree["recid"], nullptr);
    folder->setXferPath (tree["xferpath"].toString());
    folder->setSuperNoteId ((int) tree.getProperty ("supernote", -1));

    for (const auto& child : tree)
    {
        if (child.hasType ("f"))
            folder->addChild (buildSpotFolder (child));
        else if (child.hasType ("i"))
            folder->addChild (buildSpotItem (child));
        else
            logNodeAssertion (__LINE__, "a spot folder holds folders and items only");
    }
    return folder;
}

std::shared_ptr<QLSpotItem> buildSpotItem (const juce::ValueTree& tree)
{
    auto item = std::make_shared<QLSpotItem> (tree["title"].toString());
    if (tree.hasProperty ("recid"))
        item->getNode().setProperty ("recid", tree["recid"], nullptr);
    item->setSourceFile (tree["sourcefile"].toString());
    item->setDbUuid (tree["dbuuid"].toString());
    item->setDbRecId ((juce::int64) tree.getProperty ("dbrecid", -1));
    item->setTransferredFlag ((bool) tree.getProperty ("flag", false));
    item->setUuid (tree["uuid"].toString());
    // setAssetRecId logs ids of 0 or less as errors; an item that has no asset id yet is normal,
    // so it is skipped here.
    if (const int asset = (int) tree.getProperty ("assetrecid", 0); asset > 0)
        item->setAssetRecId (asset);
    item->setUmid (tree["umid"].toString());
    if (const auto mduuid = tree["mduuid"].toString(); mduuid.isNotEmpty())
        item->setMdUuid (mduuid);

    // A pitch of 0 would play the sound at ratio 0: a missing or non-positive one is 1.0.
    const auto pitch = (double) tree.getProperty ("pitch", 1.0);
    // For example, a stored -2 or 0 becomes 1.0, while 0.5 is kept.
    item->setPitch (pitch > 0.0 ? pitch : 1.0);
    item->setInPoint ((double) tree.getProperty ("inpoint", 0.0));
    item->setOutPoint ((double) tree.getProperty ("outpoint", 1.0));
    item->setSyncPoint ((double) tree.getProperty ("syncpoint", 1.0));
    item->setSuperNote (tree["supernote"].toString());
    return item;
}

//==============================================================================
juce::String folderPathForTree (const juce::ValueTree& folder)
{
    if (! folder.hasType ("f"))
    {
        logNodeAssertion (__LINE__, "folderPathForTree needs a folder tree");
        return {};
    }

    // An own path ends the climb, and folders below build on it: with "/X" on A, the folder B
    // inside A gives "/X/B".
    if (const auto own = folder["xferpath"].toString(); own.isNotEmpty())
        return own;

    const auto parent = folder.getParent();
    if (! parent.isValid())
        return "/";

    // The root adds nothing to the paths below it, as its own "/" would lead to "//A". Without own
    // paths, A under the root gives "/A" and B inside it "/A/B".
    const auto above = parent.getParent().isValid() ? folderPathForTree (parent) : juce::String();
    return above + "/" + folder["title"].toString();
}

juce::String parentFolderPathForTree (const juce::ValueTree& item)
{
    const auto parent = item.getParent();
    return parent.isValid() ? folderPathForTree (parent) : juce::String();
}

// Climbs until it meets an own path or runs out of parents, where defaultPath applies. With
// default "/D" and an item in folder A under the root, the result is "/D/A" when
// buildFolderStructure is set and "/D" otherwise. Neither the item nor the root adds its title.
juce::String resolveTransferFolder (const juce::String& defaultPath, const juce::ValueTree& tree, bool buildFolderStructure)
{
    if (const auto own = tree["xferpath"].toString(); own.isNotEmpty())
        return own;

    const auto parent = tree.getParent();
    if (! parent.isValid())
        return defaultPath;

    const auto above = resolveTransferFolder (defaultPath, parent, buildFolderStructure);
    return buildFolderStructure && tree.hasType ("f") ? above + "/" + tree["title"].toString() : above;
}

juce::String spotFolderTitlePath (const juce::ValueTree& tree)
{
    // Each node that still has a parent of its own is below the root and names a level.
    juce::String path;
    for (auto level = tree; level.isValid() && level.getParent().isValid(); level = level.getParent())
        path = "/" + level["title"].toString() + path;
    return path;
}

// A path set on the root alone gives false here, although resolveTransferFolder does use it.
bool hasTransferPathOverride (const juce::ValueTree& tree)
{
    // The root carries no path of its own: only the node and its folders below it count.
    for (auto level = tree; level.isValid() && level.getParent().isValid(); level = level.getParent())
        if (level["xferpath"].toString().isNotEmpty())
            return true;
    return false;
}

//==============================================================================
void forEachSpotItem (const juce::ValueTree& folder, const std::function<void (juce::ValueTree)>& function)
{
    if (! folder.hasType ("f") || function == nullptr)
    {
        logNodeAssertion (__LINE__, "forEachSpotItem needs a folder tree and a function");
        return;
    }

    // The function receives the live trees, not copies, so it can edit an item's properties in
    // place. It must not add or remove children of a folder being walked, since the loop runs
    // directly over that child list.
    for (const auto& child : folder)
    {
        if (child.hasType ("f"))
            forEachSpotItem (child, function);
        else if (child.hasType ("i"))
            function (child);
        else
            logNodeAssertion (__LINE__, "a spot folder holds folders and items only");
    }
}

// Searches depth first and returns the live tree of the first match, or an invalid tree. Ids of
// folders are not compared. An item without a recid counts as -1, so asking for -1 finds the first
// such item.
juce::ValueTree findSpotItemByRecId (juce::int64 recordId, const juce::ValueTree& tree)
{
    if (tree.hasType ("i"))
        return (juce::int64) tree.getProperty ("recid", -1) == recordId ? tree : juce::ValueTree();

    if (tree.hasType ("f"))
        for (const auto& child : tree)
            if (auto found = findSpotItemByRecId (recordId, child); found.isValid())
                return found;

    return {};
}
