/*
 * Turns queued artwork requests into thumbnails held in memory, with a folder of PNG files as the
 * second level. requestArtwork only appends to the queue; run takes the newest entry, loads it
 * with requestLock released, and removes it afterwards. Finished images go into the cache first,
 * and an async update then moves the repaint to the message thread.
 */
#include "app/results/ArtworkThread.h"

#include "foundation/formats/QLBoundedImages.h"
#include "app/results/QLArtworkThumbnails.h"
#include "database/controller/DatabaseProvider.h"
#include "platform/files/FileReplacement.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"
#include "widgets/picturecodec/QLImageResizing.h"


ArtworkThread::ArtworkThread (DatabaseProvider* providerToUse, juce::Component* tableToRepaint, int size)
    : ArtworkThread (providerToUse, tableToRepaint, size, QLArtworkThumbnails::getFolder())
{
}

ArtworkThread::ArtworkThread (DatabaseProvider* providerToUse, juce::Component* tableToRepaint, int size,
                              const juce::File& thumbnailFolder)
    : juce::Thread ("artworkThread"), folder (thumbnailFolder), table (tableToRepaint),
      provider (providerToUse), imageSize (size)
{
    jassert (provider != nullptr);

    if (! folder.isDirectory())
        folder.createDirectory();

    // Comes last because run may begin at once and uses the folder, the provider and the size.
    startThread (juce::Thread::Priority::low);
}

ArtworkThread::~ArtworkThread()
{
    // The flag alone would not wake a thread that waits without a limit, hence the notify. The
    // stop has no time limit either, so a load in progress finishes first. The pending update is
    // cancelled last, since the thread could trigger another one until it has ended.
    signalThreadShouldExit();
    notify();
    stopThread (-1);
    cancelPendingUpdate();
}

void ArtworkThread::requestArtwork (std::uint64_t key, const juce::String& hash)
{
    const juce::ScopedLock sl (requestLock);
    requests.add ({ key, hash });
}

int ArtworkThread::getNumRequests() const
{
    const juce::ScopedLock sl (requestLock);
    return requests.size();
}

juce::Image ArtworkThread::loadThumbnail (const juce::String& hash, int size)
{
    const auto file = QLArtworkThumbnails::fileFor (folder, hash, size);

    if (file.existsAsFile())
    {
        juce::MemoryBlock data;
        if (file.loadFileAsData (data))
            if (auto image = decodeAndScaleImage (data, size, size); image.isValid())
                return image;
        // An unreadable thumbnail file falls through to the library's artwork, which replaces it.
    }

    if (provider == nullptr)
        return {};

    const auto data = provider->getArtworkForHash (hash);
    // Without artwork the image stays invalid and nothing is cached, so a later request for the
    // same key tries again.
    if (data == nullptr || data->getSize() == 0)
        return {};

    const auto decoded = loadBoundedImage (data->getData(), data->getSize());
    if (! decoded.isValid())
        return {};

    auto scaled = resizeImage (decoded.convertedToFormat (juce::Image::ARGB), size, size);
    // A picture that cannot be written is only not cached: the old one stays whole.
    if (scaled.isValid() && file != juce::File())
    {
        const auto written = writeFileWhole (file, [&scaled] (juce::OutputStream& out)
        {
            return juce::PNGImageFormat().writeImageToStream (scaled, out);
        });
        if (written.failed())
            juce::Logger::writeToLog ("Unable to write the picture: " + written.getErrorMessage());
    }

    return scaled;
}

void ArtworkThread::run()
{
    while (! threadShouldExit())
    {
        for (;;)
        {
            Request request;
            {
                const juce::ScopedLock sl (requestLock);
                if (requests.isEmpty() || threadShouldExit())
                    break;
                // Copied, because the array may change once the lock is released. The entry stays
                // queued while it loads, and getNumRequests still counts it.
                request = requests.getLast();
            }

            // A duplicate request finds the image in the cache and is just removed.
            if (! images.get (request.key).isValid())
            {
                const auto image = loadThumbnail (request.hash, juce::jmax (1, imageSize.load()));
                if (image.isValid())
                {
                    images.put (request.key, image);
                    triggerAsyncUpdate();
                }
            }

            const juce::ScopedLock sl (requestLock);
            // Requests may have arrived during the load, so the entry need not be last any more:
            // with A and B queued, C can arrive while B loads, and B is then found at index 1. The
            // entry goes even when the load failed, otherwise the loop would pick it again without
            // end.
            for (int i = 0; i < requests.size(); ++i)
            {
                if (requests.getReference (i).key == request.key && requests.getReference (i).hash == request.hash)
                {
                    requests.remove (i);
                    break;
                }
            }
        }

        if (! threadShouldExit())
            wait (-1);
    }
}

void ArtworkThread::handleAsyncUpdate()
{
    if (! threadShouldExit() && table != nullptr)
        table->repaint();
}
