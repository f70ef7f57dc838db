#pragma once

#include "mysql/services/MySQLHandler.h"
#include "mysql/services/MySQLResult.h"
#include "mysql/services/MySQLStatement.h"

#include <map>
#include <memory>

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
    explicit QLMySQLController (MySQLConnection::Ptr connection);
    ~QLMySQLController() override;

    /** Makes MySQLHandler::create build this controller (start-up). */
    static void install();

    //==============================================================================================
    // Construction, server checks and databases.

    /** Logs "Error Number:<n> Error String:<text> Passed String:<caption, first 100 characters>"
        when the last client call failed, fires serverError on the message thread, pings after a
        lost link; the message, empty when nothing failed. */
    juce::String checkError (const juce::String& caption);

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
    /** The search box's suggestions: none yet (an invalid tree), quietly, until the server's
        search is built; then playlists and facet values as the local library gives them. */
    juce::ValueTree getSuggestions (const juce::String& typedText) override;
    juce::String quoteIdentifier (const juce::String& name) override;
    juce::String escapeString (const juce::String& text) override;
    void clearArtworkGroupCache() override;
    void refreshFullTextColumns() override;
    void buildTreeTable (const juce::String& field, const juce::String& separator) override;
    bool hasVoteColumns() override;

    /** The statements prepared for the current database, made anew by each selection. */
    MySQLConnection::SharedStatement getCachedStatement (const juce::String& key);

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

    /** The record-id select of a search request with its values to bind; empty until the
        search translation is built here. */
    virtual juce::String buildSearchQuery (const juce::var& request, juce::StringArray& values);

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
    /** The temporary table of record ids (`_tempRecID`) that createTempTableFromResults fills. */
    juce::String tempTableName { "tempRecIDs" };

private:
    struct DatabaseCacheEntry
    {
        juce::StringArray columnNames, textColumnNames, searchIndexColumns, facetNames;
        std::map<juce::String, juce::var> fieldDescriptions;
        juce::String databaseUUID;
    };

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
    juce::ValueTree playlistTree { "playlists" };
    std::map<juce::String, boost::shared_ptr<QLCFDictionary>> artworkGroupCache;
    std::unique_ptr<std::map<juce::String, boost::shared_ptr<DatabaseCacheEntry>>> databaseCache;
    std::map<juce::String, MySQLConnection::SharedStatement> statementCache;

    JUCE_DECLARE_NON_COPYABLE (QLMySQLController)
};
