/*
 * Keeps images in one container with two indexes: a sequence ordered from newest to oldest and a
 * hash for lookup by key. Storing works at the front of the sequence and evicts from its back.
 */
#include "waveform/picturestore/LookupCache.h"

LookupCache::LookupCache (int maxEntries)
    : capacity (juce::jmax (1, maxEntries))
{
}

LookupCache::~LookupCache()
{
    clear();
}

void LookupCache::put (std::uint64_t key, const juce::Image& image)
{
    const juce::ScopedLock sl (lock);
    auto& byKey = entries.get<1>();
    auto found = byKey.find (key);
    if (found != byKey.end())
    {
        // project turns the hash iterator into the sequence iterator that relocate needs.
        entries.relocate (entries.begin(), entries.project<0> (found));
        return;
    }

    entries.push_front ({ key, image });
    while ((int) entries.size() > capacity)
        entries.pop_back();
}

juce::Image LookupCache::get (std::uint64_t key) const
{
    const juce::ScopedLock sl (lock);
    const auto& byKey = entries.get<1>();
    auto found = byKey.find (key);
    return found != byKey.end() ? found->image : juce::Image();
}

void LookupCache::clear()
{
    const juce::ScopedLock sl (lock);
    entries.clear();
}

int LookupCache::size() const
{
    const juce::ScopedLock sl (lock);
    return (int) entries.size();
}

// "ab" gives 97 * 101 + 98 = 9895; empty text gives 0.
std::uint64_t LookupCache::hashText (const juce::String& text) noexcept
{
    std::uint64_t hash = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        hash = hash * 101u + (std::uint64_t) p.getAndAdvance();
    return hash;
}
