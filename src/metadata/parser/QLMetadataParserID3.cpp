/*
 * Moves ISRC and ID3 data between a record and the chunk store. Reading a tag chunk first picks a
 * library by the tag's version and by whether id3lib can take it, then turns the tag into a frame
 * tree that fills the record; writing goes the other way, from record keys to id3lib frames to one
 * rendered "ID3 " body. The two ID3 readers catch whatever is thrown and log it, so values stored
 * before a failure stay in the record.
 */
#include "metadata/parser/QLMetadataParser.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/id3/ID3Interface.h"
#include "metadata/id3/ID3LibImpl.h"
#include "metadata/id3/TagLibID3Reader.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <id3/globals.h>

namespace
{
// Only writes to the log; the caller carries on after it.
void parserID3Assertion (const juce::String& what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/QLMetadataParser: " + what);
}
}

void QLMetadataParser::writeAxml (Record record, KeyedMemoryBlock& chunks)
{
    if (record == nullptr)
        return;
    const auto isrc = record->getString ("ISRC");
    if (isrc.isEmpty())
        return;

    const auto text = "<ebucore:ebuCoreMain xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                      "xmlns:ebucore=\"urn:ebu:metadata-schema:ebuCore_2012\">"
                      "<ebucore:coreMetadata><ebucore:identifier typeLabel=\"GUID\" "
                      "typeDefinition=\"Globally Unique Identifier\" formatLabel=\"ISRC\" "
                      "formatDefinition=\"International Standard Recording Code\" "
                      "formatLink=\"http://www.ebu.ch/metadata/cs/ebu_IdentifierTypeCodeCS.xml#3.7\">"
                      "<dc:identifier>ISRC:" + isrc + "</dc:identifier></ebucore:identifier>"
                      "</ebucore:coreMetadata></ebucore:ebuCoreMain>";

    // Readers expect room behind the text; the body is twice its length, the rest zero bytes.
    juce::MemoryBlock body (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The temporary zero block lives until the end of this statement, and append copies from it. A
    // 500-byte text therefore gives a 1000-byte body.
    body.append (juce::MemoryBlock (text.getNumBytesAsUTF8(), true).getData(), text.getNumBytesAsUTF8());
    chunks.set ("axml", body);
}

void QLMetadataParser::readID3Chunk (const KeyedMemoryBlock& chunks, Record record)
{
    if (record == nullptr)
        return;
    try
    {
        bool lowerCase = false;
        auto block = chunks.get ("ID3 ");
        if (block == nullptr)
        {
            // The lower-case chunk is looked up only when "ID3 " is absent; the flag matters
            // below, where the two bodies are laid out differently.
            block = chunks.get ("id3 ");
            lowerCase = block != nullptr;
        }
        if (block == nullptr)
            return;

        const auto* bytes = static_cast<const juce::uint8*> (block->getData());
        // Shared by the two cases that bypass id3lib. An invalid tree leaves the record as it was,
        // and the picture is stored only when the tree holds it as binary data.
        auto readThroughTagLib = [&record] (std::shared_ptr<juce::MemoryBlock> tagBytes)
        {
            const auto tree = readID3TagFromMemory (tagBytes);
            if (! tree.isValid())
                return;
            fillRecordFromID3Tree (tree, record);
            if (const auto* picture = tree.getProperty ("Picture").getBinaryData())
                record->setData (*picture, "Picture");
        };

        // Byte 3 of an ID3v2 tag is its major version. The size is tested first so that a shorter
        // body is not read past its end.
        if (block->getSize() >= 4 && bytes[3] == 4)
            return readThroughTagLib (block);

        // Without this check the size_t subtraction below would wrap for a body shorter than four
        // bytes.
        if (lowerCase && block->getSize() <= 4)
            return;
        // An "id3 " body carries four bytes ahead of the tag, so a 104-byte body yields a copied
        // 100-byte tag. An "ID3 " body is used as it is, without a copy.
        const auto tagBytes = lowerCase ? std::make_shared<juce::MemoryBlock> (bytes + 4, block->getSize() - 4) : block;

        // Tags id3lib cannot be given safely (damaged sizes, compressed frames) are read by TagLib.
        if (! ID3LibImpl::isSafeToParse (tagBytes->getData(), tagBytes->getSize()))
            return readThroughTagLib (tagBytes);

        ID3LibImpl tag;
        tag.parseTag (*tagBytes);

        const auto tree = tag.toValueTree();
        if (tree.isValid())
        {
            fillRecordFromID3Tree (tree, record);
            // Set after the frames, so the genre id3lib reports replaces any "Category" already in
            // the record.
            record->setString (tag.getGenre(), "Category");
        }
        if (auto cover = tag.getFrontCover())
            record->setData (*cover, "Picture");
    }
    catch (...)
    {
        parserID3Assertion ("reading the ID3 chunk failed");
    }
}

void QLMetadataParser::writeID3Chunk (Record record, KeyedMemoryBlock& chunks)
{
    if (record == nullptr)
        return;

    ID3LibImpl tag;
    for (auto& key : record->getAllKeys())
    {
        if (! hasNonEmptyValue (record, key))
            continue;

        // Brings the accepted spellings to id3lib's names: "Picture" becomes "ID3_PICTURE" and
        // then "ID3FID_PICTURE", and "ID3_TITLE" becomes "ID3FID_TITLE". A key already starting
        // with "ID3FID_" does not match "ID3_" and passes unchanged; other keys are skipped.
        juce::String name = key == "Picture" ? juce::String ("ID3_PICTURE") : key;
        if (name.startsWith ("ID3_"))
            name = "ID3FID_" + name.substring (4);
        else if (! name.startsWith ("ID3FID_"))
            continue;

        const auto kind = frameKindFromName (name);
        if (kind == 0)
            continue;

        if (kind == ID3FID_PICTURE)
        {
            if (auto picture = record->getData (key.startsWith ("ID3") ? key : juce::String ("Picture")))
                if (picture->getSize() > 0)
                    tag.setFrontCover (*picture);
        }
        else
        {
            tag.setTextFrame (kind, record->getString (key), false);
        }
    }

    // When nothing is rendered, an "ID3 " chunk already in the store stays there.
    if (auto rendered = tag.renderTag())
        chunks.set ("ID3 ", *rendered);
    else
        parserID3Assertion ("the ID3 chunk rendered nothing");
}

void QLMetadataParser::readID3Frames (const KeyedMemoryBlock& chunks, Record record)
{
    if (record == nullptr)
        return;
    try
    {
        const auto block = chunks.get ("ID3VT");
        if (block == nullptr)
            return;
        const auto tree = juce::ValueTree::readFromData (block->getData(), block->getSize());

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto id = tree.getPropertyName (i);
            // A frame without an id3lib name has no key of its own; it is left out.
            const auto& key = id3RecordKeyForFrame (id.toString());
            if (key.isEmpty())
                continue;

            // The property's own type picks the setter, so numbers stay numbers in the record.
            // Kinds without a setter here, such as arrays or binary data, are logged and skipped,
            // and the loop goes on with the next frame.
            const auto& value = tree.getProperty (id);
            if (value.isVoid())
                record->setNull (key);
            else if (value.isInt() || value.isBool())
                record->setInt ((int) value, key);
            else if (value.isInt64())
                record->setInt64 ((juce::int64) value, key);
            else if (value.isDouble())
                record->setDouble ((double) value, key);
            else if (value.isString())
                record->setString (value.toString(), key);
            else
                parserID3Assertion ("frame value of an unknown kind under " + id.toString());
        }
    }
    catch (...)
    {
        parserID3Assertion ("reading the ID3 frames failed");
    }
}
