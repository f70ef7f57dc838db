#pragma once

#include "QLJuce.h"

#include "waveform/picturestore/LookupCache.h"

#include <atomic>
#include <cstdint>

class DatabaseProvider;

/**
    Loads the artwork thumbnails of the results table's artwork column. The list model asks for
    an image by key and, when the memory cache has none, queues a request and wakes the thread;
    the thread reads the thumbnail PNG from the thumbnail folder, or else takes the artwork from
    the library, scales it to the square edge and writes the PNG, keeps the image (at most 100 in
    memory) and repaints the table on the message thread. The newest request is served first, so
    the rows just scrolled to fill before the ones scrolled past.

    Owned by the list model, which makes it at the first artwork cell and deletes it when the
    database changes; the provider and the table must outlive it.
*/
class ArtworkThread : public juce::Thread,
                      private juce::AsyncUpdater
{
public:
    ArtworkThread (DatabaseProvider* provider, juce::Component* table, int imageSize);
    /** As above with the thumbnail folder given (tools, tests). */
    ArtworkThread (DatabaseProvider* provider, juce::Component* table, int imageSize, const juce::File& folder);
    ~ArtworkThread() override;

    juce::Image getCachedImage (std::uint64_t key) const  { return images.get (key); }
    /** Queues a request; the caller wakes the thread with notify(). */
    void requestArtwork (std::uint64_t key, const juce::String& hash);

    void setImageSize (int newSize) noexcept  { imageSize.store (newSize); }
    int getImageSize() const noexcept         { return imageSize.load(); }
    void clearImageCache()                    { images.clear(); }
    int getNumCachedImages() const            { return images.size(); }
    int getNumRequests() const;
    const juce::File& getFolder() const noexcept { return folder; }

    static constexpr int cacheCapacity = 100;

private:
    struct Request
    {
        std::uint64_t key;
        juce::String hash;
    };

    void run() override;
    void handleAsyncUpdate() override;
    juce::Image loadThumbnail (const juce::String& hash, int size);

    juce::File folder;
    LookupCache images { cacheCapacity };
    juce::Component::SafePointer<juce::Component> table;
    juce::CriticalSection requestLock;
    juce::Array<Request> requests;     // in arrival order
    DatabaseProvider* provider;
    // Set by the message thread when the row height changes, read by the thread for each load.
    std::atomic<int> imageSize;

    JUCE_DECLARE_NON_COPYABLE (ArtworkThread)
};
