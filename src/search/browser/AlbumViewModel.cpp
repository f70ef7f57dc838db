/*
 * Makes thumbnails on a worker thread for the cells the grid refreshes. A refresh that misses the
 * cache queues its key and wakes the thread, which fetches the encoded picture, scales it, caches
 * it and has the message thread raise the signal; a later refresh then finds the thumbnail. The
 * list of keys has no lock, as the thread sees only the copies in the queue.
 */
#include "search/browser/AlbumViewModel.h"

#include "foundation/formats/QLBoundedImages.h"
#include "search/browser/AlbumViewComponent.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"
#include "widgets/picturecodec/QLImageResizing.h"

#include <algorithm>

AlbumViewModel::AlbumViewModel()
    : juce::Thread ("imagesummary")
{
    startThread();
}

AlbumViewModel::~AlbumViewModel()
{
    thumbnailsChanged.disconnect_all_slots();
    // The exit flag is set before notify(), so that the woken thread finds it. The wait has no
    // limit and lets a running provider call finish; only once the thread is gone can no new
    // update follow the cancel.
    signalThreadShouldExit();
    notify();
    stopThread (-1);
    cancelPendingUpdate();
    cache.clear();
    const juce::ScopedLock sl (pendingLock);
    pending.clear();
}

void AlbumViewModel::setImageProvider (ImageProvider provider)
{
    // run() copies the provider under this lock and calls the copy without it, so a call to the
    // old provider may still be running when this returns.
    const juce::ScopedLock sl (providerLock);
    imageProvider = std::move (provider);
}

void AlbumViewModel::setArtworkKeys (Keys newKeys)
{
    keys = std::move (newKeys);
}

juce::String AlbumViewModel::getKeyAt (int index) const
{
    if (keys == nullptr || ! juce::isPositiveAndBelow (index, keys->size()))
        return {};
    return (*keys)[index];
}

int AlbumViewModel::getNumItems()
{
    return keys != nullptr ? keys->size() : 0;
}

juce::StringArray AlbumViewModel::getPendingKeys() const
{
    const juce::ScopedLock sl (pendingLock);
    juce::StringArray result;
    for (const auto& key : pending)
        result.add (key);
    return result;
}

juce::Image AlbumViewModel::getThumbnail (const juce::String& key) const
{
    return cache.get (LookupCache::hashText (key));
}

juce::Component* AlbumViewModel::refreshComponentForItem (int index, bool selected, juce::Component* existing)
{
    if (keys == nullptr || ! juce::isPositiveAndBelow (index, keys->size()))
        return nullptr;

    auto* cell = dynamic_cast<AlbumViewComponent*> (existing);
    if (cell == nullptr)
    {
        cell = new AlbumViewComponent();
        // The cell does not know its index: the grid under it works it out from the event, which
        // goes on unchanged (in the cell's coordinates).
        cell->clicked = [cell] (const juce::MouseEvent& event)
        {
            if (auto* grid = cell->getParentComponent())
                grid->mouseDown (event);
        };
    }

    const auto key = (*keys)[index];
    const auto thumbnail = cache.get (LookupCache::hashText (key));
    if (! thumbnail.isValid())
        requestKey (key);

    cell->setSelected (selected);
    cell->setImage (thumbnail);
    return cell;
}

void AlbumViewModel::requestKey (const juce::String& key)
{
    {
        const juce::ScopedLock sl (pendingLock);
        // A key already waiting keeps its place. With 50 waiting, a 51st is added and the oldest
        // dropped; the dropped key's cell must be refreshed again to ask anew.
        if (std::find (pending.begin(), pending.end(), key) == pending.end())
            pending.push_back (key);
        // The cells asked for last are the ones in view: older requests make way.
        while ((int) pending.size() > maxPending)
            pending.pop_front();
    }
    notify();
}

juce::Image AlbumViewModel::makeThumbnail (const juce::MemoryBlock* encoded)
{
    juce::Image picture;
    if (encoded != nullptr && encoded->getSize() > 0)
        picture = loadBoundedImage (encoded->getData(), encoded->getSize());

    // The blank image is valid and gets cached, so a key without a picture is not requested at
    // every refresh.
    if (! picture.isValid())
        return juce::Image (juce::Image::RGB, thumbnailSize, thumbnailSize, true);

    const auto ratio = (double) picture.getWidth() / (double) picture.getHeight();
    // 400 x 200 has ratio 2 and becomes 160 x 80; 100 x 400 has 0.25 and becomes 40 x 160. For
    // 2000 x 5 the height comes to 0.4, cut to 0, which jmax raises to 1.
    const auto width = ratio >= 1.0 ? thumbnailSize : juce::jmax (1, (int) (thumbnailSize * ratio));
    const auto height = ratio >= 1.0 ? juce::jmax (1, (int) (thumbnailSize / ratio)) : thumbnailSize;

    auto thumbnail = resizeImage (picture, width, height);
    if (! thumbnail.isValid())
        thumbnail = picture.rescaled (width, height, juce::Graphics::highResamplingQuality);
    return thumbnail;
}

void AlbumViewModel::run()
{
    while (! threadShouldExit())
    {
        juce::String key;
        bool hasKey = false;
        {
            const juce::ScopedLock sl (pendingLock);
            hasKey = ! pending.empty();
            if (hasKey)
                key = pending.front();
        }

        if (! hasKey)
        {
            // A notify() that comes between the check and this wait is not lost: the thread's
            // event stays signalled until a wait takes it.
            wait (-1);
            continue;
        }

        ImageProvider provider;
        {
            const juce::ScopedLock sl (providerLock);
            provider = imageProvider;
        }

        boost::shared_ptr<juce::MemoryBlock> bytes;
        if (provider != nullptr)
            bytes = provider (key);
        else
            jassertfalse;   // the owner sets the provider before it hands out keys: treated as no picture

        cache.put (LookupCache::hashText (key), makeThumbnail (bytes.get()));

        {
            const juce::ScopedLock sl (pendingLock);
            // The key stayed queued while its picture was made, so refreshes did not add it again.
            // It is searched for because newer requests may have pushed it out meanwhile.
            const auto found = std::find (pending.begin(), pending.end(), key);
            if (found != pending.end())
                pending.erase (found);
        }
        triggerAsyncUpdate();
    }
}

void AlbumViewModel::handleAsyncUpdate()
{
    thumbnailsChanged();
}
