/*
 * Builds one GROUP BY statement per view, runs it on the MySQL connection and keeps for each group
 * its smallest RecID, the joined RecIDs of its records, their count and the grouped values. The
 * browse path composes its statement from the caller's facet fields. Each launch pad instead hands
 * a table definition, an insert, a select and a PadValues kind to fillLaunchPad, which copies the
 * rows through qlBindPadRow. Those four must agree on aliases and parameter numbers, as nothing
 * here checks them against each other. getReleaseGroups alone fills no SQLite store and returns a
 * plain list of ids.
 */
#include "mysql/controller/QLMySQLController.h"

#include "database/library/QLLibrarySummaries.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

// The filter browser's browse store, the launch pads and the release groups: the records are
// grouped on the server in one statement, and the groups are copied into a new in-memory SQLite
// store that the caller owns. Every operation holds the mysql lock throughout, the SQLite calls
// (which take their own lock) included.

namespace
{
// The launch pads by volume, for one library and for the results share their store.
const char* const qlVolumePadTable = "CREATE TABLE `launchPad` (`id` INTEGER PRIMARY KEY,`ids` TEXT, `idcount` INTEGER, `Library` TEXT, "
                                     "`Volume` TEXT, `weighting` INTEGER, `CDTitle` TEXT, `hash` TEXT)";
// The numbers are those the volume case of qlBindPadRow binds: ?4 Library, ?5 Volume, ?6
// weighting, ?7 CDTitle, ?8 hash. A column added here needs its bind there.
const char* const qlVolumePadInsert = "INSERT INTO `launchPad` (`id`, `ids`,`idcount`,`Library`, `Volume`, `weighting`,`CDTitle`,`hash`) "
                                      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)";

// Tells qlBindPadRow which values follow the three shared ones. The enum is local to this file, so
// it travels through fillLaunchPad as a plain int and is cast back there.
enum class PadValues { category, manufacturer, library, volume };

/** Binds a pad row's group (minrec, ids, count) and the further values of its kind. */
void qlBindPadRow (SQLiteStatement& insert, const QLCFDictionary& row, PadValues kind)
{
    // The smallest RecID of a group becomes the primary key of its row, which works because a
    // record that falls into one group cannot be the smallest of another. Records 12, 15 and 31 in
    // one group are stored as id 12, with the three numbers in ids and a count of 3.
    insert.bindInt (1, row.getInt ("minrec", 0));
    insert.bindString (2, row.getString ("ids", "0"));
    insert.bindInt (3, row.getInt ("count", 0));

    switch (kind)
    {
        case PadValues::category:
            insert.bindString (4, row.getString ("Category", {}));
            break;
        case PadValues::manufacturer:
            // The insert for this pad writes the constant 1 as weighting, so there is no fifth
            // value to bind.
            insert.bindString (4, row.getString ("value0", {}));
            break;
        case PadValues::library:
            insert.bindString (4, row.getString ("value0", {}));
            insert.bindInt (5, row.getInt ("weighting", 0));
            break;
        case PadValues::volume:
            insert.bindString (4, row.getString ("value0", {}));
            insert.bindString (5, row.getString ("value1", {}));
            insert.bindInt (6, row.getInt ("weighting", 0));
            insert.bindString (7, row.getString ("value2", {}));
            insert.bindString (8, row.getString ("hash", {}));
            break;
    }
}

/** The server columns of a launch pad by volume, grouped by CDTitle (always, for one library and
    for the results). */
juce::String qlTitlePadColumns()
{
    // The volume case of qlBindPadRow reads these aliases by name, so renaming one here leaves its
    // column at the fallback value there.
    return "SELECT min(`metadata`.RecID) as minrec, group_concat(`metadata`.RecID) as ids, count(`metadata`.RecID) as count, "
           "rdb_Library.Library as value0, rdb_Volume.Volume as value1, rdb_Library.weighting as weighting, "
           "rdb_CDTitle.CDTitle as value2, artwork.hash as hash";
}

// rdb_Library is not joined here, although the columns and the grouping use it: one caller starts
// from that table and the other joins it itself. Both it and metadata must already be in the
// statement before this text.
juce::String qlTitlePadJoins (const juce::String& database)
{
    return " left join " + database + ".rdb_Volume on `metadata`._VolumeLink=rdb_Volume.RecID"
           " left JOIN " + database + ".rdb_CDTitle ON `metadata`._CDTitleLink=rdb_CDTitle.RecID"
           " left JOIN " + database + ".artwork ON `metadata`._PictureLink=artwork.recid";
}

// The artwork hash is part of the group, so one title whose records carry two different pictures
// gives two rows, each with its own ids and count.
const char* const qlTitlePadGrouping = " group by rdb_Library.Library,rdb_Library.weighting,rdb_Volume.Volume,rdb_CDTitle.CDTitle, artwork.hash";
}

// Returns null when there are no records, no facet fields, no store to fill, or an exception. A
// select that fails or finds nothing still gives a finished store, only without rows.
QLMySQLController::SharedDatabase QLMySQLController::buildBrowseTable (bool wholeLibrary, const juce::StringArray& facetFields)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (recordCount() == 0)
        return {};

    // The id lists are never cut: every session starts so (MySQLConnection::sessionSetup).
    if (facetFields.isEmpty())
        return {};

    try
    {
        for (const auto& field : facetFields)
            if (! facetNames.contains (field))
                jassertfalse;   // not a facet of this library: its columns will not join

        auto store = QLLibrarySummaries::beginBrowseStore (facetFields);
        if (store == nullptr)
            return {};

        juce::StringArray valueColumns, placeholders, selected, joins, grouped;
        const auto database = quoteName (databaseName);

        // The fields come from the view's settings: they reach SQL only as quoted identifiers.
        for (int i = 0; i < facetFields.size(); ++i)
        {
            // With the fields Library and Category, Category has i = 1: it is selected as value1,
            // bound at ?5 because ?1 to ?3 hold id, ids and count, and joined through
            // _CategoryLink to rdb_Category. The five lists grow together, so one position means
            // the same field in each of them.
            const auto& field = facetFields[i];
            const auto facet = quoteName ("rdb_" + field);
            valueColumns.add ("value" + juce::String (i));
            placeholders.add ("?" + juce::String (i + 4));
            selected.add (facet + "." + quoteName (field) + " as value" + juce::String (i));
            joins.add (" left join " + database + "." + facet + " on " + quoteName ("_" + field + "Link") + "= " + facet + ".RecID");
            grouped.add (" " + facet + "." + quoteName (field));
        }

        // For those two fields the columns are id, ids, track_count, value0 and value1 with ?1 to
        // ?5, so the browse table from beginBrowseStore has to offer value columns under these
        // names.
        auto insert = store->prepare ("insert into browse (id,ids,track_count," + valueColumns.joinIntoString (",") + ") VALUES (?1,?2,?3,"
                                      + placeholders.joinIntoString (",") + ")");

        const auto records = qualified ("metadata");
        juce::String select ("select min(" + records + ".`RecID`) as minRec,group_concat(" + records + ".RecID) as ids, count("
                             + records + ".RecID) as RecCount, " + selected.joinIntoString (","));

        if (wholeLibrary)
        {
            select << " from " << records << joins.joinIntoString ("");
        }
        else
        {
            // Has to run before the select, which starts from this table: only records listed in
            // its _tempRecID column reach the groups.
            createTempTableFromResults();
            const auto temp = quoteName (tempTableName);
            select << " from " << temp << " left join " << records << " on " << temp << "._tempRecID=`metadata`.RecID "
                   << joins.joinIntoString ("");
        }

        // The groups form on the joined text and not on the link numbers, so two rows of a facet
        // table with equal text end up in one group.
        select << " group by " << grouped.joinIntoString (",");

        auto statement = connection->prepare (select);
        // execute hands back an error text, so an empty string is the success case, here and in
        // the methods below.
        if (statement != nullptr && insert != nullptr && statement->execute (true).isEmpty() && statement->getNumRows() > 0)
        {
            while (auto row = statement->fetchRowDictionary())
            {
                // The names are the aliases of the select and the numbers the parameters of the
                // insert; the second argument of each getter is the fallback.
                insert->bindInt (1, row->getInt ("minRec", 0));
                insert->bindString (2, row->getString ("ids", "0"));
                insert->bindInt (3, row->getInt ("RecCount", 0));
                for (int i = 0; i < facetFields.size(); ++i)
                    insert->bindString (i + 4, row->getString ("value" + juce::String (i), {}));
                insert->run();
            }
        }
        // The prepared insert is let go first, so that this function holds no statement on the
        // store when it is finished.
        insert.reset();
        QLLibrarySummaries::finishBrowseStore (*store);
        return store;
    }
    catch (...)
    {
        // A half-filled store is dropped here, whereas fillLaunchPad returns the rows it has.
        juce::Logger::writeToLog ("Browse Table: exception at " + juce::String (__FILE__) + ":" + juce::String (__LINE__));
        jassertfalse;
        return {};
    }
}

// The shared second half of the launch pads. The values go to the ? marks of the select in order,
// and kind must be the one that fits insertSQL. The returned pointer is not null even after a
// failure, so an empty launchPad table can mean either no groups or a statement that did not run.
QLMySQLController::SharedDatabase QLMySQLController::fillLaunchPad (const juce::String& tableSQL, const juce::String& insertSQL,
                                                                    const juce::String& select, const juce::StringArray& values,
                                                                    int kind)
{
    // A juce::CriticalSection is re-entrant, so buildLaunchPadForResults can call in while it
    // already holds this lock.
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto store = boost::make_shared<QLSQLite>();
    store->openInMemory();

    try
    {
        // The table is made before the select is tried, so a select that cannot be prepared or run
        // still leaves an empty launchPad to query.
        store->execute (tableSQL);
        auto insert = store->prepare (insertSQL);
        auto statement = connection->prepare (select);

        if (statement == nullptr || insert == nullptr)
            return store;

        // Parameters count from 1 and the array from 0: values[0] goes to the first ? mark.
        for (int i = 0; i < values.size(); ++i)
            statement->bind (i + 1, values[i]);

        if (statement->execute (true).isNotEmpty())
            return store;

        while (auto row = statement->fetchRowDictionary())
        {
            qlBindPadRow (*insert, *row, (PadValues) kind);
            insert->run();
        }
    }
    catch (...)
    {
        // The rows copied so far stay in the store.
        juce::Logger::writeToLog ("Launch Pad: exception at " + juce::String (__FILE__) + ":" + juce::String (__LINE__));
        jassertfalse;
    }

    return store;
}

QLMySQLController::SharedDatabase QLMySQLController::buildLaunchPadByCategory()
{
    // The grouped value is aliased Category here and not value0 as in the other pads, which is why
    // qlBindPadRow has a case of its own for it.
    const auto database = quoteName (databaseName);
    return fillLaunchPad ("CREATE TABLE `launchPad` (`id` INTEGER PRIMARY KEY,`ids` TEXT, `idcount` INTEGER, `Category` TEXT)",
                          "INSERT INTO `launchPad` (`id`, `ids`,`idcount`,`Category`) VALUES (?1,?2,?3,?4)",
                          "SELECT min(`metadata`.RecID) as minrec, group_concat(`metadata`.RecID) as ids, count(`metadata`.RecID) as count, "
                          "rdb_Category.Category as Category from " + database + ".`metadata` left JOIN " + database
                              + ".rdb_Category on `metadata`._CategoryLink=rdb_Category.RecID group by rdb_Category.Category",
                          {}, (int) PadValues::category);
}

QLMySQLController::SharedDatabase QLMySQLController::buildLaunchPadByManufacturer()
{
    // Records whose link matches no rdb_Manufacturer row survive the left join and are counted
    // together in one group with a null name.
    const auto database = quoteName (databaseName);
    return fillLaunchPad ("CREATE TABLE `launchPad` (`id` INTEGER PRIMARY KEY,`ids` TEXT, `idcount` INTEGER, `Manufacturer` TEXT,  `weighting` INTEGER)",
                          "INSERT INTO `launchPad` (`id`, `ids`,`idcount`,`Manufacturer`,`weighting`) VALUES (?1,?2,?3,?4,1)",
                          "SELECT min(`metadata`.RecID) as minrec, group_concat(`metadata`.RecID) as ids, count(`metadata`.RecID) as count, "
                          "rdb_Manufacturer.Manufacturer as value0 FROM " + database + ".`metadata` left JOIN " + database
                              + ".rdb_Manufacturer ON `metadata`.`_ManufacturerLink`=`rdb_Manufacturer`.RecID group by rdb_Manufacturer.Manufacturer",
                          {}, (int) PadValues::manufacturer);
}

QLMySQLController::SharedDatabase QLMySQLController::buildLaunchPadByLibrary()
{
    // Weighting is grouped as well as selected, so the weighting of a row holds for its whole
    // group; the same library name with two weightings gives two rows.
    const auto database = quoteName (databaseName);
    return fillLaunchPad ("CREATE TABLE `launchPad` (`id` INTEGER PRIMARY KEY,`ids` TEXT, `idcount` INTEGER, `Library` TEXT,  `weighting` INTEGER)",
                          "INSERT INTO `launchPad` (`id`, `ids`,`idcount`,`Library`,`weighting`) VALUES (?1,?2,?3,?4,?5)",
                          "SELECT min(`metadata`.RecID) as minrec, group_concat(`metadata`.RecID) as ids, count(`metadata`.RecID) as count, "
                          "rdb_Library.Library as value0, rdb_Library.weighting as weighting FROM " + database + ".`metadata` left JOIN "
                              + database + ".rdb_Library ON `metadata`.`_LibraryLink`=`rdb_Library`.RecID group by rdb_Library.Library,rdb_Library.weighting",
                          {}, (int) PadValues::library);
}

QLMySQLController::SharedDatabase QLMySQLController::buildLaunchPadByVolume()
{
    const auto database = quoteName (databaseName);
    // Without the CDTitle facet the grouping falls back to Show: the table is then rdb_Show and
    // the link _ShowLink, yet the value still comes back as value2 and lands in the CDTitle
    // column. The shared title columns name CDTitle outright, so this method spells out its own
    // select.
    const juce::String title = facetNames.contains ("CDTitle") ? "CDTitle" : "Show";
    const auto titleTable = "rdb_" + title;

    return fillLaunchPad (qlVolumePadTable, qlVolumePadInsert,
                          "SELECT min(`metadata`.RecID) as minrec,group_concat(`metadata`.RecID) as ids, count(`metadata`.RecID) as count,"
                          "rdb_Library.Library as value0, rdb_Volume.Volume as value1, rdb_Library.weighting as weighting, "
                          + titleTable + ".`" + title + "` as value2,artwork.hash as hash FROM " + database + ".`metadata` left JOIN "
                          + database + ".rdb_Library ON `metadata`.`_LibraryLink`=rdb_Library.RecID left join " + database
                          + ".rdb_Volume on `metadata`._VolumeLink=rdb_Volume.RecID left JOIN " + database + "." + titleTable
                          + " ON `metadata`.`_" + title + "Link`=`" + titleTable + "`.RecID left JOIN " + database
                          + ".artwork ON `metadata`.`_PictureLink`=`artwork`.RecID group by rdb_Library.Library,rdb_Library.weighting,"
                            "rdb_Volume.Volume, " + titleTable + ".`" + title + "`,artwork.hash",
                          {}, (int) PadValues::volume);
}

QLMySQLController::SharedDatabase QLMySQLController::buildLaunchPadForLibrary (const juce::var& library)
{
    // The select starts from rdb_Library, so a library that no record links to still yields one
    // group, with a count of 0 and null ids. The name is bound to the ? mark and not joined into
    // the SQL text.
    const auto database = quoteName (databaseName);
    return fillLaunchPad (qlVolumePadTable, qlVolumePadInsert,
                          qlTitlePadColumns() + " FROM " + database + ".`rdb_Library` left JOIN " + database
                              + ".`metadata` ON `metadata`._LibraryLink=rdb_Library.RecID" + qlTitlePadJoins (database)
                              + " where rdb_Library.Library=?" + qlTitlePadGrouping,
                          juce::StringArray (library.toString()), (int) PadValues::volume);
}

QLMySQLController::SharedDatabase QLMySQLController::buildLaunchPadForResults()
{
    // Held from the making of the temporary table until fillLaunchPad has read it, so no other
    // thread working under this lock can change the table in between.
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // No results: a store that was never opened and holds no table.
    if (! createTempTableFromResults())
        return boost::make_shared<QLSQLite>();

    const auto database = quoteName (databaseName);
    const auto temp = quoteName (tempTableName);
    // The inner join leaves out records that are not in the temporary table, so ids and counts
    // cover the results alone.
    return fillLaunchPad (qlVolumePadTable, qlVolumePadInsert,
                          qlTitlePadColumns() + " FROM " + database + ".`metadata` inner join " + temp + " on `metadata`.recID=" + temp
                              + "._tempRecID left JOIN " + database + ".rdb_Library ON `metadata`._LibraryLink=rdb_Library.RecID"
                              + qlTitlePadJoins (database) + qlTitlePadGrouping,
                          {}, (int) PadValues::volume);
}

// Gives the smallest RecID for each combination of library, title and release date after the given
// day. Null stands both for nothing found and for a failed query.
QLMySQLController::SharedIds QLMySQLController::getReleaseGroups (juce::Time since)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // juce counts months from 0, hence the + 1: March arrives as 2 and is written as 3. The
    // comparison in the select is strict, so a release dated exactly this day is left out.
    const auto day = juce::String (since.getYear()) + "-" + juce::String (since.getMonth() + 1) + "-" + juce::String (since.getDayOfMonth());
    // A null column list is treated like a library without CDTitle: the groups are then formed by
    // Volume.
    const auto columns = getColumnNames();
    const juce::String group = columns != nullptr && columns->contains ("CDTitle") ? "CDTitle" : "Volume";

    // The connection's current database is the library's.
    auto statement = connection->prepare ("select min(recID) as minrec,Library,ReleaseDate," + group + " from `metadata` where ReleaseDate > '"
                                          + day + "' group by Library," + group + ",ReleaseDate  order by ReleaseDate desc");

    if (statement == nullptr || statement->execute (true).isNotEmpty() || statement->getNumRows() == 0)
        return {};

    // The rows are appended in the order of the select, so the ids of the newest releases stand
    // first.
    auto groups = boost::make_shared<std::vector<int>>();
    while (auto row = statement->fetchRowDictionary())
        groups->push_back (row->getInt ("minrec", 0));
    return groups;
}
