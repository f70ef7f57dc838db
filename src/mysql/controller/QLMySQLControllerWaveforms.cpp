#include "mysql/controller/QLMySQLController.h"

#include "audition/cache/QLSpectroDBase.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/builder/QLWaveformBuilder.h"
#include "waveform/image/QLWaveformImage.h"
#include "waveform/services/QLPathHash.h"
#include "waveform/services/QLWaveformArchiver.h"
#include "widgets/services/QLFreeImageCodec.h"

#include <boost/make_shared.hpp>
#include <zlib.h>

#include <memory>
#include <vector>

// The shared waveform store: `ql_waveforms` on the library's server holds one overview per file
// path for every workstation. The store is the server's (the program never creates it); when it
// is missing every statement here fails, is logged, and no overview is stored.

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

    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return 0;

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

    // Handed to whichever thread stores next: a server that syncs every commit to disk then
    // pays one sync for every file finished meanwhile, not three a file, all of them taken in
    // turn under the mysql lock.
    {
        const juce::ScopedLock sl (pendingWaveformLock);
        pendingWaveforms.push_back (pending);
    }

    for (;;)
    {
        const juce::ScopedLock sl (connection->lock);
        if (pending->done)
            break;
        storePendingWaveforms();
    }

    if (pending->id < 1)
    {
        jassertfalse;
        return 0;
    }

    if (pending->png == nullptr)
        jassertfalse;   // a picture that cannot be drawn or encoded: the row has none

    return pending->id;
}

void QLMySQLController::storePendingWaveforms()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    std::vector<std::shared_ptr<PendingWaveform>> batch;
    {
        const juce::ScopedLock pl (pendingWaveformLock);
        batch.swap (pendingWaveforms);
    }

    if (batch.empty())
        return;

    // The tables are the server's: on a transactional engine the batch commits once, on
    // MyISAM the statements stand alone as before.
    connection->execute ("START TRANSACTION");

    // The channels of a path stored before stay as they are: the store keeps one row per path
    // hash (its unique key), which the insert leaves alone.
    auto channels = getCachedStatement ("INSERT IGNORE into `ql_waveforms`.`multioverviews` (`filepath`, `filepathhash`, `timestamp`,`overviews`) "
                                        "VALUES (?,?,now(),?)");
    auto insert = getCachedStatement ("INSERT into `ql_waveforms`.`waveform` (`FilePath`,`WaveformData`,`WaveformLength`,`UMID`,`hash`,"
                                      "`WaveformHash`,`created_at`,`updated_at`) VALUES(?,?,?,?,?,?,?,?)");
    auto picture = getCachedStatement ("REPLACE into `ql_waveforms`.`waveformreps` SET `WaveformRep`=?, `RecID`= ?");
    const auto now = currentDateTimeText();

    for (auto& pending : batch)
    {
        if (channels != nullptr && pending->archive != nullptr)
        {
            channels->reset();
            channels->bind (1, pending->path);
            channels->bind (2, pending->hash);
            channels->bind (3, pending->archive);
            channels->execute();
        }

        if (insert == nullptr)
        {
            jassertfalse;
        }
        else
        {
            insert->reset();
            insert->bind (1, pending->path);
            insert->bind (2, pending->compressed);
            insert->bind (3, pending->length);
            insert->bind (4, juce::Uuid().toString());
            insert->bind (5, pending->hash);
            insert->bind (6, pending->waveformHash);
            insert->bind (7, now);
            insert->bind (8, now);

            if (insert->execute().isEmpty())
                pending->id = (int) connection->getInsertId();
            else
                jassertfalse;
        }

        checkError ("INSERT into `ql_waveforms`.`waveform`");

        if (pending->id > 0 && pending->png != nullptr)
        {
            if (picture == nullptr)
            {
                jassertfalse;
            }
            else
            {
                picture->reset();
                picture->bind (1, pending->png);
                picture->bind (2, juce::var (pending->id));
                if (picture->execute().isNotEmpty())
                    jassertfalse;
            }
        }
    }

    connection->execute ("COMMIT");

    for (auto& pending : batch)
        pending->done = true;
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
