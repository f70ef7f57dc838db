/*
 * Keeps one set of entries under two indexes: the hash finds a folder, the sequence decides which
 * one is dropped.
 */
#include "scanning/dialogs/ArtFinderCache.h"

ArtFinderCache::ArtFinderCache (size_t maximum) : capacity (maximum) {}

ArtFinderCache::Block ArtFinderCache::get (const juce::String& folder) const
{
    const auto& byFolder = entries.get<1>();
    const auto found = byFolder.find (folder.toStdString());
    return found == byFolder.end() ? Block() : found->block;
}

void ArtFinderCache::put (const juce::String& folder, Block block)
{
    auto& recency = entries.get<0>();
    // The unique folder index refuses a duplicate, and inserted.first then points at the entry
    // already there.
    const auto inserted = recency.push_front (Entry { folder.toStdString(), block });
    if (! inserted.second)
        recency.relocate (recency.begin(), inserted.first);

    while (entries.size() > capacity)
        recency.pop_back();
}
