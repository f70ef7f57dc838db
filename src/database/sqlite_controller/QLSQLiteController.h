#pragma once

#include "database/controller/QLDatabaseController.h"
#include "database/sqlite/SQLiteValues.h"
#include "database/sqlite_controller/maintenance/QLInsertTriggerPlan.h"
#include "mysql/handler/QLDBBinLogger.h"
#include "platform/cflite/CFLite.h"

#include "QLJuce.h"

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/shared_ptr.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QLSQLite;
class SQLiteStatement;
class QLSpotViewHolder;
class QLLibraryOrderCache;
class QLBackgroundReads;
struct lua_State;

/** The database controller over one library file, <support folder>/Databases/<name>.sqlite.

    Every library table carries tablePrefix ("Vorlan") before its word: the records live in
    Vorlanmetadata, facet values in Vorlanrdb_<field> with the link column _<field>Link. The
    application controller owns one controller per open library and two in-memory ones.

    Operations hold controllerLock for their whole run (it is re-entrant), and every SQLite call
    also takes the process-wide SQLite lock. Field names that reach SQL are first looked up in the
    column or facet lists and quoted; an unknown name gives the operation's empty value. Whenever
    the connection is replaced, the prepared-statement cache and the name caches go with it. */
class QLSQLiteController : public QLDBBinLogger,
                           public QLDatabaseController,
                           public juce::ValueTree::Listener
{
public:
    using ValueMap = std::map<juce::String, boost::any>;
    using Record = QLDatabaseController::Record;

    QLSQLiteController();
    ~QLSQLiteController() override;

    /** Stores one record: a new row for recordId below 1, else an update of that row; keeps the
        dates, UMID, tags, facet links and artwork link. The record id written, or -1. */
    virtual int writeRecord (Record record, bool dirty, int recordId, const juce::String& umid);

    //=======================================================================================    // Files and identity

    juce::Result selectDatabase (const juce::String& name) override;
    juce::Result createDatabase (const juce::String& name, const juce::String& templateName, bool inMemory) override;
    juce::Result openDatabaseFile (const juce::File& file);
    juce::String getDatabaseUUID() override;
    void writeIdentity (const juce::String& identity) override;
    juce::String readIdentity() override;

    /** The Databases folder of the support folder. */
    static juce::File getDatabasesFolder();
    /** False for names that would leave the Databases folder or name no file. */
    static bool isValidLibraryName (const juce::String& name);
    /** Calls databaseOptions:<method>(name) with the name pushed as a Lua string (an empty name
        is not passed), so that no name can become Lua code; leaves the method's results on the
        stack. 0 on success, 1 after a logged error. Also used by the application controller. */
    static int callTemplateMethod (lua_State* L, const char* method, const juce::String& name, int results);

    //==============================================================================================
    // Schema

    /** Lays down the tables of a new library with the named template's columns and facets. */
    void createSchema (const juce::String& templateName);
    /** Vorlanrdb_<field>, the link column _<field>Link and their two indexes. */
    void addFacetTable (const juce::String& field);

    //==============================================================================================
    // Name lists and derived tables

    SharedStrings getColumnNames() override;
    SharedStrings getTextColumnNames() override;
    SharedStrings getFacetTableNames() override;
    SharedStrings getTableNames();
    SharedStrings getMBTableNames() override;
    SharedStrings getTempTableNames();
    bool hasMarkerListColumn() override;
    bool hasTrackColourColumn() override;
    void buildTreeTable (const juce::String& field, const juce::String& separator) override;
    void dropTreeTables() override;
    FolderListing getFilesInFolder (const juce::String& folderPath) override;
    void exportTagsToMultiTags (const juce::String& folderPath, const juce::String& name);

    /** The column as the library spells it, or empty when the library has no such column. */
    juce::String findColumn (const juce::String& field);
    /** The facet field as the library spells it, or empty when it has no facet table. */
    juce::String findFacet (const juce::String& field);

    //==============================================================================================
    // Records

    int addRecord (Record record, bool checkExisting, int mode, bool dirty) override;
    /** Completes the record as addRecord does and converts its column values and tag lists, for
        the columns the library had when it last listed them (nothing when it has not yet). */
    PreparedRecord prepareNewRecord (QLCFDictionary& record) override;
    int addPreparedRecord (Record record, PreparedRecord prepared, bool dirty) override;
    int updateRecord (int recID, Record changes) override;
    void changeFilePath (int recID, const juce::String& newPath) override;
    Record getMetadataForRecID (int recID, bool skipEmpty, bool withoutArtwork) override;
    Record getMetadataForUMID (const juce::String& umid) override;
    int findRecIDByFilePath (const juce::String& path) override;
    std::vector<int> findRecIDsByFilePaths (const juce::StringArray& paths) override;
    juce::String filePathForRecID (int recID) override;
    juce::StringArray fieldsMissingFromLibrary (const juce::StringArray& fields) override;
    juce::String getPathnameForRecID (int recID) override;
    SharedStrings getFilePathsForFacetValue (const juce::String& folder) override;
    Record getRecordFields (int recID, const juce::StringArray& fields) override;
    void setSavepoint (const juce::String& name) override;
    void releaseSavepoint (const juce::String& name) override;
    void setDirtyFlag (int recID, bool dirty) override;

    /** Inserts one row of metadata; its id, or -1. With withTriggersSuspended the statement runs
        while the connection's triggers are suspended (the caller does their work). */
    juce::int64 insertRow (const ValueMap& values, bool withTriggersSuspended = false);
    int updateRow (int recordId, const ValueMap& values);
    int recIDForUMID (const juce::String& umid);
    Record readRecordFields (int recordId, const juce::StringArray& fields);
    juce::String readFieldText (int recordId, const juce::String& field);
    int getRecordCount();

    /** The statement text insertRow prepares for these columns. */
    juce::String buildInsertStatement (const juce::StringArray& columns) const;
    /** The statement text updateRow prepares for these columns. */
    juce::String buildUpdateStatement (const juce::StringArray& columns, int recordId) const;

    //==============================================================================================
    // Artwork links (the writer's part of the artwork store)

    int addArtwork (Record recordWithPicture) override;
    void setArtworkLink (int artworkID, int recID) override;
    int getPictureLink (int recordId);

    //==============================================================================================
    // Full-text index and distinct values, as far as the schema and the tree tables need them

    void createSearchIndex (const juce::StringArray& fields) override;
    void rebuildSearchIndex (const juce::StringArray& fields) override;
    void refreshFullTextColumns() override;
    juce::StringArray getFullTextColumns();
    juce::StringArray& getFullTextFields();
    SharedStrings getDistinctValues (const juce::String& field, const juce::String& whereField,
                                     const juce::String& whereValue) override;

    //==============================================================================================
    // Added columns and the spot library

    void addLocalisedCategoryColumns() override;
    juce::Result buildIXMLFields();
    void addSpotColumns();
    /** The registry of the spot items a swapped-in folder's records were made from (made by
        addSpotColumns); null for any other controller, which is a caller error. */
    QLSpotViewHolder* getSpotViewHolder() noexcept;
    void setTree (int recordId, const juce::ValueTree& tree);
    /** Empties the spot-item registry. */
    void clear();
    juce::ValueTree getTree (int recordId);
    Record spotItemMetadataForRecord (int recordId);

    //==============================================================================================
    // Result selections and facet-value queries

    int selectRecIDsJoined (const juce::String& condition, bool flag) override;
    int runResultQuery (const juce::String& sql, bool flag) override;
    SharedBits selectRecIDSet (const juce::String& sql) override;
    SharedBits selectRecIDsWhere (const juce::String& field, const juce::String& value, bool flagA, bool flagB) override;
    int whereAll() override;
    int whereAllByReleaseDate() override;
    int selectDateRange (const juce::String& field, juce::Time from, juce::Time to) override;
    int whereDirty() override;
    int whereEnteredSince (int timeValue) override;
    SharedStrings getFacetValuesForResults (const juce::String& field) override;
    int whereNewest (int count) override;
    juce::String whereAllRecIDs() override;
    int selectAllRecIDs() override;
    juce::String buildContainsClause (const juce::String& field, const juce::String& value) override;
    int buildRecIDListClause (const SearchCriteria& criteria, int mode) override;
    juce::Image getArtworkImageForRecID (int recID) override;
    void executeStatement (const juce::String& sql) override;
    juce::StringArray getFacetsWithValues() override;
    void clearArtworkGroupCache() override;
    juce::var getFieldsForRecID (int recID, const juce::String& field) override;

    /** "select <metadata>.RecID from <metadata> " and the condition, with "where " unless it is
        a join. */
    juce::String selectRecIDsStatement (const juce::String& condition) const;
    /** Values of the statement's column 0, an empty one as "n/a"; null when it fails. */
    SharedStrings readValueList (const juce::String& sql, const std::vector<boost::any>& binds);
    /** The qualified, quoted `<prefix>rdb_F`.`F` of a facet field F as stored. */
    juce::String facetValueColumn (const juce::String& facet) const;
    /** The distinct values of a facet (or else a column), both as stored, among the records that
        idSelect selects; of the whole library when idSelect is empty. */
    juce::String valueListStatement (const juce::String& facet, const juce::String& column, const juce::String& idSelect);
    /** The metadata column as the library spells it (the row id included); empty when unknown. */
    juce::String metadataColumn (const juce::String& field);
    /** The facet of that name as stored, or else the column; false when the library has neither. */
    bool findValueField (const juce::String& field, juce::String& facet, juce::String& column);
    /** The name of the temporary record-id table that narrowed selections join. */
    juce::String getTempRecIDTableName() const;
    /** The search request as SQL selecting record ids, with its text binds; false when it gives none. */
    bool buildSearchSQL (const juce::var& request, juce::String& sql, juce::StringArray& binds);

    //==============================================================================================
    // Browse summaries, launch pads and the multi-tag export (QLLibrarySummaries over this library)

    SharedDatabase buildBrowseTable (bool wholeLibrary, const juce::StringArray& facetFields) override;
    SharedDatabase buildLaunchPadByVolume() override;
    SharedDatabase buildLaunchPadByLibrary() override;
    SharedDatabase buildLaunchPadByManufacturer() override;
    void buildMultiTagDatabase (const juce::String& folder, const juce::String& name, ProgressCallback progress) override;

    //==============================================================================================
    // Artwork store: pictures, hashes, usage and groups

    void linkArtworkByHash (const juce::String& hash, int recID) override;
    void replaceArtwork (int artworkID, SharedBlock picture) override;
    void replaceArtworkByHash (const juce::String& hash, SharedBlock picture) override;
    SharedBlock getArtworkForHash (const juce::String& hash) override;
    SharedBlock getArtworkForRecID (int recID) override;
    juce::String hashForRecID (int recID) override;
    SharedStrings getAllArtworkHashes() override;
    SharedStrings getArtworkHashesForRecIDs (const juce::var& request) override;
    int getArtworkCount() override;
    void whereArtworkHash (const juce::String& hash) override;
    void whereArtworkHashes (const juce::StringArray& hashes) override;
    std::map<juce::String, SharedBlock> getArtworkUsage() override;
    std::map<juce::String, Record> getArtworkGroups (const juce::StringArray& fields) override;
    void removeOrphanArtwork();

    /** The artwork id stored under the hash, 0 when none. */
    int artworkIDForHash (const juce::String& hash);

    std::map<juce::String, Record> artworkGroupCache;

    //==============================================================================================
    // Playlists and their tree

    SharedStrings getPlaylistNames() override;
    juce::ValueTree getPlaylistTree() override;
    int findPlaylist (const juce::String& name) override;
    void addFileToPlaylist (const juce::String& path, const juce::String& playlistName) override;
    void addRecordToPlaylist (int recID, int playlistID) override;
    void addRecordToPlaylistByName (int recID, const juce::String& playlistName) override;
    void savePlaylist (const juce::BigInteger& recIDs, int playlistID) override;
    void removeRecordFromPlaylist (int recID, int playlistID) override;
    void removeRecordFromPlaylistByName (int recID, const juce::String& playlistName) override;
    SharedIds getPlaylistRecIDs (const juce::String& playlistName) override;
    void showPlaylist (const juce::String& playlistName) override;
    void deletePlaylist (int playlistID) override;
    void deletePlaylistByName (const juce::String& playlistName) override;
    void renamePlaylist (const juce::String& oldName, const juce::String& newName) override;

    /** The id of a new playlist of that name (not made unique), 0 on failure. */
    int createPlaylist (const juce::String& name);
    /** The name, or the first of name_1, name_2, ... that no playlist has (ignoring case). */
    juce::String makeUniquePlaylistName (const juce::String& name);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    juce::ValueTree playlistTree;

    //==============================================================================================
    // Record reads, export lines, deletion and counters

    juce::StringArray getCachedFacetNames() override;
    juce::String getFieldForRecID (int recID, const juce::String& field) override;
    boost::shared_ptr<QLCFArray> getFieldForRecIDs (const juce::BigInteger& recIDs, const juce::StringArray& fields) override;
    void deleteRecord (int recID) override;
    int beginTransaction() override;
    int endTransaction() override;
    double getLastTouchedDate() override;
    int getTotalRecordCount() override;
    /** Read on the controller's reading connection in steps of a few thousand records (see
        QLBackgroundReads); a library in memory answers at once. */
    void readDistinctValuesInBackground (const juce::String& field, std::function<void (SharedStrings)> done) override;
    void readTotalRecordCountInBackground (std::function<void (int)> done) override;
    bool isReadingLibraryOrder() override;
    void whenLibraryOrderRead (std::function<void()> done) override;
    /** Starts reading the kept listing of the whole library on the reading connection unless it
        is kept or being read already (see QLLibraryOrderCache::readInBackground). */
    void readLibraryOrderInBackground();
    /** whereAll's first screen from one short read, and its whole list on the reading connection
        in steps (QLSQLiteControllerFirstScreen.cpp). */
    bool whereAllFirst (int count) override;
    void readAllRecIDsInBackground (std::function<void (SharedIds)> done) override;
    juce::String getExportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, bool commaMode) override;
    int findRecIDByFieldValue (const juce::String& value, const juce::String& field) override;
    void incrementPopularity (int recID) override;
    juce::String buildColumnFilter (const juce::String& field, const juce::String& value, bool flagA, bool flagB) override;
    juce::ValueTree getFieldDescriptions() override;
    juce::String escapeString (const juce::String& text) override;
    juce::String quoteIdentifier (const juce::String& name) override;

    juce::String exportLineForRecID (int recID, const juce::StringArray& fields, bool withRecID, bool commaMode);

    //==============================================================================================
    // Field-value suggestions and value lists

    Record suggestFacetValues (const juce::String& typedText) override;
    juce::ValueTree getSuggestions (const juce::String& typedText) override;
    SharedStrings getFacetValuesForSearch (const juce::String& field, const juce::var& request) override;

    /** The words of a typed text: split at blanks, double-quoted stretches kept whole. */
    static juce::StringArray suggestionWords (const juce::String& typedText);
    /** Installs the Unicode like() on the current connection unless it is there already;
        suggestions rely on it. */
    void ensureUnicodeLike();

    //==============================================================================================
    // Saved lists and temporary id tables

    juce::String getListTable (const juce::String& listName);
    juce::String makeListTable (const juce::String& listName);
    std::unique_ptr<juce::BigInteger> loadListIDs (const juce::String& listName);
    juce::String getMultiTagTable (const juce::var& value);
    juce::String makeMultiTagTable (const juce::var& value, const juce::String& tableName);
    juce::String getVectorTable (const juce::var& vector);
    juce::String makeVectorTable (const juce::var& vector);

    /** Answered by the multi-tag database: the ids of the records a request's multi-tag value
        matches. */
    boost::signals2::signal<SharedBits (const juce::var&)> multiTagLookup;

    //==============================================================================================
    // Advanced-find criteria clauses

    juce::String buildCriteriaQuery (SearchCriteria criteria, int mode);

    //==============================================================================================
    // Maintenance and filter clauses

    void removeOrphanFacetValues (const juce::String& facetField) override;
    void removeOrphanTags (SharedStrings fields) override;
    void clearLibrary() override;
    juce::String buildFilterClause (const juce::String& field, const juce::String& value, bool like, bool exclude, bool useFacet) override;
    juce::String buildFilterClauseForValues (const juce::String& field, const juce::StringArray& values, bool like, bool exclude, bool useFacet);
    juce::String whereDateRange (const juce::String& field, juce::Time from, juce::Time to) override;
    SharedIds getReleaseGroups (juce::Time since) override;

    //==============================================================================================
    // Search query builder and search run

    juce::var getSearchTerms (const juce::var& request) override;
    void buildSearchQuery (const juce::var& request, juce::String& sql, juce::StringArray& binds);
    void searchOrderedByLibrary (const juce::var& request) override;
    int runSearchQuery (const juce::String& sql, const juce::StringArray& binds);
    /** Makes the library order index of the open library where it is missing, or rebuilds it
        where it differs, and starts reading the kept listing of the whole library from it in the
        background; run when a library file is opened. */
    void prepareLibraryOrder();
    bool createTempRecIDTable (std::vector<int>* recIDs) override;
    bool createTempTableFromResults() override;

    //==============================================================================================
    // Facet weighting and result ordering

    void setFacetWeighting (SharedStrings values, const juce::String& facetField) override;
    SharedStrings getLibraryWeighting() override;
    juce::String buildOrderClause() override;
    void recIDsInTempTableOrdered() override;
    void orderRecIDs (std::vector<int>& recIDs) override;
    void recIDsInTempTable (std::vector<int>& recIDs) override;

    //==============================================================================================

    /** The prepared statement for the exact text, shared by every caller; empty without a
        connection or when the text does not prepare. */
    boost::shared_ptr<SQLiteStatement> getCachedStatement (const juce::String& sql);

    SharedDatabase getDatabase() const  { return database; }

    /** The text with every "#" replaced by tablePrefix. */
    juce::String withPrefix (const juce::String& sqlTemplate) const;
    /** The name in backticks, with any backtick inside it doubled. */
    static juce::String quoteName (const juce::String& name);

    juce::String tablePrefix;
    juce::CriticalSection controllerLock;
    SharedDatabase database;
    juce::String databaseUUID;
    SharedStrings columnNamesCache, facetTableNamesCache, textColumnNamesCache, tableNamesCache;
    /** The columns list the writer last wrote with, as a set (columnSetOf; under controllerLock). */
    SharedStrings writerColumnSource;
    std::unordered_set<juce::String> writerColumns;
    juce::HashMap<juce::String, int> fieldTypes { 101 };
    juce::StringArray rdbFields;
    juce::HashMap<juce::String, boost::shared_ptr<SQLiteStatement>> statementCache { 101 };
    juce::CriticalSection statementCacheLock;
    std::unique_ptr<QLSpotViewHolder> spotItems;
    /** The last listing of the whole library in library order (see QLLibraryOrderCache). */
    std::shared_ptr<QLLibraryOrderCache> libraryOrderCache;
    // The record writer's recent insert column lists with their statement texts, newest first,
    // and its facet texts.
    std::vector<std::pair<juce::StringArray, juce::String>> insertTexts;
    static constexpr size_t insertTextsKept = 8;
    std::map<juce::String, std::pair<juce::String, juce::String>> facetLinkTexts;
    /** What the triggers do for a new record, read when the writer last suspended them. */
    QLInsertTriggerPlan insertPlan;
    /** The file the connection was opened on; none for a library in memory. */
    juce::File libraryFile;
    /** The reads of libraryFile on a connection of their own, made at the first one. */
    std::unique_ptr<QLBackgroundReads> backgroundReads;
    /** SQLite's check of the whole file, begun when it opened (QLLibraryFileCheck::wholeFileCheck). */
    std::unique_ptr<QLBackgroundReads> fileCheck;

private:
    /** Puts a new connection (or none) in place of the old one, and drops everything that was
        prepared or read from the old one. */
    void replaceDatabase (SharedDatabase newDatabase);
    void clearNameCaches();
    /** The reading connection's queue for the open file, or null for a library in memory. */
    QLBackgroundReads* getBackgroundReads();
    /** A write or commit failed on the connection: its words (the library, the disk's condition
        or SQLite's reason, and what was lost) are remembered and logged, and the first failure
        since the last good write is shown in a "Database error" box unless the caller reports it. */
    void noteLibraryWriteFailure (const juce::String& whatWasLost);

    // The name caches are read without controllerLock while a writer on another thread may
    // replace them, so the pointers themselves are loaded and stored atomically.
    static SharedStrings loadCache (const SharedStrings& cache)        { return boost::atomic_load (&cache); }
    static void storeCache (SharedStrings& cache, SharedStrings value)
    {
        boost::atomic_store (&cache, std::move (value));
        ++nameCacheChanges;
    }
    /** Counts the stores into any controller's name caches: a thread that kept what it loaded
        knows it still stands while the count has not moved. */
    static std::atomic<juce::uint64> nameCacheChanges;
    /** Tells this controller from every other one made in the process, also one made later at
        the same address. */
    const juce::uint64 serial;
    SharedStrings readNameList (const juce::String& sql, const juce::String& stripUpTo);
    void fillColumnCaches();
    /** The cached list, or the one fill() puts in the cache under controllerLock. */
    SharedStrings cachedNames (SharedStrings& cache, const std::function<void()>& fill);
    /** A row's columns, pointing at the row's own keys where they are the library's spelling. */
    struct KnownColumns
    {
        std::vector<const juce::String*> names;
        std::deque<juce::String> respelled;   // the library's spelling of the other keys
        juce::StringArray toArray() const;
        bool operator== (const juce::StringArray& other) const;
    };
    /** The map's keys that are columns, as the library spells them, with their values. */
    bool selectKnownColumns (const ValueMap& values, KnownColumns& columns, std::vector<const boost::any*>& bound);

    juce::String resolveTemplateName (lua_State* L, const juce::String& name);

    /** The record's "_Tags" entries with text, each key (whose rest names the tag type) with its text. */
    using TagEntries = std::vector<std::pair<juce::String, juce::String>>;

    /** Of a columns list, the columns a record's own entries fill (not the writer's own), by their
        UTF-16 text, the form a record's keys have: a key is matched without making a string of
        it. Made whole by the thread that first needs it for a list, then only read. */
    struct RecordColumnIndex
    {
        SharedStrings source;
        std::deque<std::u16string> texts;   // what the keys of columns view
        std::unordered_map<std::u16string_view, juce::String> columns;
    };
    /** The index of the columns list (the one last made when it is of that list). */
    std::shared_ptr<const RecordColumnIndex> recordColumnIndexOf (const SharedStrings& columns);
    std::shared_ptr<const RecordColumnIndex> recordColumnIndex;   // atomic_load and atomic_store only
    std::mutex recordColumnIndexLock;                            // held while one is made

    /** What one walk of a record gives the writer: its entries that are columns, converted, and
        its tag lists. */
    struct RowValues
    {
        ValueMap values;
        TagEntries tags;
        // A write that brings no tag list, as an edit of other fields, leaves the record's tags.
        bool bringsTagLists = false;
    };
    static void collectRowValues (const QLCFDictionary& record, const RecordColumnIndex& index, RowValues& row);

    /** A new record's row values, made by prepareNewRecord for the record and columns list named. */
    struct PreparedRow : RecordPreparation
    {
        const QLCFDictionary* record = nullptr;
        SharedStrings columns;
        RowValues row;
    };
    /** The prepared row the next writeRecord of its record on this thread takes (set by
        addPreparedRecord for the addRecord it makes). */
    static thread_local PreparedRow* preparedForNextWrite;
    /** The record's tag links made anew from the write's tag lists (the lists with text). */
    void writeTags (const TagEntries& tags, int recordId, const juce::StringArray& tableNames);
    /** Suspends the triggers for inserting new records inside the caller's transaction when every
        trigger that fires on an insert is one whose work the writer can do (QLInsertTriggerPlan);
        true when the next insert may run without them. */
    bool beginTriggerFreeInsert();
    /** The triggers' work for the record just inserted without them: the change log and the
        full-text index. When a part fails the row is taken back and false returned, leaving the
        library as it was before the insert. */
    bool completeTriggerFreeInsert (int recordId);
    /** Runs the statement with the record id bound to ?1, let through the suspended triggers. */
    bool runWithTriggersSuspended (const juce::String& sql, int recordId);
    /** The statement texts of the facet lookups and inserts of one facet, made once per facet. */
    const std::pair<juce::String, juce::String>& facetLinkSQL (const juce::String& facet);
    void addFacetLinks (const QLCFDictionary& record, ValueMap& values);
    /** The column's value in the value map, by the stored object's kind. */
    static void convertValue (const juce::String& column, CFTypeRef value, ValueMap& values);
    /** The names of the columns list as a set, made again when the list is another. */
    const std::unordered_set<juce::String>& columnSetOf (const SharedStrings& columns);
    /** Runs the cached statement; with letThroughSuspendedTriggers it also runs while the triggers
        are suspended (for writes of tables without triggers). */
    bool runCached (const juce::String& sql, const std::map<int, boost::any>& binds, bool letThroughSuspendedTriggers = false);

    /** The first row of a statement made for this one query; empty when it fails or has none. */
    SQLiteRow firstRow (const juce::String& sql, const std::map<int, boost::any>& binds = {});
    /** One column of every row, as text; empty when the statement fails. */
    juce::StringArray columnTexts (const juce::String& sql, const std::map<int, boost::any>& binds = {}, int column = 0);
    SQLiteRow queryCached (const juce::String& sql, const std::map<int, boost::any>& binds);

    JUCE_DECLARE_NON_COPYABLE (QLSQLiteController)
};
