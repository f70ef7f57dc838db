#pragma once

#include "mysql/handler/MySQLHandler.h"
#include "mysql/client/MySQLResult.h"
#include "mysql/client/MySQLStatement.h"
#include "mysql/controller/QLSharedWrites.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLCFDictionary;
struct lua_State;

/**
    The database controller over one library database of a shared MySQL server: the server
    check at construction, the list of library databases, selecting, creating and dropping them
    with their identity and permissions, the library schema from the Lua templates, the facet
    tables and the full-text index. Every operation that reaches the server holds the mysql lock
    (the connection's `lock`) from its first statement to its last; failures are logged through
    checkError, reported on `serverError` on the message thread, and answered with the
    operation's empty value.

    Names that reach SQL as identifiers (databases, fields, templates' columns) are always
    written through quoteName; values are bound or escaped.
*/
class QLMySQLController : public MySQLHandler
{
public:
    // Both bases name the record type.
    using Record = QLDatabaseController::Record;

    explicit QLMySQLController (MySQLConnection::Ptr connection);
    ~QLMySQLController() override;

    /** Makes MySQLHandler::create build this controller and QLMySQLWaveformBuilder::create its
        overview pool (start-up). */
    static void install();

    //==============================================================================================
    // Construction, server checks and databases.

    /** The server's variables by name, null when they cannot be read. */
    boost::shared_ptr<QLCFDictionary> getServerVariables();
    /** The warnings about the server's settings, "unable to retrieve server variables" when
        there are none to judge. */
    juce::String checkServerVariables();
    /** The warnings about these variables (null: none could be read). */
    static juce::String judgeServerVariables (const QLCFDictionary* variables);

    boost::shared_ptr<juce::StringArray> refreshDatabaseList();
    boost::shared_ptr<juce::StringArray> getDatabaseList() const  { return databaseList; }
    /** The name of the library database of that identity, empty when none is known. */
    juce::String getDatabaseNameForUUID (const juce::String& uuid) const;
    juce::StringArray getDatabaseNames() override;
    void dropDatabase (const juce::String& name) override;
    bool useDatabase (const juce::String& name);

    /** The permission document, restricted to the databases on the server (under their
        spelling there). */
    juce::var readPermissions() override;

    juce::Result selectDatabase (const juce::String& name) override;
    juce::Result createDatabase (const juce::String& name, const juce::String& templateName, bool inMemory) override;
    juce::String getDatabaseUUID() override;
    SharedBits selectRecIDSet (const juce::String& sql) override;
    SharedStrings getColumnNames() override;
    SharedStrings getTextColumnNames() override;
    juce::StringArray getCachedFacetNames() override;
    SharedStrings getFacetTableNames() override;
    /** The search box's suggestions: playlists and facet values holding every typed word (at
        most 20 of each), an invalid tree when none do. */
    juce::ValueTree getSuggestions (const juce::String& typedText) override;
    juce::String quoteIdentifier (const juce::String& name) override;
    juce::String escapeString (const juce::String& text) override;
    void clearArtworkGroupCache() override;
    void refreshFullTextColumns() override;
    void buildTreeTable (const juce::String& field, const juce::String& separator) override;
    bool hasVoteColumns() override;

    /** The statement of that text from the current database's cache, reset for new values;
        prepared (and cached, even when it failed) on first use. Without a selected database
        it is prepared afresh. Null when it cannot be prepared. */
    MySQLConnection::SharedStatement getCachedStatement (const juce::String& sql);

    //==============================================================================================
    // Reading records.

    Record getMetadataForRecID (int recID, bool stripEmptyValues, bool skipArtwork) override;
    Record getRecordFields (int recID, const juce::StringArray& fields) override;
    boost::shared_ptr<QLCFArray> getFieldForRecIDs (const juce::BigInteger& recIDs, const juce::StringArray& fields) override;
    juce::String getFieldForRecID (int recID, const juce::String& field) override;
    juce::var getFieldsForRecID (int recID, const juce::String& field) override;
    int findRecIDByFieldValue (const juce::String& value, const juce::String& field) override;
    int findRecID (const juce::String& field, const juce::String& value) override;
    boost::shared_ptr<int> findRecIDByValue (const juce::String& field, const juce::String& value) override;
    /** The whole record (stripped, with artwork) whose field holds the value; null when none. */
    Record findRecordByValue (const juce::String& field, const juce::String& value);
    int findRecIDByUMID (const juce::String& umid) override;
    Record getMetadataForUMID (const juce::String& umid) override;
    int findRecIDByFilePath (const juce::String& path) override;
    juce::String filePathForRecID (int recID) override;
    juce::StringArray fieldsMissingFromLibrary (const juce::StringArray& fields) override;
    juce::String getFilePathForRecID (int recID);
    juce::String getPathnameForRecID (int recID) override;
    int getWaveformLinkForRecID (int recID);
    int getTotalRecordCount() override;
    double getLastTouchedDate() override;
    bool hasTrackColourColumn() override;
    bool hasMarkerListColumn() override;
    /** A result row as one line of CSV (commaMode) or tab-separated text. */
    juce::String getExportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, bool commaMode) override;
    /** A result row as one tab-separated line, every field as stored (line feeds of Lyrics as
        "|"), with the picture hash last when asked. */
    juce::String getAlternateExportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, bool withArtworkHash) override;

    //==============================================================================================
    // Writing and importing records.

    /** Writes the record as one bound INSERT IGNORE (recID below 1) or UPDATE IGNORE, with the
        derived time fields, facet links, tags and picture; the id written, 0 when nothing was.
        The facet rows and tag names are made first and the tag links right after the row, so
        that a new record is whole or absent: a row whose links cannot be written is removed
        again (at once, or once the server answers again). A lost link is reconnected within
        the reconnect window and the record written again with statements of the new session;
        when the server stays away the error is reported and, until it answers again (asked at
        most once a second), records are refused at once without reaching it. */
    int writeRecord (int recID, Record record, bool dirty, const juce::String& umid);
    /** How long a write waits for a lost server to come back before it gives up (15 s). */
    void setReconnectWindow (int milliseconds) noexcept  { reconnectWindowMs = juce::jmax (0, milliseconds); }
    /** True after a write gave up on the server, until it answers again. */
    bool isServerUnreachable() const noexcept  { return serverLostAt > 0.0; }
    int addRecord (Record record, bool checkExisting, int mode, bool dirty) override;
    /** Adds the file's record or, by mode, leaves (0), completes and updates (1) or updates
        (other modes) the record already stored for its path; mode 3 always adds. */
    int importRecord (Record record, bool withWaveform, int mode, bool dirty);
    int updateRecord (int recID, Record changes) override;
    void changeFilePath (int recID, const juce::String& newPath) override;
    void changeFilePath (int recID, const juce::String& newPath, bool updateWaveforms);
    void deleteRecord (int recID) override;
    void setDirtyFlag (int recID, bool dirty) override;
    void incrementPopularity (int recID) override;
    /** The select of record ids that meets the criteria: all of them (mode 0) or any (mode 1). */
    juce::String buildCriteriaQuery (const SearchCriteria& criteria, int mode);
    /** Now in local time as "YYYY-MM-DD HH:MM:SS". */
    static juce::String currentDateTimeText();

    //==============================================================================================
    // The shared waveform store `ql_waveforms` (made where the server lacks it): per path one `waveform` row
    // (the zlib-compressed first channel), its PNG picture in `waveformreps` and the archived
    // channels in `multioverviews`.

    using Blocks = juce::Array<boost::shared_ptr<juce::MemoryBlock>>;

    /** A thread building the overviews of queued records one by one (QLMySQLWaveformThread.h). */
    class WaveformBuilder;

    /** The id of the overview stored for the file's path; when none is, the overview is taken
        from the local cache or decoded from the file, stored with its channels and picture, and
        its new id answered. 0 when the file is missing, has no overview or nothing was stored.
        The mysql lock is held only for the statements; the files that the pool's threads finish
        while one of them stores go to the server in one transaction. */
    virtual int buildWaveform (const juce::String& path, int width, int height, juce::Colour colour);
    void setWaveformLink (int waveformID, int recID);
    /** Given the new overview's id (0 when none was stored), the further records to link to it. */
    using WhenWaveformStored = std::function<std::vector<int> (int waveformID)>;
    /** buildWaveform for a path the caller has just found unstored, without waiting for the
        write: the overview is computed, then handed to whichever thread writes next, which
        links the records given (and those whenStored answers) in the turn that stores it.
        False when there is nothing to store (whenStored is then never called); otherwise
        whenStored is called once, on the writing thread, holding the mysql lock. */
    bool handUnstoredWaveform (const juce::String& path, int width, int height, juce::Colour colour, const std::vector<int>& recordsToLink,
                               WhenWaveformStored whenStored);
    /** The ids stored for the paths, by path (a path with none is left out), 64 paths a
        statement. False, with "MySQL Statement prepare failed" logged, when the lookup cannot be
        prepared. */
    bool findStoredWaveforms (const juce::StringArray& paths, std::map<juce::String, int>& ids);
    /** setWaveformLink for each (waveform id, record id): the links that every thread queued
        meanwhile are written together, 64 a statement; returns once these are written. */
    void setWaveformLinks (const std::vector<std::pair<int, int>>& links);
    /** Archives the channels into `multioverviews` under the path's hash: 1 when asked to skip a
        stored hash and it is stored, -1 when nothing could be written, else the insert id. */
    int storeMultiOverviews (const juce::String& path, Blocks overviews, bool skipWhenStored);
    Blocks getMultiOverviews (const juce::String& path) override;
    /** Makes the server's shared waveform store, `ql_waveforms` with its tables `waveform`,
        `waveformreps` and `multioverviews`, where it is missing (a server's first library, or
        one whose store was never made); a store that is there is left as it is. */
    void ensureWaveformStore();
    void storeWaveformRep (SharedBlock png, int waveformID);

    //==============================================================================================
    // Multi-tags.

    /** Adds a tag row per new tag path of the record's "_Tags<family>" keys and one link per
        path to the record; false when a statement failed. */
    bool storeTags (Record record, int recID);
    /** The records linked to the tag path of the family (the application controller passes
        the family first). */
    SharedBits buildTagClause (const juce::String& family, const juce::String& tagPath) override;
    bool hasMultiTags (bool refresh) override;
    void removeOrphanTags (SharedStrings fields) override;
    /** Writes every record's derived tags into the local tag file <folder>/MultiTags/<name>.sqlite. */
    void buildMultiTagDatabase (const juce::String& folder, const juce::String& name, ProgressCallback progress) override;

    //==============================================================================================
    // The artwork store.

    using ArtworkUsage = std::map<juce::String, SharedBlock>;

    juce::String hashForRecID (int recID) override;
    SharedBlock getArtworkForHash (const juce::String& hash) override;
    SharedBlock getArtworkForRecID (int recID) override;
    juce::Image getArtworkImageForRecID (int recID) override;
    juce::String getArtworkHashForFieldValue (const juce::String& field, const juce::String& value) override;
    int getArtworkCount() override;
    SharedStrings getAllArtworkHashes() override;
    SharedStrings getArtworkHashesForRecIDs (const juce::var& request) override;
    /** The usage map as cached (rebuilt when the cache is missing or empty). */
    ArtworkUsage getArtworkUsage() override;
    /** Which records use which picture: hash -> the LZ4-packed bit set of record ids (bit 0
        alone for an unused picture), from `artcache` unless rebuilt, which stores it there. */
    ArtworkUsage getArtworkUsage (bool rebuild);
    ArtworkUsage loadArtworkUsageCache();
    void saveArtworkUsageCache (ArtworkUsage usage);
    void removeOrphanArtwork();
    int addArtwork (Record recordWithPicture) override;
    void replaceArtwork (int artworkID, SharedBlock picture) override;
    void replaceArtworkByHash (const juce::String& hash, SharedBlock picture) override;
    void linkArtworkByHash (const juce::String& hash, int recID) override;
    void setArtworkLink (int artworkID, int recID) override;

    //==============================================================================================
    // Library schema and maintenance.

    void buildMetadataTable (const juce::String& templateName);
    void createLibraryTables();
    void addLocalisedCategoryColumns() override;
    void addTextColumn (const juce::String& column) override;
    void ensurePictureLinkIndex();
    void createVotesTable();
    SharedStrings getMBTableNames() override;
    void clearLibrary() override;

    //==============================================================================================
    // Facets.

    void loadColumnNames();
    void loadFacetNames();
    void createFacetTable (const juce::String& facetField, int width) override;
    SharedStrings getFacetValuesForResults (const juce::String& field) override;
    SharedStrings getFacetValuesForSearch (const juce::String& field, const juce::var& request) override;
    juce::StringArray getFacetsWithValues() override;
    void removeOrphanFacetValues (const juce::String& facetField) override;
    SharedStrings getDistinctValues (const juce::String& field, const juce::String& whereField, const juce::String& whereValue) override;
    SharedStrings getFilePathsForFacetValue (const juce::String& folder) override;
    void setFacetWeighting (SharedStrings values, const juce::String& facetField) override;
    SharedStrings getLibraryWeighting() override;

    //==============================================================================================
    // Browse store, launch pads and release groups, grouped on the server into in-memory stores.

    SharedDatabase buildBrowseTable (bool wholeLibrary, const juce::StringArray& facetFields) override;
    SharedDatabase buildLaunchPadByCategory() override;
    SharedDatabase buildLaunchPadByManufacturer() override;
    SharedDatabase buildLaunchPadByLibrary() override;
    SharedDatabase buildLaunchPadByVolume() override;
    SharedDatabase buildLaunchPadForLibrary (const juce::var& library) override;
    SharedDatabase buildLaunchPadForResults() override;
    SharedIds getReleaseGroups (juce::Time since) override;

    //==============================================================================================
    // Artwork groups, admin picks and file types.

    std::map<juce::String, Record> getArtworkGroups (const juce::StringArray& fields) override;
    juce::ValueTree findMinRecIDPerArtworkVolume() override;
    /** Adds every (Library, Volume) pair of the library that the store lacks to its `adminpicks`
        and a `shipment` row; false when the library has no facets. */
    bool recordAdminPicks (SharedDatabase store) override;
    /** The records of the store's picked volumes, shipped or not as asked. */
    juce::BigInteger getAdminPicks (QLSQLite* store, bool shipped) override;
    void getAudioFileTypes (juce::StringArray& types) override;

    //==============================================================================================
    // Search: the request to SQL.

    /** The record-id select of a search request (empty when it asks for nothing), with the
        values its placeholders take appended to values in placeholder order. Reads the
        request's words only through the "ftterm" that getSearchTerms wrote, or translates a
        lone "term"; never touches the result list. */
    virtual juce::String buildSearchQuery (const juce::var& request, juce::StringArray& values);
    /** Prepares the select, binds the values as texts at 1, 2, ..., and makes its ids the
        result list; the number of ids (0 on any failure, which still announces the emptied
        list). */
    int runSearchQuery (const juce::String& sql, const juce::StringArray& values);
    void searchOrderedByLibrary (const juce::var& request) override;
    juce::var getSearchTerms (const juce::var& request) override;

    //==============================================================================================
    // Clauses, runners and temporary id tables.

    int selectRecIDsJoined (const juce::String& condition, bool flag) override;
    int runResultQuery (const juce::String& sql, bool flag) override;
    int whereAll() override;
    int whereAllByReleaseDate() override;
    int whereDirty() override;
    int whereEnteredSince (int timeValue) override;
    int whereNewest (int count) override;
    juce::String whereDateRange (const juce::String& field, juce::Time from, juce::Time to) override;
    int selectDateRange (const juce::String& field, juce::Time from, juce::Time to) override;
    juce::String whereAllRecIDs() override;
    int selectAllRecIDs() override;
    /** The condition of a search expression over the full-text columns; "RecID>0" when blank. */
    juce::String whereAllRecIDs (const juce::String& expression);
    int searchExpression (const juce::String& expression);
    int buildRecIDListClause (const SearchCriteria& criteria, int mode) override;
    void selectAlbumOfRecord (int recID) override;
    void whereArtworkHash (const juce::String& hash) override;
    void whereArtworkHashes (const juce::StringArray& hashes) override;
    void recIDsInTempTableOrdered() override;
    void recIDsInTempTable (std::vector<int>& recIDs) override;
    bool createTempRecIDTable (std::vector<int>* recIDs) override;
    bool createTempTableFromResults() override;
    /** The name of the temporary id table: empty before the first fill, then 32 hexadecimal
        digits, the same for the whole process. */
    juce::String getTempTableName() const  { return tempTableName; }
    /** Fills the request's "vec" list into a MEMORY table of its own (named after its "umid")
        and answers the table's name; empty when the list is empty or cannot be stored. */
    juce::String tempTableForVector (const juce::var& vec);
    juce::String buildFilterClause (const juce::String& field, const juce::String& value, bool contains, bool negate, bool useFacet) override;
    juce::String buildColumnFilter (const juce::String& field, const juce::String& value, bool contains, bool negate) override;
    juce::String likeClause (const juce::String& field, int number) override;
    juce::String buildContainsClause (const juce::String& field, const juce::String& value) override;
    juce::String buildOrderClause() override;
    SharedBits selectRecIDsWhere (const juce::String& field, const juce::String& value, bool contains, bool negate) override;
    SharedBits selectRecIDsIn (const SearchCriteria& criteria, int mode) override;
    juce::String getFieldForResultIndex (const juce::String& field, int resultIndex) override;
    FolderListing getFilesInFolder (const juce::String& folderPath) override;

    //==============================================================================================
    // Suggestions and playlists.

    Record suggestFacetValues (const juce::String& typedText) override;
    /** "facets": facet field -> up to 20 of its values holding every word, ordered; null when
        a statement cannot be prepared. */
    Record findFacetValues (const juce::String& typedText);
    /** The name, or the name + "_" + the smallest number from 1 that no playlist uses. */
    juce::String uniquePlaylistName (const juce::String& name);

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
    /** A new playlist row of that name; its id, 0 on failure. */
    int createPlaylist (const juce::String& name);

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    //==============================================================================================
    // Full-text index and field descriptions.

    void rebuildSearchIndex (const juce::StringArray& fields) override;
    void createSearchIndex (const juce::StringArray& fields) override;
    void loadSearchIndexColumns();
    void loadTextColumns();
    juce::ValueTree getFieldDescriptions() override;
    std::map<juce::String, juce::var>& getFieldDescriptionMap (bool refresh);

    /** A name as an SQL identifier: between backticks, inner backticks doubled. */
    static juce::String quoteName (const juce::String& name);
    /** `database`.`table` of the current database. */
    juce::String qualified (const juce::String& table) const;

    juce::StringArray columnNames, facetNames, textColumnNames, searchIndexColumns;
    juce::String databaseUUID;
    /** The temporary table of record ids (`_tempRecID`) that createTempRecIDTable fills. */
    juce::String tempTableName;

private:
    /** The statements of one selected database: the whole-record read, the insert the writer
        prepared last (keyed by the hash code of its text) and the others by their text, all of
        one server session. */
    struct StatementCache
    {
        juce::uint64 sessionId = 0;
        MySQLConnection::SharedStatement recordStatement;
        MySQLConnection::SharedStatement lastWriteStatement;
        int lastWriteHash = -1;
        juce::HashMap<juce::String, MySQLConnection::SharedStatement> statements { 101 };

        void flush();
    };

    struct DatabaseCacheEntry
    {
        juce::StringArray columnNames, textColumnNames, searchIndexColumns, facetNames;
        std::map<juce::String, juce::var> fieldDescriptions;
        juce::String databaseUUID;
    };

    /** A launch-pad store: the table made, then one row per group of the server statement
        (its values bound as texts at 1, 2, ...), bound by the pad's kind. */
    SharedDatabase fillLaunchPad (const juce::String& tableSQL, const juce::String& insertSQL, const juce::String& select,
                                  const juce::StringArray& values, int kind);

    /** The two text forms of a result row. The export form skips a "RecID" field, drops tabs
        and line breaks from the values (those of Lyrics become "|") and, in comma mode, quotes
        them as CSV; the stored form keeps every field as stored (line feeds of Lyrics as "|"),
        tab-separated, with the picture hash last when asked. */
    struct ExportLineForm
    {
        bool commaMode = false;
        bool asStored = false;
        bool withArtworkHash = false;
    };
    juce::String exportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, ExportLineForm form);

    enum class WriteOutcome { written, unchanged, refused, lost };

    /** One attempt of writeRecord; result is the id written (0 for none). */
    WriteOutcome writeRecordOnce (int recID, const Record& record, bool dirty, const juce::String& umid, int& result);
    /** The tag rows of the record's tag paths, made where missing; false when the link to the
        server was lost (a path whose row cannot be made otherwise is left out). */
    bool resolveTagIDs (const QLCFDictionary& record, std::vector<int>& tagIDs, std::vector<int>* created = nullptr);
    /** Removes those of the tag rows that no link uses (the rows a refused write made). */
    void removeUnlinkedTags (const std::vector<int>& tagIDs);
    /** One link row per tag to the record, in one statement. */
    bool linkTags (const std::vector<int>& tagIDs, int recID);
    /** The statement cache, emptied and begun again when the connection is in a new session. */
    StatementCache* currentStatements();
    /** After a failed statement: whether the link to the server was lost or the session
        changed since `session` (a ping tells a refused statement from a dead server). */
    bool lostConnection (MySQLStatement* statement, juce::uint64 session);
    /** Pings the server until it answers or the reconnect window ends; on an answer the stale
        statements go and a half-written record is removed. False, with the error reported,
        when the server stays away. */
    bool recoverConnection (const juce::String& caption);
    /** Tells the user (once an outage, through serverError) that a search could not reach
        the server and the list kept what it showed. */
    void tellSearchUnreachable();
    /** False while the server is known to be away and not due to be asked again. */
    bool serverReachable();
    /** Removes the new record an interrupted write left (by its row id or its UMID) with its
        tag links; false when the server cannot be asked. */
    bool removeHalfWrittenRecord();
    /** What a new session of the current library starts with: after a lost link, the check of
        the library's tables; always, the records that writers who are gone left without their
        links. */
    void beginSession (bool afterLostLink);
    /** Checks the library's MyISAM tables that were not closed properly and repairs those the
        server marks as crashed; tells the user which ones need a repair it could not make. */
    void repairCrashedTables();
    /** Removes the new records whose writers marked them in `pendingwrites` and went away
        (their session lock is free) before all their tag links were written. */
    void removeAbandonedRecords();
    /** Marks (or unmarks) the new record of that UMID as being written with that many tag
        links; false when the link to the server was lost. */
    bool markPendingRecord (const juce::String& umid, int links, juce::uint64 session);
    void unmarkPendingRecord (const juce::String& umid);
    /** Gives the facet's value table a unique key on the value, after moving the records of
        values stored twice onto one row (libraries written by clients that raced). */
    void ensureUniqueFacetValues (const juce::StringArray& facets);
    /** Moves the records linked to a value stored more than once onto its first row and
        deletes the others; the number of rows deleted. */
    int mergeFacetTwins (const juce::String& facet);
    /** Fills the temporary id table (made anew) with the ids; false, with the caption of the
        step that failed, when a statement failed. */
    bool fillTempRecIDTable (const std::vector<int>& recIDs, juce::String& failedStep);
    int lookUpRecIDByFilePath (const juce::String& path, bool& lost);
    /** Logs the message and shows it through serverError on the message thread. */
    void reportServerError (const juce::String& message);
    /** Logs the message and tells it through serverNotice on the message thread. */
    void reportServerNotice (const juce::String& message);

    /** A file's overview ready to be stored: everything computed, nothing sent yet. */
    struct PendingWaveform
    {
        juce::String path, hash, waveformHash;
        SharedBlock archive, compressed, png;
        int length = 0, id = 0;
        std::vector<int> recordsToLink;
        WhenWaveformStored whenStored;
    };

    /** Stores the overviews of a batch, all in one transaction (holding the mysql lock): one
        commit for the files that the pool's threads finished meanwhile; then links the records
        waiting on them. */
    void storeWaveforms (const std::vector<std::shared_ptr<PendingWaveform>>& batch);
    /** Everything buildWaveform stores for an unstored path; null when there is nothing to store. */
    std::shared_ptr<PendingWaveform> computeWaveform (const juce::String& path, const juce::String& hash, int width, int height, juce::Colour colour);
    /** Each (waveform id, record id), 64 records a statement (holding the mysql lock). */
    void writeWaveformLinks (const std::vector<std::pair<int, int>>& links);

    /** Runs a prepared statement with the values bound as texts; null when it fails. */
    MySQLConnection::SharedStatement run (const juce::String& sql, const juce::StringArray& values = {});
    /** The first column of every row of a prepared statement, null when it fails or has none. */
    SharedStrings readColumn (const juce::String& sql, const juce::StringArray& values = {}, const juce::String& emptyAs = {});
    juce::String facetSpelling (const juce::String& field) const;
    void runTemplateMethod (lua_State* L, const char* method, const juce::String& templateName, int results);

    boost::shared_ptr<juce::StringArray> databaseList;
    juce::HashMap<juce::String, juce::String> databaseByUUID { 101 };
    std::map<juce::String, juce::var> fieldDescriptions;
    bool addingRecords = false;
    bool belongsToPlaylistTree (const juce::ValueTree& node) const;
    /** Inserts the ids into the table, at most 2000 a statement; false after the first error. */
    bool insertIds (const juce::String& table, const std::vector<int>& ids, const juce::String& caption);

    juce::ValueTree playlistTree { "1" };
    std::map<juce::String, boost::shared_ptr<QLCFDictionary>> artworkGroupCache;
    std::unique_ptr<std::map<juce::String, boost::shared_ptr<DatabaseCacheEntry>>> databaseCache;
    std::unique_ptr<StatementCache> statementCache;

    int reconnectWindowMs = 15000;
    double serverLostAt = 0.0, lastProbeAt = 0.0;
    /** A new record whose write was interrupted: its row id when known, and its UMID. */
    int halfWrittenRecID = 0;
    juce::String halfWrittenUMID;
    bool hasHalfWrittenRecord = false;
    /** Whether the library has the table in which new records are marked while their links
        are written (an account that may not create it writes unmarked). */
    bool pendingTableReady = false;
    bool startingSession = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    QLSharedWrites<PendingWaveform> pendingWaveforms { 64 };
    QLSharedWrites<std::vector<std::pair<int, int>>> pendingLinks { 64 };

    JUCE_DECLARE_NON_COPYABLE (QLMySQLController)
};
