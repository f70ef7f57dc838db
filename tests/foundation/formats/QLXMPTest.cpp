/*
 * Builds XMP packets from a metadata record, optionally on top of an existing packet, and parses
 * each result again to see what was stored. Going through the parser keeps the checks independent
 * of how the packet is laid out as text. The tests cover the values written for an empty record,
 * the mapping of record fields to XMP properties, and what happens to an existing packet that is
 * valid, broken or empty.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/xmp/XmpMeta.h"

namespace
{
// The packet is dereferenced without a check, so this is only for calls that are expected to
// succeed.
std::unique_ptr<xmp::XmpMeta> reread (const std::unique_ptr<juce::MemoryBlock>& packet)
{
    auto meta = std::make_unique<xmp::XmpMeta>();
    meta->parseFromBuffer (static_cast<const char*> (packet->getData()), packet->getSize());
    return meta;
}

// The marker keeps a missing property distinct from one that is present but empty.
std::string property (const xmp::XmpMeta& meta, const char* ns, const char* name)
{
    std::string value;
    return meta.getProperty (ns, name, value) ? value : std::string ("<absent>");
}

// The title is stored as a set of language alternatives, so it needs the localised lookup and not
// getProperty.
std::string title (const xmp::XmpMeta& meta)
{
    std::string value;
    return meta.getLocalizedText (xmp::ns::dc, "title", "en-US", value) ? value : std::string ("<absent>");
}

const std::string twoPublishers =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:publisher><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:publisher>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST (MakeXmpPacket, AlwaysWritesToolAndDates)
{
    auto packet = makeXmpPacket (boost::make_shared<QLCFDictionary>(), nullptr);
    ASSERT_NE (nullptr, packet);
    auto meta = reread (packet);
    EXPECT_EQ ("Quillon Razi", property (*meta, xmp::ns::xmp, "CreatorTool"));
    EXPECT_NE ("<absent>", property (*meta, xmp::ns::xmp, "MetadataDate"));
    // Both dates have to be the same text, so one moment must serve for the two.
    EXPECT_EQ (property (*meta, xmp::ns::xmp, "MetadataDate"), property (*meta, xmp::ns::xmp, "ModifyDate"));
    EXPECT_EQ ("<absent>", title (*meta));
}

TEST (MakeXmpPacket, MapsFieldsWithTheirFallbacks)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Door", "FXName");
    record->setString ("Track", "TrackTitle");
    record->setInt (4, "Rating");
    record->setString ("note", "UserComments");
    record->setString ("Lib", "Library");
    record->setString ("Designer X", "Designer");
    record->setString ("DOORS", "Category");

    auto meta = reread (makeXmpPacket (record, nullptr));
    EXPECT_EQ ("Door", title (*meta));
    // The rating goes in as the integer 4 and comes out as a decimal with six places.
    EXPECT_EQ ("4.000000", property (*meta, xmp::ns::xmp, "rating"));
    EXPECT_EQ ("note", property (*meta, xmp::ns::xmpDM, "comment"));
    EXPECT_EQ ("note", property (*meta, xmp::ns::xmpDM, "logComment"));
    EXPECT_EQ ("Lib", property (*meta, xmp::ns::xmpDM, "album"));
    EXPECT_EQ ("Designer X", property (*meta, xmp::ns::xmpDM, "artist"));
    EXPECT_EQ ("DOORS", property (*meta, xmp::ns::xmpDM, "genre"));

    // A name made only of spaces counts as missing, and the title falls back to TrackTitle.
    record->setString ("   ", "FXName");
    EXPECT_EQ ("Track", title (*reread (makeXmpPacket (record, nullptr))));
}

TEST (MakeXmpPacket, PublisherReplacesTheExistingArrayOnlyWhenUsable)
{
    const juce::MemoryBlock existing (twoPublishers.data(), twoPublishers.size());

    // A record without a publisher leaves the array of the existing packet alone.
    auto without = reread (makeXmpPacket (boost::make_shared<QLCFDictionary>(), &existing));
    EXPECT_EQ (2, without->countArrayItems (xmp::ns::dc, "publisher"));

    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Mine", "Publisher");
    auto with = reread (makeXmpPacket (record, &existing));
    // One item, not three: the new publisher takes the place of A and B and is not appended to
    // them.
    ASSERT_EQ (1, with->countArrayItems (xmp::ns::dc, "publisher"));
    std::string value;
    // XMP arrays count from 1.
    ASSERT_TRUE (with->getArrayItem (xmp::ns::dc, "publisher", 1, value));
    EXPECT_EQ ("Mine", value);
}

TEST (MakeXmpPacket, InvalidExistingPacketGivesNull)
{
    const juce::MemoryBlock broken ("<not xmp", 8);
    EXPECT_EQ (nullptr, makeXmpPacket (boost::make_shared<QLCFDictionary>(), &broken));
    // A block without bytes is treated like having no existing packet, unlike the unreadable one
    // above.
    const juce::MemoryBlock empty;
    EXPECT_NE (nullptr, makeXmpPacket (boost::make_shared<QLCFDictionary>(), &empty));
}
