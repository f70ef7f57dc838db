/*
 * Runs the upkeep SQL on an open library and builds the conditions that searches and browsing put
 * into their queries. The operations ask the library for its database, table prefix and controller
 * when called and keep nothing between calls; the list of indexed fields lives in the controller.
 * Orphans are found by joining against the metadata table, so records must be gone before the
 * values they leave behind can be removed. An index build runs its statements inside a savepoint,
 * and the triggers it makes then carry later metadata writes into the index.
 */
#include "database/sqlite_controller/maintenance/QLLibraryMaintenance.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/SQLiteQuoting.h"

namespace
{
using QLLibrarySQL::quoteName;

/** Seconds since 2001-01-01 00:00:00 UTC, the stored form of EntryDate and TouchedDate. */
constexpr juce::int64 absoluteTimeEpochMs = 978307200000LL;

// The names dropped before a rebuild. They must match those created in fullTextTriggerStatements,
// because a trigger left out here would survive and make its CREATE TRIGGER fail on the next
// build.
const char* const triggerNames[] = { "ft_bu", "ft_bd", "ft_au", "ft_ad" };
}

const juce::StringArray& QLLibraryMaintenance::getDefaultFullTextFields()
{
    static const juce::StringArray fields { "Filename", "Pathname", "Description", "Category", "SubCategory",
                                            "Volume", "Keywords", "CDTitle", "Location", "TrackTitle",
                                            "FXName", "Library", "Manufacturer" };
    return fields;
}

// juce::Time counts months from 0, hence the + 1. The zero padding makes text order equal date
// order, which the comparisons in whereDateRange and getReleaseGroups rely on: 5 March 2021
// becomes "2021-03-05", which sorts before "2021-11-01".
juce::String QLLibraryMaintenance::formatReleaseDate (juce::Time day)
{
    return juce::String::formatted ("%04d-%02d-%02d", day.getYear(), day.getMonth() + 1, day.getDayOfMonth());
}

//==================================================================================================
void QLLibraryMaintenance::removeOrphanFacetValues (const juce::String& facetField)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr)
    {
        jassertfalse;
        return;
    }

    const auto facets = library.getController().getFacetTableNames();

    if (! QLLibrarySQL::contains (facets, facetField, true))
        return;

    // The lookup ignores case, so the table and link names are built from the list's own spelling
    // and not from the caller's.
    const auto& F = facets->getReference (facets->indexOf (facetField, true));
    const auto P = library.getTablePrefix();
    const auto T = quoteName (P + "rdb_" + F);
    const auto M = quoteName (P + "metadata");
    const auto link = quoteName ("_" + F + "Link");

    // The left join gives a NULL link to a value that no record points at, and those values are
    // deleted. With values 1 and 2 and records linking only to 1, value 2 goes.
    if (db->execute ("delete from " + T + " where recid in ( select " + T + ".`recid` from " + T + " left join " + M
                     + " on " + T + ".`RecID` =" + M + "." + link + " where " + M + "." + link + " is NULL)") != 0)
        jassertfalse;
}

void QLLibraryMaintenance::removeOrphanTags (QLDatabaseController::SharedStrings fields)
{
    // removeOrphanFacetValues takes this lock again for each facet; that works because a
    // juce::CriticalSection can be re-entered by the thread that holds it.
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr)
    {
        jassertfalse;
        return;
    }

    if (const auto facets = library.getController().getFacetTableNames())
        for (const auto& facet : *facets)
            if (fields == nullptr || fields->contains (facet))
                removeOrphanFacetValues (facet);

    if (fields == nullptr || fields->contains ("Picture"))
        library.removeOrphanArtwork();

    const auto P = library.getTablePrefix();
    // Each # stands for the table prefix. A row goes when its ids column matches no recid in the
    // metadata, so the links of existing records stay.
    db->execute (juce::String ("delete from #tagshash where recid in (select #tagshash.recid from #tagshash left join "
                               "#metadata on #metadata.recid=#tagshash.ids where #metadata.recid is NULL)")
                     .replace ("#", P));

    for (const auto& table : library.getTempTableNames())
        db->execute ("DROP TABLE if exists " + quoteName (table));
}

// Empties the tables one by one, then shrinks the file. The facet tables are emptied outright
// here, so the later orphan pass is left with the artwork clean-up and the temporary tables. The
// listeners are told last, when the tables have been dealt with.
void QLLibraryMaintenance::clearLibrary()
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr)
    {
        jassertfalse;
        return;
    }

    const auto P = library.getTablePrefix();
    auto& controller = library.getController();

    db->execute ("DELETE from " + quoteName (P + "metadata"));
    db->execute ("DELETE from `artwork`");

    for (auto* word : { "tags", "tagshash", "playlists", "links" })
        db->execute ("DELETE from " + quoteName (P + word));

    if (const auto facets = controller.getFacetTableNames())
        for (const auto& facet : *facets)
            db->execute ("DELETE from " + quoteName (P + "rdb_" + facet));

    controller.dropTreeTables();
    db->execute ("DELETE from `fulltext`");
    // The null pointer selects every facet and the artwork.
    removeOrphanTags ({});
    // Deleting rows only marks their pages as free; VACUUM rebuilds the file without them. SQLite
    // refuses it inside a transaction, so clearLibrary must not be called with one open.
    db->execute ("VACUUM");
    library.notifyLibraryCleared();
}

//==================================================================================================
bool QLLibraryMaintenance::runIndexBuild (QLSQLite& db, const juce::StringArray& kept)
{
    const auto P = library.getTablePrefix();
    const auto M = quoteName (P + "metadata");

    // The statements run in list order: the old table and triggers must go first, since the new
    // ones take the same names.
    juce::StringArray statements { "DROP TABLE if EXISTS `fulltext`" };

    for (auto* trigger : triggerNames)
        statements.add (juce::String ("DROP TRIGGER if exists ") + trigger);

    // With no fields the list ends at the drops, which leaves the metadata without an index and
    // without triggers writing to one.
    if (! kept.isEmpty())
    {
        juce::StringArray quoted;

        for (const auto& field : kept)
            quoted.add (quoteName (field));

        const auto C = quoted.joinIntoString (",");

        // The content option makes the index read its text from the metadata table instead of
        // storing a copy, so the index columns must carry the names of metadata columns.
        statements.add ("CREATE VIRTUAL TABLE  `fulltext` USING fts4(content=" + sqliteQuoteIdentifier (P + "metadata")
                        + ", " + C + ",tokenize=unicode61 \"remove_diacritics=2\")");
        // Creating an external-content table does not index the rows already there, so they are
        // inserted here, with recid as docid to tie each entry to its record.
        statements.add ("INSERT into `fulltext` (docid," + C + ") SELECT recid," + C + " from " + M);
        statements.addArray (fullTextTriggerStatements (P, kept));
    }

    // The first failure stops the run with part of the work done; createSearchIndex undoes that
    // part by rolling back.
    for (const auto& sql : statements)
        if (db.execute (sql) != 0)
            return false;

    return true;
}

// Old entries are removed BEFORE the write because FTS4 reads the old text from the metadata row
// to know which terms to take out; after the write that text would be gone. New entries are added
// AFTER it, when the row holds its new values. An update fires both ft_bu and ft_au, so it
// replaces the entry.
juce::StringArray QLLibraryMaintenance::fullTextTriggerStatements (const juce::String& tablePrefix, const juce::StringArray& kept)
{
    const auto M = quoteName (tablePrefix + "metadata");
    juce::StringArray quoted, quotedNew;

    for (const auto& field : kept)
    {
        quoted.add (quoteName (field));
        quotedNew.add ("new." + quoteName (field));
    }

    const auto insertNew = "INSERT into `fulltext` (docid," + quoted.joinIntoString (",") + ") VALUES ( new.recid, "
                         + quotedNew.joinIntoString (",") + ");";
    const juce::String removeOld ("  BEGIN\n\t\t\tDELETE FROM fulltext WHERE docid=old.recid;\n\t\t\tEND;");

    return { "CREATE TRIGGER ft_bu BEFORE UPDATE ON " + M + removeOld,
             "CREATE TRIGGER ft_bd BEFORE DELETE ON " + M + removeOld,
             "CREATE TRIGGER ft_au AFTER UPDATE ON " + M + "  BEGIN\n" + insertNew + "\nEND;",
             "CREATE TRIGGER ft_ad AFTER INSERT ON " + M + "  BEGIN\n" + insertNew + "\nEND;" };
}

void QLLibraryMaintenance::createSearchIndex (const juce::StringArray& fields)
{
    auto& controller = library.getController();
    auto db = library.getDatabase();

    if (db == nullptr)
    {
        jassertfalse;
        return;
    }

    const auto& wanted = fields.isEmpty() ? getDefaultFullTextFields() : fields;
    const auto columns = controller.getColumnNames();

    juce::StringArray kept;

    // Column names in SQLite ignore case, so a second spelling of a field would make the CREATE
    // fail: "Keywords" followed by "keywords" keeps only the first.
    for (const auto& field : wanted)
        if (QLLibrarySQL::contains (columns, field, false) && ! kept.contains (field, true))
            kept.add (field);

    controller.fullTextColumns = kept;

    // The old index and its triggers go only together with the new ones being made: a failure
    // part-way would leave triggers that name a missing table and make every later write to
    // the metadata fail.
    db->savepoint ("searchindex");

    // ROLLBACK TO undoes the statements but leaves the savepoint open, so the release below is
    // needed on both paths.
    if (! runIndexBuild (*db, kept))
        db->execute ("ROLLBACK TO SAVEPOINT 'searchindex'");

    db->releaseSavepoint ("searchindex");
    // Read again after the savepoint ends, because after a rollback the list set above would not
    // describe the index that is still in place.
    controller.refreshFullTextColumns();
}

// Returns the controller's own list, so a change made through the reference changes what the
// controller uses. The sources are tried in order: the list already held, the index itself, the
// stored text, then the application's defaults. The first that yields a field ends the search.
juce::StringArray& QLLibraryMaintenance::getFullTextFields()
{
    auto& controller = library.getController();
    auto& list = controller.fullTextColumns;

    // A library just opened has not read its index yet: the columns of the index are the list.
    if (list.isEmpty())
        controller.refreshFullTextColumns();

    if (! list.isEmpty())
        return list;

    auto db = library.getDatabase();

    if (db == nullptr)
        return list;

    // Older libraries keep the field list as text in a table of their own.
    auto statement = db->prepare ("SELECT `ftindex` FROM " + quoteName (library.getTablePrefix() + "fulltext"));

    if (statement == nullptr || ! QLLibrarySQL::executeStatement (*statement))
        return list;

    const auto row = statement->fetchRow();

    if (! row.empty())
    {
        // Only the first row is used. Empty pieces are dropped, so "Filename,,Keywords" gives two
        // fields.
        list.addTokens (sqliteRowGetString (row, 0), ",", {});
        list.removeEmptyStrings();

        if (! list.isEmpty())
            return list;
    }

    const auto columns = controller.getColumnNames();
    const std::unique_ptr<juce::StringArray> defaults (QLApplication::getInstance()->getDefaultFieldNames());

    for (const auto& name : *defaults)
        if (QLLibrarySQL::contains (columns, name, false))
            list.add (name);

    // These names are added without the column check, so the list is not empty even when no
    // default field is a column.
    for (auto* name : { "Pathname", "Source", "Keywords" })
        list.addIfNotAlreadyThere (name);

    return list;
}

//==================================================================================================
juce::String QLLibraryMaintenance::buildFilterClause (const juce::String& field, const juce::String& value,
                                                      bool like, bool exclude, bool useFacet)
{
    return buildFilterClauseForValues (field, juce::StringArray (value), like, exclude, useFacet);
}

// On a plain column, Category with the value "Door*" gives a condition like 'Door%'. As a facet,
// the condition tests the record's _CategoryLink against the RecIDs of the rdb_Category values
// like '%Door%'. Several values on a plain column are joined with "or" and no enclosing
// parentheses, so a caller that combines the result with other conditions must add them.
juce::String QLLibraryMaintenance::buildFilterClauseForValues (const juce::String& field, const juce::StringArray& values,
                                                               bool like, bool exclude, bool useFacet)
{
    auto& controller = library.getController();
    jassert (library.getDatabase() != nullptr);

    const auto P = library.getTablePrefix();
    const bool facetForm = useFacet && QLLibrarySQL::contains (controller.getFacetTableNames(), field, false);

    // The field is written into the SQL as a name, so it must be one the library has.
    if (! facetForm && ! QLLibrarySQL::contains (controller.getColumnNames(), field, false))
        return {};

    const auto F = quoteName (field);
    const auto facetValue = quoteName (P + "rdb_" + field) + "." + F + " ";
    juce::String sql;

    if (facetForm)
        sql << quoteName ("_" + field + "Link") << " in  (SELECT " << quoteName (P + "rdb_" + field) << ".`RecID` from "
            << quoteName (P + "rdb_" + field) << " where " << facetValue;

    for (int i = 0; i < values.size(); ++i)
    {
        auto v = values[i];

        if (v.endsWithChar ('*'))
        {
            v = v.dropLastCharacters (1);
            like = true;
        }

        const auto e = sqliteEscapeString (v);

        if (facetForm)
        {
            // The first comparison's column was written with the subselect, so only later values
            // need it repeated.
            if (i > 0)
                sql << " or " << facetValue;

            sql << (exclude && like ? "not like '%" + e + "%'"
                    : exclude       ? "!= '" + e + "'"
                    : like          ? "like '%" + e + "%'"
                                    : "= '" + e + "'");
        }
        else
        {
            if (i > 0)
                sql << " or ";

            sql << F << (exclude && like ? " NOT LIKE '" + e + "%'"
                         : exclude       ? " != '" + e + "'"
                         : like          ? " like '" + e + "%'"
                                         : " = '" + e + "'");
        }
    }

    if (facetForm)
        sql << ")";

    return sql;
}

juce::String QLLibraryMaintenance::whereDateRange (const juce::String& field, juce::Time from, juce::Time to)
{
    if (! QLLibrarySQL::contains (library.getController().getColumnNames(), field, false))
        return {};

    juce::String fromText, toText;

    if (field == "EntryDate" || field == "TouchedDate")
    {
        // Whole seconds, as the records store them; six significant digits would miss by minutes.
        auto absolute = [] (juce::Time t) { return juce::String ((t.toMilliseconds() - absoluteTimeEpochMs) / 1000); };
        // Midnight UTC on 2001-01-02 is 978393600000 ms; less the epoch that leaves 86400000,
        // stored as "86400".
        fromText = absolute (from);
        toText = absolute (to);
    }
    else if (field == "ReleaseDate")
    {
        fromText = formatReleaseDate (from);
        toText = formatReleaseDate (to);
    }

    // Only the three date fields handled above have a stored form here, so callers must pass one
    // of them.
    jassert (fromText.isNotEmpty() && toText.isNotEmpty());

    const auto column = quoteName (library.getTablePrefix() + "metadata") + "." + quoteName (field);
    // Both ends belong to the range.
    return column + " >= '" + fromText + "' and " + column + " <= '" + toText + "'";
}

// Gives one record id, the lowest, for each combination of library, title and release date, newest
// date first. The comparison is strict: a since of 2024-05-10 leaves out that day and starts with
// 2024-05-11. A null result means the query could not run; an empty list means nothing matched.
QLDatabaseController::SharedIds QLLibraryMaintenance::getReleaseGroups (juce::Time since)
{
    const juce::ScopedLock sl (library.getControllerLock());
    auto db = library.getDatabase();

    if (db == nullptr)
    {
        jassertfalse;
        return {};
    }

    // Libraries without a CDTitle column are grouped by Volume instead.
    const juce::String group (QLLibrarySQL::contains (library.getController().getColumnNames(), "CDTitle", false) ? "CDTitle" : "Volume");
    auto statement = db->prepare ("select min(recID) as minrec,Library,ReleaseDate," + group + " from "
                                  + quoteName (library.getTablePrefix() + "metadata") + " where ReleaseDate > '"
                                  + formatReleaseDate (since) + "' group by Library," + group + ",ReleaseDate  order by ReleaseDate desc");

    if (statement == nullptr || ! QLLibrarySQL::executeStatement (*statement))
        return {};

    auto ids = boost::make_shared<std::vector<int>>();
    QLLibrarySQL::appendIntColumn (*statement, *ids);
    return ids;
}
