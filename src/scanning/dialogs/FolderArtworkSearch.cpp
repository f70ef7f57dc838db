#include "scanning/dialogs/FolderArtworkSearch.h"

#include "foundation/files/FolderEntries.h"
#include "platform/files/RegularFileRead.h"
#include "scanning/gateway/QLScanArtwork.h"

#include <boost/make_shared.hpp>

#include <chrono>

namespace
{
/** The names a folder picture may have: "*.jpg", "*.png" or "*.jpeg", letter case as the file
    system's (names on Linux are told apart by case). */
bool isPictureName (const juce::String& name)
{
    for (const char* pattern : { "*.jpg", "*.png", "*.jpeg" })
        if (name.matchesWildcard (pattern, ! juce::File::areFileNamesCaseSensitive()))
            return true;
    return false;
}
}

FolderArtworkSearch::FolderArtworkSearch() : cache (100) {}

boost::shared_ptr<juce::MemoryBlock> FolderArtworkSearch::find (const juce::File& folder, const std::atomic<bool>& stopped,
                                                                juce::StringArray& notRead)
{
    const auto key = folder.getFullPathName();
    {
        std::unique_lock<std::mutex> sl (lock);
        for (;;)
        {
            if (auto cached = cache.get (key))
                return cached->getSize() > 0 ? cached : boost::shared_ptr<juce::MemoryBlock>();
            if (beingRead.count (key) == 0)
                break;
            if (stopped.load())
                return {};
            read.wait_for (sl, std::chrono::milliseconds (50));
        }
        beingRead.insert (key);
    }

    boost::shared_ptr<juce::MemoryBlock> block;
    for (const auto& entry : listFolderEntries (folder, false))
    {
        // Each entry's kind comes from the listing itself, so that only a picture's name costs
        // more than the name: juce's search asked the file system about every file of the folder.
        // What is no folder goes on to the read, which tells a FIFO or a broken link from a file.
        if (entry.isDirectory || ! entry.nameIsUtf8 || ! isPictureName (entry.name))
            continue;
        const auto image = folder.getChildFile (entry.name);
        // A name is no promise: only a regular file of a picture's size is read.
        juce::MemoryBlock bytes;
        const auto outcome = qlfiles::readRegularFile (image, maxPictureBytes, bytes);
        if (outcome != qlfiles::ReadOutcome::read)
        {
            if (outcome != qlfiles::ReadOutcome::missing)
                notRead.add ("Folder picture not read: " + image.getFullPathName() + " "
                             + qlfiles::describe (outcome, maxPictureBytes));
            continue;
        }

        if (auto picture = QLScanArtwork::fitted (bytes))
            block = boost::make_shared<juce::MemoryBlock> (std::move (*picture));
        break;   // the folder's first picture is its picture, usable or not
    }

    {
        const std::lock_guard<std::mutex> sl (lock);
        // A folder without a picture is remembered too, so that its other files do not search again.
        cache.put (key, block != nullptr && block->getSize() > 0 ? block : boost::make_shared<juce::MemoryBlock>());
        beingRead.erase (key);
    }
    read.notify_all();
    return block != nullptr && block->getSize() > 0 ? block : boost::shared_ptr<juce::MemoryBlock>();
}
