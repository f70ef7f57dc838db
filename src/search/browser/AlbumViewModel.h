#pragma once

#include "QLJuce.h"
#include "waveform/picturestore/LookupCache.h"
#include "widgets/posters/ImageViewModel.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <deque>
#include <functional>
#include <memory>

/**
    The model of the "Artwork" tab's grid: the artwork keys (artwork hashes) of the current
    search, one 160-pixel cell each. Thumbnails are made on the thread "imagesummary" from the
    encoded pictures the image provider returns (the main content points it at the current
    database), kept in a cache of 300 and announced by `thumbnailsChanged` on the message thread.
    At most 50 keys wait for a picture: the newest asked for win, as they are the cells in view.
    Owned by the main content, with the grid (QLPosterViewComponent) that shows it.
*/
class AlbumViewModel : public ImageViewModel, private juce::Thread, private juce::AsyncUpdater
{
public:
    using Keys = boost::shared_ptr<const juce::StringArray>;
    using ImageProvider = std::function<boost::shared_ptr<juce::MemoryBlock> (const juce::String& key)>;

    static constexpr int thumbnailSize = 160;
    static constexpr int maxPending = 50;
    static constexpr int cacheCapacity = 300;

    AlbumViewModel();
    ~AlbumViewModel() override;

    /** Where the encoded pictures come from; called on the model's thread. Unset, every key
        gets the cleared cell of a missing picture. */
    void setImageProvider (ImageProvider provider);

    /** Replaces the keys (null: none). The owner then scrolls the grid to the top and
        refreshes it. */
    void setArtworkKeys (Keys keys);
    /** The key of a cell, "" beyond the list. */
    juce::String getKeyAt (int index) const;

    /** The keys waiting for a picture, oldest first (a copy). */
    juce::StringArray getPendingKeys() const;
    /** The thumbnail made for a key, or a null image while there is none. */
    juce::Image getThumbnail (const juce::String& key) const;
    int getNumThumbnails() const  { return cache.size(); }

    /** Raised on the message thread after new thumbnails arrived. */
    boost::signals2::signal<void()> thumbnailsChanged;

    int getNumItems() override;
    juce::Component* refreshComponentForItem (int index, bool selected, juce::Component* existing) override;
    int getItemWidth() override   { return thumbnailSize; }
    int getItemHeight() override  { return thumbnailSize; }

    /** The thumbnail of an encoded picture: its longer side scaled to 160, the aspect kept; a
        cleared 160 x 160 image for no bytes or bytes that are no picture. */
    static juce::Image makeThumbnail (const juce::MemoryBlock* encoded);

private:
    void run() override;
    void handleAsyncUpdate() override;
    void requestKey (const juce::String& key);

    Keys keys;
    LookupCache cache { cacheCapacity };

    juce::CriticalSection pendingLock;
    std::deque<juce::String> pending;

    juce::CriticalSection providerLock;
    ImageProvider imageProvider;

    JUCE_DECLARE_NON_COPYABLE (AlbumViewModel)
};
