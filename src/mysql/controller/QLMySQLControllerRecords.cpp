/*
 * Reads records of the library by ID, finds IDs by column value, UMID or file path, and turns
 * result rows into lines of text for export. The searches yield an ID, and getMetadataForRecID
 * turns an ID into a full record, with artwork and the library's UUID added; the export lines are
 * built on it too. Most reads prepare a statement, bind the values, execute and take one row, all
 * under the connection's lock. Statements asked for often are cached, and such a statement is tied
 * to the server session it was prepared in, so the code that uses one also deals with a session
 * that has ended.
 */
#include "mysql/controller/QLMySQLController.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "waveform/pathhash/QLPathHash.h"

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace
{
/** Ran without an error and has a row: every single-row read below ends in "limit 1", so a
    row and the row are the same test. */
bool qlMySQLRecordAnswered (MySQLStatement& statement)
{
    return statement.execute().isEmpty() && statement.getNumRows() > 0;
}

/** The caller's field names that are columns of the library, in the caller's spelling (the
    server compares column names ignoring case). */
juce::StringArray qlMySQLKnownFields (const juce::StringArray& fields, const juce::StringArray& columns)
{
    juce::StringArray known;
    for (const auto& field : fields)
        if (columns.contains (field, true))
            known.add (field);
    return known;
}

/** "SELECT `RecID`,`metadata`.`a`,`metadata`.`b` from " of the known fields. */
juce::String qlMySQLFieldSelect (const juce::StringArray& fields)
{
    juce::String sql ("SELECT `RecID`");
    for (const auto& field : fields)
        sql << ",`metadata`." << QLMySQLController::quoteName (field);
    return sql + " from ";
}

/** The CSV form of one value: quoted, inner quotes doubled, when it holds a comma or a quote. */
juce::String qlMySQLCSVValue (const juce::String& value)
{
    if (value.containsChar (',') || value.containsChar ('"'))
        return "\"" + value.replace ("\"", "\"\"") + "\"";
    return value;
}
}

//==================================================================================================
// Whole and partial records.

QLDatabaseController::Record QLMySQLController::getMetadataForRecID (int recID, bool stripEmptyValues, bool skipArtwork)
{
    if (recID <= 0)
        return {};

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The cached statement lives in the session it was prepared in. A server that restarted
    // since is met only by this execution, which fails with the lost link while the client
    // reconnects: the read then finds the new session, prepares again and asks once more.
    MySQLConnection::SharedStatement statement;
    // Runs twice at most. Only the first pass can use the cached statement, and only a failure of
    // that one earns a second pass, which prepares afresh.
    for (int attempt = 0;; ++attempt)
    {
        auto* cache = currentStatements();
        const bool cached = attempt == 0 && cache != nullptr && cache->recordStatement != nullptr;
        if (cached)
        {
            statement = cache->recordStatement;
            statement->reset();
        }
        else
        {
            statement = connection->prepare ("SELECT * from " + qualified ("metadata") + " where `RecID`= ? limit 1");
        }

        if (statement == nullptr)
            return {};

        statement->bind (1, recID);
        if (qlMySQLRecordAnswered (*statement))
            break;

        // Tells a dead session from a record that is simply absent. An absent record leaves no
        // lost-link error and an unchanged session ID, so the method returns null at once instead
        // of asking again.
        const bool staleSession = MySQLConnection::isLostConnectionError (statement->getErrorNumber())
                                  || statement->getSessionId() != connection->getSessionId();
        // A server known not to be answering is not asked a second time, which spares the caller
        // another wait.
        if (! (cached && staleSession && ! connection->isServerUnanswering()))
            return {};
        statement.reset();
    }

    auto record = statement->fetchRowDictionary (true);
    if (record == nullptr)
        return {};

    // Empty texts and NULL columns go; numbers, dates and bytes stay whatever their value.
    if (stripEmptyValues)
        for (const auto& key : record->getAllKeys())
            if (record->getString (key).isEmpty())
                record->removeValue (key);

    if (! skipArtwork)
    {
        // With empty values stripped the link may be gone from the record; the default of 0 then
        // means no artwork, just as a stored 0 does.
        const auto link = record->getInt ("_PictureLink", 0);
        if (link > 0)
        {
            if (auto artwork = connection->prepare ("Select * from " + qualified ("artwork") + " where RecID=" + juce::String (link) + " limit 1"))
            {
                if (artwork->execute (true).isEmpty() && artwork->getNumRows() > 0)
                {
                    const auto row = artwork->fetchRowDictionary (true);
                    // Picture and hash are taken together or not at all, so a picture added here
                    // comes with the hash that identifies it.
                    if (row != nullptr && row->hasKey ("Picture") && row->hasKey ("hash"))
                    {
                        if (row->getValueType ("Picture") == QLCFDictionary::typeData)
                        {
                            record->setValue (row->getValue ("Picture"), "Picture");
                            record->setString (row->getString ("hash"), "hash");
                            jassert (record->getString ("hash").isNotEmpty());
                        }
                        else
                        {
                            jassertfalse;   // a picture that is no bytes
                        }
                    }
                }
            }
        }
    }

    // Set after the stripping, so these two keys are not subject to it.
    record->setString (getDatabaseUUID(), "_XferDBUUID");
    record->setInt (recID, "RecID");
    return record;
}

// Returns only the fields asked for, plus `RecID`, and null when no field is known, the record is
// missing or the query fails.
QLDatabaseController::Record QLMySQLController::getRecordFields (int recID, const juce::StringArray& fields)
{
    jassert (recID >= 1);

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Without a known field there is nothing to select.
    const auto known = qlMySQLKnownFields (fields, columnNames);
    if (known.isEmpty())
        return {};

    // The full text is the cache key, so another choice, order or spelling of fields gets a
    // statement of its own. The ID is bound and not written in, so that one statement serves all
    // records.
    const auto sql = qlMySQLFieldSelect (known) + qualified ("metadata") + " where RecID=? limit 1";

    MySQLConnection::SharedStatement statement;
    if (auto* cache = currentStatements())
    {
        if (cache->statements.contains (sql))
            statement = cache->statements[sql];

        // A true result from reset means that the statement can no longer be used, and it is
        // handled like one that was never cached.
        if (statement == nullptr || statement->reset())
        {
            // A statement the server no longer knows (a lost link) poisons its neighbours too.
            cache->flush();
            statement = connection->prepare (sql);
            // If the preparation failed, a null is stored; the next call finds it null and
            // prepares again.
            cache->statements.set (sql, statement);
        }
    }
    else
    {
        statement = connection->prepare (sql);
    }

    if (statement == nullptr)
        return {};

    statement->bind (1, recID);
    if (! qlMySQLRecordAnswered (*statement))
        return {};

    return statement->fetchRowDictionary (true);
}

// Fetches many records in one query. The array follows the order of the server's rows and not that
// of the IDs, and IDs without a record are left out, so match entries by their `RecID` and not by
// position. Null means no IDs, no known fields, no rows or an error.
boost::shared_ptr<QLCFArray> QLMySQLController::getFieldForRecIDs (const juce::BigInteger& recIDs, const juce::StringArray& fields)
{
    if (recIDs.isZero())
        return {};

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto known = qlMySQLKnownFields (fields, columnNames);
    if (known.isEmpty())
        return {};

    // The IDs come from bit numbers, so the list written into the SQL holds nothing but digits:
    // bits 4 and 17 give "4,17".
    juce::StringArray ids;
    for (int bit = recIDs.findNextSetBit (0); bit >= 0; bit = recIDs.findNextSetBit (bit + 1))
        ids.add (juce::String (bit));

    const auto sql = qlMySQLFieldSelect (known) + qualified ("metadata") + " where RecID in (" + ids.joinIntoString (",") + ")";

    auto result = connection->query (sql);
    if (result == nullptr || result->getNumRows() == 0)
        return {};

    auto records = boost::make_shared<QLCFArray>();
    for (juce::uint64 row = 0; row < result->getNumRows(); ++row)
    {
        result->seek (row);
        if (auto record = result->fetchRowDictionary())
            records->append (*record);
    }

    return records;
}

//==================================================================================================
// Single values.

juce::String QLMySQLController::getFieldForRecID (int recID, const juce::String& field)
{
    jassert (recID >= 1);

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // A placeholder can stand for a value but not for a column name, so the name is put into the
    // text through quoteName while the ID is bound.
    auto statement = connection->prepare ("SELECT `metadata`." + quoteName (field) + " from " + qualified ("metadata") + " where RecID=? limit 1");
    if (statement == nullptr)
        return {};

    statement->bind (1, recID);
    if (! qlMySQLRecordAnswered (*statement))
        return {};

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getString (field) : juce::String();
}

// Returns the value of one field as a var, or a void var when there is no such row or field.
juce::var QLMySQLController::getFieldsForRecID (int recID, const juce::String& field)
{
    if (recID <= 0 || field.isEmpty())
        return {};

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The field name goes in quoted and whole: it may hold any character.
    auto statement = connection->prepare ("SELECT " + quoteName (field) + " from " + qualified ("metadata") + " where recid=?");
    if (statement == nullptr)
        return {};

    statement->bind (1, recID);
    // The outcome is not tested here: if no row can be fetched, the cast below finds no object and
    // the void var is returned.
    statement->execute();

    const auto row = statement->fetchRowVar (true);
    if (auto* object = row.getDynamicObject())
        return object->getProperty (field);

    return {};
}

// Takes the value before the field, the reverse of findRecID; as both are strings, the compiler
// will not notice a swap. Returns -1 when nothing matches or the query fails, and one of the
// matches when there are several.
int QLMySQLController::findRecIDByFieldValue (const juce::String& value, const juce::String& field)
{
    auto connection = getConnection();
    jassert (connection->isConnected() && databaseName.isNotEmpty() && value.isNotEmpty() && field.isNotEmpty());

    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("Select RecID from " + qualified ("metadata") + " where " + quoteName (field) + "= ? limit 1");
    if (statement == nullptr)
        return -1;

    statement->bind (1, value);
    if (! qlMySQLRecordAnswered (*statement))
        return -1;

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getInt ("RecID", 0) : -1;
}

int QLMySQLController::findRecID (const juce::String& field, const juce::String& value)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("SELECT `RecID` from " + qualified ("metadata") + " where " + quoteName (field) + " =? limit 1");
    if (statement == nullptr)
        return -1;

    statement->bind (1, value);
    if (! qlMySQLRecordAnswered (*statement))
        return -1;

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getInt ("RecID", 0) : -1;
}

// Like findRecID, but a miss is a null pointer instead of -1, so no ID has to double as a marker.
boost::shared_ptr<int> QLMySQLController::findRecIDByValue (const juce::String& field, const juce::String& value)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("SELECT `RecID` from " + qualified ("metadata") + " where " + quoteName (field) + "=? limit 1");
    if (statement == nullptr)
        return {};

    statement->bind (1, value);
    if (! qlMySQLRecordAnswered (*statement))
        return {};

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? boost::make_shared<int> (row->getInt ("RecID", 0)) : nullptr;
}

// Null when nothing matches. Both steps run under one hold of the lock, so no other user of this
// connection gets in between finding the ID and reading the record. Empty values are stripped and
// artwork is included.
QLDatabaseController::Record QLMySQLController::findRecordByValue (const juce::String& field, const juce::String& value)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto recID = findRecIDByValue (field, value);
    return recID != nullptr ? getMetadataForRecID (*recID, true, false) : nullptr;
}

// Returns -1 both for an unknown UMID and for a failed query.
int QLMySQLController::findRecIDByUMID (const juce::String& umid)
{
    auto connection = getConnection();
    jassert (connection->isConnected() && databaseName.isNotEmpty() && umid.isNotEmpty());

    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("Select `RecID` from " + qualified ("metadata") + " where _UMID=? limit 1");
    if (statement == nullptr)
        return -1;

    statement->bind (1, umid);
    if (! qlMySQLRecordAnswered (*statement))
        return -1;

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getInt ("RecID", 0) : -1;
}

// The -1 of a miss stops at the test for a positive ID, and null is returned.
QLDatabaseController::Record QLMySQLController::getMetadataForUMID (const juce::String& umid)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    const auto recID = findRecIDByUMID (umid);
    return recID > 0 ? getMetadataForRecID (recID, true, false) : nullptr;
}

// For callers that need not tell a missing record from a lost link; both come back as -1.
int QLMySQLController::findRecIDByFilePath (const juce::String& path)
{
    bool lost = false;
    return lookUpRecIDByFilePath (path, lost);
}

// Returns -1 for a miss and for a failure alike, and lost tells the two apart: it is set only from
// a failed statement, so -1 with lost false after a query that ran means that the library has no
// such record.
int QLMySQLController::lookUpRecIDByFilePath (const juce::String& path, bool& lost)
{
    lost = false;
    auto connection = getConnection();
    jassert (path.isNotEmpty() && connection->isConnected() && databaseName.isNotEmpty());

    const juce::ScopedLock sl (connection->lock);
    // Read before the query, so that after a failure lostConnection can be given the session the
    // lookup began in.
    const auto session = connection->getSessionId();

    // One lookup, by the best key the library has; a miss is final, so that a record whose
    // hash is missing is not found under a path another record may claim. Imports ask once
    // per file: the statements are cached.
    const juce::File file (path);
    MySQLConnection::SharedStatement statement;

    if (columnNames.contains ("_FilePathHash"))
    {
        // The hash is taken of the path exactly as given, so a path that differs in a single
        // character, even only in case, finds nothing.
        statement = getCachedStatement ("SELECT `RecID` FROM " + qualified ("metadata") + " WHERE `_FilePathHash`= ? limit 1");
        if (statement != nullptr)
            statement->bind (1, sha1OfString (path));
    }
    else if (facetNames.contains ("Pathname"))
    {
        // Here the folders live in a table of their own, so the path is split: on a POSIX system
        // /Lib/Rain/a.wav is looked up as folder /Lib/Rain and file name a.wav.
        statement = getCachedStatement ("SELECT `RecID` from (select `metadata`.RecID,Filename from `rdb_Pathname` left join `metadata` "
                                        "on `_PathnameLink`=`rdb_Pathname`.recID where `rdb_Pathname`.Pathname=?) as result where `Filename`=? limit 1");
        if (statement != nullptr)
        {
            statement->bind (1, file.getParentDirectory().getFullPathName());
            statement->bind (2, file.getFileName());
        }
    }
    else
    {
        // Both columns are compared, the folder in `Pathname` and the whole path in `FilePath`.
        statement = getCachedStatement ("SELECT `RecID` FROM " + qualified ("metadata") + " WHERE `Pathname`= ? and `FilePath`= ? limit 1");
        if (statement != nullptr)
        {
            statement->bind (1, file.getParentDirectory().getFullPathName());
            statement->bind (2, path);
        }
    }

    // A null statement is handled here too, so a link that broke during preparation can also be
    // reported through lost.
    if (statement == nullptr || statement->execute().isNotEmpty())
    {
        lost = lostConnection (statement.get(), session);
        return -1;
    }

    if (statement->getNumRows() == 0)
        return -1;

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getInt ("RecID", -1) : -1;
}

juce::String QLMySQLController::filePathForRecID (int recID)
{
    return getFilePathForRecID (recID);
}

// Returns an empty string when the record is missing, has no path or cannot be read. The statement
// is cached because only the bound ID differs between calls.
juce::String QLMySQLController::getFilePathForRecID (int recID)
{
    auto connection = getConnection();
    jassert (connection->isConnected() && databaseName.isNotEmpty());

    const juce::ScopedLock sl (connection->lock);

    juce::String path;

    try
    {
        auto statement = getCachedStatement ("Select `FilePath` from " + qualified ("metadata") + " where RecID=?");
        if (statement == nullptr)
            return path;

        statement->bind (1, recID);
        if (qlMySQLRecordAnswered (*statement))
            if (const auto row = statement->fetchRowDictionary (true))
                path = row->getString ("FilePath");

        jassert (path != "/");
    }
    catch (const std::exception& e)
    {
        // A text from the wrappers (the statement's "duplicate index": a value bound twice): a
        // slip that must not end the caller's work; the path is what was read so far.
        juce::Logger::writeToLog ("MySQLHandler::getFilePathForRecID exception:" + QLUTF8Text::toString (e.what()));
    }

    return path;
}

juce::String QLMySQLController::getPathnameForRecID (int recID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The ID is an int and can go straight into the text; the same string then serves checkError
    // as the description of the query.
    const auto sql = "Select `Pathname` from " + qualified ("metadata") + " where RecID=" + juce::String (recID);
    auto statement = connection->prepare (sql);
    checkError (sql);

    if (statement == nullptr || ! qlMySQLRecordAnswered (*statement))
        return {};

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getString ("Pathname") : juce::String();
}

// Returns 0 for a record without a waveform as well as for a missing record or a failed query.
int QLMySQLController::getWaveformLinkForRecID (int recID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("Select `_WaveformLink` from " + qualified ("metadata") + " where RecID=" + juce::String (recID));
    if (statement == nullptr || ! qlMySQLRecordAnswered (*statement))
        return 0;

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getInt ("_WaveformLink", 0) : 0;
}

// Can be called before a library is open: with no connection, a closed one or no database name it
// answers 0 without a query. A failed count is 0 as well, so 0 does not prove that the library is
// empty.
int QLMySQLController::getTotalRecordCount()
{
    auto connection = getConnection();
    if (databaseName.isEmpty() || connection == nullptr || ! connection->isConnected())
        return 0;

    const juce::ScopedLock sl (connection->lock);

    auto statement = connection->prepare ("SELECT count(*) as count from " + qualified ("metadata"));
    if (statement == nullptr || ! qlMySQLRecordAnswered (*statement))
        return 0;

    const auto row = statement->fetchRowDictionary (true);
    return row != nullptr ? row->getInt ("count", 0) : 0;
}

double QLMySQLController::getLastTouchedDate()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // An aggregate without grouping returns one row even for an empty table, so an empty library
    // shows up as a NULL maximum and not as a missing row.
    auto statement = connection->prepare ("select max(`TouchedDate`) from " + qualified ("metadata"));
    if (statement == nullptr || ! qlMySQLRecordAnswered (*statement))
        return 0.0;

    // The one column by position: its name is the expression. A NULL maximum reads as 0.
    const auto row = statement->fetchRowDictionary (false);
    return row != nullptr ? row->getDouble ("0", 0.0) : 0.0;
}

bool QLMySQLController::hasTrackColourColumn()
{
    const juce::ScopedLock sl (getConnection()->lock);
    return columnNames.contains ("_TrackColour");
}

bool QLMySQLController::hasMarkerListColumn()
{
    const juce::ScopedLock sl (getConnection()->lock);
    return columnNames.contains ("_MarkerList");
}

//==================================================================================================
// Result rows as text.

juce::String QLMySQLController::getExportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, bool commaMode)
{
    return exportLine (resultIndex, fields, withRecID, { commaMode, false, false });
}

// The alternate form: separated by tabs, with values left as stored apart from the lyrics, and
// with the artwork hash as a last column on request.
juce::String QLMySQLController::getAlternateExportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, bool withArtworkHash)
{
    return exportLine (resultIndex, fields, withRecID, { false, true, withArtworkHash });
}

// Builds the text of one result row, without a line end. For record 7 with withRecID, comma mode
// and the fields Filename (a,b.wav) and Description (Rain), the line is 7,"a,b.wav",Rain. An index
// with no record gives an empty string.
juce::String QLMySQLController::exportLine (int resultIndex, const juce::StringArray& fields, bool withRecID, ExportLineForm form)
{
    auto connection = getConnection();
    jassert (connection->isConnected() && databaseName.isNotEmpty() && ! fields.isEmpty());

    const juce::ScopedLock sl (connection->lock);

    const auto recID = recIDAtIndex (resultIndex);
    if (recID <= 0)
        return {};

    juce::String line;
    bool separatorDue = false;

    if (withRecID)
    {
        line << recID;
        separatorDue = true;
    }

    // Empty values are not stripped, and the artwork is skipped because none of its bytes go into
    // a line.
    const auto record = getMetadataForRecID (recID, false, true);
    // If the record cannot be read, the line ends here, holding the ID alone or nothing.
    if (record == nullptr)
        return line;

    const auto* separator = form.commaMode ? "," : "\t";
    for (const auto& name : fields)
    {
        // In the plain form the ID is written only through withRecID, so a field of that name is
        // passed over and leaves no empty column.
        if (name == "RecID" && ! form.asStored)
            continue;

        // Written before a value and not after it, so the line neither starts nor ends with a
        // stray separator; an empty value still gets its own and keeps the later columns in place.
        if (separatorDue)
            line << separator;

        auto value = record->getString (name);
        // Line feeds in lyrics become bars in both forms, which keeps the verses apart on a single
        // line.
        if (name == "Lyrics")
            value = value.replace ("\n", "|");
        else if (! form.asStored)
            value = value.removeCharacters ("\t\n\r");

        line << (form.commaMode ? qlMySQLCSVValue (value) : value);
        separatorDue = true;
    }

    // The tab is written whatever hashForRecID returns, so a record without artwork has the same
    // number of columns as the others.
    if (form.withArtworkHash)
        line << "\t" << hashForRecID (recID);

    return line;
}
