#include "metadata/id3/ID3Reader.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/ID3Interface.h"
#include "metadata/id3/TagLibID3Reader.h"

template <>
bool ID3Reader<TagLibID3Reader>::readAudioProperties()
{
    const auto values = reader->getAudioProperties();
    if (values.getNumProperties() == 0)
        return false;
    for (int i = 0; i < values.getNumProperties(); ++i)
    {
        const auto name = values.getPropertyName (i);
        metadataValues.setProperty (name, values.getProperty (name), nullptr);
    }
    return true;
}

template <>
void ID3Reader<TagLibID3Reader>::readNativeMetadata()
{
    // A file the tag reader left unread (no MP3 at all) has no tree, and nothing else to read.
    const auto tree = reader->getFrameTree();
    if (! tree.isValid())
        return;

    {
        juce::MemoryOutputStream out (256);
        tree.writeToStream (out);
        if (out.getDataSize() > 0)
            chunks.set ("ID3VT", out.getMemoryBlock());
    }

    fillRecordFromID3Tree (tree, chunkMetadata);

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        // The names are shared by every reading thread: one copy of each, the key not copied.
        const auto name = tree.getPropertyName (i);
        // Frames without an id3lib name have no record key of their own; they are left out
        // rather than piling up under an empty key.
        const auto& key = id3RecordKeyForFrame (name.toString());
        if (key.isNotEmpty())
            chunkMetadata->setVar (tree.getProperty (name), key);
    }

    static const juce::Identifier tpe4Name ("TPE4");
    const auto tpe4 = tree.getProperty (tpe4Name).toString();
    if (tpe4.isNotEmpty())
        chunks.set ("QLXL", qlxlBodyFromText (tpe4));

    chunkMetadata->setString (reader->getGenre(), "Category");

    if (auto cover = reader->getFrontCover())
        chunkMetadata->setData (*cover, "Picture");
}
