#pragma once

#include "scanning/dialogs/ArtFinderCache.h"
#include "scanning/gateway/QLScanArtwork.h"

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

/** The folder pictures of one import run: the encoded picture of a folder's first image (at
    most 512 x 512), searched once per folder and cached, for the scan jobs of every pool thread.
    Owned by the run's QLScanRunLink, so that a job abandoned in a hung read still finds it whole
    when the read returns. */
class FolderArtworkSearch
{
public:
    FolderArtworkSearch();

    /** The folder's picture, or null when it has none. Only a regular file of at most
        maxPictureBytes is read (a FIFO, a device or a larger file is passed over, its line added
        to notRead). One job reads a folder's picture while the others of that folder wait for
        its answer; no lock is held over the read, and the waiting jobs give up once `stopped`. */
    boost::shared_ptr<juce::MemoryBlock> find (const juce::File& folder, const std::atomic<bool>& stopped,
                                               juce::StringArray& notRead);

    static constexpr juce::int64 maxPictureBytes = (juce::int64) QLScanArtwork::maxPictureBytes;

private:
    ArtFinderCache cache;
    // Every job takes it: a plain mutex, since a juce::CriticalSection hands itself over to each
    // waiter in turn, which queued the jobs one behind another.
    std::mutex lock;
    std::set<juce::String> beingRead;   // folders whose picture a job is reading, under lock
    std::condition_variable read;       // one of them has been read

    JUCE_DECLARE_NON_COPYABLE (FolderArtworkSearch)
};
