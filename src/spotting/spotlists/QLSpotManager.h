#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QLCFDictionary;
class QLSQLite;
class QLSpotFolder;
class QLTreeBase;
class SQLiteStatement;

/**
    The one owner of the spot lists: spots.sqlite in the support folder's "Spotting" folder and
    the in-memory tree of the user's folders (type "f") and spotted sounds (type "i") built
    from it. The manager listens to that tree and writes every folder or item added, moved,
    reordered or edited into the file at once; the other operations write rows for callers that
    work outside the tree. A process-wide singleton, released (and backed up, see writeBackup)
    with its last reference.

    Every operation takes the manager's recursive lock for its whole length. Every value reaches
    SQL as a bound parameter; only ids the manager itself read are written into statement text.
*/
class QLSpotManager : public juce::ReferenceCountedObject,
                      public juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLSpotManager>;
    /** Gives the metadata of a restored item's tree, or null. */
    using MetadataProvider = std::function<boost::shared_ptr<QLCFDictionary> (juce::ValueTree item)>;

    /** The manager, made on the first call. */
    static Ptr getInstance();
    /** The manager when one exists, else null; makes none. */
    static QLSpotManager* getInstanceWithoutCreating() noexcept;
    /** Drops the process-wide reference (shut-down, tests): the manager is destroyed, backing
        up its tree, when no other reference holds it. The framework's shut-down drops it too,
        if nothing did before. */
    static void releaseInstance();

    ~QLSpotManager() override;

    //==============================================================================
    // Opening.
    /** Makes the "Spotting" folder in the support folder, logs "Spotting DB:" with the path of
        spots.sqlite and opens it (openDatabaseFile). */
    juce::String openDatabase (const juce::File& supportFolder);
    /** Opens (creating) and upgrades a spot-list file to version 7; empty on success, else
        "QLSpotManager Exception occurred". */
    juce::String openDatabaseFile (const juce::File& file);
    juce::File getSpottingFolder() const  { return spottingFolder; }
    /** The open connection (tests and tools read the file through it); null before opening. */
    boost::shared_ptr<QLSQLite> getDatabase() const  { return database; }

    const juce::String& getUserName() const noexcept  { return userName; }
    int getUserId() const noexcept  { return userId; }

    //==============================================================================
    // Trees.
    /** Builds the user's tree from the file, creating the root folder "Spotting Root" with an
        "Untitled Folder" in a new file, and makes it the tree the manager listens to. Null
        when building fails ("createRootFolder exception" in the log). */
    std::shared_ptr<QLSpotFolder> buildSpottingRoot();
    /** The root node built last; null before buildSpottingRoot. */
    std::shared_ptr<QLSpotFolder> getRoot() const  { return rootNode; }
    juce::ValueTree getRootTree() const  { return rootTree; }

    /** A fresh tree of the folder's descendants (the user's root folder, titled "TOP", for null). */
    juce::ValueTree buildTree (const QLTreeBase* folder);
    /** The folders only, every level, titled "Root View": the "Move to..." menu's tree. */
    juce::ValueTree buildFolderView();
    /** Loads the folder's children again from the file, writing nothing. */
    void reloadFolder (juce::ValueTree folder);

    //==============================================================================
    // Rows written from outside the tree.
    /** Inserts the folder's row and sets its "recid"; a node whose tree has no parent becomes the
        user's root folder. */
    void addFolder (QLTreeBase& folder);
    /** Inserts an asset for the item from the record: the new asset id, -1 without a record or
        when the insert fails. An item without "mduuid" is given a new one first. */
    int addAsset (QLTreeBase& item, boost::shared_ptr<QLCFDictionary> metadata);
    /** Puts a new item into the folder at the index (-1: at the end), which stores its track;
        assetId is what the item's asset insert gave (-1 when it failed: the track is stored
        without one). False when the track could not be stored (a full disk): the item is taken
        out again, its asset row removed and the user told ("Write Error"), for an item not
        stored would show until the next start and then be gone. A caller adding several stops
        at the first false, so that one action is told once. Message thread. */
    bool addStoredItem (juce::ValueTree folder, juce::ValueTree item, int index, int assetId);
    /** Inserts the item's track row for the asset and sets its "recid". */
    void addTrack (QLTreeBase& item, int assetId);
    /** Writes the node's position in its parent into "ndx" (an item only when its node's
        position and its tree's differ). */
    void renumber (QLTreeBase& node);
    /** The asset insert from an item tree (its umid included): the new asset id, -1 without a
        record or when the insert fails. An item without "mduuid" is given a new one first. */
    int addAssetFromDictionary (juce::ValueTree item, boost::shared_ptr<QLCFDictionary> metadata);
    /** Replaces the asset's metadata; merging keeps the stored entries the record lacks. */
    void updateAssetMetadata (const juce::String& mduuid, boost::shared_ptr<QLCFDictionary> metadata, bool merge);
    /** The asset's metadata with its picture back under "Picture"; null when there is none. */
    boost::shared_ptr<QLCFDictionary> getAssetMetadata (const juce::String& mduuid);
    /** The asset's metadata as XML: one element "field" per field (by name, pictures and other
        binary data left out), its name in the attribute "name"; null when there is none. */
    std::unique_ptr<juce::XmlElement> getAssetMetadataXml (const juce::String& mduuid);
    /** Stores the item's "flag" as its track's "transferred"; folders are ignored. */
    void setTransferred (juce::ValueTree item);
    /** The view's "Move to...": the row's parent folder becomes folderId. */
    void setParentFolder (juce::ValueTree tree, int folderId);
    /** Stores the folder's title and transfer path. */
    void updateFolder (juce::ValueTree folder);
    /** Stores the node's title in its track or folder row. */
    void rename (juce::ValueTree node);
    /** Deletes the rows of the tree (a track and its asset; a folder with everything below it).
        The caller removes the nodes. */
    void deleteTree (juce::ValueTree tree);
    /** Copies the subtree into the destination at the index with new assets. */
    void copyTree (juce::ValueTree source, juce::ValueTree destination, int index);
    /** Inserts the subtree unchanged (its assets kept) into the destination at the index. */
    void insertTree (juce::ValueTree source, juce::ValueTree destination, int index);
    /** Renumbers the folder's whole subtree by lower-case title (tracks by transfer state first
        when asked), in one transaction. */
    void sortFolder (juce::ValueTree folder, bool byTransferState);
    /** -2 when no track lies below the folder, 0 or 1 when all share it, -1 when mixed. */
    int getFolderTransferState (int folderId);
    /** The ndx of a track of the folder with these values; -1 for none or an empty umid. */
    int findDuplicateTrack (int folderId, const juce::String& umid, double in, double out, double pitch);

    //==============================================================================
    // Backups (the folder "Backups" beside spots.sqlite).
    /** The newest twelve "*.xml" backups, newest first by modification time. */
    static juce::Array<juce::File> listBackups (const juce::File& spottingFolder);
    /** Adds a folder named after the backup at the top of the tree and restores the backup into
        it, asking the provider (may be empty) for each item's metadata. */
    void restoreBackup (const juce::File& backup, const MetadataProvider& provider);
    /** Writes the tree as "<user>_YYYY-MM-DD HH MM SS.xml" and deletes files of the folder made
        more than 14 days before now. The file written, or none when it could not be written. */
    juce::File writeBackup (juce::Time now);
    /** The backup's file name for a time. */
    juce::String backupFileName (juce::Time time) const;
    /** Deletes every file of the folder made before now minus 14 days (birth time, where the
        file system keeps one, else the modification time). */
    static void pruneBackups (const juce::File& backupFolder, juce::Time now);

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    /** The openness of the spot-list view's folder rows by record id, kept for the life of the
        program (whatever manager is open). Message thread only. */
    static std::map<juce::int64, bool>& opennessMap()
    {
        static std::map<juce::int64, bool> map;
        return map;
    }

    /** A new random uuid as 32 lower-case hexadecimal digits. */
    static juce::String newMdUuid();

    /** While one lives, the manager's writes share one transaction, committed once a second at
        the most and when the last batch ends: for a run of many small writes (a spot-list
        transfer sets each item's flag), each of whose commits on the rollback journal would sync
        the journal, the file and its folder. A kill loses at most the last second's writes; the
        file stays whole. Message thread. */
    class BatchedWrites
    {
    public:
        /** A lingering batch does not commit when it ends: its writes reach the file with the
            next write made outside a batch or within the second, whichever comes first. For a
            write made once per call by a caller that may be called thousands of times in a row
            (a record edit carried into its spot items). */
        enum class End { commit, linger };

        explicit BatchedWrites (End end = End::commit);
        ~BatchedWrites();

    private:
        Ptr manager;
        End end;
        JUCE_DECLARE_NON_COPYABLE (BatchedWrites)
    };

private:
    QLSpotManager();

    // Statements (QLSpotManagerStore.cpp).
    boost::shared_ptr<SQLiteStatement> prepare (const juce::String& sql);
    boost::shared_ptr<SQLiteStatement> cachedStatement (const juce::String& key, const juce::String& sql);
    bool run (const juce::String& sql, std::initializer_list<juce::var> values);
    int insertRow (const juce::String& sql, std::initializer_list<juce::var> values);
    int insertFolderRow (int parentId, const juce::ValueTree& folder, int ndx);
    int insertTrackRow (const juce::ValueTree& item, int assetId, int ndx, int folderId);
    int insertAssetRow (const juce::ValueTree& item, boost::shared_ptr<QLCFDictionary> metadata, bool withUmid,
                        bool dropVstProps);
    void updateTrackRow (const juce::ValueTree& item);
    void setRowNdx (const juce::ValueTree& tree, int ndx);
    void setRowNdx (const char* table, int id, int ndx);
    int lookUpRootFolder();
    void registerRootFolder (int folderId);
    void loadChildren (int folderId, juce::ValueTree parent, bool allLevels, bool withHidden, bool foldersOnly);
    /** loadChildren of every level below the folder, from whole-table reads: for the tree from its root. */
    void loadWholeTree (int folderId, juce::ValueTree parent, bool withHidden, bool foldersOnly);
    juce::ValueTree loadItem (int trackId);
    juce::ValueTree loadFolder (int folderId);
    void deleteRows (const juce::ValueTree& tree);
    void sortFolderRows (int folderId, bool byTransferState, int& statementsRun);
    int ownTransferState (int folderId);
    std::vector<int> childFolderIds (int folderId);
    juce::ValueTree prepareCopy (juce::ValueTree source, bool newAssets);
    void insertSubtree (juce::ValueTree source, juce::ValueTree destination, int index, bool newAssets);
    std::unique_ptr<juce::XmlElement> backupDocument() const;

    boost::shared_ptr<QLSQLite> database;
    juce::String userName { "Vorlan" };
    int userId = 0;
    juce::CriticalSection lock;
    juce::ValueTree rootTree;
    std::shared_ptr<QLSpotFolder> rootNode;
    juce::File spottingFolder;
    std::unordered_map<std::string, boost::shared_ptr<SQLiteStatement>> statementCache;

    // Batched writes (QLSpotManagerStore.cpp): the open batch transaction is ours to commit.
    void openBatchTransaction();
    /** Runs a bound write (joining the batch while one lives) and resets it for its next use. */
    bool runWrite (SQLiteStatement& statement);
    void commitBatch (bool onlyWhenDue);
    /** A batch whose commit failed (a full disk): the folders and items inserted in it, which
        the file no longer holds, are taken out of the tree, and the user is told once until a
        commit succeeds again. */
    void batchCommitFailed();
    struct BatchTimer : juce::Timer
    {
        std::function<void()> due;
        void timerCallback() override  { stopTimer(); if (due) due(); }
    };
    int batchDepth = 0;
    bool batchOpen = false;
    // The nodes whose rows went into the open batch transaction; counted failed commits, so that
    // an insert whose own write ended in one can tell.
    std::vector<juce::ValueTree> uncommittedNodes;
    int failedCommits = 0;
    bool commitFailureShown = false;
    juce::uint32 batchOpenedAt = 0;
    BatchTimer batchTimer;

    JUCE_DECLARE_NON_COPYABLE (QLSpotManager)
};

/** The asset's metadata as stored in METADATA: the record's "MAGIC" element on one line, UTF-8,
    and a zero byte. */
juce::MemoryBlock encodeSpotMetadata (const QLCFDictionary& metadata);
/** A stored METADATA blob back as a record: plain text for mdvers 1, else a zlib stream. Null
    when the bytes do not decode or the text does not parse. */
boost::shared_ptr<QLCFDictionary> decodeSpotMetadata (const juce::MemoryBlock& blob, int mdvers);
