/*
 * Answers a request for one file's waveform blocks from the first store that has them, and starts
 * a background build when none does. A new request drops the build before it, so the object holds
 * at most one, with its two signal connections. Store hits are announced before readWaveformFile
 * returns, while a build reports later through callbacks that capture this object. The lock is
 * held while a build is replaced, including the wait for its worker to stop.
 */
#include "waveform/reader/QLWaveformReader.h"

#include "app/preferences/QLApplication.h"
#include "waveform/archiver/QLWaveformArchiver.h"
#include "waveform/reader/QLWaveformThread.h"
#include "waveform/pathhash/QLPathHash.h"

QLWaveformReader::QLWaveformReader()
    : database (QLSpectroDBase::getInstance())
{
}

QLWaveformReader::~QLWaveformReader()
{
    {
        const juce::ScopedLock sl (lock);
        releaseBuild();
    }
    database = nullptr;
}

juce::File QLWaveformReader::sidecarFileFor (const juce::File& audioFile)
{
    return audioFile.withFileExtension (".qlwf");
}

void QLWaveformReader::releaseBuild()
{
    // Disconnecting first keeps a worker that is just finishing from reaching the slots. stopBuild
    // then waits for the thread, so a slot already running has returned before the build is freed.
    storeConnection.disconnect();
    forwardConnection.disconnect();
    if (build != nullptr)
    {
        build->stopBuild();
        build.reset();
    }
}

void QLWaveformReader::announce (const Blocks& blocks, const juce::String& path, bool callHooks)
{
    blocksReady (blocks, path);
    blocksDelivered (blocks, path);
    if (callHooks && channelHook)
        for (const auto& block : blocks)
            channelHook (block);
}

void QLWaveformReader::readWaveformFile (const juce::String& location, const juce::String& path)
{
    if (location.isEmpty() && path.isEmpty())
        return;

    const juce::ScopedLock sl (lock);
    releaseBuild();

    const bool remote = location.startsWith ("http") || location.startsWith ("ftp");
    const bool localFile = ! remote && juce::File::isAbsolutePath (location) && juce::File (location).existsAsFile();

    if (localFile)
    {
        const auto sidecar = sidecarFileFor (juce::File (location));
        if (sidecar.existsAsFile() && loadFromSidecarFile (sidecar, path))
            return;
    }

    if (loadFromDatabase (path) || loadFromProvider (path) || loadFromCacheFolder (path))
        return;

    // Remote and missing files are served only from the stores above.
    if (location.isNotEmpty() && ! localFile)
        return;

    build.reset (new QLWaveformThread());
    build->channelProgress = [this] (Block block)
    {
        if (channelHook)
            channelHook (block);
    };
    // For a build the order is the reverse of announce: blocksDelivered fires on the worker before
    // it ends, blocksReady on a tick after it has ended. Slots on the worker must not take `lock`,
    // because releaseBuild waits for that worker with it held.
    build->buildFinished = [this] (const Blocks& blocks, const juce::String& text) { blocksReady (blocks, text); };
    if (database != nullptr)
        storeConnection = build->overviewBuilt.connect ([this] (const Blocks& blocks, const juce::String& where, const juce::String& forPath)
                                                { storeInDatabase (blocks, where, forPath); });
    forwardConnection = build->overviewReady.connect ([this] (const Blocks& blocks, const juce::String& where)
                                                 { blocksDelivered (blocks, where); });

    bool started = false;
    try
    {
        started = build->startBuild (location, path);
    }
    catch (...)
    {
        jassertfalse;
    }
    // Also reached when startBuild threw, and for an empty location, which passes the check above
    // but opens no decoder.
    if (! started)
        unavailable (location);
}

void QLWaveformReader::restart (const juce::String& location, const juce::String& path)
{
    {
        // The release happens here even when both strings are empty, a case in which
        // readWaveformFile returns early and would leave a running build alone.
        const juce::ScopedLock sl (lock);
        releaseBuild();
    }
    readWaveformFile (location, path);
}

bool QLWaveformReader::loadFromSidecarFile (const juce::File& file, const juce::String& path)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() == 0)
        return false;
    const auto blocks = QLWaveformArchiver::unarchive (bytes.getData(), bytes.getSize());
    if (blocks.isEmpty())
        return false;
    announce (blocks, path, true);
    return true;
}

bool QLWaveformReader::loadFromDatabase (const juce::String& path)
{
    if (database == nullptr)
        return false;
    const auto blocks = database->loadOverviews (path);
    if (blocks.isEmpty())
        return false;
    announce (blocks, path, true);
    return true;
}

bool QLWaveformReader::loadFromProvider (const juce::String& path)
{
    if (! provider)
        return false;
    const auto blocks = provider (path);
    if (blocks.isEmpty())
        return false;
    announce (blocks, path, true);
    // Stored so that the database can answer the next request; the path doubles as the location,
    // so the REX test looks at its ending.
    storeInDatabase (blocks, path, path);
    return true;
}

bool QLWaveformReader::loadFromCacheFolder (const juce::String& path)
{
    const auto caches = QLApplication::getInstance()->getCachesFolder();
    const auto hash = sha1OfString (path);
    Blocks blocks;
    // Channel files are numbered from 0 and the first gap ends the search: with _0, _1 and _3
    // present, two blocks load. An empty file is skipped without ending it.
    for (int n = 0;; ++n)
    {
        const auto file = caches.getChildFile (hash + "_" + juce::String (n));
        if (! file.existsAsFile())
            break;
        Block block (new juce::MemoryBlock());
        if (file.loadFileAsData (*block) && block->getSize() > 0)
        {
            // The hook runs as each file loads, ahead of the two signals; announce does it the
            // other way round.
            if (channelHook)
                channelHook (block);
            blocks.add (block);
        }
    }
    if (blocks.isEmpty())
        return false;
    blocksReady (blocks, path);
    blocksDelivered (blocks, path);
    return true;
}

void QLWaveformReader::storeInDatabase (const Blocks& blocks, const juce::String& location, const juce::String& path)
{
    const auto lower = location.toLowerCase();
    if (lower.endsWith ("rx2") || lower.endsWith ("rex"))
        return;
    if (database == nullptr)
    {
        jassertfalse;
        return;
    }
    database->storeOverviews (blocks, path);
}

void QLWaveformReader::cancel()
{
    const juce::ScopedLock sl (lock);
    releaseBuild();
}

bool QLWaveformReader::isBusy() const
{
    const juce::ScopedLock sl (lock);
    // A finished build stays in place until the next release, so a non-null pointer alone does not
    // mean work in progress.
    return build != nullptr && build->isThreadRunning();
}

juce::String QLWaveformReader::currentPath() const
{
    const juce::ScopedLock sl (lock);
    // This is the cache key, not the file location. After a store hit there is no build, so the
    // result is empty.
    return build != nullptr ? build->getCacheKey() : juce::String();
}
