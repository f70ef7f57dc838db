#include "metadata/parser/QLMetadataParser.h"

#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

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

    juce::Array<juce::var> chapters;
    for (int n = 0; n < 1000; ++n)
    {
        const auto key = "CHAPTER" + juce::String::formatted ("%03d", n);
        if (! comments.hasKey (key))
            continue;
        auto* chapter = new juce::DynamicObject();
        chapter->setProperty ("time", comments.getString (key));
        chapter->setProperty ("name", comments.getString (key + "NAME"));
        chapters.add (juce::var (chapter));
    }
    if (! chapters.isEmpty())
        record->setString (juce::JSON::toString (juce::var (chapters), true), "VORB_CHAPTERS");

    record->addEntriesFrom (comments);
}
