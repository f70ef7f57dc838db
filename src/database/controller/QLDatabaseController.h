#pragma once

#include "database/controller/DatabaseProvider.h"
#include "search/query/SearchCriterion.h"

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLSQLite;
class QLHQHistoryListener;

/** The whole database controller: opening and creating libraries, every kind of search and
    selection, ordering and weighting, facets, artwork, playlists, tables and indexes.

    This base holds what does not depend on the storage: the current result list and the
    coalesced announcement of its changes (resultsChanged, always on the message thread), the
    search state with its back-history, searching within results, the signals of written and
    deleted records, and a few defaults. The implementations (over a library file, over a MySQL
    server) override the rest. The order of the virtual operations is part of the interface and
    must not change; operations an implementation lacks keep their place and, by default, log an
    assertion and return an empty value, which callers treat as finding nothing.

    Lives on the message thread; implementations may call postResultsChanged from any thread. */
class QLDatabaseController : public juce::AsyncUpdater,
                             public DatabaseProvider
{
public:
    using Record = boost::shared_ptr<QLCFDictionary>;
    using SharedBits = boost::shared_ptr<juce::BigInteger>;
    using SharedStrings = boost::shared_ptr<juce::StringArray>;
    using SharedBlock = boost::shared_ptr<juce::MemoryBlock>;
    using SharedIds = boost::shared_ptr<std::vector<int>>;
    using SharedDatabase = boost::shared_ptr<QLSQLite>;
    using SharedAny = boost::shared_ptr<void>;
    using FolderListing = std::map<juce::String, std::pair<juce::int64, juce::Time>>;
    using ProgressCallback = boost::function<void (double)>;

    /** Maps a search text to the ids of the records that contain it. */
    struct TextSearcher
    {
        virtual ~TextSearcher() = default;
        virtual SharedBits search (const juce::String& text) = 0;
    };

    QLDatabaseController();
    ~QLDatabaseController() override;

    //==============================================================================================
    // The interface, in its fixed order.

    /* 1 */   void handleAsyncUpdate() override;
    /* 2 */   virtual juce::Result selectDatabase (const juce::String& name);
    /* 3 */   virtual juce::Result createDatabase (const juce::String& name, const juce::String& templateName, bool inMemory);
    /* 4 */   virtual void clearLibrary();
    /* 5 */   virtual void deleteRecord (int recID);
    /* 6 */   virtual int beginTransaction();
    /** 0 once the transaction is committed; otherwise the storage's code (a full disk, a read-only
        file), the reason then in getWriteFailure. */
    /* 7 */   virtual int endTransaction();
    /* 8 */   virtual void setSavepoint (const juce::String& name);
    /* 9 */   virtual void releaseSavepoint (const juce::String& name);
    /* 10 */  virtual int selectRecIDsJoined (const juce::String& condition, bool flag);
    /* 11 */  virtual int runResultQuery (const juce::String& sql, bool flag);
    /* 12 */  virtual void searchOrderedByLibrary (const juce::var& request);
    /* 13 */  virtual std::map<juce::String, Record> getArtworkGroups (const juce::StringArray& fields);
    /* 14 */  virtual SharedBits selectRecIDSet (const juce::String& sql);
    /* 15 */  virtual SharedBits selectRecIDsWhere (const juce::String& field, const juce::String& value, bool flagA, bool flagB);
    /* 16 */  virtual void refreshFullTextColumns();
    /* 17 */  virtual bool createTempRecIDTable (std::vector<int>* recIDs);
    /* 18 */  virtual bool createTempTableFromResults();
    /* 19 */  virtual void addLocalisedCategoryColumns();
    /* 20 */  virtual void recIDsInTempTable (std::vector<int>& recIDs);
    /* 21 */  virtual int whereAll();
    /* 22 */  virtual int whereAllByReleaseDate();
    /* 23 */  virtual juce::String whereDateRange (const juce::String& field, juce::Time from, juce::Time to);
    /* 24 */  virtual int selectDateRange (const juce::String& field, juce::Time from, juce::Time to);
    /* 25 */  virtual int whereDirty();
    /* 26 */  virtual int whereEnteredSince (int timeValue);
    /* 27 */  virtual void recIDsInTempTableOrdered();
    /* 28 */  virtual void setDirtyFlag (int recID, bool dirty);
    /* 29 */  virtual double getLastTouchedDate();
    /* 30 */  virtual int getTotalRecordCount();
    /* 31 */  virtual void orderRecIDs (std::vector<int>& recIDs);
    /* 32 */  virtual SharedAny reservedSlot32();
    /* 33 */  virtual juce::String buildOrderClause();
    /* 34 */  virtual Record suggestFacetValues (const juce::String& typedText);
    /* 35 */  virtual juce::ValueTree getSuggestions (const juce::String& typedText);
    /* 36 */  virtual bool hasVoteColumns();
    /* 37 */  virtual bool hasTrackColourColumn();
    /* 38 */  virtual bool hasMarkerListColumn();
    /* 39 */  virtual juce::ValueTree findMinRecIDPerArtworkVolume();
    /* 40 */  virtual int reservedSlot40();
    /* 41 */  virtual juce::String getExportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, bool commaMode);
    /* 42 */  virtual juce::String getAlternateExportLine (int resultIndex, const juce::StringArray& fields, bool flagA, bool flagB);
    /* 43 */  virtual void addTextColumn (const juce::String& column);
    /* 44 */  virtual SharedStrings getFacetValuesForResults (const juce::String& field);
    /* 45 */  virtual SharedStrings getFacetValuesForSearch (const juce::String& field, const juce::var& request);
    /* 46 */  virtual juce::String getPathnameForRecID (int recID);
    /* 47 */  virtual int findRecIDByFieldValue (const juce::String& value, const juce::String& field);
    /* 48 */  virtual SharedStrings getFilePathsForFacetValue (const juce::String& folder);
    /* 49 */  virtual void incrementPopularity (int recID);
    /* 50 */  virtual void reservedSlot50();
    /* 51 */  virtual int whereNewest (int count);
    /* 52 */  virtual void buildMultiTagDatabase (const juce::String& folder, const juce::String& name, ProgressCallback progress);
    /* 53 */  virtual juce::String whereAllRecIDs();
    /* 54 */  virtual int selectAllRecIDs();
    /* 55 */  virtual void whereArtworkHash (const juce::String& hash);
    /* 56 */  virtual void whereArtworkHashes (const juce::StringArray& hashes);
    /* 57 */  virtual int getArtworkCount();
    /* 58 */  virtual void writeIdentity (const juce::String& identity);
    /* 59 */  virtual juce::String readIdentity();
    /* 60 */  virtual void reservedSlot60();
    /* 61 */  virtual void reservedSlot61 (const juce::String& text);
    /* 62 */  virtual void reservedSlot62 (const juce::var& values);
    /* 63 */  virtual void reservedSlot63();
    /* 64 */  virtual int reservedSlot64();
    /* 65 */  virtual void selectAlbumOfRecord (int recID);
    /* 66 */  virtual SharedAny reservedSlot66();
    /* 67 */  virtual SharedAny reservedSlot67();
    /* 68 */  virtual SharedDatabase buildBrowseTable (bool wholeLibrary, const juce::StringArray& facetFields);
    /* 69 */  virtual SharedIds getReleaseGroups (juce::Time since);
    /* 70 */  virtual SharedAny reservedSlot70();
    /* 71 */  virtual SharedDatabase buildLaunchPadByVolume();
    /* 72 */  virtual SharedDatabase buildLaunchPadByLibrary();
    /* 73 */  virtual SharedDatabase buildLaunchPadByManufacturer();
    /* 74 */  virtual SharedDatabase buildLaunchPadByCategory();
    /* 75 */  virtual SharedDatabase buildLaunchPadForLibrary (const juce::var& library);
    /* 76 */  virtual SharedDatabase buildLaunchPadForResults();
    /* 77 */  virtual SharedAny reservedSlot77();
    /* 78 */  virtual SharedStrings getLibraryWeighting();
    /* 79 */  virtual void setFacetWeighting (SharedStrings values, const juce::String& facetField);
    /* 80 */  virtual void getAudioFileTypes (juce::StringArray& types);
    /* 81 */  virtual juce::BigInteger getAdminPicks (QLSQLite* store, bool shipped);
    /* 82 */  virtual bool recordAdminPicks (SharedDatabase store);
    /* 83 */  virtual SharedStrings getAllArtworkHashes();
    /* 84 */  virtual SharedStrings getArtworkHashesForRecIDs (const juce::var& request);
    /* 85 */  virtual boost::shared_ptr<int> findRecIDByValue (const juce::String& field, const juce::String& value);
    /* 86 */  virtual juce::String getArtworkHashForFieldValue (const juce::String& field, const juce::String& value);
    /* 87 */  virtual SharedAny reservedSlot87();
    /* 88 */  virtual int reservedSlot88();
    /* 89 */  virtual SharedAny reservedSlot89();
    /* 90 */  virtual juce::String reservedSlot90();
    /* 91 */  virtual juce::String likeClause (const juce::String& field, int mode);
    /* 92 */  virtual juce::String buildContainsClause (const juce::String& field, const juce::String& value);
    /* 93 */  virtual SharedBits buildTagClause (const juce::String& tagName, const juce::String& tagType);
    /* 94 */  virtual juce::String buildColumnFilter (const juce::String& field, const juce::String& value, bool flagA, bool flagB);
    /* 95 */  virtual int findRecID (const juce::String& field, const juce::String& value);
    /* 96 */  virtual SharedAny reservedSlot96 (SharedAny value);
    /* 97 */  virtual juce::String buildFilterClause (const juce::String& field, const juce::String& value, bool like, bool exclude, bool useFacet);
    /* 98 */  virtual SharedStrings getColumnNames();
    /* 99 */  virtual SharedStrings getTextColumnNames();
    /* 100 */ virtual FolderListing getFilesInFolder (const juce::String& folderPath);
    /* 101 */ virtual void setArtworkLink (int artworkID, int recID);
    /* 102 */ virtual void linkArtworkByHash (const juce::String& hash, int recID);
    /* 103 */ virtual int findRecIDByFilePath (const juce::String& path);
    /* 104 */ virtual juce::String reservedSlot104();
    /* 105 */ virtual Record getMetadataForUMID (const juce::String& umid);
    /* 106 */ virtual void changeFilePath (int recID, const juce::String& newPath);
    /* 107 */ virtual void splitVolumeAndPath (int recID, const juce::File& file);
    /* 108 */ virtual int addArtwork (Record recordWithPicture);
    /* 109 */ virtual void replaceArtwork (int artworkID, SharedBlock picture);
    /* 110 */ virtual void replaceArtworkByHash (const juce::String& hash, SharedBlock picture);
    /* 111 */ virtual int buildRecIDListClause (const SearchCriteria& criteria, int mode);
    /* 112 */ virtual SharedBits selectRecIDsIn (const SearchCriteria& criteria, int mode);
    /* 113 */ virtual void dropTreeTables();
    /* 114 */ virtual juce::Image getArtworkImageForRecID (int recID);
    /* 115 */ virtual SharedBlock getArtworkForRecID (int recID);
    /* 116 */ virtual juce::ValueTree getFieldDescriptions();
    /* 117 */ virtual void removeOrphanTags (SharedStrings fields);
    /* 118 */ virtual void removeOrphanFacetValues (const juce::String& facetField);
    /* 119 */ virtual void rebuildSearchIndex (const juce::StringArray& fields);
    /* 120 */ virtual void createSearchIndex (const juce::StringArray& fields);
    /* 121 */ virtual juce::String getFieldForResultIndex (const juce::String& field, int resultIndex);
    /* 122 */ virtual SharedStrings getPlaylistNames();
    /* 123 */ virtual juce::ValueTree getPlaylistTree();
    /* 124 */ virtual int findPlaylist (const juce::String& name);
    /* 125 */ virtual int findRecIDByUMID (const juce::String& umid);
    /* 126 */ virtual void reservedSlot126();
    /* 127 */ virtual void addFileToPlaylist (const juce::String& path, const juce::String& playlistName);
    /* 128 */ virtual void addRecordToPlaylist (int recID, int playlistID);
    /* 129 */ virtual void addRecordToPlaylistByName (int recID, const juce::String& playlistName);
    /* 130 */ virtual void savePlaylist (const juce::BigInteger& recIDs, int playlistID);
    /* 131 */ virtual void removeRecordFromPlaylist (int recID, int playlistID);
    /* 132 */ virtual void removeRecordFromPlaylistByName (int recID, const juce::String& playlistName);
    /* 133 */ virtual SharedIds getPlaylistRecIDs (const juce::String& playlistName);
    /* 134 */ virtual void showPlaylist (const juce::String& playlistName);
    /* 135 */ virtual void deletePlaylist (int playlistID);
    /* 136 */ virtual void deletePlaylistByName (const juce::String& playlistName);
    /* 137 */ virtual void renamePlaylist (const juce::String& oldName, const juce::String& newName);
    /* 138 */ virtual juce::String escapeString (const juce::String& text);
    /* 139 */ virtual juce::String quoteIdentifier (const juce::String& name);
    /* 140 */ virtual SharedStrings getMBTableNames();
    /* 141 */ virtual void buildTreeTable (const juce::String& field, const juce::String& separator);
    /* 142 */ virtual void executeStatement (const juce::String& sql);
    /* 143 */ virtual SharedAny reservedSlot143();
    /* 144 */ virtual std::map<juce::String, SharedBlock> getArtworkUsage();
    /* 145 */ virtual juce::StringArray getFacetsWithValues();
    /* 146 */ virtual bool hasMultiTags (bool refresh);
    /* 147 */ virtual SharedStrings getFacetTableNames();
    /* 148 */ virtual juce::var getSearchTerms (const juce::var& request);
    /* 149 */ virtual void createFacetTable (const juce::String& facetField, int kind);
    /* 150 */ virtual void clearArtworkGroupCache();
    // The tag browser's own queries over a library without a multi-tag file. No controller
    // answers them: each logs an assertion and answers empty (or 0), so such a library shows no
    // tags until its multi-tag file is built.
    /* 151 */ virtual void queryTags (juce::var& tree);
    /* 152 */ virtual void listTags (const juce::var& selection, juce::var& tree);
    /* 153 */ virtual void tagBrowserHook (const juce::var& selection);
    /* 154 */ virtual int countTagged (const juce::var& selection);

    //==============================================================================================
    // Reads of what grows with the library, made without holding up the caller where the
    // controller can (a library file reads them on a thread and a connection of its own). Each
    // answer is handed to done once: on that thread, or at once by default, which reads on the
    // caller's thread. A read still waiting when the library is replaced or the controller goes
    // is dropped, and its done is not called.

    /** The distinct values of a field, as getDistinctValues with no condition gives them. */
    virtual void readDistinctValuesInBackground (const juce::String& field, std::function<void (SharedStrings)> done);
    /** The number of records, as getTotalRecordCount gives it. */
    virtual void readTotalRecordCountInBackground (std::function<void (int)> done);
    /** The ids whereAll lists, in its order (null when the read fails); by default whereAll runs
        on the caller's thread and done is given its list at once. */
    virtual void readAllRecIDsInBackground (std::function<void (SharedIds)> done);
    /** Makes the result list the first records whereAll lists, at most count of them, and
        answers whether they are all of them. By default whereAll runs and the answer is true. */
    virtual bool whereAllFirst (int count);

    /** True while the library order of the whole library is being read in the background after
        opening: until then a search in library order that finds many records reads the rest of
        it first. */
    virtual bool isReadingLibraryOrder() { return false; }
    /** Calls done once the library order is no longer being read (at once when it is not): on the
        reading thread, or on the thread of the search that read the rest; done must not wait for
        the controller. Not called when the library is replaced first. */
    virtual void whenLibraryOrderRead (std::function<void()> done) { if (done != nullptr) done(); }

    //==============================================================================================
    // New records made ready off the one thread that writes them (a scan's).

    /** What a library works out of a new record on the thread that read it, so that its writer
        has less to do there; opaque to callers, and used by one write. */
    struct RecordPreparation
    {
        virtual ~RecordPreparation() = default;
    };
    using PreparedRecord = std::shared_ptr<RecordPreparation>;

    /** On any thread, without asking the library: completes a record that is next given to
        addPreparedRecord as addRecord would complete it, and may hand back what that write can
        use. The record must not change between the two. Nothing by default. */
    virtual PreparedRecord prepareNewRecord (QLCFDictionary& record)  { juce::ignoreUnused (record); return {}; }
    /** addRecord (record, false, 0, dirty), with what prepareNewRecord gave for the record (or nothing). */
    virtual int addPreparedRecord (Record record, PreparedRecord prepared, bool dirty)
    {
        juce::ignoreUnused (prepared);
        return addRecord (std::move (record), false, 0, dirty);
    }

    //==============================================================================================
    // DatabaseProvider. The result-list reads and the name are the base's; the rest are the
    // implementations' (by default an assertion and an empty value).

    juce::String getDatabaseName() override;
    int recordCount() override;
    int recIDAtIndex (int index) override;
    juce::String hashForRecID (int recID) override;
    juce::String getDatabaseUUID() override;
    juce::StringArray getCachedFacetNames() override;
    juce::String getFieldForRecID (int recID, const juce::String& field) override;
    juce::var getFieldsForRecID (int recID, const juce::String& field) override;
    SharedBlock getArtworkForHash (const juce::String& hash) override;
    Record getMetadataForRecID (int recID, bool skipEmpty, bool withoutArtwork) override;
    boost::shared_ptr<QLCFArray> getFieldForRecIDs (const juce::BigInteger& recIDs, const juce::StringArray& fields) override;
    int updateRecord (int recID, Record changes) override;
    int addRecord (Record record, bool checkExisting, int mode, bool dirty) override;
    Record getRecordFields (int recID, const juce::StringArray& fields) override;
    SharedStrings getDistinctValues (const juce::String& field, const juce::String& whereField, const juce::String& whereValue) override;
    juce::String filePathForRecID (int recID) override;

    //==============================================================================================
    // The result list (message thread, except postResultsChanged).

    /** The result list, or null when it is empty. */
    std::vector<int>* getResults();
    /** A new bit set of the result ids; an empty pointer when there are none. */
    SharedBits getResultsAsBits();

    /** Announces a change later on the message thread; posts made before it runs coalesce into
        one resultsChanged carrying the last flag (true: replaced or cleared, false: reordered). */
    void postResultsChanged (bool replaced);
    /** Counts the changes of the result list (one for each postResultsChanged), so that a list
        read in the background is handed over only while nothing has replaced the one it
        completes. */
    juce::uint32 getResultsVersion() const noexcept  { return resultsVersion.load(); }

    void clearResults();
    void replaceResults (const std::vector<int>* recIDs, bool isPlaylist);
    /** The set ids in ascending order (narrowed to withinResultSet when searching within
        results, which changes the caller's set), ordered when asked; then replaceResults. */
    void setResults (juce::BigInteger* recIDs, bool order);
    /** A new order for the existing list; nothing when the list is empty. */
    void updateResults (const std::vector<int>* recIDs);
    void shuffleResults();
    /** Drops the first occurrence of each id from the result list (later ones stay, unknown ids
        are ignored) and announces a reorder. */
    void removeFromResults (const std::vector<int>& recIDs);
    void fillResultSet();
    void stopSearchingWithinResults();

    //==============================================================================================
    // Search state and history.

    /** Records the request and its filter components as one step of the back-history; setting
        "currentsearch" runs the search on the calling thread. A void request does nothing. */
    void setCurrentSearch (const juce::var& request, const juce::var& components);
    juce::var getCurrentComponents() const;
    /** Undoes the last search step, which runs the previous search again. */
    bool goBack();
    bool canGoBack() const;
    void onStateTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property);

    static std::vector<int> getRequestRecIDs (const juce::var& request);
    static bool isRequestOrdered (const juce::var& request);

    /** For each path, the id of a record whose file path it is (as findRecIDByFilePath), -1 for
        none; a store that can answer many at once in one query does. */
    virtual std::vector<int> findRecIDsByFilePaths (const juce::StringArray& paths);

    //==============================================================================================
    // Writes that fail (any thread).

    /** Why the latest record write or commit failed, in words that name the library and the
        storage's reason (as "database or disk is full"); empty once one succeeds again. */
    juce::String getWriteFailure() const;
    /** Whether the latest failure was the disk's (full, or the file may grow no further). */
    bool writeFailureWasFullDisk() const;
    /** While a caller tells the user of failed writes itself (an import run), the controller only
        logs them; otherwise it shows the first failure of a run in a "Database error" box. */
    void setCallerReportsWriteFailures (bool callerReports);
    bool callerReportsWriteFailures() const noexcept  { return callerReportsFailures.load(); }

    //==============================================================================================

    /** The fields the full-text index covers; when the implementation stores none, the default
        field names that are columns of the library. */
    juce::StringArray& getFullTextFieldNames();
    void searchTextAndCriteria (const juce::String& text, const SearchCriteria& criteria);

    boost::signals2::signal<void (bool)> resultsChanged;
    juce::StringArray fullTextColumns;
    juce::String databaseName;
    std::vector<int> results;
    bool searchWithinResults = false;
    bool showingPlaylist = false;
    int multiTagsState = -1;
    juce::BigInteger withinResultSet;
    juce::BigInteger resultBits;
    juce::Value libraryWeightingValue { juce::var (true) };
    std::unique_ptr<TextSearcher> textSearcher;
    juce::StringPairArray sortDirections { true };
    boost::signals2::signal<void (Record, int, bool, const juce::StringArray&)> recordWritten;
    boost::signals2::signal<void (int)> recordDeleted;
    juce::ValueTree stateTree { "history" };
    juce::UndoManager historyUndoManager;
    std::unique_ptr<QLHQHistoryListener> historyListener;
    SharedAny termExpansionSource;
    bool pendingResultsFlag = false;
    std::atomic<juce::uint32> resultsVersion { 0 };

    /** Remembers a failed write or commit and logs it; true the first time since the last success
        (the one to show the user, unless a caller reports it). */
    bool noteWriteFailure (const juce::String& text, bool fullDisk);
    void noteWriteSucceeded();

private:
    mutable juce::CriticalSection writeFailureLock;
    juce::String writeFailure;
    bool writeFailureFullDisk = false;
    std::atomic<bool> callerReportsFailures { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLDatabaseController)
    JUCE_DECLARE_NON_COPYABLE (QLDatabaseController)
};

/** Passes the changes of a controller's state tree to QLDatabaseController::onStateTreePropertyChanged. */
class QLHQHistoryListener : public juce::ValueTree::Listener
{
public:
    using Callback = boost::function<void (juce::ValueTree&, const juce::Identifier&)>;

    explicit QLHQHistoryListener (Callback callbackToUse) : callback (std::move (callbackToUse)) {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (callback)
            callback (tree, property);
    }

private:
    Callback callback;
};
