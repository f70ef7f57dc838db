/*
 * Forwards the controller's list, criteria, upkeep, search and ordering calls to short-lived
 * helper objects. A forwarding method builds a ControllerAccess on the stack, hands it to a helper
 * and returns the helper's answer, so state that must last between calls sits in the controller,
 * such as the results, the database handle and the library order cache. The forwarders take no
 * lock here; helpers can reach it through getControllerLock. Two methods do work of their own
 * under controllerLock: createTempTableFromResults copies the shown ids into the temp table that
 * narrowing selections join, and prepareLibraryOrder puts the steps that ready the order cache in
 * sequence.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite_controller/queries/QLCriteriaClauses.h"
#include "database/sqlite_controller/queries/QLIdTables.h"
#include "database/sqlite_controller/maintenance/QLLibraryMaintenance.h"
#include "database/sqlite_controller/queries/QLResultOrdering.h"
#include "database/sqlite_controller/queries/QLSearchQuery.h"

#include <unordered_set>

// The search, ordering and upkeep operations of the library controller. Their work is done by
// the small classes named above, which see the controller through QLLibraryAccess.

namespace
{
// Adapter that opens the controller's members to the helpers. It owns nothing and holds only a
// reference, so it must not outlive the controller, and a helper must not outlive the adapter it
// was given. Creating one per call is therefore cheap and leaves nothing to clean up.
class ControllerAccess : public QLLibraryAccess
{
public:
    explicit ControllerAccess (QLSQLiteController& c) : controller (c) {}

    QLDatabaseController& getController() override                       { return controller; }
    // Hands out the shared pointer itself, so a helper that keeps its copy keeps the database
    // object alive even if the controller drops its own.
    QLDatabaseController::SharedDatabase getDatabase() override          { return controller.database; }
    juce::CriticalSection& getControllerLock() override                  { return controller.controllerLock; }
    juce::String getTablePrefix() override                               { return controller.tablePrefix; }
    juce::StringArray getFullTextColumns() override                      { return controller.getFullTextColumns(); }
    void removeOrphanArtwork() override                                  { controller.removeOrphanArtwork(); }

    juce::StringArray getTempTableNames() override
    {
        // The controller may have no list of names at all. Helpers get an empty array in that case
        // and need no null check; otherwise they get a copy, so changing it does not change the
        // controller's list.
        const auto names = controller.getTempTableNames();
        return names != nullptr ? *names : juce::StringArray();
    }

    void notifyLibraryCleared() override
    {
        // With change logging off, the clearing of the library is not reported through
        // allRecordsDeleted.
        if (controller.changeLoggingEnabled)
            controller.allRecordsDeleted();
    }

    // The optional adds a second kind of "nothing": an unset optional and a set one that holds a
    // null pointer are different answers, and a caller has to test for both before it uses the
    // bits.
    boost::optional<QLDatabaseController::SharedBits> lookupMultiTags (const juce::var& value) override
    {
        return controller.multiTagLookup (value);
    }

    QLLibraryOrderCache& getLibraryOrderCache() override
    {
        // The cache is made on first use, so the reference returned here is never to a null
        // object. Code that reads controller.libraryOrderCache directly, as prepareLibraryOrder
        // does, still has to test it for null.
        if (controller.libraryOrderCache == nullptr)
            controller.libraryOrderCache = std::make_shared<QLLibraryOrderCache>();

        return *controller.libraryOrderCache;
    }

    void readLibraryOrderInBackground() override                          { controller.readLibraryOrderInBackground(); }
    // The controller keeps ownership. The pointer is null while no background reader exists, so
    // callers must test it.
    QLBackgroundReads* getBackgroundReads() override                       { return controller.backgroundReads.get(); }

private:
    QLSQLiteController& controller;
};
}

//==================================================================================================
// Saved lists and temporary id tables

juce::String QLSQLiteController::getListTable (const juce::String& listName)          { ControllerAccess a (*this); return QLIdTables (a).getListTable (listName); }
juce::String QLSQLiteController::makeListTable (const juce::String& listName)         { ControllerAccess a (*this); return QLIdTables (a).makeListTable (listName); }
std::unique_ptr<juce::BigInteger> QLSQLiteController::loadListIDs (const juce::String& listName) { ControllerAccess a (*this); return QLIdTables (a).loadListIDs (listName); }
juce::String QLSQLiteController::getMultiTagTable (const juce::var& value)            { ControllerAccess a (*this); return QLIdTables (a).getMultiTagTable (value); }
juce::String QLSQLiteController::makeMultiTagTable (const juce::var& value, const juce::String& tableName)
{
    ControllerAccess a (*this);
    return QLIdTables (a).makeMultiTagTable (value, tableName);
}
juce::String QLSQLiteController::getVectorTable (const juce::var& vector)             { ControllerAccess a (*this); return QLIdTables (a).getVectorTable (vector); }
juce::String QLSQLiteController::makeVectorTable (const juce::var& vector)            { ControllerAccess a (*this); return QLIdTables (a).makeVectorTable (vector); }
// The name comes from a static function, so no adapter is needed and the method can be const. It
// takes no argument from this controller, not even the table prefix.
juce::String QLSQLiteController::getTempRecIDTableName() const                        { return QLIdTables::getTempRecIDTableName(); }

//==================================================================================================
// Advanced-find criteria clauses

juce::String QLSQLiteController::buildCriteriaQuery (SearchCriteria criteria, int mode)
{
    ControllerAccess a (*this);
    return QLCriteriaClauses::buildCriteriaQuery (a, criteria, mode);
}

//==================================================================================================
// Maintenance, the full-text index and filter clauses

void QLSQLiteController::removeOrphanFacetValues (const juce::String& facetField) { ControllerAccess a (*this); QLLibraryMaintenance (a).removeOrphanFacetValues (facetField); }
void QLSQLiteController::removeOrphanTags (SharedStrings fields)                  { ControllerAccess a (*this); QLLibraryMaintenance (a).removeOrphanTags (fields); }
void QLSQLiteController::clearLibrary()                                           { ControllerAccess a (*this); QLLibraryMaintenance (a).clearLibrary(); }
void QLSQLiteController::createSearchIndex (const juce::StringArray& fields)      { ControllerAccess a (*this); QLLibraryMaintenance (a).createSearchIndex (fields); }
// The adapter and the helper are both gone once this returns, so the reference can only be used if
// the list is stored outside them. Keep that in mind when changing where the helper holds it.
juce::StringArray& QLSQLiteController::getFullTextFields()                        { ControllerAccess a (*this); return QLLibraryMaintenance (a).getFullTextFields(); }

// Gives a bare condition, not a whole statement. selectRecIDsWhere falls back on it when
// buildColumnFilter has no answer, passing its own two flags as like and exclude, and true for
// useFacet.
juce::String QLSQLiteController::buildFilterClause (const juce::String& field, const juce::String& value, bool like, bool exclude, bool useFacet)
{
    ControllerAccess a (*this);
    return QLLibraryMaintenance (a).buildFilterClause (field, value, like, exclude, useFacet);
}

juce::String QLSQLiteController::buildFilterClauseForValues (const juce::String& field, const juce::StringArray& values, bool like, bool exclude, bool useFacet)
{
    ControllerAccess a (*this);
    return QLLibraryMaintenance (a).buildFilterClauseForValues (field, values, like, exclude, useFacet);
}

// The result is a condition to be put after "where". selectDateRange takes an empty string to mean
// that there is nothing to search and then runs no query.
juce::String QLSQLiteController::whereDateRange (const juce::String& field, juce::Time from, juce::Time to)
{
    ControllerAccess a (*this);
    return QLLibraryMaintenance (a).whereDateRange (field, from, to);
}

QLDatabaseController::SharedIds QLSQLiteController::getReleaseGroups (juce::Time since) { ControllerAccess a (*this); return QLLibraryMaintenance (a).getReleaseGroups (since); }

//==================================================================================================
// Search query builder and search run

juce::var QLSQLiteController::getSearchTerms (const juce::var& request)    { ControllerAccess a (*this); return QLSearchQuery (a).getSearchTerms (request); }
void QLSQLiteController::searchOrderedByLibrary (const juce::var& request) { ControllerAccess a (*this); QLSearchQuery (a).searchOrderedByLibrary (request); }

// The statement and its bind values come back through the two references and belong together: the
// values fill the placeholders in their order, so a caller that wraps the statement must not add
// placeholders ahead of them without adding values too.
void QLSQLiteController::buildSearchQuery (const juce::var& request, juce::String& sql, juce::StringArray& binds)
{
    ControllerAccess a (*this);
    QLSearchQuery (a).buildSearchQuery (request, sql, binds);
}

// Turns a raw request into SQL in two steps on one helper: getSearchTerms first, then the builder
// on what that returns. An empty statement is the sign of failure, so false means there is nothing
// to run. getFacetValuesForSearch embeds the statement as a subselect instead of running it by
// itself.
bool QLSQLiteController::buildSearchSQL (const juce::var& request, juce::String& sql, juce::StringArray& binds)
{
    ControllerAccess a (*this);
    QLSearchQuery search (a);
    search.buildSearchQuery (search.getSearchTerms (request), sql, binds);
    return sql.isNotEmpty();
}

int QLSQLiteController::runSearchQuery (const juce::String& sql, const juce::StringArray& binds)
{
    ControllerAccess a (*this);
    return QLSearchQuery (a).runSearchQuery (sql, binds);
}

// Readies the cached library order: first the helper's preparation, then the saved listing, and
// last the background read. The saved listing has to be tried before the read is started, or it
// could not spare it.
void QLSQLiteController::prepareLibraryOrder()
{
    ControllerAccess a (*this);
    QLSearchQuery (a).prepareLibraryOrder();

    // The listing kept beside the file at its last closing spares the read, when it is still true.
    {
        // The lock covers only the load. The inner block ends before the background read is asked
        // for, so that call is not made with this lock held.
        const juce::ScopedLock sl (controllerLock);

        // All three are needed: a cache to fill, an open database to check the listing against,
        // and a file to look beside. A default juce::File stands for no library file.
        if (libraryOrderCache != nullptr && database != nullptr && libraryFile != juce::File())
            libraryOrderCache->loadBeside (database, tablePrefix, libraryFile);
    }

    readLibraryOrderInBackground();
}

bool QLSQLiteController::createTempRecIDTable (std::vector<int>* recIDs) { ControllerAccess a (*this); return QLIdTables (a).createTempRecIDTable (recIDs); }
// Works on a copy of the results, so the list on show keeps its repeats and its order whatever
// happens to the vector passed on. The lock can be taken again by a thread that holds it already,
// which lets selectRecIDsJoined call this from inside its own locked section.
bool QLSQLiteController::createTempTableFromResults()
{
    // A list may hold a record twice (a playlist's links have no key, and another program
    // sharing the library can leave such a row): the table takes each id once, in the order it
    // first comes, where the table's key would refuse the whole list.
    const juce::ScopedLock sl (controllerLock);
    std::vector<int> ids;
    ids.reserve (results.size());
    std::unordered_set<int> seen;
    seen.reserve (results.size());
    // insert().second is true only the first time an id is seen. Results of 5, 9, 5, 2 give ids of
    // 5, 9, 2.
    for (const auto id : results)
        if (seen.insert (id).second)
            ids.push_back (id);
    return createTempRecIDTable (&ids);
}

//==================================================================================================
// Facet weighting and result ordering

void QLSQLiteController::setFacetWeighting (SharedStrings values, const juce::String& facetField)
{
    ControllerAccess a (*this);
    QLResultOrdering (a).setFacetWeighting (values, facetField);
}

QLDatabaseController::SharedStrings QLSQLiteController::getLibraryWeighting() { ControllerAccess a (*this); return QLResultOrdering (a).getLibraryWeighting(); }
juce::String QLSQLiteController::buildOrderClause()                          { ControllerAccess a (*this); return QLResultOrdering (a).buildOrderClause(); }
void QLSQLiteController::recIDsInTempTableOrdered()                          { ControllerAccess a (*this); QLResultOrdering (a).recIDsInTempTableOrdered(); }
// The vector is passed on by reference, so the new order arrives in the caller's own list and
// there is no return value to check.
void QLSQLiteController::orderRecIDs (std::vector<int>& recIDs)              { ControllerAccess a (*this); QLResultOrdering (a).orderRecIDs (recIDs); }
void QLSQLiteController::recIDsInTempTable (std::vector<int>& recIDs)        { ControllerAccess a (*this); QLResultOrdering (a).recIDsInTempTable (recIDs); }
