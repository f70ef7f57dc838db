/*
 * Adds, updates and looks up rows of the metadata table, and keeps each row's path hash and folder
 * link in step with its path. New rows go through addRecord, which completes the record, looks for
 * an existing row when asked to and hands over to writeRecord; insertRow and updateRow turn a map
 * of values into SQL. A scan can do part of that work on its reading thread with prepareNewRecord
 * and pass the result to addPreparedRecord on the writing thread. Lookups by path compare the hash
 * of the path, not its text. Ids below 1 stand for no row, and methods that return a record or a
 * list give null when nothing was found.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/spotlists/QLSpotViewHolder.h"
#include "waveform/pathhash/QLPathHash.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

namespace
{
/** The moment the record's CreationDate text names, cut to whole seconds; time 0 past the year
    3000 and now for a text that is no date. A date the program made itself (a scan's) is read as
    its text reads, without making the text and parsing it back. */
juce::Time releaseDateFromCreationDate (const QLCFDictionary& record)
{
    const auto date = record.getValueType ("CreationDate") == QLCFDictionary::typeDate
                          ? QLCFDate ((CFDateRef) record.getValue ("CreationDate")).parsedFromOwnText()
                          : QLCFDate::parse (record.getString ("CreationDate"));

    if (! date.isValid())
        return juce::Time::getCurrentTime();

    return date.toTime (false);
}

/** What addRecord fills in of a record itself before it looks in the library: the path's hash
    and the length in seconds, each when the record lacks it. */
void completeRecordFields (QLCFDictionary& record, const juce::String& path)
{
    if (record.getString ("_FilePathHash").isEmpty())
        record.setString (sha1OfString (path), "_FilePathHash");

    // The sample rate must be above zero because it is the divisor. For example, 480000 frames at
    // 48000 give a _Time of 10 seconds. A _Time that the record already has is kept.
    if (! record.hasKey ("_Time") && record.hasKey ("TotalFrames") && record.getDouble ("SampleRate") > 0)
        record.setDouble (record.getDouble ("TotalFrames") / record.getDouble ("SampleRate"), "_Time");
}

/** What addRecord fills in of a record it adds as new: the release date from the creation date,
    when the record lacks one. */
void completeNewRecordFields (QLCFDictionary& record)
{
    // A record without a CreationDate gets no release date at all, while one whose CreationDate
    // cannot be read gets the present time from releaseDateFromCreationDate.
    if (! record.hasKey ("ReleaseDate") && record.hasKey ("CreationDate"))
        record.setDate (releaseDateFromCreationDate (record), "ReleaseDate");
}
}

// Completes the record in place and collects its row values ahead of the write, so that the
// writing thread has less to do. Returns null while the column names are not yet cached;
// addPreparedRecord accepts that and lets addRecord do the full work. The fields are completed
// even then.
QLDatabaseController::PreparedRecord QLSQLiteController::prepareNewRecord (QLCFDictionary& record)
{
    const auto path = record.getString ("FilePath");
    jassert (path.isNotEmpty());
    completeRecordFields (record, path);
    completeNewRecordFields (record);

    // Only a columns list the library has already read is used: asking the library here would
    // hold its writer up. Each reading thread keeps the list and its index while no name cache
    // changes: loaded for every file, the shared pointers' locks had the threads queue, and sleep,
    // behind each other and the writer.
    struct Kept
    {
        juce::uint64 controller = 0, changes = 0;
        SharedStrings columns;
        std::shared_ptr<const RecordColumnIndex> index;
    };
    thread_local Kept kept;
    // The counter is read before the cache is loaded. If a name cache changes in between, the
    // older count is kept beside the list, so the next call sees a difference and loads again.
    // Read the other way round, an outdated list could pass for a current one.
    const auto changes = nameCacheChanges.load();
    // The kept list belongs to the thread, not to a controller, so the controller's serial is
    // compared too. A null list is tried again on each call until the library has read its
    // columns.
    if (kept.controller != serial || kept.changes != changes || kept.columns == nullptr)
    {
        kept.columns = loadCache (columnNamesCache);
        kept.index = kept.columns != nullptr ? recordColumnIndexOf (kept.columns) : nullptr;
        kept.controller = serial;
        kept.changes = changes;
    }
    if (kept.columns == nullptr)
        return {};

    auto prepared = std::make_shared<PreparedRow>();
    // The record's address is how addPreparedRecord and addRecord recognise which record this row
    // was made from. The row is collected now, so a later change to the record would not show in
    // it.
    prepared->record = &record;
    prepared->columns = kept.columns;
    collectRowValues (record, *kept.index, prepared->row);
    return prepared;
}

// Carries the prepared row from addPreparedRecord down to the write without a parameter in
// between. It is per thread, so a write on another thread does not see it.
thread_local QLSQLiteController::PreparedRow* QLSQLiteController::preparedForNextWrite = nullptr;

// Adds a record without looking for an existing row, so a caller that cares about duplicates has
// to check first, for example with findRecIDsByFilePaths.
int QLSQLiteController::addPreparedRecord (Record record, PreparedRecord prepared, bool dirty)
{
    // The write that addRecord makes of this very record, on this thread, takes the prepared row.
    auto* row = dynamic_cast<PreparedRow*> (prepared.get());
    // A null row, or one made from another record, is handed on as null, and addRecord then
    // completes the record itself. The setter puts the pointer back to null when the call ends,
    // also by an exception, so a later write cannot pick up an old row.
    const juce::ScopedValueSetter<PreparedRow*> handed (preparedForNextWrite,
                                                        row != nullptr && row->record == record.get() ? row : nullptr, nullptr);
    return addRecord (std::move (record), false, 0, dirty);
}

// Adds a record, or deals with the row that already has its path when checkExisting is set. Mode 0
// leaves an existing row alone and returns -1, mode 1 replaces its texts, and other modes
// overwrite just the fields the record brings. Otherwise the result is that of writeRecord. The
// record passed in is changed on the way, as missing fields are filled in.
int QLSQLiteController::addRecord (Record record, bool checkExisting, int mode, bool dirty)
{
    if (record == nullptr)
        return -1;

    // A record prepared for this write had its fields completed where it was prepared (a scan's
    // reading thread): the writer does not read its path back to find that out again.
    const bool completed = ! checkExisting && preparedForNextWrite != nullptr && preparedForNextWrite->record == record.get();
    // The path stays empty for a completed record. It is read again below only under
    // checkExisting, which rules out a completed one.
    const auto path = completed ? juce::String() : record->getString ("FilePath");
    jassert (completed || path.isNotEmpty());
    if (! completed)
        completeRecordFields (*record, path);

    if (checkExisting)
    {
        const int existing = findRecIDByFilePath (path);

        if (existing > 0)
        {
            if (mode == 0)
                return -1;

            if (mode == 1)
            {
                // Text columns the record lacks are set to empty, so that texts from the earlier
                // version of the row do not survive the update. Columns that are not text and are
                // missing from the record are not added here.
                if (auto textColumns = getTextColumnNames())
                    for (auto& column : *textColumns)
                        if (! record->hasKey (column))
                            record->setString ({}, column);

                const int result = writeRecord (record, dirty, existing, {});

                if (changeLoggingEnabled)
                    existingRecordAdded (existing, record);

                return result;
            }

            return writeRecord (record, dirty, existing, {});
        }

        if (record->hasKey ("_UMID"))
        {
            // The hash lookup misses a row whose stored hash is missing or outdated, and the UMID
            // can still lead to it. Both the UMID and the path must match: the same UMID under
            // another path counts as another file and is added as a new row.
            const int known = recIDForUMID (record->getString ("_UMID"));

            if (known > 0 && filePathForRecID (known) == path && mode == 0)
                return -1;
        }
    }

    // This comes after the branch for existing rows, so an update of a known row does not bring in
    // a release date derived from the creation date.
    if (! completed)
        completeNewRecordFields (*record);

    // The id -1 asks for a new row, where the calls above pass the id of the row to overwrite.
    const int result = writeRecord (record, dirty, -1, {});

    if (changeLoggingEnabled)
        recordAdded (result, record);

    return result;
}

// Applies a set of changes to one row and returns its id, or -1 for bad arguments or a failed
// write. The changes themselves are altered before they are written. The order matters: derived
// fields first, then the old values for the change log, the write, the dirty flag, and last the
// spot list and the log, which need the finished row.
int QLSQLiteController::updateRecord (int recID, Record changes)
{
    if (recID == -1 || changes == nullptr)
    {
        jassertfalse;
        return -1;
    }

    // A FilePath among the changes does not by itself set off changeFilePath; _ChangeFilePath has
    // to be true as well. That method also renews the name, folder, hash and folder link that
    // depend on the path.
    if (changes->hasKey ("FilePath") && changes->getBool ("_ChangeFilePath"))
    {
        const auto path = changes->getString ("FilePath");

        if (path.isNotEmpty())
            changeFilePath (recID, path);
        else
            jassertfalse;
    }

    const auto source = changes->getString ("Source");

    // Done before the write, so that whatever the parser puts into the changes is stored along
    // with them.
    if (source.isNotEmpty())
        parseTrackAndIndexFromName (source, *changes);

    // The full category depends on CatID, so clearing the one clears the other. Without this the
    // row would go on showing the category of the id it no longer has.
    if (changes->hasKey ("CatID") && changes->getString ("CatID").isEmpty())
        changes->setNull ("CategoryFull");

    Record old;

    // The old values must be read before writeRecord replaces them. A path change made above is
    // already in them; changeFilePath reports that one to the log itself.
    if (recID > 0 && changeLoggingEnabled)
        old = getMetadataForRecID (recID, true, true);

    // An edit marks the row dirty unless the changes carry _SetDirty, whose value then decides.
    const bool hasDirtyFlag = changes->hasKey ("_SetDirty");
    const bool dirty = hasDirtyFlag ? changes->getBool ("_SetDirty") : true;

    // A write that failed must not look like one that went through.
    if (writeRecord (changes, dirty, recID, {}) == -1)
        return -1;

    // An explicit flag is also written straight to the row after the other values, so it has the
    // last word.
    if (hasDirtyFlag)
        setDirtyFlag (recID, dirty);

    // The row is read back, not taken from the changes, because the changes hold just the edited
    // fields and the spot items are given the whole record.
    if (spotItems != nullptr)
        spotItems->reloadSpotItemsForRecord (recID, getMetadataForRecID (recID, false, false));

    if (changeLoggingEnabled)
        recordUpdated (recID, changes, old);

    return recID;
}

// Moves a row to another path and updates everything stored that derives from the path. For
// "/Audio/Rain/a.wav" the Filename becomes "a.wav" and the Pathname "/Audio/Rain". A path without
// a slash, without a name or directly under the root, such as "/a.wav", leaves the row as it is.
void QLSQLiteController::changeFilePath (int recID, const juce::String& path)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr || ! path.containsChar ('/'))
        return;

    const auto filename = path.fromLastOccurrenceOf ("/", false, false);
    const auto pathname = path.upToLastOccurrenceOf ("/", false, false);

    if (filename.isEmpty() || pathname.isEmpty())
        return;

    // The old path is read from the row, so this has to come before the UPDATE.
    if (changeLoggingEnabled)
        filePathChanged (recID, filePathForRecID (recID), path);

    try
    {
        auto columns = getColumnNames();
        // The hash must change together with the path, since findRecIDByFilePath looks for nothing
        // else: with the old hash the row would still be found under its former path and not under
        // the new one.
        const bool withHash = columns != nullptr && columns->contains ("_FilePathHash");
        juce::String sql (withPrefix ("UPDATE `#metadata` SET `Filename` = ?, `Pathname` = ?, `FilePath` = ?"));

        if (withHash)
            sql << ", `" << "_FilePathHash" << "`=?";

        sql << " where `RecID` = " << recID;

        if (auto update = database->prepare (sql))
        {
            update->bindString (1, filename);
            update->bindString (2, pathname);
            update->bindString (3, path);

            if (withHash)
                update->bindString (4, sha1OfString (path));

            if (! update->run())
                jassertfalse;
        }

        auto facets = getFacetTableNames();

        // Where folders are a facet, each folder has one row in the rdb_Pathname table and the
        // metadata row points to it through _PathnameLink. The steps below find or create the row
        // of the new folder and then redirect the link.
        if (facets == nullptr || ! facets->contains ("Pathname"))
            return;

        auto lookup = database->prepare (withPrefix ("Select RecID from `#rdb_Pathname` where `Pathname`=?"));

        if (lookup == nullptr)
            return;

        lookup->bindString (1, pathname);

        // execute returns an error text, so an empty string means success. Whether a row was found
        // is told apart from that by hasRow.
        if (lookup->execute().isNotEmpty())
            return;

        int link = 0;

        if (lookup->hasRow)
        {
            link = sqliteRowGetInt (lookup->fetchRow(), 0);
            jassert (link >= 1);
        }
        else if (auto insert = database->prepare (withPrefix ("INSERT into `#rdb_Pathname` (`Pathname`) VALUES (?)")))
        {
            // The last insert id belongs to the connection, not to the statement. The lock keeps
            // another thread from inserting between the run and the reading of the id, which would
            // link this record to the wrong row.
            const juce::ScopedLock connection (database->connectionLock);
            insert->bindString (1, pathname);
            link = insert->run() ? (int) database->getLastInsertRowId() : 0;
        }

        // Lets go of the lookup statement before the metadata row is updated, so that its read is
        // not left open.
        lookup.reset();

        if (link == 0)
        {
            jassertfalse;
            return;
        }

        if (auto update = database->prepare (withPrefix ("UPDATE `#metadata` SET `_PathnameLink` = ? where `recid`=?")))
        {
            update->bindInt (1, link);
            update->bindInt (2, recID);
            update->run();
        }
    }
    catch (...)
    {
        jassertfalse;
    }
}

// Placeholders are numbered from 1 in the order of the columns, so two columns end in "VALUES (
// ?1, ?2)". The values must be bound in that same order.
juce::String QLSQLiteController::buildInsertStatement (const juce::StringArray& columns) const
{
    juce::StringArray names, placeholders;

    for (int i = 0; i < columns.size(); ++i)
    {
        names.add (quoteName (columns[i]));
        placeholders.add (" ?" + juce::String (i + 1));
    }

    return "INSERT into `" + tablePrefix + "metadata" + "` (" + names.joinIntoString (",") + ") VALUES ("
           + placeholders.joinIntoString (",") + ")";
}

// The record id is part of the text, so the statement differs for each record; that is why
// updateRow prepares it afresh, while insertRow uses a cached one.
juce::String QLSQLiteController::buildUpdateStatement (const juce::StringArray& columns, int recordId) const
{
    juce::StringArray assignments;

    for (int i = 0; i < columns.size(); ++i)
        assignments.add (quoteName (columns[i]) + " = ?" + juce::String (i + 1));

    return "UPDATE `" + tablePrefix + "metadata" + "` SET " + assignments.joinIntoString (",")
           + " where recid = " + juce::String (recordId);
}

// Splits the map into column names and values, leaving out names the library does not have. Entry
// i of the names belongs to entry i of bound, which the numbered placeholders rely on. Both hold
// pointers into the map, so it must outlive them and stay unchanged. Returns false when no column
// is left, as a statement without columns would not be valid SQL.
bool QLSQLiteController::selectKnownColumns (const ValueMap& values, KnownColumns& columns, std::vector<const boost::any*>& bound)
{
    const juce::ScopedLock sl (controllerLock);
    const auto& known = columnSetOf (getColumnNames());

    for (auto& [name, value] : values)
    {
        // The writer's names are the library's own spelling; only others need the search that
        // ignores case. The names are pointed at, not copied: a row's keys are shared with the
        // thread that made the row, and a copy's count would pass between the two processors.
        const juce::String* column = &name;

        if (known.count (name) == 0)
        {
            auto spelled = findColumn (name);

            if (spelled.isEmpty())
            {
                jassertfalse;  // not a column of the library; its value is left out
                continue;
            }

            // The names point into this container, so its elements must keep their addresses while
            // it grows. A container that moves them, such as a vector, would leave earlier
            // pointers dangling.
            columns.respelled.push_back (std::move (spelled));
            column = &columns.respelled.back();
        }

        columns.names.push_back (column);
        bound.push_back (&value);
    }

    return ! columns.names.empty();
}

// Makes a copy that can outlive the row's map, for use in the kept statement texts.
juce::StringArray QLSQLiteController::KnownColumns::toArray() const
{
    juce::StringArray array;
    array.ensureStorageAllocated ((int) names.size());
    for (auto* name : names)
        array.add (*name);
    return array;
}

// Order and case both count. The same columns in another order are a different list, because each
// placeholder number stands for a position.
bool QLSQLiteController::KnownColumns::operator== (const juce::StringArray& other) const
{
    if ((int) names.size() != other.size())
        return false;
    for (size_t i = 0; i < names.size(); ++i)
        if (*names[i] != other[(int) i])
            return false;
    return true;
}

// Inserts one row and returns its id, or -1 when there is nothing to insert, no database, no known
// column or a failing statement.
juce::int64 QLSQLiteController::insertRow (const ValueMap& values, bool withTriggersSuspended)
{
    if (values.empty() || database == nullptr)
        return -1;

    KnownColumns columns;
    std::vector<const boost::any*> bound;

    if (! selectKnownColumns (values, columns, bound))
        return -1;

    try
    {
        // Held until the new row's id has been read, so that no other insert on this connection
        // can come in between. It also covers the search and reordering of insertTexts.
        const juce::ScopedLock sl (database->connectionLock);

        // A scan writes rows of a few column lists, one kind of file after another (a folder of
        // WAV, FLAC and MP3 files changes list at nearly every row): each list's statement text
        // is built once.
        auto text = std::find_if (insertTexts.begin(), insertTexts.end(), [&] (const auto& known) { return columns == known.first; });
        // The list is ordered by last use, newest first. When it is full, the text at the back,
        // unused for longest, makes room for the new one.
        if (text == insertTexts.end())
        {
            if (insertTexts.size() >= insertTextsKept)
                insertTexts.pop_back();
            auto list = columns.toArray();
            auto statementText = buildInsertStatement (list);
            text = insertTexts.emplace (insertTexts.begin(), std::move (list), std::move (statementText));
        }
        else if (text != insertTexts.begin())
        {
            // Brings the found entry to the front and moves those before it back by one: with A,
            // B, C and a match on C the order becomes C, A, B. The iterator still marks the old
            // place afterwards, so it is set to the front again.
            std::rotate (insertTexts.begin(), text, text + 1);
            text = insertTexts.begin();
        }

        auto statement = getCachedStatement (text->second);

        if (statement == nullptr)
            return -1;

        if (withTriggersSuspended)
            statement->letThroughSuspendedTriggers();

        if (! statement->runWith (bound))
            return -1;

        const auto rowId = database->getLastInsertRowId();
        jassert (rowId > 0);
        return rowId;
    }
    catch (...)
    {
        jassertfalse;
        return -1;
    }
}

// Writes the values to one row and returns its id, or -1 on failure. Afterwards facet links that
// no longer fit are cleared: if Volume is a facet and the map brings Volume but no _VolumeLink,
// _VolumeLink becomes NULL, as it would otherwise point to the former value.
int QLSQLiteController::updateRow (int recordId, const ValueMap& values)
{
    if (values.empty() || database == nullptr)
        return -1;

    KnownColumns columns;
    std::vector<const boost::any*> bound;

    if (! selectKnownColumns (values, columns, bound))
        return -1;

    if (auto statement = database->prepare (buildUpdateStatement (columns.toArray(), recordId)))
    {
        // SQLite counts parameters from 1 and the vector from 0.
        for (size_t i = 0; i < bound.size(); ++i)
            statement->bind ((int) i + 1, *bound[i]);

        if (! statement->run())
            return -1;
    }
    else
    {
        return -1;
    }

    // A changed facet value loses its old link unless the map brings the new one.
    if (auto facets = getFacetTableNames())
        for (auto& facet : *facets)
            if (values.find (facet) != values.end() && values.find ("_" + facet + "Link") == values.end())
                database->execute ("UPDATE `" + tablePrefix + "metadata" + "` SET " + quoteName ("_" + facet + "Link")
                                   + " = NULL where `recid` = " + juce::String (recordId));

    return recordId;
}

// Reads a whole row into a dictionary, or returns null when there is none. skipEmpty leaves out
// fields whose text is empty, so callers then cannot tell an empty field from a missing column.
// withoutArtwork saves the second query, which loads the picture itself.
QLDatabaseController::Record QLSQLiteController::getMetadataForRecID (int recID, bool skipEmpty, bool withoutArtwork)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
    {
        jassertfalse;
        return {};
    }

    auto record = boost::make_shared<QLCFDictionary>();

    try
    {
        auto statement = getCachedStatement ("Select * from `" + tablePrefix + "metadata" + "` where recid=?");

        if (statement == nullptr)
        {
            jassertfalse;
            return {};
        }

        statement->bindInt (1, recID);

        if (statement->execute().isEmpty() && statement->hasRow)
        {
            const int columnCount = statement->getColumnCount();
            juce::StringArray names;

            for (int i = 0; i < columnCount; ++i)
                names.add (statement->getColumnName (i));

            const auto row = statement->fetchRow();
            // The statement is cached and shared by later calls. It is reset as soon as the row
            // has been fetched, so that it does not keep a read open; the names were collected
            // before that.
            statement->reset();

            for (int i = 0; i < (int) row.size() && i < names.size(); ++i)
            {
                if (skipEmpty && sqliteRowGetString (row, i).isEmpty())
                    continue;

                record->setAny (row[(size_t) i], names[i]);
            }

            if (! withoutArtwork)
            {
                // A missing link or one of 0 means no picture. The pictures are in a table of
                // their own, and the hash and Picture fields are added to the record as if they
                // were columns of the row.
                const int picture = record->getInt ("_PictureLink");

                if (picture > 0)
                    if (auto art = database->prepare ("Select `hash`,`Picture` from `artwork` where recid=" + juce::String (picture) + " limit 1"))
                    {
                        auto artRow = art->executeAndFetchRow();

                        if (! artRow.empty())
                        {
                            record->setString (sqliteRowGetString (artRow, 0), "hash");
                            record->setAny (artRow[1], "Picture");
                        }
                    }
            }

            // Set after the columns, so the record has its id under this spelling even though the
            // table spells the column differently.
            record->setInt (recID, "RecID");
        }
        else
        {
            statement->reset();
        }
    }
    catch (...)
    {
        jassertfalse;
    }

    // A row that was found has at least its RecID here, so an empty dictionary means that nothing
    // was read.
    return record->count() > 0 ? record : Record();
}

QLDatabaseController::Record QLSQLiteController::getMetadataForUMID (const juce::String& umid)
{
    const int recID = recIDForUMID (umid);
    return recID < 1 ? Record() : getMetadataForRecID (recID, true, false);
}

int QLSQLiteController::recIDForUMID (const juce::String& umid)
{
    // An empty UMID identifies nothing, and a query for it could return an unrelated row that has
    // an empty one too.
    if (umid.isEmpty())
        return -1;

    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return -1;

    try
    {
        auto row = queryCached (withPrefix ("Select `RecID` from `#metadata` where _UMID=? limit 1"), { { 1, umid } });
        return row.empty() ? -1 : sqliteRowGetInt (row, 0);
    }
    catch (...)
    {
        jassertfalse;
        return -1;
    }
}

// Finds a row by the SHA-1 of the path, so the path must be spelled exactly as when the hash was
// stored. Returns -1 when there is no such row, when the query fails or when no database is open.
int QLSQLiteController::findRecIDByFilePath (const juce::String& path)
{
    const juce::ScopedLock sl (controllerLock);
    jassert (path.isNotEmpty());

    if (database == nullptr)
        return -1;

    try
    {
        // Every scanned file asks this once, so the statement is kept and the hash bound.
        auto row = queryCached ("SELECT `recid` FROM `" + tablePrefix + "metadata" + "` WHERE `_FilePathHash`=? limit 1",
                                { { 1, sha1OfString (path) } });

        if (! row.empty())
            return sqliteRowGetString (row, 0).getIntValue();
    }
    catch (...)
    {
        jassertfalse;
    }

    return -1;
}

// Answers for many paths at once; entry i of the result belongs to path i and is -1 if the path is
// empty or unknown. With 70 paths there are three queries, for 32, 32 and 6 paths, the last one
// repeating its final hash in the other 26 places. Repeats do no harm, since IN returns a matching
// row once.
std::vector<int> QLSQLiteController::findRecIDsByFilePaths (const juce::StringArray& paths)
{
    std::vector<int> found ((size_t) paths.size(), -1);

    // The hashes are made before the lock is taken: the writer waits on it.
    std::vector<juce::String> hashes;
    hashes.reserve ((size_t) paths.size());
    for (auto& path : paths)
        hashes.push_back (path.isNotEmpty() ? sha1OfString (path) : juce::String());

    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return found;

    // A few dozen paths a query, each query of the same shape so that one prepared statement
    // serves them all: the last hash stands in for the places a short run leaves.
    constexpr int perQuery = 32;
    juce::String sql ("SELECT `_FilePathHash`, `recid` FROM `" + tablePrefix + "metadata` WHERE `_FilePathHash` IN (?");
    for (int i = 1; i < perQuery; ++i)
        sql << ",?";
    sql << ")";

    // Rows come back in no set order, so they are collected by hash and matched to the paths at
    // the end. If several rows share a hash, the first one read is kept.
    std::unordered_map<juce::String, int> byHash;

    for (int start = 0; start < paths.size(); start += perQuery)
    {
        const int count = juce::jmin (perQuery, paths.size() - start);
        juce::String last;
        for (int i = start; i < start + count; ++i)
            if (hashes[(size_t) i].isNotEmpty())
                last = hashes[(size_t) i];
        // A run of nothing but empty paths has no hash to fill the places with and needs no query.
        if (last.isEmpty())
            continue;

        auto statement = getCachedStatement (sql);
        if (statement == nullptr)
            return QLDatabaseController::findRecIDsByFilePaths (paths);   // one path at a time

        try
        {
            for (int i = 0; i < perQuery; ++i)
            {
                const auto& hash = i < count && hashes[(size_t) (start + i)].isNotEmpty() ? hashes[(size_t) (start + i)] : last;
                statement->bindString (i + 1, hash);
            }

            // A query fires no trigger: it may run while the record writer has them suspended.
            if (statement->isReadOnly())
                statement->letThroughSuspendedTriggers();

            if (statement->execute().isEmpty())
                statement->forEachRow ([&byHash] (const SQLiteColumns& row)
                {
                    if (row.getType (1) == SQLITE_INTEGER)
                        byHash.emplace (row.getString (0), (int) row.getNumber (1));
                });
        }
        catch (...)
        {
            jassertfalse;
        }

        // Reached after an exception too, so the next run gets the shared statement ready to be
        // bound again.
        statement->reset();
    }

    // Going by hash gives a path that occurs twice in the list the same id in both places.
    for (size_t i = 0; i < hashes.size(); ++i)
        if (hashes[i].isNotEmpty())
            if (const auto known = byHash.find (hashes[i]); known != byHash.end())
                found[i] = known->second;

    return found;
}

juce::String QLSQLiteController::filePathForRecID (int recID)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
    {
        jassertfalse;
        return {};
    }

    jassert (recID != 0);
    auto row = firstRow ("select `FilePath` from `" + tablePrefix + "metadata" + "` where recid=" + juce::String (recID) + " limit 1");
    return row.empty() ? juce::String() : sqliteRowGetString (row, 0);
}

juce::String QLSQLiteController::readFieldText (int recordId, const juce::String& field)
{
    if (database == nullptr)
    {
        jassertfalse;
        return {};
    }

    const juce::ScopedLock sl (controllerLock);
    // A column name cannot be bound as a parameter, so it is first matched to a real column and
    // then quoted into the text. An unknown field gives an empty string, the same as a missing
    // row.
    const auto column = findColumn (field);

    if (column.isEmpty())
        return {};

    auto row = firstRow ("SELECT " + quoteName (column) + withPrefix (" from `#metadata` where recid=?"), { { 1, recordId } });
    return row.empty() ? juce::String() : sqliteRowGetString (row, 0);
}

juce::String QLSQLiteController::getPathnameForRecID (int recID)
{
    return readFieldText (recID, "Pathname");
}

// Returns the paths of the files directly in one folder, as the folder's text must match as a
// whole and subfolders are separate values. With "$" filled in, the query compares `_PathnameLink`
// with the ids from the rdb_Pathname table. An empty result is returned as null.
QLDatabaseController::SharedStrings QLSQLiteController::getFilePathsForFacetValue (const juce::String& folder)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return {};

    const juce::String sql (juce::String ("SELECT `FilePath` from `#metadata` where _$Link in (select `recid` from `#rdb_$` where `$` = ?)")
                                .replace ("#", tablePrefix).replace ("$", "Pathname"));
    auto paths = boost::make_shared<juce::StringArray> (columnTexts (sql, { { 1, folder } }));
    return paths->isEmpty() ? SharedStrings() : paths;
}

QLDatabaseController::Record QLSQLiteController::readRecordFields (int recordId, const juce::StringArray& fields)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
    {
        jassertfalse;
        return {};
    }

    jassert (recordId > 0);
    juce::StringArray kept;

    for (auto& field : fields)
    {
        const auto column = findColumn (field);

        // The names are put between backticks by the join below, so a backtick within a name has
        // to be doubled. Unknown fields are dropped without failing the read.
        if (column.isNotEmpty())
            kept.add (column.replace ("`", "``"));
    }

    try
    {
        // RecID always comes first, which also keeps the statement valid when no field is left.
        // Volume and Track give "`RecID`,`Volume`,`Track`".
        const auto selected = kept.isEmpty() ? juce::String ("`RecID`") : "`RecID`,`" + kept.joinIntoString ("`,`") + "`";

        if (auto statement = database->prepare ("SELECT " + selected + " from `" + tablePrefix + "metadata" + "`where RecID=? limit 1"))
        {
            statement->bindInt (1, recordId);

            if (statement->execute().isEmpty())
                return statement->fetchRowAsDictionary();
        }
    }
    catch (...)
    {
        jassertfalse;
    }

    return {};
}

QLDatabaseController::Record QLSQLiteController::getRecordFields (int recID, const juce::StringArray& fields)
{
    return readRecordFields (recID, fields);
}

int QLSQLiteController::getRecordCount()
{
    const juce::ScopedLock sl (controllerLock);

    auto row = firstRow (withPrefix ("SELECT count(*) from `#metadata`"));
    return row.empty() ? 0 : sqliteRowGetInt (row, 0);
}

// Takes no controllerLock of its own, and does nothing when no database is open.
void QLSQLiteController::setSavepoint (const juce::String& name)
{
    if (database != nullptr)
        database->savepoint (name);
}

void QLSQLiteController::releaseSavepoint (const juce::String& name)
{
    if (database != nullptr)
        database->releaseSavepoint (name);
}

// Changes the _Dirty column alone, without going through writeRecord or the change log.
void QLSQLiteController::setDirtyFlag (int recID, bool dirty)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
    {
        jassertfalse;
        return;
    }

    try
    {
        auto update = database->prepare (withPrefix ("UPDATE `#metadata` set `_Dirty` = ? where `RecID`=?"));

        if (update == nullptr)
        {
            jassertfalse;
            return;
        }

        update->bindInt (1, dirty ? 1 : 0);
        update->bindInt (2, recID);
        update->run();
    }
    catch (...)
    {
        jassertfalse;
    }
}
