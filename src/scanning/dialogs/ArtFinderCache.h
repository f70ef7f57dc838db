#pragma once

#include "QLJuce.h"

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

/** The artwork an import run found per folder: folder path -> encoded picture bytes, where an
    empty block remembers that the folder has no usable picture, so it is searched only once.
    Holds at most `capacity` folders; a new folder goes to the front and the back one falls out.
    Not locked: the scan jobs use it under the dialog's artwork lock. */
class ArtFinderCache
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;

    explicit ArtFinderCache (size_t capacity);

    /** The block stored for the folder, or null; the order is left as it is. */
    Block get (const juce::String& folder) const;
    /** Stores a folder at the front; a folder already stored only moves to the front and keeps its block. */
    void put (const juce::String& folder, Block block);
    size_t size() const  { return entries.size(); }

private:
    struct Entry
    {
        std::string folder;
        Block block;
    };

    using Entries = boost::multi_index_container<
        Entry,
        boost::multi_index::indexed_by<
            boost::multi_index::sequenced<>,
            boost::multi_index::hashed_unique<boost::multi_index::member<Entry, std::string, &Entry::folder>>>>;

    size_t capacity;
    Entries entries;
};
