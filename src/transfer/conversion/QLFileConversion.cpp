/*
 * Converts one sound into one or more files. setupSound copies the record and settles pitch,
 * channels, rate, depth and suffix; runConversion then opens the source into a new read chain,
 * computes the range and calls the interleaved or split writer. Output grows in temporary files
 * kept in pendingOutputs, which publishOutputs renames and discardOutputs deletes. Plug-ins must
 * be set before setupSound, which reads their channel counts, and an in-memory buffer after it,
 * since setupSound replaces the record. Errors thrown during the run end in failRun.
 */
#include "transfer/conversion/QLFileConversion.h"

#include "app/preferences/QLApplication.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "rack/hosting/QLVSTSource.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/conversion/QLConversionHooks.h"
#include "transfer/conversion/QLFileTransfer.h"

#include <boost/make_shared.hpp>

#include <lua.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Counts live conversion objects and tokens across the process, not just running threads: the
// constructor adds one before any thread starts.
std::atomic<int> qlTransfersInProgress { 0 };

/** A mutable copy of the record with its own top-level container, so that the engine's edits
    never show in the caller's record. */
boost::shared_ptr<QLCFDictionary> qlConversionCopyRecord (const boost::shared_ptr<QLCFDictionary>& record)
{
    if (record == nullptr)
        return {};
    return boost::make_shared<QLCFDictionary> (*record);
}

// A key that is present but holds a null value counts as no point, so the range code does not read
// it as position zero.
bool qlConversionHasPoint (const QLCFDictionary& record, const juce::String& key)
{
    return record.hasKey (key) && ! record.isNull (key);
}

/** Renames a file without ever replacing another: 0, or the errno of the failure (EEXIST when
    the name is taken). Where the file system cannot refuse in the rename itself, a hard link
    refuses a taken name as atomically. */
int qlRenameWithoutReplacing (const juce::String& from, const juce::String& to)
{
    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two codes mean that the file system or the kernel does not offer the no-replace
    // rename, so the next method is tried. Any other code, EEXIST included, is a real answer and
    // goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    // link() fails with EEXIST when the target exists, which gives the same refusal. For a moment
    // after it succeeds the file has both names; removing the old one completes the move.
    if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
    {
        ::unlink (from.toRawUTF8());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;

    // Neither: the best this file system allows.
    if (juce::File (to).exists())
        return EEXIST;
    return std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0 ? 0 : errno;
}
}

//==============================================================================
int QLFileConversion::getNumRunning() noexcept           { return qlTransfersInProgress.load(); }
void QLFileConversion::incrementTransferCount() noexcept { ++qlTransfersInProgress; }
// Returns the count as it was before the subtraction, so 1 means that this was the last one.
int QLFileConversion::decrementTransferCount() noexcept  { return qlTransfersInProgress.fetch_sub (1); }

QLFileConversion::TransferToken QLFileConversion::newTransferToken()
{
    incrementTransferCount();
    return std::make_unique<char> (0);
}

QLFileConversion::QLFileConversion (bool announce, const juce::ValueTree& transferOptions)
    : juce::Thread ("converterThread"),
      announceTransfers (announce)
{
    incrementTransferCount();
    monitorMatrix.reset();

    auto tree = transferOptions;
    // An invalid tree stands for "use the application's preferences".
    if (! tree.isValid())
        tree = QLApplication::getInstance()->valuePrefs;
    // The deep copy fixes the options for this object's lifetime: preferences changed during a
    // transfer do not reach it.
    options = tree.createCopy();
}

QLFileConversion::~QLFileConversion()
{
    // The thread has to end first, as it uses the chain, the plug-ins and the pending outputs
    // released below. A timeout of -1 waits as long as that takes.
    stopThread (-1);

    // Undoes the non-real-time mode set by openSource. With "bgdsp" off these are the caller's own
    // plug-ins, which live on after this object.
    if (plugIns != nullptr)
        plugIns->setNonRealtimeAll (false);

    discardOutputs();
    releaseReservations();
    readChain.reset();
    decrementTransferCount();
}

bool QLFileConversion::hasActivePlugIn() const
{
    return plugIns != nullptr && plugIns->hasActivePlugIn (true);
}

int QLFileConversion::activePlugInChannels() const
{
    return plugIns != nullptr ? plugIns->getMaxOutputChannels() : 0;
}

juce::String QLFileConversion::beginOutput (const juce::String& finalPath)
{
    // Hidden and beside the final name, so that the rename is one step on one volume and no
    // listing of the folder shows a file that is still growing.
    auto temporary = std::make_unique<juce::TemporaryFile> (juce::File (finalPath), juce::TemporaryFile::useHiddenFile);
    const auto working = temporary->getFile().getFullPathName();
    // Keyed by final path: a second call for the same path replaces the first entry, whose
    // TemporaryFile deletes its file as it is destroyed.
    pendingOutputs[finalPath] = std::move (temporary);
    return working;
}

juce::String QLFileConversion::workingPathOf (const juce::String& finalPath) const
{
    const auto pending = pendingOutputs.find (finalPath);
    // A path with no pending output comes back unchanged, so the result can be opened whether the
    // file has been published or not.
    return pending != pendingOutputs.end() ? pending->second->getFile().getFullPathName() : finalPath;
}

// Gives finished outputs their final names, as a whole set or not at all where an error can be
// undone. Returns the paths that had to change, from intended to actual, and updates
// transferredFiles to match. Throws the message as a juce::String, a type runConversion catches.
// Writers must have closed their files first, so that complete data is what gets the name.
std::map<juce::String, juce::String> QLFileConversion::publishOutputs()
{
    // The written files in the order of the list (a split set in channel order), each with its
    // place in it: a set that moves to another name moves member by member.
    struct Member { juce::String finalPath, temporary; int listed; };
    std::vector<Member> members;
    for (auto& [finalPath, temporary] : pendingOutputs)
        if (temporary->getFile().existsAsFile())   // else nothing was written there
            members.push_back ({ finalPath, temporary->getFile().getFullPathName(), transferredFiles.indexOf (finalPath) });
    // An output that is not in the list has index -1 and sorts to the front.
    std::sort (members.begin(), members.end(), [] (const Member& a, const Member& b) { return a.listed < b.listed; });

    const auto nameFailure = [] (const juce::String& path, int error)
    {
        return "The transferred file could not be given its name: " + path + " - " + QLUTF8Text::toString (std::strerror (error));
    };

    juce::String failure;
    std::map<juce::String, juce::String> renamed;

    if (existingFileMode == overwrite)
    {
        // Each rename replaces the old file at once. Where a set replaces a set, the old members
        // are kept under hidden links until every new one has its name, so that a failure half-way
        // puts the old set back whole.
        std::vector<juce::String> kept (members.size());
        // A single file needs no backup: rename() either replaces the old file or leaves it in
        // place. With two or more, a failure on the second would otherwise leave the first already
        // replaced.
        if (members.size() > 1)
            for (size_t k = 0; k < members.size(); ++k)
            {
                const juce::File old (members[k].finalPath);
                if (! old.existsAsFile())
                    continue;
                // The random part keeps the backup name apart from those of other transfers into
                // the same folder. The link has to be in the same folder because hard links cannot
                // cross volumes.
                const auto link = old.getSiblingFile ("." + old.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".old");
                // The link gives the old data a second name, so it outlives the rename that takes
                // its first one. No copy is made, whatever the size.
                if (::link (old.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0)
                    kept[k] = link.getFullPathName();
            }

        size_t replaced = 0;
        for (; replaced < members.size(); ++replaced)
            if (std::rename (members[replaced].temporary.toRawUTF8(), members[replaced].finalPath.toRawUTF8()) != 0)
            {
                failure = nameFailure (members[replaced].finalPath, errno);
                break;
            }

        // At this point `replaced` is the index of the member that failed, so the loop undoes just
        // those before it. If the third of three fails, members 0 and 1 go back: to the old file
        // where one was kept, or to no file where the name was free.
        if (failure.isNotEmpty())
            for (size_t k = 0; k < replaced; ++k)
            {
                if (kept[k].isNotEmpty())
                    std::rename (kept[k].toRawUTF8(), members[k].finalPath.toRawUTF8());
                else
                    ::unlink (members[k].finalPath.toRawUTF8());
            }
        // Drops the extra names that are left. Links used by the restore above have already been
        // renamed away, so unlink finds nothing for them.
        for (const auto& link : kept)
            if (link.isNotEmpty())
                ::unlink (link.toRawUTF8());
    }
    else
    {
        // Never over a file: one that another program put under the name meanwhile stays, and
        // the output takes the next free name (a set moves whole).
        const auto originals = [&members]
        {
            // The intended names are kept apart because the loop below overwrites finalPath; the
            // map and the list update need both.
            std::vector<juce::String> names;
            for (const auto& member : members)
                names.push_back (member.finalPath);
            return names;
        }();

        bool publishedAll = false;
        // The limit stops the loop from running on if names keep being taken as fast as they are
        // chosen. An empty set leaves `error` at 0 and counts as published on the first attempt.
        for (int attempt = 0; attempt < 100 && ! publishedAll && failure.isEmpty(); ++attempt)
        {
            size_t published = 0;
            int error = 0;
            // After the break, `published` is both the number of members renamed and the index of
            // the one that failed.
            for (; published < members.size(); ++published)
                if ((error = qlRenameWithoutReplacing (members[published].temporary, members[published].finalPath)) != 0)
                    break;
            publishedAll = error == 0;
            if (publishedAll)
                break;

            // What this attempt published goes back: a set has one name or none.
            for (size_t k = 0; k < published; ++k)
                qlRenameWithoutReplacing (members[k].finalPath, members[k].temporary);

            // A taken name is the one error that another name can cure. A full disk or a missing
            // permission would fail the same way again, so it ends the loop.
            if (error != EEXIST)
            {
                failure = nameFailure (members[published].finalPath, error);
                break;
            }

            juce::Logger::writeToLog ("The name was taken while the transfer ran: " + members[published].finalPath);
            juce::StringArray next;
            // A message thrown here is logged and leaves `next` empty, which the place check below
            // turns into a failure. Letting it escape would skip the clean-up at the end.
            try
            {
                next = takeNextFreeDestination();
            }
            catch (const juce::String& text)
            {
                juce::Logger::writeToLog (text);
            }
            for (auto& member : members)
            {
                // An interleaved transfer has one destination, at place 0. In a split set each
                // member takes the new name at its own place in the list: the second channel,
                // listed at 1, gets next[1], so channels do not swap suffixes.
                const int place = interleaved ? 0 : juce::jmax (0, member.listed);
                if (! juce::isPositiveAndBelow (place, next.size()))
                {
                    failure = nameFailure (member.finalPath, EEXIST);
                    break;
                }
                member.finalPath = next[place];
            }
        }

        // Reached when all attempts met a taken name, so there is no message yet.
        if (! publishedAll && failure.isEmpty() && ! members.empty())
            failure = nameFailure (members.front().finalPath, EEXIST);

        if (failure.isEmpty())
            for (size_t k = 0; k < members.size(); ++k)
                if (members[k].finalPath != originals[k])
                {
                    // Keyed by the name first intended, even after several moves, since that is
                    // the name callers of beginOutput know.
                    renamed[originals[k]] = members[k].finalPath;
                    const int listed = transferredFiles.indexOf (originals[k]);
                    // Replaced at the same index, which keeps a split set in channel order.
                    if (listed >= 0)
                        transferredFiles.set (listed, members[k].finalPath);
                }
    }

    // Published or not, no temporary file stays behind.
    pendingOutputs.clear();
    // Reservations are held until the renames are over, so the names stay claimed up to then, and
    // they are released before the throw so that a failure does not keep them.
    releaseReservations();
    if (failure.isNotEmpty())
    {
        juce::Logger::writeToLog (failure);
        throw failure;
    }
    return renamed;
}

void QLFileConversion::discardOutputs()
{
    pendingOutputs.clear();   // each temporary file deletes itself
}

// More than a test: a missing folder is created, parents included. An empty or relative path is
// refused before juce::File sees it.
bool QLFileConversion::isTransferPathValid() const
{
    if (destinationFolder.isEmpty() || ! juce::File::isAbsolutePath (destinationFolder))
        return false;

    const juce::File folder (destinationFolder);
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return false;
    return folder.hasWriteAccess();
}

//==============================================================================
bool QLFileConversion::checkSource (const juce::String& path, juce::String& reason)
{
    const juce::File file (path);

    if (! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
    {
        reason = "Source Path Invalid - File Not Found";
        return false;
    }

    if (options.getProperty ("daw").toString() == "Pro Tools" && file.getFileExtension() == ".flac")
    {
        reason = "ProTools doesn't support FLAC.";
        return false;
    }

    checkIllegals = (bool) options.getProperty ("checkIllegals", false);

    if (hasActivePlugIn())
    {
        reason = "Active PlugIns";
        return false;
    }

    // Without a record there is no pitch, matrix or channel count to object to, so the file checks
    // above decide alone.
    if (metadata == nullptr)
        return true;

    // The tolerance lets rounding through: 1.000001 passes as unpitched, 1.0001 does not. A record
    // without a pitch counts as 1.0.
    if (std::abs (metadata->getDouble ("Pitch", 1.0) - 1.0) > 0.00001)
    {
        reason = "Pitch Enabled";
        return false;
    }

    const int channels = metadata->getInt ("Channels", 0);

    if (qlConversionHasPoint (*metadata, "_monitormatrix"))
    {
        QLMonitorMatrixSettings matrix;
        matrix.fromXmlText (metadata->getString ("_monitormatrix"));
        if (! matrix.isIdentity())
        {
            juce::StringArray members, suffixes;
            findSplitChannelSiblings (file, members, suffixes);
            // A matrix that changes something is dropped when the sound is one file with several
            // channels, and the reference goes on without it. A split set keeps it for
            // referenceOriginalFromMatrix, which receives this record.
            if (channels > 1 && members.size() <= 1)
                metadata->removeValue ("_monitormatrix");
        }
    }

    if ((bool) options.getProperty ("sumToMono", false) && channels > 1)
    {
        reason = "Sum to Mono enabled";
        return false;
    }

    return true;
}

// Makes an in-memory buffer the source. Call it after setupSound, which sets the output rate used
// here and replaces the record that is updated below; openSource then prefers the buffer to any
// path.
void QLFileConversion::setSourceBuffer (std::shared_ptr<juce::AudioBuffer<float>> buffer, double bufferRate)
{
    memoryBuffer = std::move (buffer);
    memoryBufferRate = bufferRate;
    // Output rate over source rate: a 96000 Hz buffer written at 48000 Hz gives 0.5. A buffer
    // without a rate gives 1.0 instead of dividing by zero.
    rateRatio = bufferRate > 0.0 ? (double) sampleRate / bufferRate : 1.0;

    if (metadata != nullptr && memoryBuffer != nullptr)
    {
        metadata->setInt (memoryBuffer->getNumChannels(), "Channels");
        metadata->setInt (memoryBuffer->getNumSamples(), "TotalFrames");
        metadata->setInt ((int) bufferRate, "SampleRate");
    }
}

// Call before setupSound, whose channel counts and "altered" state depend on the active plug-ins.
// With "bgdsp" off the given chain itself is used; otherwise the conversion gets its own copies,
// and the call does not return until they are made.
void QLFileConversion::setPlugIns (std::shared_ptr<QLPlugInSupport> chain)
{
    plugIns.reset();
    plugInState.reset();

    if (! (bool) options.getProperty ("bgdsp", true))
    {
        if (chain != nullptr)
        {
            juce::Logger::writeToLog ("Setting Plugins");
            chain->releaseAll();
        }
        plugIns = std::move (chain);
        return;
    }

    auto own = std::make_shared<QLPlugInSupport>();
    // Assigned before the null test, so with "bgdsp" on a null chain leaves an empty rack here and
    // not a null pointer.
    plugIns = own;

    if (chain == nullptr)
        return;

    juce::Logger::writeToLog ("Setting Plugins");
    QLApplication::getInstance()->saveDSPState (chain->getDescriptionTree());
    plugInState = chain->getStateArray();

    // Shared with the callback, so the flag stays alive for whichever of the two finishes last.
    auto done = std::make_shared<std::atomic<bool>> (false);
    chain->instantiateCopies (own, [done]
    {
        juce::Logger::writeToLog ("_FinishedCopyCallback");
        *done = true;
    });

    // On the message thread a plain sleep would block anything the copying posts to that thread,
    // and the wait could not end. Dispatching in slices of 200 ms keeps such work moving; on other
    // threads a short sleep is enough.
    const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    while (! *done)
    {
        if (onMessageThread)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        else
            juce::Thread::sleep (20);
    }
}

//==============================================================================
void QLFileConversion::openSource()
{
    jassert (metadata != nullptr && metadata->getInt ("Channels", 0) > 0 && channelsToProcess > 0);

    // A new chain for each opening: a repeated write must not go on from where the last one
    // stopped reading. The output count comes first, then the number of channels processed.
    readChain = std::make_unique<QLFileTransfer> (juce::jmax (1, outputChannels), juce::jmax (1, channelsToProcess));

    if (memoryBuffer != nullptr)
    {
        readChain->addSourceBuffer (memoryBuffer, memoryBufferRate);
    }
    else if (sourcePath.startsWith ("http"))
    {
        readChain->addSourceFile (sourcePath);
    }
    else if (juce::File::isAbsolutePath (sourcePath) && juce::File (sourcePath).existsAsFile())
    {
        juce::StringArray members, suffixes;
        // A split recording is found through its siblings, so naming one member brings in the
        // whole set. A sound without siblings is added by itself.
        findSplitChannelSiblings (juce::File (sourcePath), members, suffixes);
        if (members.isEmpty())
            members.add (sourcePath);
        for (auto& member : members)
            readChain->addSourceFile (member);
    }

    // Also catches a path that matched none of the branches above, since a chain without sources
    // has no length. The throw ends the run through runConversion's handlers.
    if (readChain->getSourceLength() <= 0 || readChain->getSourceSampleRate() <= 0)
    {
        juce::Logger::writeToLog ("corrupted soundfile " + sourcePath);
        throw juce::String ("corrupted soundfile");
    }

    // A record without a rate could not give the ratio at set-up; the chain knows it now.
    if (metadata != nullptr && metadata->getDouble ("SampleRate", 0.0) <= 0.0)
    {
        rateRatio = (double) sampleRate / (double) readChain->getSourceSampleRate();
        if (std::isfinite (rateRatio))
            metadata->setDouble (rateRatio, "_XferSRDiff");
    }

    jassert (pitch != 0.0);
    // A matrix that changes something takes the place of mid/side decoding; the two are not
    // applied together.
    if (! monitorMatrix.isIdentity())
        decodeMS = false;

    // These settings go in before computeTransferRange calls prepare, which is given the block
    // size and the output rate.
    readChain->setMidSideDecode (decodeMS);
    readChain->setMonitorSettings (monitorMatrix);
    readChain->setChannelMap (channelMask);
    readChain->setSumToMono (sumToMono);
    readChain->setFadeOutLength (autoFadeOut);
    readChain->setSpeedRatio ((float) pitch);

    if (hasActivePlugIn() && readChain->getRackSource() != nullptr)
    {
        modified = true;
        juce::Logger::writeToLog ("Setting Plugins");
        auto* rack = readChain->getRackSource();
        for (int slot = 0; slot < QLVSTSource::numSlots; ++slot)
            rack->setPlugIn (plugIns->getSlot (slot), slot, plugIns->isBypassed (slot));
        // Lets plug-ins render offline instead of at playback speed. The destructor switches this
        // back.
        plugIns->setNonRealtimeAll (true);
    }
}

// Turns the record's In and Out points, which are fractions of the length, into source samples and
// tells the chain where to start and stop. Needs a chain from openSource. Handles are worked out
// in source samples and turned into output seconds at the end. It edits the record as it goes, and
// calls prepare once offsets and channel order are set.
void QLFileConversion::computeTransferRange()
{
    jassert (! referenceOriginal);

    const double rate = (double) readChain->getSourceSampleRate();
    const double length = (double) readChain->getSourceLength();
    // Source samples for handleSize seconds of output. At 48000 Hz a one-second handle is 48000
    // samples at pitch 1, and 96000 at pitch 2, where the source is read twice as fast.
    const double handle = rate * (double) handleSize * pitch;
    handleIn = handleOut = handle;
    syncOffset = 0.0f;

    double start = 0.0;
    if (qlConversionHasPoint (*metadata, "InPoint") && metadata->getDouble ("InPoint") > 0.0)
    {
        const double in = metadata->getDouble ("InPoint");
        metadata->setDouble (in, "_XferInPoint");

        if (spotAsRegion)
        {
            // As a region the whole file is written, so the handle is everything before the In
            // point: 480000 samples with an In point of 0.25 give 120000.
            handleIn = length * in;
            start = 0.0;
        }
        else
        {
            // With 480000 samples and a 48000-sample handle, an In point of 0.25 starts at 120000
            // - 48000 = 72000. At 0.05 the result is 24000 - 48000 = -24000, so reading starts at
            // 0 and the handle shrinks to the 24000 samples that exist.
            start = length * in - handle;
            if (start < 0.0)
            {
                handleIn = start + handle;
                start = 0.0;
            }
            if (start != 0.0)
                modified = true;
        }

        const auto first = (juce::int64) start;
        juce::Logger::writeToLog ("Transferring from StartPoint:" + juce::String (first));
        readChain->setStartOffset (first);
        readChain->seekSources (first);
        readChain->setSourcesStartPoint (first);
    }
    else
    {
        // Without an In point nothing precedes the wanted sound, so the handle set above is
        // cleared.
        handleIn = 0.0;
        readChain->setStartOffset (0);
    }

    double end = length;
    const bool hasOutPoint = qlConversionHasPoint (*metadata, "OutPoint") && metadata->getDouble ("OutPoint") > 0.0;
    if (hasOutPoint)
    {
        const double out = metadata->getDouble ("OutPoint");
        metadata->setDouble (out, "_XferOutPoint");

        if (spotAsRegion)
        {
            handleOut = length - length * out;
            end = length;
        }
        else
        {
            // The mirror of the start: an Out point of 0.95 in 480000 samples ends at 456000 +
            // 48000 = 504000. That is 24000 too far, so the end becomes 480000 and the handle
            // 24000.
            end = length * out + handle;
            if (end > length)
            {
                handleOut = handle - (end - length);
                end = length;
            }
            if (end != length)
                modified = true;
        }

        readChain->setEndOffset ((juce::int64) end);
        readChain->setSourcesEndPoint ((juce::int64) end);
        juce::Logger::writeToLog ("Transferring to EndPoint:" + juce::String ((juce::int64) end));
    }
    else
    {
        handleOut = 0.0;
    }

    const auto layout = metadata->getString ("ChannelLayout");
    // Derived before the reordering below, so that a track layout made here is reordered together
    // with the channel layout: "L/R" becomes "L,R".
    if (metadata->getString ("ixmlTrackLayout").isEmpty() && ! layout.equalsIgnoreCase ("M/S") && layout.isNotEmpty())
        metadata->setString (juce::StringArray::fromTokens (layout, "/", {}).joinIntoString (","), "ixmlTrackLayout");

    // mapChannelLayout is evaluated last on purpose: it acts on the chain, and must not be reached
    // with a matrix in force or a mid/side layout.
    if (monitorMatrix.isIdentity() && ! layout.equalsIgnoreCase ("M/S") && readChain->mapChannelLayout (layout))
    {
        const auto mapping = readChain->getChannelMapping();

        const auto reorder = [&mapping] (const juce::StringArray& names) -> juce::StringArray
        {
            if (names.size() != mapping.size())
                return names;
            juce::StringArray ordered;
            for (int i = 0; i < names.size(); ++i)
                ordered.add ({});
            // mapping[k] is the new place of channel k. With the mapping 0, 2, 1 the names L, C, R
            // become L, R, C. A list of another length is returned as it is, since its names
            // cannot be matched to channels.
            for (int k = 0; k < mapping.size(); ++k)
                if (juce::isPositiveAndBelow (mapping[k], names.size()))
                    ordered.set (mapping[k], names[k]);
            return ordered;
        };

        const auto names = juce::StringArray::fromTokens (layout, "/", {});
        const auto newLayout = reorder (names).joinIntoString ("/");
        if (names.size() == mapping.size())
        {
            metadata->setString (newLayout, "ChannelLayout");
            juce::Logger::writeToLog ("Original Layout:" + layout + " New Layout:" + newLayout);
        }

        const auto trackLayout = metadata->getString ("ixmlTrackLayout");
        const auto tracks = juce::StringArray::fromTokens (trackLayout, ",", {});
        if (tracks.size() == mapping.size())
        {
            const auto newTracks = reorder (tracks).joinIntoString (",");
            metadata->setString (newTracks, "ixmlTrackLayout");
            juce::Logger::writeToLog ("Original Track Layout:" + trackLayout + " New Track Layout:" + newTracks);
        }
    }

    readChain->prepare (blockSize, (double) sampleRate);

    double sync = metadata->getString ("SyncPoint", "0.0").getDoubleValue();
    // A sync point outside the In and Out points is not in the material being written, so it is
    // dropped.
    if (hasOutPoint && sync != 0.0
         && (sync < metadata->getDouble ("InPoint", 0.0) || sync > metadata->getDouble ("OutPoint", 1.0)))
        sync = 0.0;

    if (sync > 0.0)
    {
        juce::Logger::writeToLog ("Evaluating Sync Point");
        // In output seconds, not below zero. With 480000 samples at 48000 Hz, pitch 1, a
        // 48000-sample handle and a start of 72000, a sync point of 0.5 gives (240000 - 48000 -
        // 72000) / 48000 = 2.5.
        syncOffset = (float) juce::jmax (0.0, (length * sync - handle - start) / (rate * pitch));
    }

    // The time reference counts samples at the file's own rate: the first sample written is the
    // source's sample `start`, and its time is kept at the output rate.
    {
        const double sourceStamp = (double) metadata->getString ("BWTimeStamp").getLargeIntValue();
        // A stamp of 480000 with a start of 72000 is sample 552000; from 48000 to 96000 Hz that
        // becomes 1104000. A missing or negative stamp counts as 0.
        const double stamp = std::round ((juce::jmax (0.0, sourceStamp) + (double) (juce::int64) start) * (double) sampleRate / rate);
        outputTimeReference = std::isfinite (stamp) && stamp > 0.0 ? (juce::int64) stamp : 0;
    }

    // Division by rate and pitch turns source samples into output seconds: 24000 samples at 48000
    // Hz and pitch 1 become 0.5.
    handleIn = juce::jmax (0.0, handleIn / (rate * pitch));
    handleOut = juce::jmax (0.0, handleOut / (rate * pitch));
    metadata->setDouble (handleIn, "_XferHandleIn");
    metadata->setDouble (handleOut, "_XferHandleOut");
}

//==============================================================================
juce::String QLFileConversion::setupSound (const juce::String& source, boost::shared_ptr<QLCFDictionary> record,
                                           const juce::String& folder, int mode)
{
    // Returns an empty string when the sound is ready, else the message to show. Nothing is
    // converted here, except that referencing the original is completed at once. The order
    // matters: later settings read the pitch, layout and channel counts settled before them.
    juce::Logger::writeToLog ("setupSound");
    // An object can be set up again, so temporary files and reserved names from the last sound go
    // before its state is overwritten.
    discardOutputs();
    releaseReservations();
    sourcePath = source;
    existingFileMode = mode;
    lastError.clear();
    altered = false;
    metadata.reset();
    transferredFiles.clear();
    spotRegionLength = 0;
    spotTotalFrames = 0;

    if (record != nullptr)
    {
        // The caller's record stays as it was; the transfer keys and layout changes below go into
        // this copy.
        metadata = qlConversionCopyRecord (record);
        juce::Logger::writeToLog (metadata->getString ("FilePath"));
    }

    syncOffset = 0.0f;
    autoFadeOut = (float) (double) options.getProperty ("autoFadeOut", 0.0);
    referenceOriginal = (bool) options.getProperty ("referenceOriginal", false);

    if (referenceOriginal)
    {
        handleSize = 0.0f;
        juce::String reason;
        if (checkSource (source, reason))
        {
            // The reference is made right here, with zero as failure. referenceOriginal stays
            // true, which makes a later runConversion return at once and leave this result alone.
            result = referenceOriginalFromMatrix (source, metadata);
            return result != 0 ? juce::String() : juce::String ("reference original error");
        }

        auto application = QLApplication::getInstance();
        if (application->getBoolPreference ("showReferenceWarning", true))
        {
            QLAlert alert;
            alert.title = "Reference Original Incompatibility";
            alert.text = "The file you are trying to transfer is not valid for referencing original.\rReason:" + reason
                         + "\r\rI can copy and convert this file for you, or abort.";
            alert.buttons = { "Abort", "Continue" };
            alert.fields.push_back (QLAlertField::toggle ("doNotShow", "Do not show again.", false, 200, 30));
            const int answer = QLAlertPresenter::current().askForm (alert);

            // The choice is stored before the answer is looked at, so it holds after an abort too.
            // With the warning switched off, later sounds go straight on to being copied.
            if (auto* toggle = alert.field ("doNotShow"); toggle != nullptr && toggle->on)
                application->setIntPreference ("showReferenceWarning", 0);

            if (answer == 0)
                return "Reference Original Incompatibility";
        }

        juce::Logger::writeToLog ("Turning off reference original");
        // From here the sound is converted like any other; left true, the flag would make
        // runConversion do nothing.
        referenceOriginal = false;
    }

    destinationFolder = folder;
    // An empty folder is let through here; only a folder that is named has to exist.
    if (folder.isNotEmpty() && ! (juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory()))
    {
        lastError = "The transfer directory was not found. " + folder;
        return "The transfer directory was not found.";
    }

    checkIllegals = (bool) options.getProperty ("checkIllegals", false);
    transferredFiles.clear();

    const bool remote = source.startsWith ("http");
    const bool inMemory = source.equalsIgnoreCase ("samplebuffer");
    if (! remote && ! inMemory && ! (juce::File::isAbsolutePath (source) && juce::File (source).existsAsFile()))
    {
        lastError = "File not found.  Source File not found." + source;
        return "File not found.  Source File not found.";
    }

    // A record without a channel count is not enough to plan the outputs. For a local file the
    // scanner supplies the whole record if there is none, or just the count. A remote record
    // without a count is dropped and ends in the error below, while an in-memory one is kept,
    // since setSourceBuffer sets the count later.
    if (metadata == nullptr || metadata->getInt ("Channels", 0) == 0)
    {
        boost::shared_ptr<QLCFDictionary> fileRecord;
        if (! remote && ! inMemory)
            fileRecord = QLAudioScanner (juce::File (source)).getMetadata();

        if (metadata == nullptr)
            metadata = qlConversionCopyRecord (fileRecord);
        else if (fileRecord != nullptr && fileRecord->hasKey ("Channels"))
            metadata->setInt (fileRecord->getInt ("Channels", 0), "Channels");
        else if (! inMemory)
            metadata.reset();
    }

    if (metadata == nullptr)
    {
        lastError = "MetadataDictionary is NULL";
        return source + " - MetadataDictionary is NULL";
    }

    monitorMatrix.reset();
    if (qlConversionHasPoint (*metadata, "_monitormatrix"))
    {
        monitorMatrix.fromXmlText (metadata->getString ("_monitormatrix"));
        if (! monitorMatrix.isIdentity())
            altered = true;
    }

    // Left for in-memory sounds whose record has no count yet; two is a working value for the
    // channel sums below.
    if (metadata->getInt ("Channels", 0) == 0)
        metadata->setInt (2, "Channels");

    filenameLimit = (int) options.getProperty ("filenameLimit", 31);
    alteredTag.clear();
    reserveExtension = true;
    interleaved = (bool) options.getProperty ("interleaved", true);
    const bool useMonoExtension = (bool) options.getProperty ("useMonoExtension", false);
    result = 0;

    pitch = metadata->getDouble ("Pitch", 1.0);
    // The pitch is a divisor in computeTransferRange, so zero, infinity and NaN are replaced by
    // normal speed.
    if (pitch == 0.0 || ! std::isfinite (pitch))
        pitch = 1.0;
    metadata->setDouble (pitch, "_XferPitch");
    spotAsRegion = (bool) options.getProperty ("spotAsRegion", false);
    metadata->setInt (spotAsRegion ? 1 : 0, "_XferSpotAsRegion");
    sumToMono = (bool) options.getProperty ("sumToMono", false);
    metadata->setInt (sumToMono ? 1 : 0, "_XferSumToMono");
    handleSize = (float) (double) options.getProperty ("handleSize", 0.0);

    // Only a sound whose layout says mid/side is decoded to left/right: any other two channels
    // (an in-memory composite among them) pass as they are.
    decodeMS = false;
    const auto layout = metadata->getString ("ChannelLayout");
    if (layout.equalsIgnoreCase ("M/S"))
    {
        decodeMS = (bool) options.getProperty ("decodeMS", true);
        // Once decoded, the channels are no longer mid and side, so the label must not reach the
        // written file. With decoding off it stays, because it is still true.
        if (decodeMS)
            metadata->removeValue ("ChannelLayout");
    }
    else if (layout.equalsIgnoreCase ("L/R"))
    {
        metadata->removeValue ("ChannelLayout");
    }

    // Read once, after setPlugIns has done its work; the channel decisions below rely on it.
    const bool activePlugIn = hasActivePlugIn();
    if (activePlugIn || pitch != 1.0)
    {
        altered = true;
        alteredTag = options.getProperty ("alteredTag").toString();
        if (alteredTag.isNotEmpty())
            filenameLimit -= alteredTag.length();
    }

    alteredPosition = (int) options.getProperty ("alteredPosition", 2);
    jassert (alteredPosition >= 1);
    // filenameLimit is what remains for the name itself after the parts added to it. A limit of 31
    // leaves 27 here, or 23 with a tag of four characters; the suffix cases below take off more.
    filenameLimit -= 4;

    const int sourceChannels = metadata->getInt ("Channels", 0);
    jassert (sourceChannels != 0);
    channelsToProcess = outputChannels = juce::jmax (1, sourceChannels);

    const bool useVSTChannelCount = (bool) options.getProperty ("useVSTChannelCount", false);
    const bool crashToStereo = (bool) options.getProperty ("crashToStereo", false);
    const bool leftChannel = (bool) options.getProperty ("leftChannel", false);

    if (activePlugIn)
    {
        modified = true;
        if (useVSTChannelCount || crashToStereo || leftChannel)
        {
            // The chain must be wide enough for both the sound and the plug-ins: a stereo sound
            // through a six-channel plug-in is processed in six channels, then written as two or
            // six.
            channelsToProcess = juce::jmax (channelsToProcess, activePlugInChannels());
            outputChannels = crashToStereo ? 2 : channelsToProcess;
            juce::Logger::writeToLog ("OutputChannelCount:" + juce::String (outputChannels));
        }
        else
        {
            // Without a channel option a mono sound is still processed as stereo when a plug-in is
            // active.
            channelsToProcess = juce::jmax (2, channelsToProcess);
            outputChannels = juce::jmax (2, outputChannels);
        }
    }

    if (! monitorMatrix.isIdentity())
        modified = true;

    // Mask and count are taken from the processed width, not the source's, since the matrix acts
    // on the widened channels.
    channelMask = monitorMatrix.getChannelMask (channelsToProcess);
    const int matrixOutputs = monitorMatrix.countOutputChannels (channelsToProcess);
    if (matrixOutputs == 0)
    {
        lastError = "Monitor Matrix returned Zero channels to transfer.";
        return lastError;
    }

    // The matrix decides how many channels are written, with one exception: an unchanged matrix
    // that counts one channel does not narrow a result already set to two.
    if (! (monitorMatrix.isIdentity() && matrixOutputs == 1 && outputChannels == 2))
        outputChannels = matrixOutputs;

    // The tests build on each other, so the last wins: a six-channel plug-in raises the count to
    // 6, crashToStereo cuts it to 2 and leftChannel to 1. In the branch for wider outputs
    // crashToStereo comes first and leftChannel is ignored beside it.
    if (outputChannels == 1 && activePlugIn)
    {
        if (useVSTChannelCount && activePlugInChannels() > 2)
            outputChannels = activePlugInChannels();
        if (crashToStereo)
            outputChannels = juce::jmin (outputChannels, 2);
        if (leftChannel)
            outputChannels = 1;
    }
    else if (activePlugIn)
    {
        if (crashToStereo)
        {
            juce::Logger::writeToLog ("Crashing to Stereo");
            outputChannels = 2;
        }
        else if (leftChannel)
        {
            juce::Logger::writeToLog ("Crashing to Left Channel");
            outputChannels = 1;
        }
    }
    juce::Logger::writeToLog ("Channels to Process:" + juce::String (channelsToProcess)
                              + " Output Channels:" + juce::String (outputChannels));

    if (pitch != 1.0 || (sumToMono && sourceChannels > 1))
        modified = true;

    // A mono sum has one channel, so it makes one file even with interleaving off.
    filesToWrite = (interleaved || sumToMono) ? 1 : outputChannels;
    firstChannelSuffix.clear();
    if (interleaved && ((sourceChannels == 1 && outputChannels == 1) || sumToMono))
    {
        if (useMonoExtension)
        {
            firstChannelSuffix = ".M";
            filenameLimit -= 2;
        }
    }
    else if (! interleaved && filesToWrite > 1)
    {
        filenameLimit -= 3;
        const auto currentLayout = metadata->getString ("ChannelLayout");
        firstChannelSuffix = ".L";
        // The first name of the layout replaces the default: "C/L/R" gives ".C".
        if (currentLayout.isNotEmpty() && currentLayout != "M/S")
            firstChannelSuffix = "." + currentLayout.upToFirstOccurrenceOf ("/", false, false);
        // Longer channel names need more room: with a limit of 31, two split files leave 24
        // characters, four leave 23 and six leave 22.
        if (filesToWrite == 6)
            filenameLimit -= 2;
        else if (filesToWrite == 4 || filesToWrite == 5 || filesToWrite > 6)
            filenameLimit -= 1;
    }
    else if (useMonoExtension && outputChannels == 1)
    {
        // ".M" says the file holds one channel: programs that read channel suffixes take it at
        // its word, so a stereo or wider result never carries it.
        firstChannelSuffix = ".M";
        filenameLimit -= 2;
    }
    channelSuffix = firstChannelSuffix;

    {
        auto application = QLApplication::getInstance();
        supportFolder = application->getSupportFolder();
        if (options.getProperty ("fileType").toString() == "aaf")
            avidFields = application->getAvidFields();
    }

    // Cleared for each sound; when it is true at the run, runConversion goes to the writer without
    // opening the source.
    destinationSatisfied = false;
    sampleRate = (float) (double) options.getProperty ("sampleRate", 48000.0);
    bitDepth = juce::jmax (8, (int) options.getProperty ("bitDepth", 16));

    // The source's own rate and depth are settled before the destination choice, so that the
    // reuse test compares an earlier file with the rate and depth this transfer will write.
    if ((bool) options.getProperty ("useSourceRateDepth", false))
    {
        const double sourceRate = metadata->getDouble ("SampleRate", 0.0);
        const int sourceDepth = metadata->getInt ("BitDepth", 0);
        // A compressed source's stored "BitDepth" is its bit rate in kbit/s, never a sample
        // depth: such a source keeps its own rate and takes the configured depth, for resampling
        // it to the configured rate is just what "use the source's rate" was asked not to do.
        auto name = metadata->getString ("Filename");
        if (name.isEmpty())
            name = metadata->getString ("FilePath");
        const auto extension = name.fromLastOccurrenceOf (".", false, false).toLowerCase();
        const bool depthIsBitRate = juce::StringArray { "mp3", "mp2", "ogg", "oga", "opus", "m4a", "aac", "wma" }.contains (extension);
        const bool depthUsable = ! depthIsBitRate && sourceDepth > 0 && sourceDepth <= 32;
        // An implausible source rate rejects the depth too, so the configured pair stays together.
        if (sourceRate <= 5000.0)
        {
            juce::Logger::writeToLog ("Bailing on using original source / rate / depth");
        }
        else
        {
            sampleRate = (float) sourceRate;
            // A 96000 Hz, 24-bit source is written just so. An mp3 with 44100 Hz and a stored 320
            // keeps 44100 Hz and takes the configured depth.
            if (depthUsable)
                bitDepth = juce::jmax (8, sourceDepth);
            else
                juce::Logger::writeToLog ("Using the source's rate and the configured depth: its depth cannot be used");
        }
    }

    const double recordRate = metadata->getDouble ("SampleRate", 0.0);
    // A 44100 Hz source written at 88200 Hz gives 2.0. Without a known rate it is 1.0 until
    // openSource can ask the chain.
    rateRatio = recordRate > 0.0 ? (double) sampleRate / recordRate : 1.0;
    if (std::isfinite (rateRatio))
        metadata->setDouble (rateRatio, "_XferSRDiff");

    canReuseExistingFile (existingFileMode);

    blockSize = 512;
    juce::Logger::writeToLog (juce::String ("Modified State:") + (modified ? "true" : "false"));
    return {};
}

//==============================================================================
void QLFileConversion::failRun()
{
    juce::Logger::writeToLog ("An error occurred opening the soundfile");
    transferredFiles.clear();
    discardOutputs();
    releaseReservations();
    runThrew = true;
    result = 0;
    failedSignal();
}

// Does the conversion on whichever thread calls it. Exceptions stop here, since one that left a
// thread's run function would end the program. The outcome is left in `result`: zero after a
// failure, -1 when the run was told to stop.
void QLFileConversion::runConversion()
{
    try
    {
        if (referenceOriginal)
            return;

        if (! destinationSatisfied)
        {
            openSource();
            computeTransferRange();
        }

        result = 0;
        const auto started = juce::Time::getMillisecondCounterHiRes();

        if (interleaved)
        {
            // Layout keys as the range left them, for a rewrite of the same audio.
            const auto layout = metadata->getValue ("ChannelLayout") != nullptr ? metadata->getString ("ChannelLayout") : juce::String();
            result = writeInterleavedFile (existingFileMode);

            if (options.getProperty ("fileType").toString() == "aaf")
            {
                // An AAF that does not read back is written again, at most five times more; the
                // last one is kept as it is.
                for (int reads = 0; reads < 5; ++reads)
                {
                    // There is no point in checking or rewriting a file that was not made, or
                    // after a cancel; the loop then leaves the result as the writer gave it.
                    if (transferredFiles.isEmpty() || ! juce::File (transferredFiles[0]).existsAsFile()
                         || juce::Thread::currentThreadShouldExit() || cancelled)
                        break;
                    if (QLConversionHooks::readsBackAsAAF (transferredFiles[0]))
                        break;

                    juce::Logger::writeToLog ("AAF read back failed, writing it again: " + transferredFiles[0]);
                    // The bad file goes first and the list is emptied, so that the rewrite meets
                    // neither its own earlier output nor a stale entry.
                    juce::File (transferredFiles[0]).deleteFile();
                    transferredFiles.clear();
                    if (layout.isNotEmpty())
                        metadata->setString (layout, "ChannelLayout");
                    // The chain has been read to its end, so it is built and positioned again
                    // before the second write.
                    openSource();
                    computeTransferRange();
                    result = writeInterleavedFile (existingFileMode);
                }
            }
        }
        else
        {
            result = writeSplitFiles (existingFileMode);
        }

        juce::Logger::writeToLog ("Total Conversion Time:"
                                  + juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0));

        const bool toldToExit = juce::Thread::currentThreadShouldExit();
        // The writer may have returned before it noticed the request; the result is forced so that
        // both cases take the discard path below.
        if (toldToExit)
            result = -1;

        // A cancelled file was cut short: it is deleted rather than given its final name (the
        // list still says what the transfer was writing, for callers that clear up after it).
        if (result == -1)
            discardOutputs();

        // Skipped when the thread is being stopped, as the destructor does: an owner that is going
        // away should not be called. A plain cancel still reports. The call is inside the try
        // block, so an exception from the callback counts as a failed run.
        if (! toldToExit && finishedCallback != nullptr)
            finishedCallback();
    }
    catch (const juce::String& text)
    {
        juce::Logger::writeToLog (text);
        failRun();
    }
    catch (const char* text)
    {
        juce::Logger::writeToLog (text);
        failRun();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (QLUTF8Text::toString (e.what()));
        failRun();
    }
    catch (...)
    {
        failRun();
    }
}

void QLFileConversion::run()
{
    threadRunEnded = false;
    runConversion();
    // Set before the message goes out, so a listener that looks at it finds the run ended.
    // isThreadRunning may still be true then, because this function has not returned.
    threadRunEnded = true;
    // Its listeners (a transfer window waiting in its modal loop) hear of the end at once
    // instead of at their next look.
    sendChangeMessage();
}

// Runs without the object's own thread, so no change message is sent. It blocks until done, which
// is why the message thread is ruled out. A failure returns 0, as failRun has set it.
int QLFileConversion::runOnCallingThread()
{
    jassert (! juce::MessageManager::getInstance()->isThisTheMessageThread());
    runConversion();
    return (int) result.load();
}

// Starts the thread and blocks until it ends. A Lua function on top of the stack is called with
// the progress about five times a second, on the calling thread, since a Lua state must not be
// used from two threads at once.
int QLFileConversion::runAndWait (lua_State* L)
{
    int callback = LUA_NOREF;
    // luaL_ref pops the function and keeps it in the registry, where it survives the stack being
    // cleared below and is not collected.
    if (L != nullptr && lua_gettop (L) > 0 && lua_isfunction (L, -1))
        callback = luaL_ref (L, LUA_REGISTRYINDEX);

    try
    {
        runThrew = false;
        startThread (juce::Thread::Priority::highest);   // the old scale's 10

        if (callback == LUA_NOREF)
        {
            waitForThreadToExit (-1);
        }
        else
        {
            while (isThreadRunning() && ! threadShouldExit())
            {
                // Clears the whole stack, the caller's arguments included, so anything needed from
                // them must have been read before this call.
                lua_settop (L, 0);
                lua_rawgeti (L, LUA_REGISTRYINDEX, callback);
                lua_pushnumber (L, (lua_Number) progress.load());
                // An error in the script's function is logged and the transfer goes on; the
                // function is called again at the next turn.
                if (lua_pcall (L, 1, 0, 0) != 0)
                    juce::Logger::writeToLog ("[ ERROR ] progress: " + QLUTF8Text::toString (lua_tostring (L, -1)));
                lua_settop (L, 0);
                // Serves as the pause between calls and returns early when the thread ends, so a
                // short transfer is not held up for the full 200 ms.
                waitForThreadToExit (200);
            }
            // The loop can also end on an exit request with the thread still working, so the
            // result is not read until it has stopped.
            waitForThreadToExit (-1);
            luaL_unref (L, LUA_REGISTRYINDEX, callback);
        }
    }
    catch (...)
    {
        // The reference has to be released on this path as well, or the registry would hold the
        // function for as long as the state lives.
        if (callback != LUA_NOREF)
            luaL_unref (L, LUA_REGISTRYINDEX, callback);
        failRun();
        return 0;
    }

    // A run that threw gives 0; otherwise the writer's result, or -1 when the thread was told to
    // stop.
    return runThrew ? 0 : (int) result.load();
}
