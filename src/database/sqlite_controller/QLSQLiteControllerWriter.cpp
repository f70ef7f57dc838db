#include "database/sqlite_controller/QLSQLiteController.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteLock.h"
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFNumber.h"
#include "foundation/values/QLCFString.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <vector>

namespace
{
/** Columns the writer keeps to itself: ids, dates and links it sets, or that other operations own. */
bool isWriterOwnedColumn (const juce::String& name)
{
    static const juce::StringArray owned { "_Dirty", "comp", "_UMID", "EntryDate", "ScannedDate", "TouchedDate", "Time",
                                           "_tag_Link", "_PictureLink", "_AltPictureLink", "_WaveformLink" };

    return name.equalsIgnoreCase ("recid")
        || owned.contains (name)
        || (name.startsWithChar ('_') && name.endsWith ("Link"));
}

juce::String newUUID()
{
    return juce::Uuid().toString();
}
}

void QLSQLiteController::noteLibraryWriteFailure (const juce::String& whatWasLost)
{
    auto* handle = database != nullptr ? database->getHandle() : nullptr;
    const int code = handle != nullptr ? (sqlite3_extended_errcode (handle) & 0xff) : 0;
    const int systemError = handle != nullptr ? sqlite3_system_errno (handle) : 0;
    // SQLite names only ENOSPC "full"; a file that may grow no further (EFBIG, a quota) is full too.
    const bool fullDisk = code == SQLITE_FULL || systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT;
    // A lock another program held past the wait is no fault of the file or the disk.
    const bool inUse = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    const auto reason = fullDisk ? juce::String ("the disk is full (the file cannot grow)")
                      : inUse    ? juce::String ("it is in use by another program, which holds it locked")
                                 : handle != nullptr ? QLUTF8Text::toString (sqlite3_errmsg (handle)) : juce::String ("the library is not open");
    const auto library = libraryFile != juce::File() ? libraryFile.getFullPathName() : databaseName;
    const auto text = "Unable to write to the library " + library + ": " + reason + "; " + whatWasLost + ".";

    if (noteWriteFailure (text, fullDisk) && ! callerReportsWriteFailures())
        QLAlertPresenter::current().show ({ "Database error", text, {}, QLAlert::Icon::warning });
}

void QLSQLiteController::convertValue (const juce::String& column, CFTypeRef value, ValueMap& values)
{
    const bool isReleaseDate = column == "ReleaseDate";

    switch (QLCFDictionary::valueTypeOf (value))
    {
        case QLCFDictionary::typeString:
        {
            const auto text = stringFromCFString (static_cast<CFStringRef> (value));

            if (isReleaseDate && text.length() != 10)
                values[column] = QLCFDate (text).format (true);
            else
                values[column] = text;

            break;
        }

        case QLCFDictionary::typeDate:
        {
            const QLCFDate date (static_cast<CFDateRef> (value));

            if (isReleaseDate)
                values[column] = date.format (true);
            else
                values[column] = date.toTime (false).formatted ("%Y-%m-%d %H:%M:%S");

            break;
        }

        case QLCFDictionary::typeFloat:
        case QLCFDictionary::typeInteger:
            values[column] = QLCFNumber::toString (static_cast<CFNumberRef> (value));
            break;

        case QLCFDictionary::typeData:
        {
            jassertfalse;  // bytes are not expected in metadata columns
            auto data = static_cast<CFDataRef> (value);
            values[column] = boost::make_shared<juce::MemoryBlock> (CFDataGetBytePtr (data), (size_t) CFDataGetLength (data));
            break;
        }

        case QLCFDictionary::typeNull:
            values[column] = SQLiteNull();
            break;

        case QLCFDictionary::typeAbsent:
            break;

        default:
            jassertfalse;  // booleans, arrays and records have no column form
            break;
    }
}

const std::unordered_set<juce::String>& QLSQLiteController::columnSetOf (const SharedStrings& columns)
{
    if (columns != writerColumnSource)
    {
        writerColumnSource = columns;
        writerColumns.clear();
        if (columns != nullptr)
            writerColumns.insert (columns->begin(), columns->end());
    }
    return writerColumns;
}

std::shared_ptr<const QLSQLiteController::RecordColumnIndex> QLSQLiteController::recordColumnIndexOf (const SharedStrings& columns)
{
    auto index = std::atomic_load (&recordColumnIndex);
    if (index != nullptr && index->source == columns)
        return index;

    // One thread makes it; the others wait for it rather than make their own.
    const std::lock_guard<std::mutex> making (recordColumnIndexLock);
    index = std::atomic_load (&recordColumnIndex);
    if (index != nullptr && index->source == columns)
        return index;

    auto made = std::make_shared<RecordColumnIndex>();
    made->source = columns;
    if (columns != nullptr)
        for (const auto& column : *columns)
            if (column.isNotEmpty() && ! isWriterOwnedColumn (column))
            {
                // A column is matched in the UTF-16 form a record's keys are made in (not by
                // toUTF16, which writes the copy into the string's own storage: the list's
                // strings are read by every thread that holds the list).
                const QLCFString key (column);
                const auto* units = CFStringGetCharactersPtr (key.getStringRef());
                const auto length = CFStringGetLength (key.getStringRef());
                if (units == nullptr || length <= 0)
                    continue;
                std::u16string text (reinterpret_cast<const char16_t*> (units), (size_t) length);
                made->texts.push_back (std::move (text));
                made->columns.emplace (made->texts.back(), column);
            }
    std::shared_ptr<const RecordColumnIndex> shared (std::move (made));
    std::atomic_store (&recordColumnIndex, shared);
    return shared;
}

void QLSQLiteController::collectRowValues (const QLCFDictionary& record, const RecordColumnIndex& index, RowValues& row)
{
    // One walk of the record takes the entries that are columns and the tag lists: a library
    // has many more columns than a record has keys, and most of a record's keys are no
    // column's, so a key is matched in the record's own UTF-16 form.
    auto* dictionary = record.getDictionaryRef();
    if (dictionary == nullptr)
        return;

    const auto count = (size_t) CFDictionaryGetCount (dictionary);
    std::vector<const void*> keys (count), entries (count);
    CFDictionaryGetKeysAndValues (dictionary, keys.data(), entries.data());
    static const std::u16string_view tagsPrefix (u"_Tags");

    for (size_t i = 0; i < count; ++i)
    {
        const auto key = static_cast<CFStringRef> (keys[i]);

        if (key == nullptr || CFGetTypeID (key) != CFStringGetTypeID())
            continue;

        const auto* units = CFStringGetCharactersPtr (key);
        const auto length = CFStringGetLength (key);

        if (units == nullptr || length <= 0)
            continue;

        const std::u16string_view text (reinterpret_cast<const char16_t*> (units), (size_t) length);
        const auto value = static_cast<CFTypeRef> (entries[i]);

        // "_Tags" alone is the summary of an earlier write, which this write makes anew.
        if (text.size() > tagsPrefix.size() && text.compare (0, tagsPrefix.size(), tagsPrefix) == 0)
        {
            row.bringsTagLists = true;

            if (QLCFDictionary::valueTypeOf (value) == QLCFDictionary::typeString)
            {
                auto tagText = stringFromCFString (static_cast<CFStringRef> (value));

                if (tagText.isNotEmpty())
                    row.tags.emplace_back (stringFromCFString (key), std::move (tagText));
            }
        }

        const auto column = index.columns.find (text);

        if (column != index.columns.end())
            convertValue (column->second, value, row.values);
    }
}

int QLSQLiteController::writeRecord (Record record, bool, int recordId, const juce::String& umid)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr || record == nullptr)
        return -1;

    const bool ownTransaction = ! database->isInTransaction();

    if (ownTransaction)
        database->beginTransaction();

    int writtenId = -1;
    bool failed = false;

    try
    {
        // Libraries of the legacy template form grow a column the first time a record brings
        // one of the template's fields.
        if (fieldTypes.size() > 0)
        {
            bool added = false;

            for (auto& key : record->getAllKeys())
            {
                if (findColumn (key).isNotEmpty() || ! fieldTypes.contains (key))
                    continue;

                database->execute ("ALTER TABLE " + quoteName (tablePrefix + "metadata") + " ADD COLUMN " + quoteName (key) + " TEXT");

                if (rdbFields.contains (key))
                {
                    addFacetTable (key);
                    storeCache (facetTableNamesCache, {});
                }

                added = true;
                storeCache (columnNamesCache, {});
            }

            if (added)
            {
                storeCache (tableNamesCache, {});
                storeCache (columnNamesCache, {});
                storeCache (textColumnNamesCache, {});
            }
        }

        auto columns = getColumnNames();
        const auto& known = columnSetOf (columns);
        const auto index = recordColumnIndexOf (columns);

        // A new record's row may have been made already, on the thread that read it, for these
        // very columns; else it is made here.
        RowValues row;
        auto* prepared = preparedForNextWrite;
        preparedForNextWrite = nullptr;

        if (prepared != nullptr && prepared->record == record.get() && prepared->columns == columns && recordId < 1)
            row = std::move (prepared->row);
        else
            collectRowValues (*record, *index, row);

        auto& values = row.values;
        auto& tags = row.tags;
        const bool bringsTagLists = row.bringsTagLists;

        // The record's tag lists are summed up in its "_Tags" column, in the order of their keys;
        // a write without any keeps the summary it brings, and one whose lists are all empty
        // leaves none.
        std::sort (tags.begin(), tags.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        if (bringsTagLists && tags.empty())
        {
            record->setNull ("_Tags");

            if (index->columns.count (u"_Tags") != 0)
                values["_Tags"] = SQLiteNull();
        }
        else if (! tags.empty())
        {
            auto* summary = new juce::DynamicObject();
            const juce::var summed (summary);

            for (const auto& [key, text] : tags)
                summary->setProperty (key, text);

            const auto text = juce::JSON::toString (summed, true);
            record->setString (text, "_Tags");

            if (index->columns.count (u"_Tags") != 0)
                values["_Tags"] = text;
        }

        const int now = currentAbsoluteSeconds();
        record->setInt (now, "TouchedDate");
        const auto hasColumn = [&known] (const char* name) { return known.count (name) != 0; };

        if (hasColumn ("TouchedDate"))
            values["TouchedDate"] = now;

        const auto tableNames = getTableNames();

        // Facet links travel in the row's own insert or update: a separate UPDATE per facet
        // would also re-run the full-text triggers once per facet.
        addFacetLinks (*record, values);

        if (recordId < 1)
        {
            if (hasColumn ("EntryDate"))
                values["EntryDate"] = now;

            if (hasColumn ("ScannedDate"))
                values["ScannedDate"] = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S");

            if (hasColumn ("_UMID"))
            {
                auto chosen = umid;

                if (chosen.isEmpty())
                {
                    chosen = record->getString ("_PersistentUMID");

                    if (chosen.isEmpty() || recIDForUMID (chosen) > 0)
                        chosen = newUUID();
                }

                values["_UMID"] = chosen;
                record->setString (chosen, "_UMID");
            }

            // Inside the caller's transaction (a scan's) the row goes in without the triggers,
            // whose work follows; a write of its own pays its commit anyway and keeps them.
            // Until its index entry is written the row must not be seen by another thread's
            // statement on this connection: a delete there would take out of the index terms
            // that were never put in.
            const juce::ScopedLock connection (database->connectionLock);
            const SQLiteLock::ScopedLockType sqliteLock (getSQLiteLock());
            const bool triggerFree = ! ownTransaction && beginTriggerFreeInsert();
            const auto suspension = triggerFree ? database->getTriggerSuspension() : 0u;
            writtenId = (int) insertRow (values, triggerFree);

            // Only an insert that ran while this very suspension lasted lacks the triggers' work;
            // one whose preparation had to switch them back on (a column list read anew) got it.
            if (writtenId > 0 && suspension != 0 && database->getTriggerSuspension() == suspension
                && ! completeTriggerFreeInsert (writtenId))
                writtenId = -1;
        }
        else
        {
            if (hasColumn ("_UMID"))
            {
                auto row = queryCached (withPrefix ("SELECT `_UMID` FROM `#metadata` WHERE recid=?"), { { 1, recordId } });

                if (! row.empty())
                    record->setString (sqliteRowGetString (row, 0), "_UMID");
            }

            if (hasColumn ("_Dirty"))
                values["_Dirty"] = 1;

            writtenId = updateRow (recordId, values);
        }

        failed = writtenId <= 0;

        if (writtenId > 0)
        {
            if (! recordWritten.empty())
                recordWritten (record, writtenId, recordId >= 1, getFullTextFields());

            if (bringsTagLists)
                writeTags (tags, writtenId, tableNames != nullptr ? *tableNames : juce::StringArray());

            if (record->hasKey ("Picture"))
            {
                if (record->isNull ("Picture"))
                {
                    setArtworkLink (0, writtenId);
                }
                else
                {
                    const int picture = addArtwork (record);

                    if (picture > 0)
                        runCached (withPrefix ("UPDATE `#metadata` SET `_PictureLink`=? where `recid` = ?"),
                                   { { 1, picture }, { 2, writtenId } });
                }
            }
        }
    }
    catch (...)
    {
        // Whatever was written of the record is no record: a write of its own is taken back
        // whole, and the caller's transaction is the caller's to end.
        writtenId = -1;
        failed = true;
    }

    if (failed)
    {
        // An update may carry only the fields it changes: the record is named by what it has.
        const auto named = record->getString ("FilePath").isNotEmpty() ? record->getString ("FilePath")
                         : record->getString ("Filename").isNotEmpty() ? record->getString ("Filename")
                         : recordId > 0 ? "record " + juce::String (recordId)
                                        : juce::String ("a new record");
        noteLibraryWriteFailure ("the record of " + named + " was not written");
        if (ownTransaction && database->isInTransaction())
            database->execute ("ROLLBACK;");
        return -1;
    }

    if (ownTransaction && endTransaction() != 0)
        return -1;

    if (writtenId > 0)
        noteWriteSucceeded();
    return writtenId;
}

bool QLSQLiteController::beginTriggerFreeInsert()
{
    // While the triggers stay suspended nothing but the writer's own statements has run, so the
    // schema, and with it the plan, is as it was when they were suspended.
    if (database->areTriggersSuspended())
        return insertPlan.isUsable();

    insertPlan = QLInsertTriggerPlan::read (*database, tablePrefix, getFullTextFields());
    return insertPlan.isUsable() && database->suspendTriggers (tablePrefix + "metadata");
}

bool QLSQLiteController::runWithTriggersSuspended (const juce::String& sql, int recordId)
{
    auto statement = getCachedStatement (sql);

    if (statement == nullptr)
        return false;

    statement->letThroughSuspendedTriggers();
    statement->bind (1, recordId);
    bool ran = false;

    try
    {
        // The change log is a query: its one row is the logging function's empty answer.
        ran = statement->isReadOnly() ? statement->execute().isEmpty() : statement->run();
    }
    catch (const std::exception&)
    {
    }

    // A query left on its row would count as running and keep the triggers from switching.
    statement->reset();
    return ran;
}

bool QLSQLiteController::completeTriggerFreeInsert (int recordId)
{
    // The change log first: it is not transactional, and an entry for a row taken back only
    // costs the kept listing a look at a record that is not there.
    const auto& log = insertPlan.getChangeLogInsert();
    const auto& index = insertPlan.getFullTextInsert();

    if ((log.isEmpty() || runWithTriggersSuspended (log, recordId))
        && (index.isEmpty() || runWithTriggersSuspended (index, recordId)))
        return true;

    // The row is not in the index, so it goes without the delete trigger too. A failure that
    // made SQLite roll back the transaction has taken the row already.
    if (database->isInTransaction())
        runWithTriggersSuspended (insertPlan.getRowRemoval(), recordId);

    return false;
}

void QLSQLiteController::writeTags (const TagEntries& tags, int recordId, const juce::StringArray& tableNames)
{
    // The tag tables carry no trigger of this program; when they carry none at all their writes
    // may run while the record writer has the triggers suspended.
    const bool letThrough = database->areTriggersSuspended() && insertPlan.isUsable() && insertPlan.tagTablesAreTriggerFree();
    runCached (withPrefix ("DELETE from `#tagshash` where `ids` =?"), { { 1, recordId } }, letThrough);

    if (! tableNames.contains (tablePrefix + "tags"))
        return;

    const auto lookupSql = withPrefix ("SELECT `recid` from `#tags` where `tag_name` = ? and `tag_type` = ? limit 1");
    const auto insertSql = withPrefix ("INSERT into `#tags` (`tag_name`,`tag_type`) VALUES (?,?)");
    const auto linkSql = withPrefix ("INSERT into `#tagshash` (`id`,`ids`) VALUES (?,?)");

    for (const auto& [key, text] : tags)
    {
        const auto type = key.substring (5).trim();
        juce::StringArray pieces;
        pieces.addTokens (text, "|", {});
        pieces.trim();
        pieces.removeEmptyStrings();
        pieces.removeDuplicates (false);

        for (auto& piece : pieces)
        {
            const auto tag = piece.toLowerCase().trim();

            if (tag.length() <= 1)
                continue;

            int tagId = -1;
            auto row = queryCached (lookupSql, { { 1, tag }, { 2, type } });

            if (! row.empty())
            {
                tagId = sqliteRowGetInt (row, 0);
            }
            else
            {
                const juce::ScopedLock connection (database->connectionLock);

                if (runCached (insertSql, { { 1, tag }, { 2, type } }, letThrough))
                    tagId = (int) database->getLastInsertRowId();
            }

            if (tagId > 0)
                runCached (linkSql, { { 1, tagId }, { 2, recordId } }, letThrough);
        }
    }
}

const std::pair<juce::String, juce::String>& QLSQLiteController::facetLinkSQL (const juce::String& facet)
{
    auto found = facetLinkTexts.find (facet);

    if (found == facetLinkTexts.end())
    {
        const auto table = quoteName (tablePrefix + "rdb_" + facet);
        found = facetLinkTexts.emplace (facet, std::make_pair ("SELECT `recid` from " + table + " where " + quoteName (facet) + " =  ?",
                                                               "INSERT into " + table + " (" + quoteName (facet) + ") VALUES (?)")).first;
    }

    return found->second;
}

void QLSQLiteController::addFacetLinks (const QLCFDictionary& record, ValueMap& values)
{
    auto facets = getFacetTableNames();

    if (facets == nullptr)
        return;

    for (auto& facet : *facets)
    {
        if (record.getValueType (facet) != QLCFDictionary::typeString)
            continue;

        const auto value = record.getString (facet);
        const auto& [lookupSQL, insertSQL] = facetLinkSQL (facet);
        int rowId = -1;

        {
            // The row id read must be the one of this insert.
            const juce::ScopedLock connection (database->connectionLock);
            auto row = queryCached (lookupSQL, { { 1, value } });

            if (! row.empty())
                rowId = sqliteRowGetInt (row, 0);
            else if (runCached (insertSQL, { { 1, value } }))
                rowId = (int) database->getLastInsertRowId();
        }

        if (rowId > 0)
            values["_" + facet + "Link"] = rowId;
    }
}

//==================================================================================================

int QLSQLiteController::addArtwork (Record record)
{
    if (record == nullptr)
    {
        jassertfalse;
        return 0;
    }

    // Two threads storing the same new picture would otherwise both miss the lookup and insert it twice.
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr || record->getValueType ("Picture") != QLCFDictionary::typeData)
        return 0;

    int artworkId = 0;

    try
    {
        const QLCFData picture ((CFDataRef) record->getValue ("Picture"));
        const auto hash = picture.sha1();

        if (hash.isEmpty())
            return 0;

        if (auto lookup = database->prepare ("SELECT `recid` FROM `artwork` WHERE hash=? limit 1"))
        {
            lookup->bindString (1, hash);
            auto row = lookup->executeAndFetchRow();

            if (! row.empty())
                return sqliteRowGetString (row, 0).getIntValue();
        }

        auto bytes = picture.getMemoryBlock();

        if (bytes == nullptr)
            return 0;

        const juce::ScopedLock connection (database->connectionLock);

        if (auto insert = database->prepare ("INSERT into `artwork` (`hash`,`Picture`) VALUES(?1,?2)"))
        {
            insert->bindString (1, hash);
            insert->bindMemoryBlock (2, boost::shared_ptr<juce::MemoryBlock> (bytes.release()));

            if (insert->run())
                artworkId = (int) database->getLastInsertRowId();
        }
    }
    catch (...)
    {
        jassertfalse;
    }

    return artworkId;
}

void QLSQLiteController::setArtworkLink (int artworkID, int recID)
{
    if (recID <= 0)
        return;

    const juce::ScopedLock sl (controllerLock);

    if (database != nullptr)
        database->execute ("UPDATE `" + tablePrefix + "metadata` SET `_PictureLink`=" + juce::String (artworkID)
                           + " where `recid` = " + juce::String (recID));
}

int QLSQLiteController::getPictureLink (int recordId)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr)
        return 0;

    try
    {
        auto row = queryCached ("Select `_PictureLink` from `" + tablePrefix + "metadata" + "` where recid=? limit 1", { { 1, recordId } });
        return row.empty() ? 0 : juce::jmax (0, sqliteRowGetInt (row, 0));
    }
    catch (...)
    {
        jassertfalse;
        return 0;
    }
}

//==================================================================================================

void QLSQLiteController::rebuildSearchIndex (const juce::StringArray& fields)
{
    createSearchIndex (fields);
}

juce::StringArray QLSQLiteController::getFullTextColumns()
{
    return columnTexts ("PRAGMA table_info(fulltext);", {}, 1);
}

void QLSQLiteController::refreshFullTextColumns()
{
    fullTextColumns = getFullTextColumns();
}

QLDatabaseController::SharedStrings QLSQLiteController::getDistinctValues (const juce::String& field, const juce::String& whereField,
                                                                          const juce::String& whereValue)
{
    const juce::ScopedLock sl (controllerLock);

    if (database == nullptr || field.isEmpty())
    {
        jassertfalse;
        return {};
    }

    const auto column = findColumn (field);

    if (column.isEmpty())
        return {};

    const auto metadata = quoteName (tablePrefix + "metadata");
    const auto quoted = quoteName (column);
    juce::String sql;

    if (whereField.isNotEmpty() && whereValue.isNotEmpty())
    {
        const auto whereColumn = findColumn (whereField);

        if (whereColumn.isEmpty())
            return {};

        sql = "select distinct " + quoted + " from " + metadata + " where " + quoteName (whereColumn) + " = ? order by " + quoted;
    }
    else if (const auto facet = findFacet (column); facet.isNotEmpty())
    {
        sql = "select " + quoted + " from " + quoteName (tablePrefix + "rdb_" + facet) + " order by " + quoted;
    }
    else
    {
        sql = "select distinct " + quoted + " from " + metadata + " order by " + quoted;
    }

    std::map<int, boost::any> binds;

    if (sql.contains ("?"))
        binds[1] = whereValue;

    auto values = boost::make_shared<juce::StringArray> (columnTexts (sql, binds));
    return values->isEmpty() ? SharedStrings() : values;
}
