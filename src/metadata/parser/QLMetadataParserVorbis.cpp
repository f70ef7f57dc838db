#include "metadata/parser/QLMetadataParser.h"

#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <algorithm>
#include <vector>

void QLMetadataParser::readVorbisComments (const KeyedMemoryBlock& chunks, Record record)
{
    // No lock: the comment table below is a constant, and the comments, the dictionary and the
    // record are this call's own, so a scan's readers parse their files side by side.
    if (record == nullptr)
        return;

    if (auto art = chunks.get ("VORBART"))
        record->setData (*art, "Picture");

    const auto vorb = chunks.get ("VORB");
    if (vorb == nullptr || vorb->getSize() == 0)
        return;

    const auto value = propertyListFromMemoryBlock (*vorb);
    if (value == nullptr)
        return;
    if (CFGetTypeID (value) != CFDictionaryGetTypeID())
    {
        CFRelease (value);
        return;
    }
    QLCFDictionary comments ((CFDictionaryRef) value);

    static const char* const table[][2] = {
        { "ALBUM", "CDTitle" }, { "ARTIST", "Artist" }, { "DESCRIPTION", "Description" }, { "GENRE", "Category" },
        { "PERFORMER", "Performer" }, { "RETAIL DATE", "ReleaseDate" }, { "TITLE", "TrackTitle" },
    };
    for (auto& row : table)
        if (comments.hasKey (row[0]))
            comments.setString (comments.getString (row[0]), row[1]);

    // The chapters CHAPTER000 to CHAPTER999 that are there, in their order: found among the
    // keys once rather than by asking for all thousand (each name made through the C library's
    // wide printf, which takes a lock of its own: the readers of a scan queued on it).
    std::vector<int> numbers;
    for (const auto& name : comments.getAllKeys())
        if (name.length() == 10 && name.startsWith ("CHAPTER") && name.substring (7).containsOnly ("0123456789"))
            numbers.push_back (name.substring (7).getIntValue());
    std::sort (numbers.begin(), numbers.end());

    // Made once: a name made from text is looked up in the framework's pool under its lock.
    static const juce::Identifier timeProperty ("time"), nameProperty ("name");
    juce::Array<juce::var> chapters;
    for (const int n : numbers)
    {
        const auto key = "CHAPTER" + juce::String (n).paddedLeft ('0', 3);
        auto* chapter = new juce::DynamicObject();
        chapter->setProperty (timeProperty, comments.getString (key));
        chapter->setProperty (nameProperty, comments.getString (key + "NAME"));
        chapters.add (juce::var (chapter));
    }
    if (! chapters.isEmpty())
        record->setString (juce::JSON::toString (juce::var (chapters), true), "VORB_CHAPTERS");

    record->addEntriesFrom (comments);
}
