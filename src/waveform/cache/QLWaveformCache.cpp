/*
 * Turns requests for waveform pictures into rendered images on a worker thread. Requests pass
 * through pendingRequests, newest at the front; the worker takes the front one and tries the
 * providers and the reader in turn, and blocks that arrive later come back through the reader's
 * blocksDelivered signal into imageFromBlocks. Both ways end in storePicture, which keys the image
 * by a hash of the path. pendingLock guards the request list, while the cancelled flag makes the
 * worker leave the list alone until clearPending has emptied it.
 */
#include "waveform/cache/QLWaveformCache.h"

#include "app/preferences/QLApplication.h"
#include "foundation/threads/JuceThreadQueue.h"
#include "foundation/threads/ThreadPriority.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/relink/QLFileLinker.h"
#include "waveform/cache/MiniWaveformPrefs.h"
#include "waveform/image/QLWaveformImage.h"
#include "waveform/reader/QLWaveformReader.h"

#include <algorithm>

QLWaveformCache::QLWaveformCache()
    : QLWaveformCache (QLApplication::getInstance()->v5Prefs)
{
}

QLWaveformCache::QLWaveformCache (const juce::ValueTree& preferenceTree)
    : juce::Thread ("WaveformLookupCache")
{
    queue = std::make_unique<JuceThreadQueue> ("waveThreadQueue", 8);
    prefs = std::make_shared<MiniWaveformPrefs> (preferenceTree);
    images = std::make_unique<LookupCache> (1000);
    reader = std::make_unique<QLWaveformReader>();

    // The member is looked up at call time, so secondaryProvider may be installed after
    // construction; until then the reader gets an empty list.
    reader->provider = [this] (const juce::String& path)
    {
        return secondaryProvider ? secondaryProvider (path) : Blocks();
    };
    reader->blocksDelivered.connect ([this] (const Blocks& blocks, const juce::String& text) { imageFromBlocks (blocks, text); });
    reader->unavailable.connect ([this] (const juce::String& text) { markUnavailable (text); });

    startThread (juceThreadPriority (1));
}

QLWaveformCache::~QLWaveformCache()
{
    // The flag and the exit signal are set before notify, so a worker woken from its endless wait
    // sees them and leaves. Its thread must have ended before the reader and the images go, since
    // run uses both, and the reader goes before the images because its signal stores into them.
    cancelled.exchange (1);
    signalThreadShouldExit();
    notify();
    queue.reset();
    stopThread (-1);
    stopTimer();
    cancelPendingUpdate();
    {
        const juce::ScopedLock sl (pendingLock);
        pendingRequests.clear();
    }
    reader.reset();
    images.reset();
}

juce::Image QLWaveformCache::getCachedImage (const juce::String& path) const
{
    return images->get (LookupCache::hashText (path));
}

void QLWaveformCache::postRequest (const juce::String& path)
{
    if (queue != nullptr)
        queue->addCall ([this, path] { requestWaveform (path); });
    else
        requestWaveform (path);
}

void QLWaveformCache::requestWaveform (const juce::String& path)
{
    // A path reported unavailable is not queued again until clearAll empties that table.
    if (isUnavailable (path))
        return;

    const juce::ScopedLock sl (pendingLock);
    if (path.isEmpty())
    {
        jassertfalse;    // cells ask only for rows that have a path
        return;
    }
    // The newest request goes in front and the oldest fall off the back: a 103rd entry pushes out
    // the one that has waited longest.
    pendingRequests.push_front (path);
    while ((int) pendingRequests.size() > maxPending)
        pendingRequests.pop_back();
    // Restarting the timer postpones the wake-up, so a burst of requests during scrolling wakes a
    // sleeping worker once, 250 ms after the last of them.
    startTimer (250);
}

void QLWaveformCache::clearAll()
{
    {
        const juce::ScopedLock sl (reader->lock);
        reader->releaseBuild();
    }
    if (queue != nullptr)
    {
        // While the flag is 1 the worker takes no request; clearPending sets it back to 0 after
        // emptying the list, so the two must stay paired.
        cancelled.exchange (1);
        queue->addCall ([this] { clearPending(); });
    }
    else
    {
        clearPending();
    }
    images->clear();
    unavailablePaths.clear();
}

void QLWaveformCache::clearPending()
{
    const juce::ScopedLock sl (pendingLock);
    pendingRequests.clear();
    cancelled.exchange (0);
}

int QLWaveformCache::getNumPending() const
{
    const juce::ScopedLock sl (pendingLock);
    return (int) pendingRequests.size();
}

bool QLWaveformCache::storePicture (const Blocks& blocks, const juce::String& text)
{
    const auto picture = QLWaveformImage::render (blocks, prefs->width, prefs->height, prefs->waveformColour, 1.0f);
    if (! picture.isValid())
    {
        // A null picture kept under the key would hide this path's waveform until clearAll,
        // since later stores keep the first image.
        jassertfalse;
        return false;
    }
    images->put (LookupCache::hashText (text), picture);
    return true;
}

void QLWaveformCache::imageFromBlocks (const Blocks& blocks, const juce::String& text)
{
    if (blocks.isEmpty())
        return;
    if (storePicture (blocks, text))
        triggerAsyncUpdate();
}

void QLWaveformCache::setPictureHeight (int height)
{
    prefs->height = height;
}

void QLWaveformCache::markUnavailable (const juce::String& text)
{
    unavailablePaths.set (text, true);
}

bool QLWaveformCache::isUnavailable (const juce::String& path) const
{
    return unavailablePaths.contains (path);
}

juce::String QLWaveformCache::locationFor (const juce::String& path) const
{
    if (path.startsWith ("http"))
        return path;

    juce::String location;
    if (path.containsChar ('/'))
    {
        // Local paths are taken as they are; only one that names no file is looked up.
        location = juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()
                       ? path
                       : fileLinkOptionsInstance().locateFile (path);
    }
    else
    {
        // A bare file name is tried in the working directory first, and falls to the automatic
        // lookup below when no such file exists there.
        location = juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName();
    }

    if (! (juce::File::isAbsolutePath (location) && juce::File (location).existsAsFile()))
        location = QLAutoLookup::locateFile (path).getFullPathName();
    return location;
}

void QLWaveformCache::run()
{
    while (! threadShouldExit())
    {
        if (pendingLock.tryEnter())
        {
            const bool empty = pendingRequests.empty();
            // The lock is released before the endless wait, or requestWaveform could not add the
            // entry that leads to the wake-up.
            pendingLock.exit();
            if (empty)
                wait (-1);
        }
        if (threadShouldExit())
            return;

        bool updateDue = false;
        {
            // Held while the request is served, so the front entry popped below is still the path
            // that was read.
            const juce::ScopedLock sl (pendingLock);
            if (! pendingRequests.empty() && cancelled.load() == 0)
            {
                const auto path = pendingRequests.front();
                Blocks blocks;
                if (primaryProvider)
                    blocks = primaryProvider (path);

                if (! blocks.isEmpty())
                {
                    storePicture (blocks, path);
                    pendingRequests.pop_front();
                    updateDue = true;
                }
                else if (reader->loadFromDatabase (path) || reader->loadFromCacheFolder (path) || reader->loadFromProvider (path))
                {
                    pendingRequests.pop_front();
                    updateDue = true;
                }
                else
                {
                    const auto location = locationFor (path);
                    const juce::ScopedLock rl (reader->lock);
                    if (reader->isBusy())
                    {
                        // A build nobody waits for any more gives way; the head is tried again.
                        const auto building = reader->currentPath();
                        if (std::find (pendingRequests.begin(), pendingRequests.end(), building) == pendingRequests.end())
                            reader->releaseBuild();
                    }
                    else
                    {
                        pendingRequests.pop_front();
                        reader->readWaveformFile (location, path);
                    }
                }
            }
            if (updateDue)
                triggerAsyncUpdate();
        }
        // Spaces the rounds by 10 ms, so a busy reader is asked again without spinning.
        wait (10);
    }
}

void QLWaveformCache::timerCallback()
{
    stopTimer();
    notify();
}

void QLWaveformCache::handleAsyncUpdate()
{
    waveformsUpdated();
}
