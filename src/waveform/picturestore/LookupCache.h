#pragma once

#include "QLJuce.h"

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>

/**
    A small thread-safe picture store shared by the results list's waveform pictures, row
    artwork and spectrogram thumbnails: 64-bit key to image, at most `capacity` entries, the one
    stored longest ago forgotten first. Storing an existing key makes it the newest but keeps its
    first image; lookups do not change the order. Every operation takes the lock.
*/
class LookupCache
{
public:
    explicit LookupCache (int capacity);
    ~LookupCache();

    void put (std::uint64_t key, const juce::Image& image);
    /** The stored image, or a null image. */
    juce::Image get (std::uint64_t key) const;
    void clear();
    int size() const;
    int getCapacity() const noexcept  { return capacity; }

    /** The 64-bit text hash that keys pictures by path: h = h * 101 + code point, from 0,
        wrapping. */
    static std::uint64_t hashText (const juce::String& text) noexcept;

private:
    struct Entry
    {
        std::uint64_t key;
        juce::Image image;
    };

    using Entries = boost::multi_index_container<
        Entry,
        boost::multi_index::indexed_by<
            boost::multi_index::sequenced<>,
            boost::multi_index::hashed_unique<boost::multi_index::member<Entry, std::uint64_t, &Entry::key>>>>;

    mutable juce::CriticalSection lock;
    Entries entries;
    const int capacity;

    JUCE_DECLARE_NON_COPYABLE (LookupCache)
};
