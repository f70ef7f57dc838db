/*
 * Reads from SQLite's schema which columns and tables the open library has, and uses those names
 * to build browse trees, list a folder's files and export tags. The cached getters go through
 * cachedNames, which answers from the cache without controllerLock and takes the lock only to fill
 * an empty one. From these getters null means that no library is open, which differs from an empty
 * list. findColumn and findFacet turn a caller's spelling into the stored one, and buildTreeTable
 * puts only such resolved names into its SQL.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "foundation/text/QLNaturalSort.h"
#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFDate.h"

#include <sqlite3.h>

#include <tuple>
#include <vector>

// With stripUpTo set, each name keeps just what follows its first occurrence: "Vorlanrdb_Library"
// with "rdb_" becomes "Library". The result is a new list and never null, so a caller may alter it
// before sharing it.
QLSQLiteController::SharedStrings QLSQLiteController::readNameList (const juce::String& sql, const juce::String& stripUpTo)
{
    auto names = boost::make_shared<juce::StringArray> (columnTexts (sql));

    if (stripUpTo.isNotEmpty())
        for (auto& name : *names)
            name = name.fromFirstOccurrenceOf (stripUpTo, false, false);

    return names;
}

void QLSQLiteController::fillColumnCaches()
{
    auto columns = boost::make_shared<juce::StringArray>();
    auto textColumns = boost::make_shared<juce::StringArray>();

    try
    {
        if (auto statement = database->prepare ("PRAGMA table_info(" + quoteName (tablePrefix + "metadata") + ")"))
            if (statement->execute().isEmpty())
                for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                {
                    // In a table_info row, column 1 is the column's name and column 2 its declared
                    // type.
                    const auto name = sqliteRowGetString (row, 1);

                    // The record id is left out, so findColumn ("RecID") finds nothing.
                    if (! name.equalsIgnoreCase ("recid"))
                        columns->add (name);

                    // Names with a leading underscore stay in the full list, where
                    // hasMarkerListColumn looks for _MarkerList, but are kept out of the text
                    // columns.
                    if (sqliteRowGetString (row, 2).equalsIgnoreCase ("text") && ! name.startsWithChar ('_'))
                        textColumns->add (name);
                }
    }
    catch (...)
    {
        jassertfalse;
    }

    // Sorted without regard to case; the text columns keep the order of the table.
    columns->sort (true);

    // Either getter can bring us here while the other list is still cached. Only an empty cache is
    // filled, so a list already in use is not replaced.
    if (loadCache (columnNamesCache) == nullptr)
        storeCache (columnNamesCache, columns);

    if (loadCache (textColumnNamesCache) == nullptr)
        storeCache (textColumnNamesCache, textColumns);
}

// The fill function must store its list in the cache itself, because the result is read back from
// there. It runs with controllerLock held and a database in place.
QLSQLiteController::SharedStrings QLSQLiteController::cachedNames (SharedStrings& cache, const std::function<void()>& fill)
{
    // Tried before locking, so that a caller whose names are cached does not wait for a long
    // database operation on another thread.
    if (auto cached = loadCache (cache))
        return cached;

    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return {};

    // Another thread may have filled the cache while this one waited for the lock.
    if (auto filledMeanwhile = loadCache (cache))
        return filledMeanwhile;

    fill();
    return loadCache (cache);
}

QLSQLiteController::SharedStrings QLSQLiteController::getColumnNames()
{
    return cachedNames (columnNamesCache, [this] { fillColumnCaches(); });
}

QLSQLiteController::SharedStrings QLSQLiteController::getTextColumnNames()
{
    return cachedNames (textColumnNamesCache, [this] { fillColumnCaches(); });
}

QLSQLiteController::SharedStrings QLSQLiteController::getFacetTableNames()
{
    return cachedNames (facetTableNamesCache, [this]
    {
        storeCache (facetTableNamesCache, readNameList ("SELECT name FROM sqlite_master WHERE type='table'  and name like '"
                                                        + tablePrefix + "rdb_%' ORDER BY name", "rdb_"));
    });
}

// These names keep their prefix, and the pattern takes in the facet and MB_ tables too.
QLSQLiteController::SharedStrings QLSQLiteController::getTableNames()
{
    return cachedNames (tableNamesCache, [this]
    {
        storeCache (tableNamesCache, readNameList ("SELECT name FROM sqlite_master WHERE type='table' and name like '"
                                                   + tablePrefix + "%' ORDER BY name", {}));
    });
}

// Read afresh on each call, as buildTreeTable and dropTreeTables create and drop these tables
// without touching a cache. Only the library prefix is cut off: "VorlanMB_Scene" is returned as
// "MB_Scene".
QLSQLiteController::SharedStrings QLSQLiteController::getMBTableNames()
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return {};

    auto names = readNameList ("SELECT name FROM sqlite_master WHERE type='table'  and name like '"
                               + tablePrefix + "MB_%' ORDER BY name", {});

    for (auto& name : *names)
        name = name.substring (tablePrefix.length());

    return names;
}

// Temporary tables belong to one connection, so this lists those of the library's own. Without a
// library the list is empty rather than null.
QLSQLiteController::SharedStrings QLSQLiteController::getTempTableNames()
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return boost::make_shared<juce::StringArray>();

    return readNameList ("SELECT name FROM sqlite_temp_master WHERE type='table' ORDER BY name", {});
}

// Ignores case and returns the name as the table spells it, so "scene" finds a column declared as
// "Scene". An empty string means no such column, or no open library.
juce::String QLSQLiteController::findColumn (const juce::String& field)
{
    if (auto columns = getColumnNames())
    {
        const int index = columns->indexOf (field, true);

        if (index >= 0)
            return columns->getReference (index);
    }

    return {};
}

// An empty result can also mean that no library is open. Missing names come back in the caller's
// order and spelling.
juce::StringArray QLSQLiteController::fieldsMissingFromLibrary (const juce::StringArray& fields)
{
    juce::StringArray missing;

    if (getColumnNames() == nullptr)
        return missing;

    // A legacy template's field gets its column when a record first brings it.
    for (const auto& key : fields)
        if (! isWriterKey (key) && findColumn (key).isEmpty() && ! fieldTypes.contains (key))
            missing.add (key);

    return missing;
}

juce::String QLSQLiteController::findFacet (const juce::String& field)
{
    if (auto facets = getFacetTableNames())
    {
        const int index = facets->indexOf (field, true);

        if (index >= 0)
            return facets->getReference (index);
    }

    return {};
}

// The match is case-sensitive here, unlike in findColumn.
bool QLSQLiteController::hasMarkerListColumn()
{
    const juce::ScopedLock sl (controllerLock);
    auto columns = getColumnNames();
    return columns != nullptr && columns->contains ("_MarkerList");
}

bool QLSQLiteController::hasTrackColourColumn()
{
    const juce::ScopedLock sl (controllerLock);
    auto columns = getColumnNames();
    return columns != nullptr && columns->contains ("_TrackColour");
}

// Builds the MB_ table of a field as a tree: each row holds a value and the recid of its parent,
// with 0 for a root. A column is preferred to a facet when the name fits both.
void QLSQLiteController::buildTreeTable (const juce::String& requestedField, const juce::String& separator)
{
    if (database == nullptr)
        return;

    auto field = findColumn (requestedField);

    if (field.isEmpty())
        field = findFacet (requestedField);

    if (field.isEmpty())
        return;

    const auto table = quoteName (tablePrefix + "MB_" + field);
    const auto facet = findFacet (field);

    auto recreate = [this, &table]
    {
        database->execute ("DROP TABLE IF EXISTS " + table);
        database->execute ("CREATE TABLE " + table + " (`recid` integer primary key autoincrement, `value` text, `parent_id` int)");
        database->execute ("CREATE INDEX if not EXISTS `valueparentindex` on " + table + " (`value`,`parent_id`)");
    };

    // Without a separator every value is a root, so one statement copies the facet table in value
    // order with parent 0.
    if (separator.isEmpty() && facet.isNotEmpty())
    {
        const juce::ScopedLock sl (controllerLock);
        recreate();
        database->execute ("INSERT into " + table + " (`value`,`parent_id`) SELECT " + quoteName (facet) + ",0 from  "
                           + quoteName (tablePrefix + "rdb_" + facet) + " order by " + quoteName (facet));
        return;
    }

    auto values = getDistinctValues (field, {}, {});

    // recreate has not run yet, so a field without values leaves an earlier tree table as it was.
    if (values == nullptr || values->isEmpty())
        return;

    // Rows are inserted in the order of this list, so it also decides the order of the recids.
    if (field == "Scene")
        QLNaturalSort::sort (*values);

    const juce::ScopedLock sl (controllerLock);
    recreate();
    // Groups the inserts into one transaction instead of a commit for each row. An exception below
    // is caught, so the release at the end is still reached; it keeps the rows inserted up to
    // then.
    database->savepoint ("metabrowser");

    try
    {
        auto lookup = database->prepare ("select `recid` from " + table + " where `value`=? and `parent_id`=?");
        auto insert = database->prepare ("INSERT into " + table + " (`value`,`parent_id`) VALUES (?,?)");

        for (auto& value : *values)
        {
            if (lookup == nullptr || insert == nullptr)
            {
                juce::Logger::writeToLog ("error with database");
                continue;
            }

            juce::StringArray parts;

            // Each character of the separator is a break on its own, and text inside double quotes
            // is not split.
            if (separator.isEmpty())
                parts.add (value);
            else
                parts.addTokens (value, separator, "\"");

            // Each value is walked down from the root, reusing nodes that exist. With ";" the
            // values "A;B" and "A;C" give A (recid 1, parent 0), B (2, parent 1) and C (3, parent
            // 1): the second value finds A and adds only C. Recids start at 1, so 0 cannot be
            // mistaken for a node.
            juce::int64 parent = 0;

            for (auto& part : parts)
            {
                lookup->bindString (1, part);
                lookup->bind (2, parent);
                auto row = lookup->executeAndFetchRow();
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // and the next part binds this one again.
                lookup->reset();

                if (! row.empty())
                {
                    parent = (juce::int64) sqliteRowGetInt (row, 0);
                    continue;
                }

                insert->bindString (1, part);
                insert->bind (2, parent);
                insert->run();
                // The new row becomes the parent of the next part.
                parent = database->getLastInsertRowId();
            }
        }
    }
    catch (...)
    {
        jassertfalse;
    }

    database->releaseSavepoint ("metabrowser");
}

// getMBTableNames has cut off the prefix, so it is put back here. Its query has finished by then,
// so no read of the schema is open while the tables go.
void QLSQLiteController::dropTreeTables()
{
    auto names = getMBTableNames();

    if (names == nullptr)
        return;

    for (auto& name : *names)
        database->execute ("DROP TABLE " + quoteName (tablePrefix + name));
}

// Maps each stored file path to its record id and modification time. If two records share a path,
// the later row wins. An unknown folder or a closed library gives an empty listing.
QLDatabaseController::FolderListing QLSQLiteController::getFilesInFolder (const juce::String& folderPath)
{
    FolderListing listing;
    // The stored dates are read after the lock is left: parsing them costs more than the query,
    // and the scanner's jobs ask for their folders from several threads at once.
    std::vector<std::tuple<juce::String, juce::int64, juce::String>> rows;
    {
        const juce::ScopedLock sl (controllerLock);

        if (database == nullptr)
            return listing;

        // Pathname is a facet of some libraries and a plain column of others (the default
        // template's): the folder's records come from whichever holds it.
        const juce::String sql (findFacet ("Pathname").isNotEmpty()
                                    ? "select `FilePath`, `ModificationDate`,`%metadata`.`RecID` from %rdb_Pathname left join %metadata "
                                      "on %metadata._PathnameLink=%rdb_Pathname.recid  where %rdb_Pathname.Pathname=?"
                                    : "select `FilePath`, `ModificationDate`, `RecID` from %metadata where `Pathname`=?");

        // Prepared once per library and read column by column: a rescan asks once per folder.
        auto statement = getCachedStatement (sql.replace ("%", tablePrefix));

        try
        {
            if (statement != nullptr)
            {
                statement->bindString (1, folderPath);

                if (statement->execute().isEmpty())
                    statement->forEachRow ([&rows] (const SQLiteColumns& row)
                    {
                        // In the facet query, the left join yields a row of nulls for a folder
                        // that no record links to; its id is then no integer and becomes -1.
                        const auto id = row.getType (2) == SQLITE_INTEGER ? (juce::int64) row.getNumber (2) : (juce::int64) -1;
                        rows.emplace_back (row.getString (0), id, row.getString (1));
                    });
            }
        }
        catch (...)
        {
            jassertfalse;
        }

        // The cached statement outlives this call, so it is reset even after an exception: left on
        // a row it would hold its read open and refuse the next folder's binding.
        if (statement != nullptr)
            statement->reset();
    }

    for (auto& [path, id, stored] : rows)
    {
        // A stored date that cannot be parsed is replaced by the time of this call.
        const QLCFDate date (stored);
        listing[path] = { id, date.isValid() ? date.toTime (false) : juce::Time::getCurrentTime() };
    }

    return listing;
}

// Copies the library's tags into a temporary virtual table of the multitags module, which was
// registered on this connection when the library was opened.
void QLSQLiteController::exportTagsToMultiTags (const juce::String& folderPath, const juce::String& name)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return;

    // Both texts sit inside the module's argument list, where a quote or bracket would end it.
    if (folderPath.containsAnyOf ("\"()") || ! isValidLibraryName (name) || name.containsAnyOf ("\"(),"))
    {
        jassertfalse;
        return;
    }

    // SQLite takes no bound parameters in CREATE VIRTUAL TABLE, so both texts are pasted in, which
    // is why they were checked first.
    database->execute ("CREATE VIRTUAL TABLE if not exists temp.tagtest USING multitags (path=\"" + folderPath + "\","
                       + name + ".sqlite)");

    const juce::String insert ("INSERT into tagtest (`tag_name`,`tag_type`,`ids`) ");
    database->execute (insert + juce::String ("select tag_name,tag_type,ids from `%tagshash` left join `%tags` on `%tags`.RecID=`%tagshash`.id")
                                    .replace ("%", tablePrefix));

    // Selecting a column that does not exist would be an SQL error, hence the check. Each record
    // then adds a row of type 'Library' with its own recid.
    if (findColumn ("Library").isNotEmpty())
        database->execute (insert + withPrefix ("select Library as tag_name,'Library' as tag_type, recid as ids from #metadata"));

    // Frees the name for the next export: because of "if not exists", a table left here would be
    // reused with this call's folder and file name.
    database->execute ("drop table temp.tagtest");
}
