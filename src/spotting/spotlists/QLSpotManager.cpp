#include "spotting/spotlists/QLSpotManager.h"

#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "spotting/spotlists/QLTreeBase.h"

#include <set>
#include <stdexcept>

namespace
{
    /** The process-wide reference. It goes with releaseInstance, and when the framework shuts
        down at the latest: a process that never releases it (a tool, a test) has its tree backed
        up while the framework and the support folder are still there, not by the destructor of
        a static after main has returned and both may be gone. */
    struct InstanceHolder : juce::DeletedAtShutdown
    {
        ~InstanceHolder() override
        {
            if (current == this)
                current = nullptr;
        }

        QLSpotManager::Ptr manager;
        static inline InstanceHolder* current = nullptr;
    };

    QLSpotManager* instancePointer = nullptr;

    juce::String nowText()
    {
        return juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S");
    }

    int idOf (const juce::ValueTree& tree)
    {
        return (int) tree.getProperty ("recid", -1);
    }
}

QLSpotManager::QLSpotManager()
{
    instancePointer = this;
    batchTimer.due = [this]
    {
        const juce::ScopedLock sl (lock);
        commitBatch (false);
    };
}

QLSpotManager::Ptr QLSpotManager::getInstance()
{
    if (InstanceHolder::current == nullptr)
        InstanceHolder::current = new InstanceHolder();
    auto& holder = InstanceHolder::current->manager;
    if (holder == nullptr)
        holder = new QLSpotManager();
    return holder;
}

QLSpotManager* QLSpotManager::getInstanceWithoutCreating() noexcept
{
    return instancePointer;
}

void QLSpotManager::releaseInstance()
{
    delete InstanceHolder::current;
}

QLSpotManager::~QLSpotManager()
{
    const juce::ScopedLock sl (lock);
    batchDepth = 0;
    commitBatch (false);
    statementCache.clear();

    if (instancePointer == this)
        instancePointer = nullptr;

    if (spottingFolder != juce::File() && rootTree.isValid())
        writeBackup (juce::Time::getCurrentTime());

    rootTree.removeListener (this);
    statementCache.clear();
    rootNode = nullptr;
    rootTree = {};
    database = nullptr;
}

juce::String QLSpotManager::newMdUuid()
{
    return juce::Uuid().toString();
}

//==============================================================================
juce::String QLSpotManager::openDatabase (const juce::File& supportFolder)
{
    const juce::ScopedLock sl (lock);
    spottingFolder = supportFolder.getChildFile ("Spotting");
    spottingFolder.createDirectory();

    const auto file = spottingFolder.getChildFile ("spots.sqlite");
    juce::Logger::writeToLog ("Spotting DB:" + file.getFullPathName());
    return openDatabaseFile (file);
}

namespace
{
/** A transaction for the scope, when the database has none open yet. */
class ScopedReadTransaction
{
public:
    explicit ScopedReadTransaction (QLSQLite* db) : database (db != nullptr && db->isOpen() && ! db->isInTransaction() ? db : nullptr)
    {
        if (database != nullptr)
            database->beginTransaction();
    }

    ~ScopedReadTransaction()
    {
        if (database != nullptr)
            database->endTransaction();
    }

private:
    QLSQLite* database;
};
} // namespace

std::shared_ptr<QLSpotFolder> QLSpotManager::buildSpottingRoot()
{
    const juce::ScopedLock sl (lock);

    try
    {
        auto root = std::make_shared<QLSpotFolder> ("Spotting Root");

        const int rootId = lookUpRootFolder();
        const bool newDatabase = rootId == -1;

        if (newDatabase)
        {
            addFolder (*root);
            if (root->getRecId() <= 0)
                throw std::runtime_error ("no root folder");
        }
        else
        {
            root->getNode().setProperty ("recid", rootId, nullptr);
        }

        // The tree being replaced is let go before the new one is read: when nothing else holds
        // it, its nodes' memory serves the new nodes, rather than the whole list being held twice
        // and the new nodes taking fresh pages. (A read that throws leaves no root, as it says.)
        rootTree.removeListener (this);
        rootTree = {};
        rootNode = nullptr;

        // One read transaction for the whole tree: each folder's query would otherwise take and
        // drop the file's shared lock on its own.
        juce::ValueTree built;
        {
            const ScopedReadTransaction read (database.get());
            built = buildTree (root.get());
        }
        built.setProperty ("title", root->getTitle(), nullptr);

        rootTree = built;
        root->setNode (rootTree);
        rootNode = root;
        rootTree.addListener (this);

        if (newDatabase)
        {
            juce::ValueTree untitled ("f");
            untitled.setProperty ("title", "Untitled Folder", nullptr);
            rootTree.appendChild (untitled, nullptr);
        }

        return rootNode;
    }
    catch (const std::exception& failure)
    {
        juce::Logger::writeToLog (QLUTF8Text::toString (failure.what()));
        juce::Logger::writeToLog ("createRootFolder exception");
    }
    catch (...)
    {
        juce::Logger::writeToLog ("createRootFolder exception");
    }

    return {};
}

juce::ValueTree QLSpotManager::buildTree (const QLTreeBase* folder)
{
    const juce::ScopedLock sl (lock);
    juce::ValueTree tree ("f");

    int folderId = folder != nullptr ? (int) folder->getRecId() : -1;
    if (folder == nullptr)
    {
        folderId = lookUpRootFolder();
        tree.setProperty ("title", "TOP", nullptr);
    }
    else
    {
        tree.setProperty ("title", folder->getTitle(), nullptr);
    }

    tree.setProperty ("recid", folderId, nullptr);
    loadWholeTree (folderId, tree, false, false);
    return tree;
}

juce::ValueTree QLSpotManager::buildFolderView()
{
    const juce::ScopedLock sl (lock);
    juce::ValueTree tree ("f");
    const int rootId = lookUpRootFolder();
    tree.setProperty ("recid", rootId, nullptr);
    tree.setProperty ("title", TRANS ("Root View"), nullptr);
    loadWholeTree (rootId, tree, false, true);
    return tree;
}

void QLSpotManager::reloadFolder (juce::ValueTree folder)
{
    const juce::ScopedLock sl (lock);

    // Re-adding the loaded children must not write them again.
    rootTree.removeListener (this);
    folder.removeAllChildren (nullptr);
    loadChildren (idOf (folder), folder, true, false, false);
    rootTree.addListener (this);
}

//==============================================================================
void QLSpotManager::addFolder (QLTreeBase& folder)
{
    const juce::ScopedLock sl (lock);
    const auto tree = folder.getNode();
    const bool newRoot = folder.hasNoParent();
    const int parentId = newRoot ? 0 : (int) folder.getParentRecId();

    const bool ownTransaction = database != nullptr && ! database->isInTransaction();
    if (ownTransaction)
        database->beginTransaction();

    try
    {
        const int id = insertFolderRow (parentId, tree, newRoot ? -1 : folder.getTreeIndex());
        folder.getNode().setProperty ("recid", id, nullptr);

        if (newRoot && id > 0)
            registerRootFolder (id);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Exception Thrown in QLSpotManager::addFolder");
        folder.getNode().setProperty ("recid", -1, nullptr);
    }

    if (ownTransaction)
        database->endTransaction();
}

void QLSpotManager::addTrack (QLTreeBase& itemNode, int assetId)
{
    const juce::ScopedLock sl (lock);
    auto item = itemNode.getNode();
    itemNode.getNode().setProperty ("assetrecid", assetId, nullptr);
    const int id = insertTrackRow (item, assetId, juce::jmax (0, itemNode.getTreeIndex()), (int) itemNode.getParentRecId());
    itemNode.getNode().setProperty ("recid", id, nullptr);
}

void QLSpotManager::renumber (QLTreeBase& node)
{
    const juce::ScopedLock sl (lock);
    const int treeIndex = node.getTreeIndex();

    if (node.isItem())
    {
        // Only an item whose node sits elsewhere among its parent node's children than its tree
        // does among the parent tree's has a stale position.
        int nodeIndex = treeIndex;
        if (auto parent = node.getParent())
            for (int i = 0; i < parent->getNumChildren(); ++i)
                if (parent->getChild (i).get() == &node)
                    nodeIndex = i;

        if (nodeIndex == treeIndex && node.getParent() != nullptr)
            return;
    }

    setRowNdx (node.getNode(), treeIndex);
}

void QLSpotManager::setTransferred (juce::ValueTree item)
{
    const juce::ScopedLock sl (lock);

    if (! item.hasType ("i") || idOf (item) <= 0)
        return;

    run ("UPDATE `tracks` SET `transferred` = ?1, `updated_at` = ?2 where id = ?3",
         { (bool) item.getProperty ("flag", false) ? 1 : 0, nowText(), idOf (item) });
}

void QLSpotManager::setParentFolder (juce::ValueTree tree, int folderId)
{
    const juce::ScopedLock sl (lock);
    run (juce::String ("UPDATE `") + (tree.hasType ("f") ? "folders" : "tracks") + "` set `folder_id` =?1, `updated_at` = ?2 where id=?3",
         { folderId, nowText(), idOf (tree) });
}

void QLSpotManager::updateFolder (juce::ValueTree folder)
{
    const juce::ScopedLock sl (lock);
    run ("UPDATE `folders` SET `title`= ?1, `xfer_path` = ?2  where id= ?3",
         { folder["title"].toString(), folder["xferpath"].toString(), idOf (folder) });
}

void QLSpotManager::rename (juce::ValueTree node)
{
    const juce::ScopedLock sl (lock);
    run (juce::String ("UPDATE `") + (node.hasType ("f") ? "folders" : "tracks") + "` SET `title` = ?1, `updated_at` = ?2 where id = ?3",
         { node["title"].toString(), nowText(), idOf (node) });
}

void QLSpotManager::deleteTree (juce::ValueTree tree)
{
    const juce::ScopedLock sl (lock);
    deleteRows (tree);
}

void QLSpotManager::deleteRows (const juce::ValueTree& tree)
{
    const int id = idOf (tree);
    if (id <= 0 || database == nullptr)
        return;

    if (tree.hasType ("i"))
    {
        int assetId = (int) tree.getProperty ("assetrecid", -1);
        if (assetId == -1)
        {
            auto statement = prepare ("SELECT asset_id from `tracks` where id=" + juce::String (id));
            const auto row = statement != nullptr && statement->execute().isEmpty() ? statement->fetchRow() : SQLiteRow();
            assetId = sqliteRowGetInt (row, 0);
        }

        if (assetId > 0)
            database->execute ("DELETE FROM `assets` where id=" + juce::String (assetId));
        database->execute ("DELETE FROM `tracks` where id=" + juce::String (id));
        return;
    }

    for (const auto& child : tree)
        deleteRows (child);

    database->execute ("DELETE FROM `folders` where id=" + juce::String (id));
}

//==============================================================================
juce::ValueTree QLSpotManager::prepareCopy (juce::ValueTree source, bool newAssets)
{
    auto item = source;
    item.removeProperty ("recid", nullptr);

    if (! newAssets)
        return item;

    const auto oldUuid = item["mduuid"].toString();
    auto metadata = oldUuid.isNotEmpty() ? getAssetMetadata (oldUuid) : nullptr;

    item.setProperty ("mduuid", newMdUuid(), nullptr);
    const int assetId = insertAssetRow (item, metadata, true, true);
    item.setProperty ("assetrecid", assetId, nullptr);
    return item;
}

void QLSpotManager::insertSubtree (juce::ValueTree source, juce::ValueTree destination, int index, bool newAssets)
{
    if (source.hasType ("i"))
    {
        // A tree still in place moves out first and keeps the position it had.
        if (auto parent = source.getParent(); parent.isValid())
        {
            index = parent.indexOf (source);
            parent.removeChild (source, nullptr);
        }

        destination.addChild (prepareCopy (source, newAssets), index, nullptr);
        return;
    }

    juce::ValueTree folder ("f");
    folder.setProperty ("title", source["title"].toString(), nullptr);
    if (source.hasProperty ("xferpath"))
        folder.setProperty ("xferpath", source["xferpath"], nullptr);
    if (source.hasProperty ("supernote"))
        folder.setProperty ("supernote", source["supernote"], nullptr);
    destination.addChild (folder, index, nullptr);

    for (int i = 0; i < source.getNumChildren(); ++i)
        insertSubtree (source.getChild (i).createCopy(), folder, i, newAssets);
}

void QLSpotManager::copyTree (juce::ValueTree source, juce::ValueTree destination, int index)
{
    const juce::ScopedLock sl (lock);
    insertSubtree (source, destination, index, true);
}

void QLSpotManager::insertTree (juce::ValueTree source, juce::ValueTree destination, int index)
{
    const juce::ScopedLock sl (lock);
    insertSubtree (source, destination, index, false);
}

//==============================================================================
std::vector<int> QLSpotManager::childFolderIds (int folderId)
{
    std::vector<int> ids;
    auto statement = prepare ("SELECT `id` from `folders` where `folder_id`=?");
    if (statement == nullptr)
        return ids;

    statement->bind (1, folderId);
    if (statement->execute().isEmpty())
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            ids.push_back (sqliteRowGetInt (row, 0));
    statement->reset();
    return ids;
}

void QLSpotManager::sortFolder (juce::ValueTree folder, bool byTransferState)
{
    const juce::ScopedLock sl (lock);
    if (database == nullptr)
        return;

    // One transaction with the journal kept: a crash part-way leaves the old order, never a
    // damaged file. NORMAL sync is what a rollback journal needs to stay safe. Batched writes
    // waiting are committed first, so that the sort's transaction is its own.
    commitBatch (false);
    database->execute ("PRAGMA synchronous = NORMAL;");
    const bool ownTransaction = ! database->isInTransaction();
    if (ownTransaction)
        database->beginTransaction();

    int statements = 0;
    sortFolderRows (idOf (folder), byTransferState, statements);

    if (ownTransaction)
        database->endTransaction();
}

void QLSpotManager::sortFolderRows (int folderId, bool byTransferState, int& statementsRun)
{
    std::vector<int> folders, tracks;

    auto collect = [this, folderId] (const juce::String& sql, std::vector<int>& into)
    {
        auto statement = prepare (sql);
        if (statement == nullptr)
            return;
        statement->bind (1, folderId);
        if (statement->execute().isEmpty())
            statement->appendIntColumn (into);
        statement->reset();
    };

    collect ("select id from folders where folder_id =? order by lower(title)", folders);
    collect (juce::String ("select id from tracks where folder_id =? order by ") + (byTransferState ? "`transferred`, " : "")
             + "lower(title)", tracks);

    int ndx = 0;
    for (const int id : folders)
    {
        setRowNdx ("folders", id, ndx++);
        ++statementsRun;
        sortFolderRows (id, byTransferState, statementsRun);
    }

    for (const int id : tracks)
    {
        setRowNdx ("tracks", id, ndx++);
        ++statementsRun;
    }
}

int QLSpotManager::ownTransferState (int folderId)
{
    auto statement = prepare ("SELECT `transferred` from tracks where folder_id=? group by `transferred`");
    if (statement == nullptr)
        return -2;

    statement->bind (1, folderId);
    std::vector<int> values;
    if (statement->execute().isEmpty())
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            values.push_back (sqliteRowGetInt (row, 0) == 1 ? 1 : 0);
    statement->reset();

    const std::set<int> distinct (values.begin(), values.end());
    if (distinct.empty())
        return -2;
    return distinct.size() == 1 ? *distinct.begin() : -1;
}

int QLSpotManager::getFolderTransferState (int folderId)
{
    const juce::ScopedLock sl (lock);
    int result = ownTransferState (folderId);

    if (result == -1)
        return -1;

    for (const int child : childFolderIds (folderId))
    {
        const int state = getFolderTransferState (child);

        if (state == -1)
            return -1;
        if (state == -2)
            continue;
        if (result == -2)
            result = state;
        else if (state != result)
            return -1;
    }

    return result;
}

int QLSpotManager::findDuplicateTrack (int folderId, const juce::String& umid, double in, double out, double pitch)
{
    const juce::ScopedLock sl (lock);

    if (umid.isEmpty())
        return -1;

    auto statement = prepare ("SELECT count(umid),ndx from tracks where folder_id=? and `umid`=? and `region_in` = ? "
                              "and `region_out` = ? and `pitch` = ?");
    if (statement == nullptr)
        return -1;

    statement->bind (1, folderId);
    statement->bind (2, umid);
    statement->bind (3, in);
    statement->bind (4, out);
    statement->bind (5, pitch);
    const auto row = statement->execute().isEmpty() ? statement->fetchRow() : SQLiteRow();
    statement->reset();

    return sqliteRowGetInt (row, 0) > 0 ? sqliteRowGetInt (row, 1) : -1;
}

//==============================================================================
void QLSpotManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    const juce::ScopedLock sl (lock);
    const int parentId = idOf (parent);

    if (child.hasProperty ("recid"))
    {
        setParentFolder (child, parentId);
        return;
    }

    const int index = parent.indexOf (child);
    const int failedBefore = failedCommits;
    const int id = child.hasType ("f") ? insertFolderRow (parentId, child, index)
                                       : insertTrackRow (child, (int) child.getProperty ("assetrecid", -1), index, parentId);

    // A failed insert leaves the node without an id, so later writes for it touch no row; so does
    // one whose batch could not be committed right after it.
    if (id <= 0 || failedCommits != failedBefore)
        return;
    child.setProperty ("recid", id, nullptr);
    if (batchOpen)
        uncommittedNodes.push_back (child);
}

void QLSpotManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (! tree.hasType ("i"))
        return;

    const juce::ScopedLock sl (lock);

    if (property == juce::Identifier ("sourcefile"))
        run ("UPDATE `assets` set `url`=?1 where `mduuid`=?2", { tree["sourcefile"].toString(), tree["mduuid"].toString() });
    else if (property != juce::Identifier ("reload"))
        updateTrackRow (tree);
}

void QLSpotManager::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    const juce::ScopedLock sl (lock);
    for (int i = 0; i < parent.getNumChildren(); ++i)
        setRowNdx (parent.getChild (i), i);
}
