#pragma once

#include "QLJuce.h"

#include <map>

/**
    The readers of a graphics pack: a zip file whose entries "<folder>/<key>.png" are bitmap icons
    and "<folder>/<key>.svg" vector icons. The packs of Resources come with the program; the
    category icons (ucsicons.zip) are the user's own file, so nothing in an entry is trusted: an
    entry is inflated no further than the size it claims, which may be at most maxEntryBytes (an
    entry that inflates past its claim is passed over), bitmaps decode through the bounded
    decoder, and SVG text through the walked XML reader before the framework builds a drawable.
    An entry that fails is passed over; the others are read. A pack that is no regular file
    within maxPackBytes is not read at all (one log line).
*/
class QLGraphicsPack
{
public:
    /** The most an entry may claim to inflate to: a few bytes of a pack can claim gigabytes. */
    static constexpr juce::int64 maxEntryBytes = 64 * 1024 * 1024;

    /** The most a pack may hold: it is read whole, as a regular file, before its entries are. */
    static constexpr juce::int64 maxPackBytes = 256 * 1024 * 1024;

    /** The key of an entry "<folder>/<key>.<extension>": what follows the first "/" up to the
        last "."; empty when the folder (compared exactly) or the extension (any case) differ. */
    static juce::String entryKey (const juce::String& entryName, const juce::String& folder, const juce::String& extension);

    /** The entry's bytes, whole; false (and nothing) for one that claims more than maxEntryBytes,
        inflates past its claim or does not read. */
    static bool readEntry (juce::ZipFile& zip, int index, juce::MemoryBlock& bytes);

    /** The PNG pictures under the folder, by key. */
    static std::map<juce::String, juce::Image> readImages (const juce::File& pack, const juce::String& folder);

    /** The outlines of the SVG drawings under the folder, by key; drawings with no outline are
        left out. */
    static std::map<juce::String, juce::Path> readOutlines (const juce::File& pack, const juce::String& folder);

    /** The outlines of an SVG drawing (every path of it and of its nested groups), empty for text
        that is not SVG or holds none. */
    static juce::Path outlineOfSVG (const juce::String& svgText);
};
