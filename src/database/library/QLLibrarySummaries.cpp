/*
 * Groups library records by field values and copies the groups into new in-memory databases, and
 * walks the records to hand their tags to a callback. The browse store has a fixed order:
 * beginBrowseStore opens a transaction and creates the tables, the caller fills `browse`, and
 * finishBrowseStore derives the roll-up tables and ends the transaction. The launch pads share one
 * builder that picks its SQL by kind. A group's key is the smallest id in it, and its full id list
 * is kept as comma-separated text.
 */
#include "database/library/QLLibrarySummaries.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "tags/multitags/QLTagDerivation.h"

#include <boost/make_shared.hpp>

#include <map>

namespace
{
using SharedDatabase = QLLibrarySummaries::SharedDatabase;

// Field names come from views and scripts: quoted, with an inner backtick doubled, a name cannot
// end its identifier early.
juce::String ticked (const juce::String& name)  { return QLSQLiteController::quoteName (name); }

/** Runs the grouping select on the library and hands every row, as a record keyed by column
    name (NULL cells read as empty text and 0), to the callback. */
template <typename RowCallback>
void forEachRow (QLSQLite& library, const juce::String& sql, RowCallback&& callback)
{
    // A select that cannot be prepared or executed ends here without calling the callback, so to
    // the caller it looks like a result with no rows.
    auto statement = library.prepare (sql);
    if (statement == nullptr || statement->execute().isNotEmpty())
        return;

    while (auto row = statement->fetchRowAsDictionary())
        callback (*row);
}

SharedDatabase newSummary()
{
    auto summary = boost::make_shared<QLSQLite>();
    // openInMemory reports through its text: empty means the store is open.
    if (summary->openInMemory().isNotEmpty())
        return {};
    return summary;
}

juce::String withPrefix (const juce::String& sqlTemplate, const juce::String& prefix)
{
    // Each "#" is replaced, so a template may use the character only as the prefix mark. With the
    // prefix "x_", `#metadata` becomes `x_metadata`.
    return sqlTemplate.replace ("#", prefix);
}

// Rolls the `browse` rows up once per value column. Take two rows with value0 Rain: id 3 with 2
// tracks and id 5 with 1 track. They become one `browse0` row with id 3, the ids 3 and 5, and
// track_total 3, while `hash0` maps both 3 and 5 to 3.
void addBrowseLevels (QLSQLite& summary)
{
    // The levels cover value0 to value2; value3 gets no roll-up. With fewer than three fields the
    // unused columns are NULL in each row, so such a level holds a single group of all rows.
    for (int level = 0; level < 3; ++level)
    {
        const juce::String l (level);
        summary.execute ("CREATE TABLE if not exists `browse" + l + "`(`id` integer primary key, `ids` TEXT, `value` TEXT, `track_total` INTEGER)");
        summary.execute ("CREATE TABLE if not exists `hash" + l + "`(`id` integer primary key, `anID` INTEGER)");

        auto insertGroup = summary.prepare ("insert into `browse" + l + "` (`id`,`ids`,`value`,`track_total`) VALUES (?1,?2,?3,?4)");
        auto insertHash = summary.prepare ("insert into `hash" + l + "` (`id`,`anID`) VALUES (?1,?2)");
        auto groups = summary.prepare ("SELECT MIN(ID), GROUP_CONCAT(id), `value" + l + "`, sum(track_count) from browse group by `value" + l + "`");

        if (insertGroup == nullptr || insertHash == nullptr || groups == nullptr || groups->execute().isNotEmpty())
            continue;

        // An empty row marks the end of the result.
        for (auto row = groups->fetchRow(); ! row.empty(); row = groups->fetchRow())
        {
            const int group = sqliteRowGetInt (row, 0);
            const auto ids = sqliteRowGetString (row, 1);

            // These ids are keys of `browse` rows, not the full list of library records. Storing
            // one `hash` row per key lets a view go from a browse row to its group by primary key
            // instead of searching the id text.
            for (auto& piece : juce::StringArray::fromTokens (ids, ",", ""))
            {
                insertHash->bindInt (1, piece.getIntValue());
                insertHash->bindInt (2, group);
                insertHash->run();
            }

            insertGroup->bindInt (1, group);
            insertGroup->bindString (2, ids);
            insertGroup->bindString (3, sqliteRowGetString (row, 2));
            insertGroup->bindInt (4, sqliteRowGetInt (row, 3));
            insertGroup->run();
        }
    }
}
}

SharedDatabase QLLibrarySummaries::buildBrowseTable (QLSQLite* library, const juce::String& prefix, int resultCount,
                                                     const juce::String& resultsTable, const juce::StringArray& fields)
{
    if (resultCount < 1 || library == nullptr || ! library->isOpen() || fields.isEmpty())
        return {};

    try
    {
        // The store comes back with a transaction open, so the inserts below are committed
        // together at the end rather than one by one.
        auto summary = beginBrowseStore (fields);
        if (summary == nullptr)
            return {};

        juce::StringArray valueColumns, placeholders, selected, grouped, joins;
        // For the prefix "p_" and the field Library at index 0, this joins `p_rdb_Library` where
        // `_LibraryLink` equals its RecID, and selects its Library column as value0. That value is
        // bound to ?4, because ?1 to ?3 carry the id, the id list and the count.
        for (int i = 0; i < fields.size(); ++i)
        {
            const auto facet = ticked (prefix + "rdb_" + fields[i]);
            valueColumns.add ("value" + juce::String (i));
            placeholders.add ("?" + juce::String (i + 4));
            selected.add (facet + "." + ticked (fields[i]) + " as value" + juce::String (i));
            grouped.add (" " + facet + "." + ticked (fields[i]));
            joins.add (" left join " + facet + " on " + ticked ("_" + fields[i] + "Link") + " = " + facet + ".RecID");
        }

        // With more than four fields the insert names a column that does not exist and fails,
        // so `browse` stays empty, as it always has.
        auto insertBrowse = summary->prepare ("insert into browse (id,ids,track_count," + valueColumns.joinIntoString (",")
                                              + ") VALUES (?1,?2,?3," + placeholders.joinIntoString (",") + ")");

        // The prefix goes into the fixed text before any field name is appended, so a name holding
        // "#" stays as it is.
        juce::String select = withPrefix ("select min(`#metadata`.`RecID`) as minRec,group_concat(`#metadata`.RecID) as ids, count(`#metadata`.RecID) as RecCount, ", prefix)
                              + selected.joinIntoString (",");

        // With a results table, its rows drive the query and the metadata is joined to them
        // through _tempRecID, so the groups cover those results alone. In both forms `#metadata`
        // must come before the facet joins, whose conditions use its link columns.
        if (resultsTable.isEmpty())
            select += withPrefix (" from `#metadata`", prefix) + joins.joinIntoString ("");
        else
            select += " from " + ticked (resultsTable) + withPrefix (" left join `#metadata` on ", prefix) + ticked (resultsTable)
                      + withPrefix ("._tempRecID=`#metadata`.RecID ", prefix) + joins.joinIntoString ("");

        select += " group by " + grouped.joinIntoString (",");

        if (insertBrowse != nullptr)
        {
            // Values are looked up by the aliases given in the select, so a name changed there has
            // to change here too.
            forEachRow (*library, select, [&] (const QLCFDictionary& row)
            {
                insertBrowse->bindInt (1, row.getInt ("minRec", 0));
                insertBrowse->bindString (2, row.getString ("ids", "0"));
                insertBrowse->bindInt (3, row.getInt ("RecCount", 0));
                for (int i = 0; i < fields.size(); ++i)
                    insertBrowse->bindString (i + 4, row.getString ("value" + juce::String (i), {}));
                insertBrowse->run();
            });
        }

        // The insert statement is released before finishBrowseStore ends the transaction it worked
        // in.
        insertBrowse.reset();
        finishBrowseStore (*summary);
        return summary;
    }
    catch (...)
    {
        // The half-filled store belonged to the try block, so it is already released here and the
        // caller gets null. The launch pads differ: they return the rows they have.
        jassertfalse;
        return {};
    }
}

SharedDatabase QLLibrarySummaries::beginBrowseStore (const juce::StringArray& fields)
{
    auto summary = newSummary();
    if (summary == nullptr)
        return {};

    summary->execute ("BEGIN;");
    // The four value columns set the limit on fields. buildBrowseTable and addBrowseLevels form
    // these names from an index, so the numbering must stay in step in all three places.
    summary->execute ("CREATE TABLE if not exists `browse` (`id` INTEGER PRIMARY KEY,     `ids` TEXT,     `track_count` INTEGER,     "
                      "`value0` TEXT,     `value1` TEXT,     `value2` TEXT,     `value3` TEXT,     `arthash` TEXT)");
    summary->execute ("CREATE TABLE `columns` (`field` TEXT)");

    if (auto insertColumn = summary->prepare ("insert into `columns` (`field`) VALUES (?1)"))
    {
        for (auto& field : fields)
        {
            insertColumn->bindString (1, field);
            insertColumn->run();
        }
    }

    return summary;
}

void QLLibrarySummaries::finishBrowseStore (QLSQLite& summary)
{
    // The levels are computed once from the rows `browse` holds now, so rows added after this call
    // would be absent from them. They are written inside the transaction that beginBrowseStore
    // opened.
    addBrowseLevels (summary);
    summary.execute ("END;");
}

namespace
{
enum class PadKind { volume, library, manufacturer };

// One builder for the three launch pads: kind picks the table layout, the insert and the select,
// and later which extra values are bound. Placeholders ?1 to ?4 mean the same in each: smallest
// record id, id list, record count and value0. The three strings of a branch must agree with each
// other and with the binds in the callback.
SharedDatabase buildLaunchPad (QLSQLite* library, const juce::String& prefix, PadKind kind)
{
    auto summary = newSummary();
    if (summary == nullptr)
        return {};

    juce::String create, insert, select;

    if (kind == PadKind::manufacturer)
    {
        create = "CREATE TABLE `launchPad` (`id` INTEGER PRIMARY KEY, `ids` TEXT, `idcount` INTEGER, `Manufacturer` TEXT, `weighting` INTEGER)";
        // The weighting is a constant 1 in the statement, so this kind binds nothing beyond ?4.
        insert = "INSERT INTO `launchPad` (`id`, `ids`,`idcount`,`Manufacturer`,`weighting`) VALUES (?1,?2,?3,?4,1)";
        select = "SELECT min(`#metadata`.RecID) as minrec, group_concat(`#metadata`.RecID) as ids, count(`#metadata`.RecID) as count, `#rdb_Manufacturer`.Manufacturer as value0 "
                 "FROM `#metadata` left JOIN `#rdb_Manufacturer` ON `#metadata`.`_ManufacturerLink`=`#rdb_Manufacturer`.RecID "
                 "group by `#rdb_Manufacturer`.Manufacturer";
    }
    else if (kind == PadKind::library)
    {
        create = "CREATE TABLE `launchPad` (`id` INTEGER PRIMARY KEY, `ids` TEXT, `idcount` INTEGER, `Library` TEXT, `weighting` INTEGER)";
        insert = "INSERT INTO `launchPad` (`id`, `ids`,`idcount`,`Library`,`weighting`) VALUES (?1,?2,?3,?4,?5)";
        // Weighting is part of the grouping as well, so each row has one definite weighting. A
        // library name stored with two weightings gives two rows.
        select = "SELECT min(`#metadata`.RecID) as minrec, group_concat(`#metadata`.RecID) as ids, count(`#metadata`.RecID) as count, `#rdb_Library`.Library as value0, `#rdb_Library`.weighting as weighting "
                 "FROM `#metadata` left JOIN `#rdb_Library` ON `#metadata`.`_LibraryLink`=`#rdb_Library`.RecID "
                 "group by `#rdb_Library`.Library, `#rdb_Library`.weighting";
    }
    else
    {
        // The title comes from CDTitle when the library has that table under this prefix, else
        // from Show. Either way it is stored in the pad's `CDTitle` column, so views need not know
        // which was used.
        const juce::String title = library != nullptr && library->getTableNames().contains (prefix + "rdb_CDTitle") ? "CDTitle" : "Show";
        create = "CREATE TABLE `launchPad` (`id` INTEGER PRIMARY KEY, `ids` TEXT, `idcount` INTEGER, `Library` TEXT, `Volume` TEXT, `weighting` INTEGER, `CDTitle` TEXT, `hash` TEXT)";
        insert = "INSERT INTO `launchPad` (`id`, `ids`,`idcount`,`Library`, `Volume`, `weighting`,`CDTitle`,`hash`) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)";
        // The left joins keep records that have no library, volume, title or picture; they form
        // groups of their own whose missing values reach the pad as empty text. `artwork` has no
        // "#", so it is the same table whatever the prefix.
        select = "SELECT min(`#metadata`.RecID) as minrec,group_concat(`#metadata`.RecID) as ids, count(`#metadata`.RecID) as count,`#rdb_Library`.Library as value0, `#rdb_Volume`.Volume as value1, `#rdb_Library`.weighting as weighting, "
                 "`#rdb_" + title + "`.`" + title + "` as value2,"
                 "artwork.hash as hash FROM `#metadata` left JOIN `#rdb_Library` ON `#metadata`.`_LibraryLink`=`#rdb_Library`.RecID left join `#rdb_Volume` on `#metadata`._VolumeLink=`#rdb_Volume`.RecID "
                 "left JOIN `#rdb_" + title + "` ON `#metadata`.`_" + title + "Link`=`#rdb_" + title + "`.RecID "
                 "left JOIN artwork ON `#metadata`.`_PictureLink`=`artwork`.RecID group by `#rdb_Library`.Library,`#rdb_Library`.weighting,`#rdb_Volume`.Volume, "
                 "`#rdb_" + title + "`.`" + title + "`,"
                 "artwork.hash";
    }

    summary->execute (create);
    auto insertPad = summary->prepare (insert);

    // This check comes after the create, so a caller without an open library still gets a store
    // whose `launchPad` table can be queried.
    if (library == nullptr || ! library->isOpen() || insertPad == nullptr)
        return summary;

    try
    {
        forEachRow (*library, withPrefix (select, prefix), [&] (const QLCFDictionary& row)
        {
            insertPad->bindInt (1, row.getInt ("minrec", 0));
            insertPad->bindString (2, row.getString ("ids", "0"));
            insertPad->bindInt (3, row.getInt ("count", 0));
            insertPad->bindString (4, row.getString ("value0", {}));

            // A manufacturer row needs neither branch. The other two kinds use ?5 differently: it
            // is the weighting for a library but the volume name for a volume, whose weighting
            // goes to ?6.
            if (kind == PadKind::library)
            {
                insertPad->bindInt (5, row.getInt ("weighting", 0));
            }
            else if (kind == PadKind::volume)
            {
                insertPad->bindString (5, row.getString ("value1", {}));
                insertPad->bindInt (6, row.getInt ("weighting", 0));
                insertPad->bindString (7, row.getString ("value2", {}));
                insertPad->bindString (8, row.getString ("hash", {}));
            }

            insertPad->run();
        });
    }
    catch (...)
    {
        // The rows copied so far stay in the summary.
        jassertfalse;
    }

    return summary;
}
}

SharedDatabase QLLibrarySummaries::buildLaunchPadByVolume (QLSQLite* library, const juce::String& prefix)
{
    return buildLaunchPad (library, prefix, PadKind::volume);
}

SharedDatabase QLLibrarySummaries::buildLaunchPadByLibrary (QLSQLite* library, const juce::String& prefix)
{
    return buildLaunchPad (library, prefix, PadKind::library);
}

SharedDatabase QLLibrarySummaries::buildLaunchPadByManufacturer (QLSQLite* library, const juce::String& prefix)
{
    return buildLaunchPad (library, prefix, PadKind::manufacturer);
}

//==============================================================================
const juce::StringArray& QLLibrarySummaries::multiTagFieldNames()
{
    static const juce::StringArray names { "Mood", "Usage", "Composer", "Keywords", "FeaturedInstrument", "Category",
                                           "Manufacturer", "Library", "Version", "BPM", "TotalFrames", "SampleRate",
                                           "Microphone", "RecMedium" };
    return names;
}

juce::StringArray QLLibrarySummaries::tagsOfValue (const juce::String& value)
{
    // The order matters: trimming first turns blank tokens into empty ones and lets " Wind" and
    // "Wind" match as duplicates. "Rain| Wind|A||Wind" leaves Rain, Wind and A; the length test
    // then drops A, and the result is rain and wind.
    auto tokens = juce::StringArray::fromTokens (value, "|", "\"");
    tokens.trim();
    tokens.removeEmptyStrings();
    tokens.removeDuplicates (false);

    juce::StringArray tags;
    for (auto& token : tokens)
    {
        const auto tag = token.toLowerCase();
        if (tag.length() > 1)
            tags.add (tag);
    }
    return tags;
}

void QLLibrarySummaries::exportMultiTags (QLSQLite* library, const juce::String& prefix, const juce::StringArray& columns,
                                          int recordCount, const TagDeriver& derive, const TagSink& sink, const Progress& progress)
{
    if (library == nullptr || ! library->isOpen() || ! derive || ! sink)
        return;

    // Named with AS: without it SQLite reports a plain column under its declared name ("recid"),
    // and every tag would be given to record 0.
    juce::StringArray selected { "recid AS RecID" };
    // Naming a column the table lacks would make the whole select fail, so the fields are filtered
    // against columns first. The match is case-sensitive.
    for (auto& field : multiTagFieldNames())
        if (columns.contains (field))
            selected.add (ticked (field));

    auto statement = library->prepare ("select " + selected.joinIntoString (", ") + " from `" + prefix + "metadata`");
    if (statement == nullptr)
        return;

    try
    {
        if (statement->execute().isNotEmpty())
            return;

        // Null when the caller is not running on a juce::Thread; the walk then has no exit request
        // to check and runs to the last row.
        auto* thread = juce::Thread::getCurrentThread();
        int rowsSoFar = 0;

        while (auto record = statement->fetchRowAsDictionary())
        {
            // Counting before the division makes the first of four records report 0.25 and the
            // last 1.0. The total is the caller's figure, so one that is too low takes the value
            // past 1, and zero or less turns reporting off.
            ++rowsSoFar;
            if (progress && recordCount > 0)
                progress ((double) rowsSoFar / (double) recordCount);

            const int recID = record->getInt ("RecID");
            jassert (recID > 0);

            // A null from derive means the record gives no tags, and the walk goes on. substring
            // (5) cuts the "_Tags" off the key, so "_TagsMood" reaches the sink as the family
            // "Mood".
            if (auto tags = derive (record))
                for (auto& key : tags->getAllKeys())
                    for (auto& tag : tagsOfValue (tags->getString (key)))
                        sink (key.substring (5), tag, recID);

            if (thread != nullptr && thread->threadShouldExit())
                break;
        }
    }
    catch (...)
    {
        // Tags already handed to the sink are not taken back.
        jassertfalse;
    }
}

void QLLibrarySummaries::exportMultiTagsWithScript (QLSQLite* library, const juce::String& prefix, const juce::StringArray& columns,
                                                    int recordCount, const TagSink& sink, const Progress& progress,
                                                    const juce::File& scriptFolder)
{
    // The lambda copies the state pointer, so the state has to be created before the lambda and
    // closed only after exportMultiTags returns. Exceptions thrown during the walk are caught in
    // there, so the close below is still reached.
    lua_State* state = nullptr;
    createMakeTagsLuaState (state, scriptFolder);

    exportMultiTags (library, prefix, columns, recordCount,
                     [state] (boost::shared_ptr<QLCFDictionary> record) { return buildMultiTagsForRecord (state, record); },
                     sink, progress);

    closeMakeTagsLuaState (state);
}
