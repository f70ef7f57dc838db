/*
 * Supplies coloured thumbnails from memory, from the owner's imageProvider, or by analysing the
 * audio on a worker thread. A request puts a job in the queue and wakes the worker, which takes
 * the newest job, obtains a grey image and passes it to storeImage for colouring, keeping and
 * announcing. Paths that yield no image are remembered and refused. The queue, the colours and the
 * save path have separate locks, and the worker needs the first two, so neither may be held while
 * waiting for it to stop.
 */
#include "audition/cache/QLSpectrogramCache.h"

#include "app/preferences/QLApplication.h"
#include "audition/chain/QLReadChainStages.h"
#include "audition/spectrum/QLSpectrumAnalysis.h"
#include "foundation/threads/ThreadPriority.h"

#include <algorithm>

namespace
{
std::atomic<QLSpectrogramCache*> currentSpectrogramCache { nullptr };
}

QLSpectrogramCache::QLSpectrogramCache()
    : QLSpectrogramCache (QLApplication::getInstance()->v5Prefs)
{
}

QLSpectrogramCache::QLSpectrogramCache (juce::ValueTree preferenceTree)
    : juce::Thread ("spectrocache"),
      prefs (std::move (preferenceTree))
{
    // Set before the thread starts, so the worker cannot meet a null colour function.
    colourFunction = QLSpectrumHelpers::colourScheme (1).function;
    startThread (juceThreadPriority (8));

    savePathValue.referTo (prefs.getPropertyAsValue ("spectralSavePath", nullptr));
    colourValue.referTo (prefs.getPropertyAsValue ("spectrumColour", nullptr));
    savePathValue.addListener (this);
    colourValue.addListener (this);
    // Called directly to read the initial folder. The colour is read by hand below instead, since
    // valueChanged would also stop the worker and clear the cache.
    valueChanged (savePathValue);
    {
        const juce::ScopedLock sl (colourLock);
        const auto scheme = QLSpectrumHelpers::colourScheme ((int) colourValue.getValue());
        hue = scheme.hue;
        colourFunction = scheme.function;
    }
    currentSpectrogramCache = this;
}

QLSpectrogramCache::~QLSpectrogramCache()
{
    auto* self = this;
    // Clears the pointer only if it still names this cache; one made later has replaced it and
    // stays current.
    currentSpectrogramCache.compare_exchange_strong (self, nullptr);
    savePathValue.removeListener (this);
    colourValue.removeListener (this);
    signalThreadShouldExit();
    notify();
    stopThread (-1);
    // Must follow stopThread, because the worker can trigger an update through storeImage until it
    // has ended.
    cancelPendingUpdate();
    const juce::ScopedLock sl (queueLock);
    jobs.clear();
}

QLSpectrogramCache* QLSpectrogramCache::getCurrent()
{
    return currentSpectrogramCache.load();
}

void QLSpectrogramCache::request (const juce::String& path, int id, int row)
{
    jassert (path.isNotEmpty());
    if (failedPaths.contains (path))
        return;

    const juce::ScopedLock sl (queueLock);
    // The worker's job has already left the queue, so it is checked separately. As -1 marks an
    // idle worker, a request with the id -1 would be ignored then; ids must be other values.
    if (id == currentJobId.load())
        return;
    for (const auto& job : jobs)
        if (job->id == id)
        {
            // Requests are matched by id, not by path. A repeated one keeps its place in the queue
            // and merely wakes the worker.
            notify();
            return;
        }

    // A full buffer drops its oldest job at the back.
    jobs.push_front (std::make_shared<spectroJob> (spectroJob { path, id, row }));
    if (isThreadRunning())
        notify();
    else
        startThread (juceThreadPriority (8));
}

// May call imageProvider and colour its result on the calling thread, but does not queue an
// analysis; for that the caller uses request.
juce::Image QLSpectrogramCache::getImage (int row, const juce::String& path)
{
    auto image = images.get (LookupCache::hashText (path));
    if (image.isValid())
        return image;
    if (imageProvider)
    {
        const auto grey = imageProvider (row, path);
        if (grey.isValid())
            return storeImage (grey, path);
    }
    return {};
}

juce::Image QLSpectrogramCache::storeImage (const juce::Image& grey, const juce::String& path)
{
    if (! grey.isValid())
        return {};
    juce::Image coloured;
    {
        const juce::ScopedLock sl (colourLock);
        coloured = QLSpectrumHelpers::colourise (grey, hue, colourFunction);
    }
    if (! coloured.isValid())
        return {};
    images.put (LookupCache::hashText (path), coloured);
    // Updates triggered before the message thread gets round to them merge into one, so a burst of
    // thumbnails can give a single imagesChanged.
    triggerAsyncUpdate();
    return coloured;
}

void QLSpectrogramCache::stopWorker()
{
    {
        // The lock is released before stopThread waits. The worker takes queueLock to fetch a job,
        // so holding it here could leave both waiting for ever.
        const juce::ScopedLock sl (queueLock);
        jobs.clear();
    }
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void QLSpectrogramCache::clearAll()
{
    // The worker stops first; otherwise it could add an image in the old colours, or a failed
    // path, after the clearing.
    stopWorker();
    images.clear();
    failedPaths.clear();
}

bool QLSpectrogramCache::hasFailed (const juce::String& path) const
{
    return failedPaths.contains (path);
}

int QLSpectrogramCache::getNumQueued() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) jobs.size();
}

int QLSpectrogramCache::getNumImages() const
{
    return images.size();
}

juce::File QLSpectrogramCache::getSavePath() const
{
    const juce::SpinLock::ScopedLockType sl (savePathLock);
    return savePath;
}

float QLSpectrogramCache::getHue() const
{
    const juce::ScopedLock sl (colourLock);
    return hue;
}

juce::String QLSpectrogramCache::resolvePath (const juce::String& path) const
{
    const auto& stages = readChainStages();
    juce::File file;
    if (path.startsWithChar ('/'))
    {
        // A local file is taken as it is; a path that names none may be a stored foreign one.
        if (juce::File (path).existsAsFile())
            file = juce::File (path);
        else if (stages.locateLinkedFile != nullptr)
            file = juce::File (stages.locateLinkedFile (path));
    }
    else if (juce::File::isAbsolutePath (path))
    {
        file = juce::File (path);
    }
    // The last resort for a path that is relative or names no existing file. If nothing is found
    // either, the result can be empty.
    if (! file.existsAsFile() && stages.lookUpFile != nullptr)
        file = stages.lookUpFile (path);
    return file.getFullPathName();
}

void QLSpectrogramCache::run()
{
    while (! threadShouldExit())
    {
        std::shared_ptr<spectroJob> job;
        currentJobId = -1;
        {
            const juce::ScopedLock sl (queueLock);
            while (! jobs.empty())
            {
                auto next = jobs.front();
                jobs.pop_front();
                // Set under the same lock as the removal, so request finds the job either in the
                // queue or as the current one, never in neither place.
                currentJobId = next->id;
                if (getImage (next->row, next->path).isValid())
                    continue;
                job = next;
                break;
            }
            if (job == nullptr)
                currentJobId = -1;
        }

        if (threadShouldExit())
            return;
        if (job == nullptr)
        {
            // A notify arriving between the queue check and this wait is not lost: the thread's
            // event stays signalled and the wait returns at once.
            wait (-1);
            continue;
        }

        if (imageProvider)
        {
            const auto grey = imageProvider (job->row, job->path);
            if (grey.isValid())
            {
                storeImage (grey, job->path);
                continue;
            }
        }

        const auto bitmap = QLSpectrumAnalysis::computeSpectrogramBitmap (resolvePath (job->path));
        // Going on from here would also mark the path as failed, and an interrupted file could
        // then not be requested until clearAll.
        if (threadShouldExit())
            continue;    // a stopped analysis stores nothing

        if (bitmap != nullptr)
        {
            const auto bytes = QLSpectrumHelpers::makeThumbnailBytes (bitmap);
            const auto grey = bytes != nullptr
                                  ? QLSpectrumHelpers::makeThumbnailImage (bytes->getData(), bytes->getSize(),
                                                                           QLSpectrumHelpers::thumbnailWidth,
                                                                           QLSpectrumHelpers::thumbnailHeight)
                                  : juce::Image();
            if (grey.isValid())
            {
                // Called on the worker thread with the grey image, so what the owner keeps does
                // not depend on the colour scheme and can be coloured again later.
                if (imageReady)
                    imageReady (job->row, job->path, grey);
                storeImage (grey, job->path);
                continue;
            }
        }
        failedPaths.set (job->path, true);
    }
}

void QLSpectrogramCache::handleAsyncUpdate()
{
    imagesChanged();
}

void QLSpectrogramCache::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (savePathValue))
    {
        const juce::String text = savePathValue.getValue().toString();
        const juce::File folder = juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
        const juce::SpinLock::ScopedLockType sl (savePathLock);
        // A relative text, or a path that is not an existing folder, gives an empty file.
        savePath = folder.isDirectory() ? folder : juce::File();
        return;
    }
    if (value.refersToSameSourceAs (colourValue))
    {
        {
            // The lock ends with this block, before clearAll waits for the worker, which may
            // itself need colourLock in storeImage to finish.
            const juce::ScopedLock sl (colourLock);
            const auto scheme = QLSpectrumHelpers::colourScheme ((int) colourValue.getValue());
            hue = scheme.hue;
            colourFunction = scheme.function;
        }
        clearAll();
        // Announces the emptied cache, so listeners can ask for their images again in the new
        // colours.
        triggerAsyncUpdate();
    }
}
