#include "transfer/conversion/QLFileConversion.h"

#include "foundation/files/QLDeferredFileSync.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/util/QLSecretKeys.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "transfer/conversion/QLConversionHooks.h"
#include "transfer/conversion/QLFileTransfer.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <lua.hpp>

#include <vector>

namespace
{
/** Serialises the embedding of all conversions: scripts, writers and the log see one at a time. */
juce::CriticalSection& qlEmbeddingLock()
{
    static juce::CriticalSection lock;
    return lock;
}

void qlEmbeddingReportError (const juce::String& text)
{
    juce::Logger::writeToLog (text);
    QLAlertPresenter::current().show (QLAlert { "ERROR", text, {}, QLAlert::Icon::warning });
}

/** The options as delivered files carry them: every password, secret or token left out. */
void qlEmbeddingRemoveSecrets (juce::ValueTree& tree)
{
    for (int i = tree.getNumProperties(); --i >= 0;)
        if (qlIsSecretKey (tree.getPropertyName (i).toString()))
            tree.removeProperty (tree.getPropertyName (i), nullptr);

    for (auto child : tree)
        qlEmbeddingRemoveSecrets (child);
}

/** Serialises the transfer log's rows and announcements of one transfer against another's, once
    the transfer has left the embedding lock. */
juce::CriticalSection& qlTransferLogLock()
{
    static juce::CriticalSection lock;
    return lock;
}

/** One written file's row in the transfer log and its announcement. */
struct TransferLogEntry
{
    juce::String name, path, umid;
    bool mainStem = false;
    boost::shared_ptr<QLCFDictionary> notice;
    boost::shared_ptr<QLCFDictionary> fileRecord;   // the written file's record, none for AAF

    /** The file was published under another name than the one it was written for. */
    void moveTo (const juce::String& newPath)
    {
        path = newPath;
        name = juce::File (newPath).getFileName();
        notice->setString (newPath, "transferredFilePath");
        if (fileRecord != nullptr)
        {
            QLConversionHooks::setPathFields (juce::File (newPath), fileRecord);
            name = fileRecord->getString ("Filename");
            notice->setDictionary (*fileRecord, "metadata");
        }
        notice->setString (name, "destFilename");
    }
};

/** The source's own picture in place of the library's reduced copy of it, so that the written
    files get the picture the source holds and never the record's thumbnail of it. */
void qlEmbeddingTakeSourcePicture (QLCFDictionary& record, const juce::String& sourcePath)
{
    if (record.getValueType ("Picture") != QLCFDictionary::typeData || ! juce::File::isAbsolutePath (sourcePath))
        return;
    const juce::File source (sourcePath);
    if (! source.existsAsFile())
        return;
    if (const auto picture = QLConversionHooks::sourcePictureBehind (record, source))
        record.setData (*picture, "Picture");
}

struct EmbeddingStateCloser
{
    void operator() (lua_State* L) const  { if (L != nullptr) lua_close (L); }
};
}

juce::String QLFileConversion::formatEmbedDate (juce::Time time)
{
    return juce::String (time.getDayOfMonth()) + " " + juce::Time::getMonthName (time.getMonth(), true) + " "
           + juce::String (time.getYear()) + " " + juce::String (time.getHours()) + ":"
           + juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":" + juce::String (time.getSeconds()).paddedLeft ('0', 2);
}

void QLFileConversion::announceFile (boost::shared_ptr<QLCFDictionary> notice)
{
    // Posted from the message thread itself, so that every file of a transfer reaches the
    // listeners (posts from other threads would coalesce into one).
    auto post = [notice]
    {
        QLNotificationCenter::getInstance()->postNotification ("fileTransferComplete", notice, false);
    };

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        post();
    else
        juce::MessageManager::callAsync (post);
}

juce::int64 QLFileConversion::embedTransferMetadata (bool editsEarlierFiles)
{
    if (juce::Thread::currentThreadShouldExit() || cancelled)
        return -1;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    if (metadata == nullptr)
    {
        jassertfalse;
        juce::Logger::writeToLog ("Embedder has no metadata to work with - returning 0 frames: Source:" + sourcePath);
        // A failure: what was written stays no finished transfer.
        discardOutputs();
        transferredFiles.clear();
        return 0;
    }

    metadata->removeValue ("_PersistentUMID");
    if (readChain != nullptr && readChain->getRackSource() != nullptr)
        QLConversionHooks::storeRackState (*readChain->getRackSource(), metadata, plugInState.get());
    if (! monitorMatrix.isIdentity())
        metadata->setString (monitorMatrix.toXmlString(), "_monitormatrix");

    metadata->setDouble (metadata->getDouble ("InPoint", 0.0), "_XferRegionIn");
    metadata->setDouble (metadata->getDouble ("OutPoint", 1.0), "_XferRegionOut");
    metadata->setInt (metadata->getInt ("RecID", 0), "_XferRecID");
    metadata->setString (metadata->getString ("FilePath"), "_XferSourceFilePath");
    metadata->setDouble (metadata->getDouble ("InPoint", 0.0), "_XferInPoint");
    metadata->setDouble (metadata->getDouble ("SampleRate", 0.0), "_XferSrcSR");
    if (result == -1)
    {
        metadata->setDouble (0.0, "_XferOutPoint");
    }
    else
    {
        metadata->setDouble (metadata->getDouble ("OutPoint", 0.0), "_XferOutPoint");
        metadata->setDouble (metadata->getDouble ("TotalFrames", 0.0), "_XferTotalFrames");
    }
    if (spotAsRegion)
    {
        metadata->setDouble (0.0, "_XferInPoint");
        metadata->setDouble (1.0, "_XferOutPoint");
    }
    metadata->setString (metadata->getString ("_UMID"), "_XferUmid");
    qlEmbeddingTakeSourcePicture (*metadata, sourcePath);

    // The lock covers the scripts and the metadata writers. The syncs of the edited files to disk
    // and the transfer log's rows come after it, so that conversions running side by side wait for
    // one another's disk writes only where the log needs one transfer at a time.
    std::vector<TransferLogEntry> logEntries;
    juce::int64 frames = 0;
    {
        const juce::ScopedLock sl (qlEmbeddingLock());
        const QLDeferredFileSync deferSyncs;

        bool embed = (bool) options.getProperty ("embedMetadataOnXfers", false);
        std::unique_ptr<lua_State, EmbeddingStateCloser> state;
        if (embed)
        {
            juce::String failure;
            state.reset (QLConversionHooks::newEmbeddingState (supportFolder, failure));
            if (failure.isNotEmpty())
                qlEmbeddingReportError ("[ ERROR ] 1:" + failure);
        }

        metadata->setString (formatEmbedDate (juce::Time::getCurrentTime()), "EmbedDate");
        const bool embedGeo = (bool) options.getProperty ("embedGeo", false);
        if (auto* L = state.get())
        {
            lua_pushboolean (L, (bool) options.getProperty ("writeTrackInfo", true) ? 1 : 0);
            lua_setglobal (L, "writeTrackStuff");
        }

        for (int i = 0; i < transferredFiles.size(); ++i)
        {
            // A new file is embedded under its temporary name and published whole afterwards;
            // the log and the notices name it by its final one.
            const auto& path = transferredFiles[i];
            const auto working = workingPathOf (path);
            const bool mainStem = i == 0;
            const bool isAAF = path.endsWithIgnoreCase (".aaf");

            std::unique_ptr<QLConversionHooks::EmbeddingWriter> writer;
            if (! isAAF)
                writer = QLConversionHooks::openEmbeddingWriter (juce::File (working));

            if (writer == nullptr)
            {
                if (isAAF && juce::File (working).existsAsFile() && announceTransfers && ! cancelled)
                {
                    auto notice = boost::make_shared<QLCFDictionary>();
                    notice->setString (juce::File (path).getFileName(), "destFilename");
                    notice->setString (path, "transferredFilePath");
                    notice->setBool (mainStem, "mainStem");
                    logEntries.push_back ({ juce::File (path).getFileName(), path, {}, mainStem, notice });
                    frames = 1000;
                }
                continue;
            }

            frames = writer->getTotalFrames();
            if (result == -1)
                metadata->setInt64 (frames, "_XferTotalFrames");

            if (auto* L = state.get(); L != nullptr && embed)
            {
                lua_getglobal (L, "embedMetadata");
                if (lua_isfunction (L, -1))
                {
                    metadata->pushToLua (L, true);
                    if (auto fileRecord = writer->getMetadata(); fileRecord == nullptr || ! fileRecord->pushToLua (L, true))
                        lua_newtable (L);
                    lua_newtable (L);
                    lua_pushboolean (L, mainStem ? 1 : 0);            lua_setfield (L, -2, "firststem");
                    lua_pushinteger (L, i + 1);                        lua_setfield (L, -2, "currentstem");
                    lua_pushinteger (L, transferredFiles.size());      lua_setfield (L, -2, "totalstems");

                    // The embedding functions the script calls act on this file's writer, and on
                    // no other once the call is over.
                    lua_pushlightuserdata (L, writer->scriptHandle());
                    lua_setglobal (L, "MDWriter");
                    const int base = lua_gettop (L) - 4;
                    const int status = lua_pcall (L, 3, LUA_MULTRET, 0);
                    lua_pushnil (L);
                    lua_setglobal (L, "MDWriter");
                    if (status != 0)
                    {
                        qlEmbeddingReportError (juce::String::formatted ("[ ERROR ] %d:", status) + QLUTF8Text::toString (lua_tostring (L, -1)));
                        break;
                    }

                    if (lua_gettop (L) >= base + 1 && lua_toboolean (L, base + 1))
                    {
                        if (lua_gettop (L) >= base + 2 && lua_istable (L, base + 2))
                        {
                            lua_pushvalue (L, base + 2);
                            metadata = boost::make_shared<QLCFDictionary> (L);
                            lua_pop (L, 1);
                        }
                        else if (lua_gettop (L) < base + 2 || lua_isnil (L, base + 2))
                        {
                            embed = false;
                        }
                    }
                }
                lua_settop (L, 0);
            }

            metadata->removeValue ("_PersistentUMID");
            if (altered)
                metadata->removeValue ("_UMID");
            metadata->setString (formatEmbedDate (juce::Time::getCurrentTime()), "EmbedDate");

            const bool markers = path.endsWithIgnoreCase (".flac") || (bool) options.getProperty ("markers", false);
            if (options.isValid())
            {
                auto delivered = options.createCopy();
                qlEmbeddingRemoveSecrets (delivered);
                metadata->setString (delivered.toXmlString(), "_TransferPrefs");
            }

            // A file this run wrote carries its own time reference (the record's counts the
            // source's samples, which the embedding scripts are handed as it is).
            const bool ownTimeReference = ! editsEarlierFiles && readChain != nullptr;
            const bool hadTimeReference = metadata->hasKey ("BWTimeStamp");
            const auto sourceTimeReference = metadata->getString ("BWTimeStamp");
            if (ownTimeReference)
                metadata->setString (juce::String (outputTimeReference), "BWTimeStamp");
            const bool written = writer->writeRecord (metadata, embed, markers, embedGeo);
            if (ownTimeReference && hadTimeReference)
                metadata->setString (sourceTimeReference, "BWTimeStamp");
            else if (ownTimeReference)
                metadata->removeValue ("BWTimeStamp");

            if (! written)
            {
                // The file lacks what it should carry (a full disk, most often): it is no
                // finished transfer.
                juce::Logger::writeToLog ("Embedding the transfer's metadata failed: " + path);
                throw juce::String ("The transfer's metadata could not be written: ") + path;
            }

            if (announceTransfers && ! cancelled)
            {
                auto fileRecord = writer->getMetadata();
                if (fileRecord == nullptr)
                    fileRecord = boost::make_shared<QLCFDictionary>();
                fileRecord->removeValue ("Picture");
                fileRecord->removeValue ("Lyrics");
                fileRecord->removeValue ("_monitormatrix");
                if (working != path)
                    QLConversionHooks::setPathFields (juce::File (path), fileRecord);

                auto notice = boost::make_shared<QLCFDictionary>();
                notice->setString (fileRecord->getString ("Filename"), "destFilename");
                notice->setString (path, "transferredFilePath");
                notice->setString (fileRecord->getString ("_XferUmid"), "umid");
                notice->setBool (mainStem, "mainStem");
                notice->setDictionary (*fileRecord, "metadata");

                logEntries.push_back ({ fileRecord->getString ("Filename"), path, fileRecord->getString ("_XferUmid"), mainStem, notice, fileRecord });
            }
        }
    }

    // A name another program took meanwhile gave the file the next free one: the log and the
    // notices name the file as it is.
    const auto renamed = publishOutputs();
    for (auto& entry : logEntries)
        if (const auto moved = renamed.find (entry.path); moved != renamed.end())
            entry.moveTo (moved->second);

    // A file this run wrote afresh is logged and announced without waiting for the disk: the
    // writer started its writes every few megabytes as it went, the rest starts here, and a crash
    // before it lands tears only a new copy whose source is intact (the transfer log does not sync
    // its rows either). Waiting for it held conversions running side by side on the one disk for
    // most of their time. A file kept from an earlier transfer and edited in place does reach the
    // disk before it is logged: a torn edit would spoil a file that was whole.
    for (const auto& path : transferredFiles)
    {
        if (editsEarlierFiles)
            QLDeferredFileSync::syncFile (path);
        else
            QLDeferredFileSync::startWriting (path);
    }

    {
        const juce::ScopedLock sl (qlTransferLogLock());
        for (const auto& entry : logEntries)
        {
            QLConversionHooks::logFileTransfer (entry.name, entry.path, entry.umid, entry.mainStem, entry.notice);
            announceFile (entry.notice);
        }
    }

    juce::Logger::writeToLog ("Total Embed Time:" + juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0));
    return frames;
}
