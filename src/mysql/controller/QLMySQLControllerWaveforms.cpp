#include "mysql/controller/QLMySQLController.h"

#include "audition/cache/QLSpectroDBase.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/handler/MySQLWideText.h"
#include "waveform/builder/QLWaveformBuilder.h"
#include "waveform/image/QLWaveformImage.h"
#include "waveform/pathhash/QLPathHash.h"
#include "waveform/archiver/QLWaveformArchiver.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"

#include <boost/make_shared.hpp>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// The shared waveform store: `ql_waveforms` on the library's server holds one overview per file
// path for every workstation. It is made when a library is first selected on a server that
// lacks it; when it cannot be made (an account without the right) every statement here fails,
// is logged, and no overview is stored.

namespace
{
/** "?" groups joined by commas: one group for each row of a statement. */
juce::String placeholderRows (const char* row, size_t count)
{
    juce::StringArray rows;
    for (size_t i = 0; i < count; ++i)
        rows.add (row);
    return rows.joinIntoString (",");
}

/** The next power of two from the count: statements of a few sizes only are prepared and cached,
    the rows past the count repeating the last one. */
size_t paddedCount (size_t count)
{
    size_t padded = 1;
    while (padded < count)
        padded *= 2;
    return padded;
}

constexpr size_t rowsPerStatement = 64;
}

void QLMySQLController::ensureWaveformStore()
{
    auto connection = getConnection();
    if (connection == nullptr)
        return;

    const juce::ScopedLock sl (connection->lock);

    // Asked first, so that an account that may use the store but not make it sends no CREATE.
    const juce::StringArray tables { "waveform", "waveformreps", "multioverviews" };
    const auto present = readColumn ("select `table_name` from information_schema.tables where `table_schema` = 'ql_waveforms'");
    if (present != nullptr && std::all_of (tables.begin(), tables.end(), [&present] (const auto& t) { return present->contains (t); }))
    {
        MySQLWideText::widen (*connection, "ql_waveforms");
        return;
    }

    // The keys the statements rely on: the auto-increment waveform id, the path hash looked up,
    // and one picture per waveform id and one archive per path hash for their REPLACE.
    connection->execute ("CREATE DATABASE IF NOT EXISTS `ql_waveforms` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    connection->execute ("CREATE TABLE IF NOT EXISTS `ql_waveforms`.`waveform` (`RecID` int(10) unsigned NOT NULL auto_increment,"
                         "\t`FilePath` text NOT NULL,\t`WaveformData` MEDIUMBLOB,\t`WaveformLength` int(10) unsigned,\t`UMID` varchar(64),"
                         "\t`hash` varchar(64),\t`WaveformHash` varchar(64),\t`created_at` varchar(32),\t`updated_at` varchar(32),"
                         "\tPRIMARY KEY (`RecID`),\tKEY `hashindex` (`hash`)) ENGINE=InnoDB CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;");
    connection->execute ("CREATE TABLE IF NOT EXISTS `ql_waveforms`.`waveformreps` (`RecID` int(10) unsigned NOT NULL,"
                         "\t`WaveformRep` MEDIUMBLOB,\tPRIMARY KEY (`RecID`)) ENGINE=InnoDB CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;");
    connection->execute ("CREATE TABLE IF NOT EXISTS `ql_waveforms`.`multioverviews` (`filepath` text,\t`filepathhash` varchar(64) NOT NULL,"
                         "\t`timestamp` datetime,\t`overviews` MEDIUMBLOB,\tPRIMARY KEY (`filepathhash`)) ENGINE=InnoDB CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;");

    // Only logged: an account that may not make it cannot mend it, and overviews are then
    // simply not shared.
    juce::Logger::writeToLog (connection->getErrorNumber() == 0 ? juce::String ("MySQL: made the shared waveform store ql_waveforms")
                                                                 : "MySQL: the shared waveform store ql_waveforms cannot be made: " + connection->getErrorText());
}

int QLMySQLController::buildWaveform (const juce::String& path, int width, int height, juce::Colour colour)
{
    auto connection = getConnection();
    if (connection == nullptr)
    {
        jassertfalse;
        return 0;
    }

    const auto hash = path.isNotEmpty() ? sha1OfString (path) : juce::String();
    if (hash.isEmpty())
        return 0;

    {
        const juce::ScopedLock sl (connection->lock);

        // Prepared once: every statement is a turn under the lock for all of the pool's threads.
        auto lookup = getCachedStatement ("SELECT RecID from `ql_waveforms`.`waveform` where `hash`= ? limit 1");
        if (lookup == nullptr)
        {
            juce::Logger::writeToLog ("MySQL Statement prepare failed");
            return 0;
        }

        lookup->bind (1, hash);
        if (lookup->execute().isEmpty() && lookup->getNumRows() > 0)
            if (auto row = lookup->fetchRowDictionary())
                return row->getInt ("RecID", -1);   // stored once per path, never rebuilt
    }

    const auto pending = computeWaveform (path, hash, width, height, colour);
    if (pending == nullptr)
        return 0;

    // Handed to whichever thread stores next: a server that syncs every commit to disk then
    // pays one sync for every file finished meanwhile, not three a file, all of them taken in
    // one turn under the mysql lock. A bounded batch keeps each statement far below the
    // server's packet limit.
    pendingWaveforms.submit (pending, connection->lock, [this] (auto& batch) { storeWaveforms (batch); });

    if (pending->id < 1)
    {
        jassertfalse;
        return 0;
    }

    if (pending->png == nullptr)
        jassertfalse;   // a picture that cannot be drawn or encoded: the row has none

    return pending->id;
}

bool QLMySQLController::handUnstoredWaveform (const juce::String& path, int width, int height, juce::Colour colour,
                                              const std::vector<int>& recordsToLink, WhenWaveformStored whenStored)
{
    auto connection = getConnection();
    if (connection == nullptr)
    {
        jassertfalse;
        return false;
    }

    const auto hash = path.isNotEmpty() ? sha1OfString (path) : juce::String();
    const auto pending = hash.isNotEmpty() ? computeWaveform (path, hash, width, height, colour) : nullptr;
    if (pending == nullptr)
        return false;

    pending->recordsToLink = recordsToLink;
    pending->whenStored = std::move (whenStored);
    // The caller goes on with its next file while another thread writes; a thread that finds
    // nobody writing writes the queue itself.
    pendingWaveforms.hand (pending, connection->lock, [this] (auto& batch) { storeWaveforms (batch); });
    return true;
}

std::shared_ptr<QLMySQLController::PendingWaveform> QLMySQLController::computeWaveform (const juce::String& path, const juce::String& hash,
                                                                                        int width, int height, juce::Colour colour)
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return nullptr;

    // Reading, reducing, compressing and drawing run without the lock, so that the pool's
    // threads work in parallel and only their statements take turns.
    Blocks overviews;
    const auto cache = QLSpectroDBase::getInstance();
    const auto cached = cache != nullptr ? cache->loadOverviews (path) : Blocks();

    if (! cached.isEmpty())
    {
        overviews = QLWaveformBuilder::reduceBlocks (cached);
    }
    else
    {
        const auto builder = QLWaveformBuilder::buildFromFile (path);
        if (builder != nullptr && builder->getChannelDataSize (0) > 0)
            overviews = builder->getChannelBlocks();
    }

    if (overviews.isEmpty() || overviews.getFirst() == nullptr || overviews.getFirst()->getSize() == 0)
        return 0;

    auto pending = std::make_shared<PendingWaveform>();
    pending->path = path;
    pending->hash = hash;

    for (const auto& block : overviews)
        if (block == nullptr)
            return 0;

    pending->archive = QLWaveformArchiver::archive (overviews, path);

    const auto overview = overviews.getFirst();
    std::vector<Bytef> compressed (compressBound ((uLong) overview->getSize()));
    auto compressedSize = (uLongf) compressed.size();

    if (compress (compressed.data(), &compressedSize, static_cast<const Bytef*> (overview->getData()), (uLong) overview->getSize()) != Z_OK)
    {
        jassertfalse;
        juce::Logger::writeToLog ("Waveform: the overview of " + path + " does not compress");
        return 0;
    }

    pending->compressed = boost::make_shared<juce::MemoryBlock> (compressed.data(), (size_t) compressedSize);
    pending->length = (int) overview->getSize();
    pending->waveformHash = sha1OfMemoryBlock (*overview);

    const auto picture = QLWaveformImage::createImage (static_cast<const juce::int8*> (overview->getData()), (int) overview->getSize(),
                                                       width, height, colour, 1.0f);
    if (picture.isValid())
    {
        auto png = imageToPNGData (picture);
        if (png != nullptr && png->getSize() > 0)
            pending->png = SharedBlock (png.release());
    }

    return pending;
}

void QLMySQLController::storeWaveforms (const std::vector<std::shared_ptr<PendingWaveform>>& batch)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (batch.empty())
        return;

    // One statement writes the rows of the whole batch.

    auto runBound = [this] (const juce::String& sql, const MySQLStatement::Parameters& values)
    {
        auto statement = getCachedStatement (sql);
        if (statement == nullptr)
            return false;
        if (statement->executeWith (values).isEmpty())
            return true;
        jassertfalse;
        return false;
    };

    // The tables are the server's: on a transactional engine the batch commits once, on
    // MyISAM the statements stand alone as before.
    connection->execute ("START TRANSACTION");

    // The channels of a path stored before stay as they are: the store keeps one row per path
    // hash (its unique key), which the insert leaves alone.
    {
        MySQLStatement::Parameters values;
        for (const auto& pending : batch)
        {
            if (pending->archive == nullptr)
                continue;
            values[(int) values.size() + 1] = pending->path;
            values[(int) values.size() + 1] = pending->hash;
            values[(int) values.size() + 1] = pending->archive;
        }

        if (! values.empty())
            runBound ("INSERT IGNORE into `ql_waveforms`.`multioverviews` (`filepath`, `filepathhash`, `timestamp`,`overviews`) VALUES "
                      + placeholderRows ("(?,?,now(),?)", values.size() / 3), values);
    }

    const auto now = currentDateTimeText();
    MySQLStatement::Parameters rows;
    juce::StringArray hashes;
    for (const auto& pending : batch)
    {
        for (const boost::any value : { boost::any (pending->path), boost::any (pending->compressed), boost::any (pending->length),
                                        boost::any (juce::Uuid().toString()), boost::any (pending->hash), boost::any (pending->waveformHash),
                                        boost::any (now), boost::any (now) })
            rows[(int) rows.size() + 1] = value;
        hashes.addIfNotAlreadyThere (pending->hash);
    }

    const bool inserted = runBound ("INSERT into `ql_waveforms`.`waveform` (`FilePath`,`WaveformData`,`WaveformLength`,`UMID`,`hash`,"
                                    "`WaveformHash`,`created_at`,`updated_at`) VALUES " + placeholderRows ("(?,?,?,?,?,?,?,?)", batch.size()), rows);
    checkError ("INSERT into `ql_waveforms`.`waveform`");

    // The ids the rows got, by their path hash (the newest row of a hash is this batch's).
    if (inserted)
    {
        juce::StringArray marks;
        MySQLStatement::Parameters values;
        for (const auto& hash : hashes)
        {
            marks.add ("?");
            values[(int) values.size() + 1] = hash;
        }

        if (auto ids = getCachedStatement ("SELECT max(`RecID`) as `RecID`, `hash` from `ql_waveforms`.`waveform` where `hash` in ("
                                           + marks.joinIntoString (",") + ") group by `hash`"))
        {
            if (ids->executeWith (values).isEmpty())
            {
                std::map<juce::String, int> byHash;
                while (const auto row = ids->fetchRowDictionary (true))
                    byHash[row->getString ("hash")] = row->getInt ("RecID", 0);

                for (auto& pending : batch)
                    pending->id = byHash[pending->hash];
            }
        }
    }

    {
        MySQLStatement::Parameters values;
        for (const auto& pending : batch)
        {
            if (pending->id <= 0 || pending->png == nullptr)
                continue;
            values[(int) values.size() + 1] = pending->png;
            values[(int) values.size() + 1] = juce::var (pending->id);
        }

        if (! values.empty())
            runBound ("REPLACE into `ql_waveforms`.`waveformreps` (`WaveformRep`, `RecID`) VALUES " + placeholderRows ("(?,?)", values.size() / 2), values);
    }

    connection->execute ("COMMIT");

    // The records waiting on these files, linked in the same turn.
    std::vector<std::pair<int, int>> links;
    for (const auto& pending : batch)
    {
        auto records = pending->recordsToLink;
        if (pending->whenStored)
            for (const auto recID : pending->whenStored (pending->id))
                records.push_back (recID);

        if (pending->id > 0)
            for (const auto recID : records)
                links.emplace_back (pending->id, recID);
    }
    writeWaveformLinks (links);
}

bool QLMySQLController::findStoredWaveforms (const juce::StringArray& paths, std::map<juce::String, int>& ids)
{
    auto connection = getConnection();
    if (connection == nullptr)
    {
        jassertfalse;
        return false;
    }

    std::map<juce::String, juce::StringArray> pathsByHash;
    for (const auto& path : paths)
        if (path.isNotEmpty())
            pathsByHash[sha1OfString (path)].addIfNotAlreadyThere (path);

    const juce::ScopedLock sl (connection->lock);

    for (auto next = pathsByHash.begin(); next != pathsByHash.end();)
    {
        std::vector<juce::String> hashes;
        for (; next != pathsByHash.end() && hashes.size() < rowsPerStatement; ++next)
            hashes.push_back (next->first);

        const auto marks = paddedCount (hashes.size());
        auto lookup = getCachedStatement ("SELECT min(`RecID`) as `RecID`, `hash` from `ql_waveforms`.`waveform` where `hash` in ("
                                          + placeholderRows ("?", marks) + ") group by `hash`");
        if (lookup == nullptr)
        {
            juce::Logger::writeToLog ("MySQL Statement prepare failed");
            return false;
        }

        MySQLStatement::Parameters values;
        for (size_t i = 0; i < marks; ++i)
            values[(int) i + 1] = hashes[juce::jmin (i, hashes.size() - 1)];

        // A lookup that fails to run finds nothing stored, as buildWaveform's own lookup does.
        if (lookup->executeWith (values).isEmpty())
            while (const auto row = lookup->fetchRowDictionary (true))
            {
                const auto found = pathsByHash.find (row->getString ("hash"));
                if (found != pathsByHash.end())
                    for (const auto& path : found->second)
                        ids[path] = row->getInt ("RecID", -1);
            }
    }

    return true;
}

void QLMySQLController::setWaveformLinks (const std::vector<std::pair<int, int>>& links)
{
    auto connection = getConnection();
    if (connection == nullptr)
    {
        jassertfalse;
        return;
    }

    if (links.empty())
        return;

    // The links that every thread queued meanwhile go to the server in one turn.
    pendingLinks.submit (std::make_shared<std::vector<std::pair<int, int>>> (links), connection->lock, [this] (auto& batch)
    {
        std::vector<std::pair<int, int>> all;
        for (const auto& queued : batch)
            all.insert (all.end(), queued->begin(), queued->end());
        writeWaveformLinks (all);
    });
}

void QLMySQLController::writeWaveformLinks (const std::vector<std::pair<int, int>>& links)
{
    if (links.empty())
        return;

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // One link per record, the one queued last, as when each was written in its turn.
    std::map<int, int> waveformByRecord;
    for (const auto& [waveformID, recID] : links)
        waveformByRecord[recID] = waveformID;

    for (auto next = waveformByRecord.begin(); next != waveformByRecord.end();)
    {
        std::vector<std::pair<int, int>> rows;
        for (; next != waveformByRecord.end() && rows.size() < rowsPerStatement; ++next)
            rows.emplace_back (next->first, next->second);

        const auto count = paddedCount (rows.size());
        auto statement = getCachedStatement ("UPDATE " + qualified ("metadata") + " SET `_WaveformLink` = CASE `RecID` "
                                             + placeholderRows ("WHEN ? THEN ?", count).replace (",", " ") + " END where RecID in ("
                                             + placeholderRows ("?", count) + ")");
        if (statement == nullptr)
        {
            jassertfalse;
            continue;
        }

        MySQLStatement::Parameters values;
        for (size_t i = 0; i < count; ++i)
        {
            const auto& row = rows[juce::jmin (i, rows.size() - 1)];
            values[(int) (2 * i) + 1] = row.first;
            values[(int) (2 * i) + 2] = row.second;
            values[(int) (2 * count + i) + 1] = row.first;
        }

        if (statement->executeWith (values).isNotEmpty())
            jassertfalse;
    }
}

void QLMySQLController::setWaveformLink (int waveformID, int recID)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    auto statement = getCachedStatement ("UPDATE " + qualified ("metadata") + " SET `_WaveformLink`=? where RecID=?");
    if (statement == nullptr)
    {
        jassertfalse;
        return;
    }

    statement->bind (1, waveformID);
    statement->bind (2, recID);
    if (statement->execute().isNotEmpty())
        jassertfalse;
}

int QLMySQLController::storeMultiOverviews (const juce::String& path, Blocks overviews, bool skipWhenStored)
{
    auto connection = getConnection();
    if (connection == nullptr)
    {
        jassertfalse;
        return -1;
    }

    const juce::ScopedLock sl (connection->lock);
    const auto hash = sha1OfString (path);

    if (skipWhenStored)
    {
        if (auto lookup = connection->prepare ("SELECT `filepathhash` from `ql_waveforms`.`multioverviews` where `filepathhash` = ? limit 1"))
        {
            lookup->bind (1, hash);
            if (lookup->execute().isEmpty() && lookup->getNumRows() > 0)
                return 1;
        }
    }

    for (const auto& block : overviews)
        if (block == nullptr)
            return -1;

    const auto data = QLWaveformArchiver::archive (overviews, path);
    if (data == nullptr)
        return -1;

    auto replace = connection->prepare ("REPLACE into `ql_waveforms`.`multioverviews` (`filepath`, `filepathhash`, `timestamp`,`overviews`) "
                                        "VALUES (?,?,now(),?)");
    if (replace == nullptr)
    {
        jassertfalse;
        return -1;
    }

    replace->bind (1, path);
    replace->bind (2, hash);
    replace->bind (3, data);
    replace->execute();
    return (int) connection->getInsertId();
}

QLMySQLController::Blocks QLMySQLController::getMultiOverviews (const juce::String& path)
{
    auto connection = getConnection();
    if (connection == nullptr)
    {
        jassertfalse;
        return {};
    }

    const juce::ScopedLock sl (connection->lock);

    auto statement = getCachedStatement ("SELECT `overviews` from `ql_waveforms`.`multioverviews` where `filepathhash` = ? limit 1");
    if (statement == nullptr)
        return {};

    statement->bind (1, sha1OfString (path));
    if (statement->execute().isEmpty() && statement->getNumRows() > 0)
        if (auto row = statement->fetchRowDictionary())
            if (const auto data = row->getData ("overviews"))
                return QLWaveformArchiver::unarchive (data->getData(), data->getSize());

    return {};
}

void QLMySQLController::storeWaveformRep (SharedBlock png, int waveformID)
{
    auto connection = getConnection();
    if (connection == nullptr)
    {
        jassertfalse;
        return;
    }

    const juce::ScopedLock sl (connection->lock);

    if (png == nullptr || waveformID <= 0)
    {
        jassertfalse;
        return;
    }

    auto statement = connection->prepare ("REPLACE into `ql_waveforms`.`waveformreps` SET `WaveformRep`=?, `RecID`= ?");
    if (statement == nullptr)
    {
        jassertfalse;
        return;
    }

    statement->bind (1, png);
    statement->bind (2, juce::var (waveformID));
    if (statement->execute().isNotEmpty())
        jassertfalse;
}
