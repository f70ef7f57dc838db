/*
 * Lays a record's fields over the properties of an existing XMP packet and serialises the result.
 * makeXmpPacket loads the old packet into one XmpMeta, stamps the tool name and dates, then sets a
 * property only when the record has a usable field for it, so an empty field leaves the old
 * property standing. An xmp::XmpError thrown on the way becomes a null result.
 */
#include "foundation/formats/QLXMP.h"

#include "app/identity/QLApplicationName.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "platform/xml/QLXmlSource.h"
#include "platform/xmp/XmpMeta.h"

namespace
{
/** The first usable field of the two, or nothing. */
juce::String pick (const boost::shared_ptr<QLCFDictionary>& record, const char* first, const char* second = nullptr)
{
    if (hasNonEmptyValue (record, first))
        return record->getString (first, {});
    if (second != nullptr && hasNonEmptyValue (record, second))
        return record->getString (second, {});
    return {};
}

std::string utf8 (const juce::String& text)  { return text.toStdString(); }
}

void QLXMP::initialise()
{
    if (! xmp::initialize())
        jassertfalse;
}

std::unique_ptr<juce::MemoryBlock> makeXmpPacket (const boost::shared_ptr<QLCFDictionary>& record,
                                                  const juce::MemoryBlock* existingPacket)
{
    try
    {
        xmp::XmpMeta meta;
        // The old packet must be loaded before any property is set, so that the record's values
        // win. A null or zero-length packet simply starts from an empty meta.
        if (existingPacket != nullptr && existingPacket->getSize() > 0)
            meta.parseFromBuffer (static_cast<const char*> (existingPacket->getData()), existingPacket->getSize());

        // Taken once so that both dates carry the same instant.
        const auto now = xmp::XmpDateTime::now();
        meta.setProperty (xmp::ns::xmp, "CreatorTool", utf8 (getQLApplicationName()));
        meta.setPropertyDate (xmp::ns::xmp, "MetadataDate", now);
        meta.setPropertyDate (xmp::ns::xmp, "ModifyDate", now);

        if (record != nullptr)
        {
            if (auto description = pick (record, "Description"); description.isNotEmpty())
                meta.setLocalizedText (xmp::ns::dc, "description", "en", "en-US", utf8 (description));

            if (auto publisher = pick (record, "Publisher"); publisher.isNotEmpty())
            {
                // The publisher is an array: appending alone would add another entry at each
                // rewrite, so the old entries go first and exactly one remains.
                meta.deleteProperty (xmp::ns::dc, "publisher");
                meta.appendArrayItem (xmp::ns::dc, "publisher", xmp::arrayOrdered, utf8 (publisher));
            }

            // FXName wins when both are filled; with FXName empty and TrackTitle "Rain", the title
            // becomes "Rain".
            if (auto title = pick (record, "FXName", "TrackTitle"); title.isNotEmpty())
                meta.setLocalizedText (xmp::ns::dc, "title", "en", "en-US", utf8 (title));

            if (hasNonEmptyValue (record, "Rating"))
                meta.setPropertyFloat (xmp::ns::xmp, "rating", (double) record->getInt ("Rating", 0));

            if (auto notes = pick (record, "Notes", "UserComments"); notes.isNotEmpty())
            {
                meta.setProperty (xmp::ns::xmpDM, "comment", utf8 (notes));
                meta.setProperty (xmp::ns::xmpDM, "logComment", utf8 (notes));
            }

            // Each value is picked before the loop runs, the first field named taking precedence;
            // those that come back empty are skipped below, which keeps the packet's own value.
            const std::pair<const char*, juce::String> simple[] = {
                { "album", pick (record, "CDTitle", "Library") },
                { "artist", pick (record, "Artist", "Designer") },
                { "composer", pick (record, "Composer") },
                { "genre", pick (record, "CategoryFull", "Category") },
                { "instrument", pick (record, "FeaturedInstrument") },
                { "key", pick (record, "Key") },
            };
            for (auto& [property, value] : simple)
                if (value.isNotEmpty())
                    meta.setProperty (xmp::ns::xmpDM, property, utf8 (value));
        }

        const auto packet = meta.serializeToBuffer();
        // An empty serialisation counts as failure, so a non-null result always holds bytes.
        if (packet.empty())
            return nullptr;
        return std::make_unique<juce::MemoryBlock> (packet.data(), packet.size());
    }
    catch (const xmp::XmpError& error)
    {
        // Only malformed XML is logged; other XMP errors are visible to the caller just as null.
        if (error.id == xmp::badXML)
            QLXmlSource::logRefusal (QLUTF8Text::toString (error.what()));
        return nullptr;
    }
}
