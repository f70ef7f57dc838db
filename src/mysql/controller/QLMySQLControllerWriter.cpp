/*
 * Stores metadata records in a MySQL library and builds the select text for advanced searches. An
 * import looks the file up by its path and lets its mode choose between inserting, updating and
 * leaving the record alone; an edit goes to the same writer or, for a moved file, to the path
 * change. The writer completes the record, then repeats one self-contained attempt while the
 * connection gets lost. An attempt turns facet values into row links, resolves tags, stores the
 * row and only then hangs tags and pictures on it. The connection's lock can be taken again by the
 * thread that holds it, so these methods call one another with it held.
 */
#include "mysql/controller/QLMySQLController.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "search/query/CriterionNumber.h"
#include "waveform/pathhash/QLPathHash.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace
{
/** Keys the writer sets itself or that other operations own (ids, links, dates, flags). */
bool qlMySQLWriterOwnsKey (const juce::String& key)
{
    static const juce::StringArray owned { "_Dirty", "_UMID", "RecID", "ScannedDate", "EntryDate", "TouchedDate",
                                           "_PictureLink", "_WaveformLink" };

    // The pattern covers link columns of facets that are not in the list: "_ArtistLink" is skipped
    // here and set later from the value of "Artist". A link brought along in a record, perhaps
    // from another library, would point at the wrong row.
    return owned.contains (key) || (key.startsWithChar ('_') && key.endsWith ("Link"));
}

/** A cleared facet value: the empty text, or NULL for a nullable column. Either leaves the
    record without a facet row. */
bool qlMySQLIsClearedValue (const boost::any& value)
{
    if (const auto* text = boost::any_cast<juce::String> (&value))
        return text->isEmpty();

    if (const auto* v = boost::any_cast<juce::var> (&value))
        return v->isVoid();

    // Numbers, flags and binary data are values even when they are 0 or empty, so a facet holding
    // the number 0 still gets a row.
    return false;
}

juce::String qlMySQLTimeText (double seconds)
{
    // Rounding comes before the split, so a carry reaches the minutes: 59.6 becomes 60 and gives
    // 00:01:00. In the same way 3725.4 becomes 3725 and gives 01:02:05. Hours are not wrapped at
    // 24.
    const auto s = juce::roundToInt (seconds);
    return juce::String::formatted ("%.2i:%.2i:%.2i", s / 3600, (s % 3600) / 60, s % 60);
}

juce::String qlMySQLDateOnly (const QLCFDictionary& record, const juce::String& key)
{
    // A date object is formatted directly; any other value is read as text and parsed first. Both
    // ways end in the same format, so a column filled through here holds one form of date.
    if (record.getValueType (key) == QLCFDictionary::typeDate)
        return QLCFDate ((CFDateRef) record.getValue (key)).format (true);

    return QLCFDate::parse (record.getString (key)).format (true);
}
}

juce::String QLMySQLController::currentDateTimeText()
{
    // Local time, with the largest unit first and zero padding, so that comparing two of these
    // texts also compares the times.
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S");
}

//==================================================================================================
// The record writer.

int QLMySQLController::writeRecord (int recID, Record record, bool dirty, const juce::String& umid)
{
    // Returns the id of the stored record, or 0 when nothing was stored. The record is shared with
    // the caller, who sees the keys added here (_Time, Time and, for a new record, _UMID). A recID
    // below 1 means a new record. The umid argument counts for new records only.
    auto connection = getConnection();
    if (connection == nullptr || record == nullptr)
    {
        jassertfalse;
        return 0;
    }

    const juce::ScopedLock sl (connection->lock);

    if (! connection->isConnected())
    {
        jassertfalse;
        return 0;
    }

    // A server that stayed away is not asked for every record of an import.
    if (! serverReachable())
        return 0;

    // Read before the first attempt, because afterwards the old values are gone. It stays null for
    // a new record or with change logging off.
    Record previous;
    if (recID > 0 && changeLoggingEnabled)
        previous = getMetadataForRecID (recID, true, true);

    // The derived times go into the record first, so that they are written like its own keys.
    if (! record->hasKey ("_Time") && record->hasKey ("TotalFrames"))
    {
        // 441000 frames at 44100 per second give a _Time of 10.0. Without a positive sample rate
        // no length is derived, which also keeps the division away from zero.
        const auto sampleRate = record->getDouble ("SampleRate", 0.0);
        if (sampleRate > 0.0)
            record->setDouble (record->getDouble ("TotalFrames", 0.0) / sampleRate, "_Time");
    }

    // Time is always rebuilt from a positive _Time, even when the record brings its own text, so
    // the two cannot disagree. With no length known, a Time text in the record is left as it is.
    const auto seconds = record->getDouble ("_Time", 0.0);
    if (seconds > 0.0)
        record->setString (qlMySQLTimeText (seconds), "Time");

    // A new record keeps one identity through every attempt: what an interrupted attempt left
    // is found by it.
    juce::String chosen;
    if (recID < 1 && columnNames.contains ("_UMID"))
    {
        // The order of choice is the caller's umid, then a _PersistentUMID that no record holds
        // yet, then a fresh UUID. It has to be settled before the loop: an id made anew in each
        // attempt could not lead back to a row stored by the attempt before.
        chosen = umid;

        if (chosen.isEmpty())
        {
            // A persistent identifier travels with copies of a file: a second record of it
            // must not claim the identifier the first one holds.
            const auto persistent = record->getString ("_PersistentUMID");
            if (persistent.isNotEmpty() && findRecIDByUMID (persistent) <= 0)
                chosen = persistent;
            else
                chosen = juce::Uuid().toString();
        }

        // This serves readers of the record. The insert takes the value from the umid parameter,
        // as the writer passes over the key _UMID when it collects columns.
        record->setString (chosen, "_UMID");
    }

    int result = 0;
    auto outcome = WriteOutcome::lost;

    // At most three attempts, with a recovery between them: after the attempt numbered 2, or after
    // a failed recovery, the loop gives up with result 0. Only a lost connection is tried again; a
    // refused statement would be refused again.
    for (int attempt = 0;; ++attempt)
    {
        outcome = writeRecordOnce (recID, record, dirty, chosen, result);
        if (outcome != WriteOutcome::lost)
            break;

        result = 0;
        if (attempt >= 2 || ! recoverConnection ("Write record " + record->getString ("FilePath")))
            break;
    }

    // Nothing was sent for the record, so there is no change to announce and no cached artwork
    // group to drop.
    if (outcome == WriteOutcome::unchanged)
        return result;

    // Announced after the loop, so a record that took several attempts is still announced once.
    // The check on result leaves out refused writes and ignored rows, which have no id.
    if (changeLoggingEnabled && result > 0)
    {
        if (recID < 1)
            recordAdded (result, record);
        else
            recordUpdated (recID, record, previous);
    }

    clearArtworkGroupCache();
    return result;
}

QLMySQLController::WriteOutcome QLMySQLController::writeRecordOnce (int recID, const Record& record, bool dirty,
                                                                    const juce::String& umid, int& result)
{
    // One complete attempt. Columns, links and tags are worked out again each time, so nothing is
    // carried over from a failed attempt except the rows it left in the database. The outcome
    // tells the caller what to do: lost means try again, refused means the server answered but did
    // not take the write, unchanged means there was nothing to write.
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    result = 0;
    auto* cache = currentStatements();
    // Taken before the first statement and handed to each lostConnection call, so that every check
    // in this attempt refers to the session the attempt began with.
    const auto session = connection->getSessionId();

    juce::StringArray columns;
    MySQLStatement::Parameters values;

    // Keeps names and values in step. Parameters are numbered from 1 and the array from 0, so
    // columns[0] belongs to values[1] and columns[4] to values[5]. Adding to one without the other
    // would bind every later value to the wrong column.
    auto append = [&columns, &values] (const juce::String& column, const boost::any& value)
    {
        columns.add (column);
        values[(int) values.size() + 1] = value;
    };

    const auto& descriptions = getFieldDescriptionMap (false);

    for (const auto& key : record->getAllKeys())
    {
        // Keys without a column are passed over in silence, which lets a record carry instructions
        // and derived values beside its data.
        if (! columnNames.contains (key) || qlMySQLWriterOwnsKey (key))
            continue;

        switch (record->getValueType (key))
        {
            case QLCFDictionary::typeString:
            {
                const auto text = record->getString (key);
                // A text of ten characters is taken to be a plain date already and is stored
                // untouched; a longer or shorter one, such as a date with a time behind it, is
                // parsed and cut to the day.
                append (key, key == "ReleaseDate" && text.length() != 10 ? qlMySQLDateOnly (*record, key) : text);
                break;
            }

            case QLCFDictionary::typeDate:
                if (key == "ReleaseDate")
                    append (key, qlMySQLDateOnly (*record, key));
                else
                    append (key, QLCFDate ((CFDateRef) record->getValue (key)).toTime (false));
                break;

            case QLCFDictionary::typeFloat:
            case QLCFDictionary::typeInteger:
                // Integers travel as double too, which holds whole numbers exactly up to 2^53.
                append (key, record->getDouble (key, 0.0));
                break;

            case QLCFDictionary::typeData:
            {
                const auto bytes = record->getData (key);
                append (key, bytes != nullptr ? *bytes : juce::MemoryBlock());
                break;
            }

            case QLCFDictionary::typeBoolean:
                append (key, record->getBool (key, false) ? 1 : 0);
                break;

            case QLCFDictionary::typeNull:
            {
                const auto description = descriptions.find (key);
                if (description == descriptions.end())
                {
                    jassertfalse;   // a column the library does not describe
                    break;
                }

                // A NOT NULL column is cleared to the empty text, which every column type takes.
                if ((bool) description->second.getProperty ("nullable", false))
                    append (key, juce::var());
                else
                    append (key, juce::String());
                break;
            }

            default:
                break;   // arrays and nested records have no column
        }
    }

    // Seconds since 1 January 2001 UTC, the Core Foundation reference date, not Unix time. One
    // reading serves both columns, so a new record starts with equal TouchedDate and EntryDate.
    const auto now = (double) CFAbsoluteTimeGetCurrent();

    if (columnNames.contains ("TouchedDate"))
        append ("TouchedDate", now);

    // Facet values become links to their rows, made on first use. A row made for a write that
    // fails later stays unused: harmless, and the orphan clean-up takes it.
    if (! facetNames.isEmpty() && ! columns.isEmpty())
    {
        for (const auto& facet : facetNames)
        {
            const auto index = columns.indexOf (facet, true);
            // A facet the record does not mention is left alone, link included. This matters for
            // updates that carry only the changed keys.
            if (index < 0)
                continue;

            const auto linkColumn = "_" + facet + "Link";
            // Must stay a copy: append adds entries to the same container below. The + 1 goes from
            // the array's index to the parameter number.
            const auto value = values[index + 1];

            if (qlMySQLIsClearedValue (value))
            {
                append (linkColumn, 0);
                continue;
            }

            const auto table = qualified ("rdb_" + facet);
            juce::uint64 link = 0;

            // The return value tells only whether the connection held; what was found is in link.
            // A true with link still 0 means there is no such row, or the select failed for
            // another reason, and the insert below is tried.
            auto lookUp = [&]
            {
                auto lookup = getCachedStatement ("Select RecID from " + table + " where " + quoteName (facet) + "=?");
                if (lookup == nullptr)
                    return ! lostConnection (nullptr, session);

                lookup->bind (1, value);
                if (lookup->execute().isNotEmpty())
                    return ! lostConnection (lookup.get(), session);

                if (lookup->getNumRows() > 0)
                    if (const auto row = lookup->fetchRowDictionary (true))
                        link = (juce::uint64) row->getInt64 ("RecID");
                return true;
            };

            if (! lookUp())
                return WriteOutcome::lost;

            if (link == 0)
            {
                auto insert = getCachedStatement ("INSERT IGNORE into " + table + " (" + quoteName (facet) + ") VALUES (?)");
                if (insert == nullptr && lostConnection (nullptr, session))
                    return WriteOutcome::lost;

                if (insert != nullptr)
                {
                    insert->bind (1, value);
                    const auto error = insert->execute();

                    if (error.isEmpty())
                    {
                        // The id is 0 when IGNORE dropped the insert because the row exists by
                        // now. The second look then fetches the id the other writer's row
                        // received.
                        link = connection->getInsertId();

                        // Ignored: another writer made the row meanwhile.
                        if (link == 0 && ! lookUp())
                            return WriteOutcome::lost;
                    }
                    else if (lostConnection (insert.get(), session))
                    {
                        return WriteOutcome::lost;
                    }
                    else
                    {
                        juce::Logger::writeToLog ("INSERT:" + facet + " " + error);
                        jassertfalse;
                    }
                }
            }

            if (link == 0)
                jassertfalse;   // the value has no row: the record keeps its old link
            else
                append (linkColumn, link);
        }
    }

    // The tag rows before the record, so that its links follow it in one statement.
    std::vector<int> tagIDs, newTags;
    // newTags receives the rows made for this record. The exits below that end the write without a
    // linked record pass it to removeUnlinkedTags, so no tag stays behind without a user. The
    // exits for a lost connection skip that, since the server cannot be asked.
    if (! resolveTagIDs (*record, tagIDs, &newTags))
        return WriteOutcome::lost;

    MySQLConnection::SharedStatement statement;
    juce::String sql;
    const bool isNew = recID < 1;

    if (isNew)
    {
        append ("EntryDate", now);

        if (columnNames.contains ("ScannedDate"))
            append ("ScannedDate", currentDateTimeText());

        if (columnNames.contains ("_UMID"))
            append ("_UMID", umid);

        juce::StringArray quoted, placeholders;
        for (const auto& column : columns)
        {
            quoted.add (quoteName (column));
            placeholders.add ("?");
        }

        sql = "INSERT IGNORE into " + qualified ("metadata") + " (" + quoted.joinIntoString (",") + ") VALUES ("
              + placeholders.joinIntoString (",") + ")";

        // Records of one import often have the same keys and so the same SQL text. Keeping the
        // last insert spares preparing it for each of them. The null check matters because a
        // failed prepare is stored as well, and must not be taken for a usable statement.
        const auto hash = sql.hashCode();
        if (cache != nullptr && cache->lastWriteHash == hash && cache->lastWriteStatement != nullptr)
        {
            statement = cache->lastWriteStatement;
            // Clears what the previous record left in the statement before new values are bound.
            statement->reset();
        }
        else
        {
            statement = connection->prepare (sql);
            if (cache != nullptr)
            {
                cache->lastWriteStatement = statement;
                cache->lastWriteHash = hash;
            }
        }
    }
    else
    {
        // The dirty argument takes effect for updates only; an insert does not name the column.
        if (columnNames.contains ("_Dirty"))
            append ("_Dirty", dirty ? 1 : 0);

        jassert (columns.size() == (int) values.size());

        // Happens when no key has a column and the table has neither TouchedDate nor _Dirty. An
        // UPDATE with an empty SET list would be a syntax error.
        if (columns.isEmpty())
        {
            removeUnlinkedTags (newTags);
            result = recID;
            return WriteOutcome::unchanged;
        }

        juce::StringArray assignments;
        for (const auto& column : columns)
            assignments.add (quoteName (column) + "=?");

        sql = "UPDATE IGNORE " + qualified ("metadata") + " SET " + assignments.joinIntoString (",") + " where RecID=" + juce::String (recID);
        // Prepared anew each time: the text holds the record id and just the changed columns, so
        // it seldom repeats.
        statement = connection->prepare (sql);
    }

    if (statement == nullptr)
    {
        if (lostConnection (nullptr, session))
            return WriteOutcome::lost;

        jassertfalse;
        checkError (sql);
        removeUnlinkedTags (newTags);
        return WriteOutcome::refused;
    }

    // A new record with tag links is marked until its last link is written, so that whoever
    // connects next finds it should its writer go away in between.
    const bool marked = isNew && ! tagIDs.empty() && umid.isNotEmpty();
    // Has to come before the insert. Marked afterwards, a writer that vanished between the two
    // would leave a record without its tags and without a trace of it. The number of links goes
    // along with the mark.
    if (marked && ! markPendingRecord (umid, (int) tagIDs.size(), session))
        return WriteOutcome::lost;

    if (const auto error = statement->executeWith (values); error.isNotEmpty())
    {
        if (lostConnection (statement.get(), session))
        {
            // The row may have been stored before the answer was lost.
            if (isNew && umid.isNotEmpty())
            {
                // No id is known at this point, so only the UMID can lead back to the row. Without
                // one there is nothing to search by, and the fields stay as they are.
                hasHalfWrittenRecord = true;
                halfWrittenUMID = umid;
            }

            return WriteOutcome::lost;
        }

        checkError (sql);
        juce::Logger::writeToLog (error);
        jassertfalse;
        removeUnlinkedTags (newTags);
        if (marked)
            unmarkPendingRecord (umid);
        return WriteOutcome::refused;
    }

    // An ignored row (a duplicate path hash, say) adds nothing and has no id.
    result = isNew ? (int) connection->getInsertId() : recID;
    if (result <= 0)
    {
        removeUnlinkedTags (newTags);
        if (marked)
            unmarkPendingRecord (umid);
        return WriteOutcome::written;
    }

    // Tags and pictures belong to a written record only: nothing may hang off id 0.
    if (! linkTags (tagIDs, result))
    {
        if (isNew)
        {
            // A new record without its links is taken away again: whole or absent.
            hasHalfWrittenRecord = true;
            halfWrittenRecID = result;
            halfWrittenUMID = umid;
            result = 0;

            if (lostConnection (nullptr, session))
                return WriteOutcome::lost;

            removeHalfWrittenRecord();
            removeUnlinkedTags (newTags);
            return WriteOutcome::refused;
        }

        // An update keeps its row; a lost link writes it again, links included.
        if (lostConnection (nullptr, session))
            return WriteOutcome::lost;
    }
    else if (marked)
    {
        // Reached only with all links in place. Unmarking earlier would make a partly linked
        // record look complete.
        unmarkPendingRecord (umid);
    }

    // Three cases: no Picture key leaves the artwork as it is, a null Picture removes the link by
    // setting it to 0, and a picture is stored first and then linked. If storing yields no id, the
    // old link stays.
    if (record->hasKey ("Picture"))
    {
        if (record->isNull ("Picture"))
        {
            setArtworkLink (0, result);
        }
        else
        {
            const auto artworkID = addArtwork (record);
            if (artworkID > 0)
                setArtworkLink (artworkID, result);
        }
    }

    return WriteOutcome::written;
}

//==================================================================================================
// Adding, importing and updating.

int QLMySQLController::addRecord (Record record, bool checkExisting, int mode, bool dirty)
{
    // Whether an existing record is looked for depends on mode alone, as importRecord describes.
    juce::ignoreUnused (checkExisting);
    return importRecord (std::move (record), getUploadWaveforms(), mode, dirty);
}

int QLMySQLController::importRecord (Record record, bool withWaveform, int mode, bool dirty)
{
    // The mode decides what happens to a file that already has a record: 0 returns its id
    // untouched, 1 replaces it and blanks the text columns the new data lacks, 3 skips the lookup
    // and always inserts, and other values update just the keys present. Without an existing
    // record, each mode inserts.
    if (record == nullptr)
    {
        jassertfalse;
        return 0;
    }

    auto connection = getConnection();
    juce::String path;
    int result = 0;

    {
        const juce::ScopedLock sl (connection->lock);
        jassert (connection->isConnected() && databaseName.isNotEmpty());

        // An import against a server that stayed away ends at once, record by record.
        if (! serverReachable())
            return 0;

        if (changeLoggingEnabled)
            aboutToAddRecord (record);

        path = record->getString ("FilePath");
        jassert (path.isNotEmpty());

        int existing = -1;

        if (mode != 3)
        {
            // The path hash goes into the record before the write, so a new row is stored with it.
            // A hash the record already has is kept.
            if (columnNames.contains ("_FilePathHash") && record->getString ("_FilePathHash").isEmpty())
                record->setString (sha1OfString (path), "_FilePathHash");

            // A lookup cut off by a lost server says nothing about the file: asked again once
            // the server answers, it decides between adding and updating.
            bool lost = false;
            // The result is -1 when no record has the path. The flag lost keeps that apart from a
            // lookup without an answer; mixing them up would insert a file a second time.
            existing = lookUpRecIDByFilePath (path, lost);

            if (lost)
            {
                if (! recoverConnection ("Find record " + path))
                    return 0;

                existing = lookUpRecIDByFilePath (path, lost);
                if (lost)
                    return 0;
            }
        }

        int recID = existing;

        if (existing == -1 || mode == 3)
        {
            recID = -1;

            // Only new records borrow a release date from the creation date; for an existing one
            // this could overwrite a date that was set on purpose.
            if (! record->hasKey ("ReleaseDate") && record->hasKey ("CreationDate"))
            {
                const auto day = qlMySQLDateOnly (*record, "CreationDate");
                if (day.isNotEmpty())
                    record->setString (day, "ReleaseDate");
            }
        }
        else if (mode == 0)
        {
            // Leaves before the write and before the waveform, so a skipped file costs no more
            // than its lookup.
            return existing;
        }
        else if (mode == 1)
        {
            // Missing text columns become empty so that nothing of the old description survives
            // beside the new one. Columns of other types keep their values unless the record
            // brings new ones.
            if (const auto textColumns = getTextColumnNames())
                for (const auto& column : *textColumns)
                    if (! record->hasKey (column))
                        record->setString ({}, column);
        }

        result = writeRecord (recID, record, dirty, {});
        jassert (result >= 1);

        // The writer has announced an added record; a record that was there already is
        // announced here.
        if (changeLoggingEnabled && existing != -1)
        {
            jassert (result == existing);

            if (mode == 1)
                existingRecordAdded (existing, record);
        }
    }

    // Building an overview reads the whole file: the lock is taken again only for its
    // statements.
    if (withWaveform && result > 0)
    {
        // path was copied out under the lock for use here. A waveform that cannot be built leaves
        // the record without a link and does not affect the returned id.
        const auto waveformID = buildWaveform (path, 800, 50, juce::Colours::darkgrey);
        if (waveformID > 0)
            setWaveformLink (waveformID, result);
    }

    return result;
}

int QLMySQLController::updateRecord (int recID, Record changes)
{
    jassert (databaseName.isNotEmpty() && recID != -1 && changes != nullptr);
    if (changes == nullptr)
        return 0;

    // A move is a change of its own: the new path is written together with the columns derived
    // from it, and the other keys in changes are not stored by this call. An empty path changes
    // nothing.
    if (changes->hasKey ("FilePath") && changes->getBool ("_ChangeFilePath", false))
    {
        const auto path = changes->getString ("FilePath");
        const bool updateWaveforms = changes->hasKey ("_UpdateWaveforms") ? changes->getBool ("_UpdateWaveforms", true) : true;

        if (path.isEmpty())
        {
            jassertfalse;
            return recID;
        }

        changeFilePath (recID, path, updateWaveforms);
        return recID;
    }

    const auto source = changes->getString ("Source");
    // Runs before the write and gets the record itself, so what it sets there is stored by the
    // same update.
    if (source.isNotEmpty())
        parseTrackAndIndexFromName (source, *changes);

    // An emptied CatID takes CategoryFull with it; otherwise the full category text would stay
    // behind without its id.
    if (changes->hasKey ("CatID") && changes->getString ("CatID").isEmpty())
        changes->setNull ("CategoryFull");

    // An edit marks the record as dirty unless _SetDirty says otherwise.
    const bool dirty = changes->hasKey ("_SetDirty") ? changes->getBool ("_SetDirty", true) : true;

    // The hook is called before the write and shares the record, so changes it makes are stored as
    // well.
    if (updateHook)
        updateHook (recID, changes);

    const auto result = writeRecord (recID, changes, dirty, {});

    if (changes->hasKey ("_SetDirty") && result != 0)
        setDirtyFlag (result, dirty);

    return result;
}

//==================================================================================================
// Moving, deleting, flags and counts.

void QLMySQLController::changeFilePath (int recID, const juce::String& newPath)
{
    changeFilePath (recID, newPath, true);
}

void QLMySQLController::changeFilePath (int recID, const juce::String& newPath, bool updateWaveforms)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The old path has to be read before the update replaces it.
    if (changeLoggingEnabled)
        filePathChanged (recID, filePathForRecID (recID), newPath);

    // "/lib/sfx/door.wav" splits into the folder "/lib/sfx" and the name "door.wav". A path ending
    // in a slash has no name, and a file directly under the root has no folder; neither is stored.
    const auto folder = newPath.upToLastOccurrenceOf ("/", false, false);
    const auto name = newPath.fromLastOccurrenceOf ("/", false, false);
    if (folder.isEmpty() || name.isEmpty())
        return;

    const bool hashed = columnNames.contains ("_FilePathHash");
    auto statement = connection->prepare ("UPDATE " + qualified ("metadata") + " SET `Filename` = ?, `Pathname` = ?, `FilePath` = ?"
                                          + juce::String (hashed ? ", `_FilePathHash`=?" : "") + " where `RecID` = " + juce::String (recID));
    if (statement == nullptr)
    {
        jassertfalse;
        return;
    }

    statement->bind (1, name);
    statement->bind (2, folder);
    statement->bind (3, newPath);
    // The fourth placeholder exists only with the hash column, so this uses the same condition as
    // the statement text.
    if (hashed)
        statement->bind (4, sha1OfString (newPath));

    if (statement->execute().isEmpty())
    {
        // A link of 0 means the record has no waveform. The waveform table keeps its own path and
        // hash, which have to follow the file once the record itself has been moved.
        const auto link = updateWaveforms ? getWaveformLinkForRecID (recID) : 0;
        if (link != 0)
        {
            if (auto waveform = connection->prepare ("UPDATE `ql_waveforms`.`waveform` SET `FilePath` = ?,`hash`=? where `RecID` =?"))
            {
                waveform->bind (1, newPath);
                waveform->bind (2, sha1OfString (newPath));
                waveform->bind (3, link);
                waveform->execute();
            }
        }
    }
    else
    {
        jassertfalse;
    }

    // This method does not go through the writer, so it keeps the folder facet in step itself:
    // find the row of the new folder, make it if there is none, then point the record at it.
    // Without this, searches by folder would still find the file in its old place.
    if (facetNames.contains ("Pathname"))
    {
        int folderID = 0;
        bool found = false;

        if (auto lookup = connection->prepare ("Select RecID from " + qualified ("rdb_Pathname") + " where `Pathname`=?"))
        {
            lookup->bind (1, folder);
            if (lookup->execute().isEmpty() && lookup->getNumRows() > 0)
            {
                found = true;
                if (const auto row = lookup->fetchRowDictionary (true))
                    folderID = row->getInt ("RecID", 0);
                jassert (folderID > 0);
            }
        }

        if (! found)
        {
            if (auto insert = connection->prepare ("INSERT into " + qualified ("rdb_Pathname") + " (`Pathname`) VALUES (?)"))
            {
                insert->bind (1, folder);
                if (insert->execute().isEmpty())
                    folderID = (int) connection->getInsertId();
                else
                    jassertfalse;
            }
        }

        if (folderID > 0)
        {
            if (auto link = connection->prepare ("UPDATE " + qualified ("metadata") + " SET `_PathnameLink` = ? where `metadata`.`recid`=?"))
            {
                link->bind (1, folderID);
                link->bind (2, recID);
                link->execute();
            }
        }
        else
        {
            jassertfalse;
        }
    }

    clearArtworkGroupCache();
}

void QLMySQLController::deleteRecord (int recID)
{
    auto connection = getConnection();
    jassert (connection->isConnected() && databaseName.isNotEmpty());

    if (recID <= 0)
        return;

    const juce::ScopedLock sl (connection->lock);

    // The caller redraws the list itself: no change is announced.
    const auto position = std::find (results.begin(), results.end(), recID);
    if (position != results.end())
        results.erase (position);

    // Read before the delete, since the log entry needs the values the row had.
    const auto previous = getMetadataForRecID (recID, true, true);
    const auto id = juce::String (recID);

    connection->execute ("DELETE from " + qualified ("metadata") + " where RecID = " + id);
    checkError ("Delete RecID from database");
    // Playlist entries and votes refer to the record by its id and are deleted separately, after
    // the record.
    connection->execute ("DELETE from " + qualified ("links") + " where `metadataRecID`=" + id);
    checkError ("Delete RecID from playlist");

    if (hasVoteColumns())
        connection->execute ("DELETE from " + qualified ("votes") + " where `md_recid` =" + id);

    // Naming the class picks exactly that version of recordDeleted; an override further down is
    // not run.
    if (changeLoggingEnabled)
        QLDBBinLogger::recordDeleted (recID, previous);
}

void QLMySQLController::setDirtyFlag (int recID, bool dirty)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Touches the flag alone: TouchedDate stays as it is and no change is announced.
    if (auto statement = connection->prepare ("UPDATE " + qualified ("metadata") + " set `_Dirty` = ? where `RecID`=?"))
    {
        statement->bind (1, dirty ? 1 : 0);
        statement->bind (2, recID);
        statement->execute();
    }
}

void QLMySQLController::incrementPopularity (int recID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    // The server does the adding, so two clients counting at the same moment both take effect.
    // Reading, adding and writing back from here could lose one of them.
    connection->execute ("UPDATE " + qualified ("metadata") + " SET `Popularity` = `Popularity`+1 where `RecID`=" + juce::String (recID));
}

//==================================================================================================
// Advanced criteria.

juce::String QLMySQLController::buildCriteriaQuery (const SearchCriteria& criteria, int mode)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Each criterion becomes a complete select of record ids. The first stands alone, and later
    // ones are attached as "and recid in (select ...)", or with "or" in mode 1. Without a usable
    // criterion the text is empty, which callers have to expect.
    juce::String out;
    const auto names = getColumnNames();

    for (int i = 0; i < criteria.size(); ++i)
    {
        const auto* criterion = criteria.getObjectPointerUnchecked (i);
        if (criterion == nullptr)
            continue;

        const auto& field = criterion->field;
        const bool fullText = field == "search_index";

        // Field names end up in the SQL text, so only known columns, RecID and the full-text
        // pseudo field get past here. Anything else is left out.
        if (! (names->contains (field, true) || field == "RecID" || fullText))
            continue;

        // Checking out as well as i matters when leading criteria were skipped: the first one used
        // must open the statement without a joining word, even at index 2.
        const bool wrapped = i > 0 && out.isNotEmpty();
        if (wrapped)
            out << (mode == 1 ? " or `metadata`.recid in (" : " and `metadata`.recid in (");

        const auto column = "`metadata`." + quoteName (field);

        juce::String head, comparison;
        if (fullText)
        {
            juce::StringArray quoted;
            for (const auto& indexed : searchIndexColumns)
                quoted.add (quoteName (indexed));
            // CONCAT_WS leaves out NULL arguments, so one unset column does not turn the whole
            // searched text into NULL, as plain CONCAT would.
            head << "SELECT `metadata`.recid from `metadata` where CONCAT_WS (','," << quoted.joinIntoString (",") << ") ";
        }
        else if (! facetNames.isEmpty() && facetNames.contains (field))
        {
            const auto table = quoteName ("rdb_" + field);
            // A facet is compared in its own table, reached through the link column, so the
            // writer's links decide which records match.
            head << "SELECT `metadata`.recid from `metadata` LEFT JOIN " << qualified ("rdb_" + field) << " ON `metadata`."
                << quoteName ("_" + field + "Link") << " = " << table << ".RecID WHERE " << table << "." << quoteName (field);
        }
        else
        {
            head << "SELECT `metadata`.recid from  `metadata` where " << column;
        }

        if (criterion->datatype == SearchCriterion::text)
        {
            // The value is escaped before the quotes go around it, so a quote inside it cannot end
            // the literal. beginsWith with "Door" gives: like 'door%'.
            const auto v = criterion->value.isEmpty() ? juce::String() : connection->escapeString (criterion->value.toLowerCase());

            auto list = [&connection, criterion]
            {
                juce::StringArray items;
                for (const auto& item : criterion->data)
                    items.add ("'" + connection->escapeString (item) + "'");
                return items.joinIntoString (",");
            };

            switch (criterion->type)
            {
                case SearchCriterion::equal:
                    comparison << "= '" << v << "'";
                    if (v.isEmpty())
                        comparison << " OR " << column << " IS NULL ";
                    break;
                case SearchCriterion::greater:         comparison << "> '" << v << "'"; break;
                case SearchCriterion::less:            comparison << "< '" << v << "'"; break;
                case SearchCriterion::greaterOrEqual:  comparison << ">= '" << v << "'"; break;
                case SearchCriterion::lessOrEqual:     comparison << "<= '" << v << "'"; break;
                case SearchCriterion::notEqual:        comparison << " <> '" << v << "'"; break;
                case SearchCriterion::contains:        comparison << " like '%" << v << "%'"; break;
                case SearchCriterion::notContains:     comparison << " not like '%" << v << "%'"; break;
                case SearchCriterion::beginsWith:      comparison << " like '" << v << "%'"; break;
                case SearchCriterion::endsWith:        comparison << " like '%" << v << "'"; break;
                case SearchCriterion::oneOf:           comparison << " in (" << list() << ")"; break;
                case SearchCriterion::noneOf:
                    jassertfalse;   // rarely meant: every record without one of the values
                    comparison << " not in (" << list() << ")";
                    break;
                case SearchCriterion::isEmpty:
                    comparison << "= ''" << " or " << column << " ='' " << " or " << column << " IS NULL";
                    break;
                default:
                    break;
            }
        }
        else if (criterion->datatype == SearchCriterion::number)
        {
            // Written from the parsed number: "abc" compared as a number would be 0 to the server.
            double number = 0;
            const auto v = parseCriterionNumber (criterion->value, number) ? "'" + criterionNumberSQL (number) + "'" : juce::String();

            // A value that is not a number is sent to the default branch by the -1, which leaves
            // comparison empty for the check below.
            switch (v.isEmpty() ? -1 : criterion->type)
            {
                case SearchCriterion::equal:           comparison << "= " << v; break;
                case SearchCriterion::greater:         comparison << "> " << v; break;
                case SearchCriterion::less:            comparison << "< " << v; break;
                case SearchCriterion::greaterOrEqual:  comparison << ">= " << v; break;
                case SearchCriterion::lessOrEqual:     comparison << "<= " << v; break;
                case SearchCriterion::notEqual:        comparison << "!= " << v; break;
                default:
                    break;
            }
        }

        // A criterion that compares nothing (an operator or data type the select does not
        // know, a number that is none) matches no record: a select ending in the bare column
        // would take every record whose field is set, and leaving it out would widen an all-of
        // search.
        if (comparison.isEmpty())
        {
            juce::Logger::writeToLog ("Advanced Find: the criterion on " + field + " (operator " + juce::String (criterion->type)
                                      + ") compares nothing and matches no record");
            // The condition 0 is false for every row. Joined with "and" it empties the whole
            // search, joined with "or" it adds nothing.
            out << "SELECT `metadata`.recid from `metadata` where 0";
        }
        else
        {
            out << head << comparison;
        }

        if (wrapped)
            out << ")";
    }

    return out;
}
