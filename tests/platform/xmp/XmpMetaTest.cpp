/*
 * Checks XmpMeta by setting properties or parsing packet text, then serialising and reading the
 * values back. Two tests hand the packet to a second XmpMeta, so the writer and the parser must
 * agree; others look at the packet text itself, where leftovers or a missing wrapper would show.
 * Malformed input and misuse are expected to raise XmpError. The last tests cover the date text
 * with its zone and the start-up count, which must be balanced by as many calls to terminate.
 */
#include "QLTestSupport.h"

#include "platform/xmp/XmpMeta.h"

using namespace xmp;

namespace
{
// Puts a two-item ordered array beside two properties of another namespace, one written as an
// attribute (foo:kept) and one as an element (foo:other), so that a change to the array can be
// shown to leave both forms alone.
std::string packetWithPublishers()
{
    // The three escaped bytes are the UTF-8 byte order mark.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
           " xmlns:foo=\"http://example.com/foo/\" foo:kept=\"yes\">"
           "<dc:publisher><rdf:Seq><rdf:li>One</rdf:li><rdf:li>Two</rdf:li></rdf:Seq></dc:publisher>"
           "<foo:other>stays</foo:other>"
           "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}
}

TEST (XmpMeta, SerialisedPacketReadsBackEveryPropertyForm)
{
    XmpMeta meta;
    // The ampersand and angle brackets have to be escaped in XML, so reading back the same text
    // shows that escaping and unescaping match.
    meta.setProperty (ns::xmpDM, "album", "Doors & <Hinges>");
    meta.setPropertyFloat (ns::xmp, "rating", 4);
    // Only en-US is given, yet the text must also appear under x-default, which is looked for in
    // the packet and read back below.
    meta.setLocalizedText (ns::dc, "title", "en", "en-US", "Creak");
    meta.appendArrayItem (ns::dc, "publisher", arrayOrdered, "Label");

    const auto packet = meta.serializeToBuffer();
    EXPECT_EQ (0u, packet.find ("<?xpacket begin=\"\xEF\xBB\xBF\""));
    EXPECT_NE (std::string::npos, packet.find ("<rdf:Seq>"));
    EXPECT_NE (std::string::npos, packet.find ("xml:lang=\"x-default\""));
    // The end marker must be the very last bytes: its last occurrence starts exactly one marker
    // length before the end of the packet.
    EXPECT_EQ (packet.size() - std::strlen ("<?xpacket end=\"w\"?>"), packet.rfind ("<?xpacket end=\"w\"?>"));
    // Whitespace padding between the packet body and its end marker lets the packet grow in place.
    const auto bodyEnd = packet.rfind ("</x:xmpmeta>") + std::strlen ("</x:xmpmeta>");
    const auto padding = packet.substr (bodyEnd, packet.rfind ("<?xpacket end") - bodyEnd);
    EXPECT_GE (padding.size(), 2000u);
    EXPECT_EQ (std::string::npos, padding.find_first_not_of (" \n"));

    XmpMeta reread;
    reread.parseFromBuffer (packet.data(), packet.size());
    std::string value;
    // The string is reused for each read, so a failed read ends the test before an earlier value
    // can be compared.
    ASSERT_TRUE (reread.getProperty (ns::xmpDM, "album", value));
    EXPECT_EQ ("Doors & <Hinges>", value);
    ASSERT_TRUE (reread.getProperty (ns::xmp, "rating", value));
    // The float is stored as text with six decimals, so 4 reads back as 4.000000 and not as 4.
    EXPECT_EQ ("4.000000", value);
    ASSERT_TRUE (reread.getLocalizedText (ns::dc, "title", "x-default", value));
    EXPECT_EQ ("Creak", value);
    ASSERT_TRUE (reread.getLocalizedText (ns::dc, "title", "en-US", value));
    EXPECT_EQ ("Creak", value);
    EXPECT_EQ (1, reread.countArrayItems (ns::dc, "publisher"));
}

TEST (XmpMeta, ParsedPacketKeepsForeignPropertiesAndReplacesArrays)
{
    const auto input = packetWithPublishers();
    XmpMeta meta;
    meta.parseFromBuffer (input.data(), input.size());
    // Shows that both items were parsed; without this, the count of one further down would prove
    // little about the replacement.
    EXPECT_EQ (2, meta.countArrayItems (ns::dc, "publisher"));

    // Appending alone would give three items, One, Two and Mine. Deleting the property first makes
    // the append start a new array.
    meta.deleteProperty (ns::dc, "publisher");
    meta.appendArrayItem (ns::dc, "publisher", arrayOrdered, "Mine");

    XmpMeta reread;
    const auto packet = meta.serializeToBuffer();
    reread.parseFromBuffer (packet.data(), packet.size());
    std::string value;
    EXPECT_EQ (1, reread.countArrayItems (ns::dc, "publisher"));
    // Array items are numbered from 1, so this is the first and only item.
    ASSERT_TRUE (reread.getArrayItem (ns::dc, "publisher", 1, value));
    EXPECT_EQ ("Mine", value);
    ASSERT_TRUE (reread.getProperty ("http://example.com/foo/", "kept", value));
    EXPECT_EQ ("yes", value);
    ASSERT_TRUE (reread.getProperty ("http://example.com/foo/", "other", value));
    EXPECT_EQ ("stays", value);
}

// The old value is an attribute of rdf:Description. If setting the property only added an element,
// the packet would carry both values.
TEST (XmpMeta, AttributeFormPropertyIsReplacedNotDuplicated)
{
    const std::string input = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                              "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Old\"/>"
                              "</rdf:RDF></x:xmpmeta>";
    XmpMeta meta;
    meta.parseFromBuffer (input.data(), input.size());
    meta.setProperty (ns::xmp, "CreatorTool", "New");

    const auto packet = meta.serializeToBuffer();
    // The raw text is searched because a getter returns one value and would not reveal a second
    // copy.
    EXPECT_EQ (std::string::npos, packet.find ("Old"));
    std::string value;
    ASSERT_TRUE (meta.getProperty (ns::xmp, "CreatorTool", value));
    EXPECT_EQ ("New", value);
}

TEST (XmpMeta, BadPacketsRaiseErrors)
{
    struct Case { std::string text; int id; };
    // The first text is not well-formed XML; the second is, but holds no RDF element, so the two
    // must be told apart by their error ids.
    const Case cases[] = {
        { "not xml at all <", badXML },
        { "<root><child/></root>", badRDF },
    };
    for (auto& c : cases)
    {
        XmpMeta meta;
        try
        {
            meta.parseFromBuffer (c.text.data(), c.text.size());
            // Reached only when the parse returns without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << c.text;
        }
        catch (const XmpError& e)
        {
            EXPECT_EQ (c.id, e.id) << c.text;
        }
    }

    XmpMeta meta;
    meta.setProperty (ns::dc, "simple", "x");
    // The property already holds plain text, so appending must throw and not turn it into an
    // array.
    EXPECT_THROW (meta.appendArrayItem (ns::dc, "simple", arrayOrdered, "y"), XmpError);
    EXPECT_THROW (meta.setProperty ("http://unknown.example/", "p", "v"), XmpError);
}

TEST (XmpMeta, BareRdfPacketIsRehomedUnderXmpmeta)
{
    const std::string input = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                              "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>audio/wav</dc:format></rdf:Description>"
                              "</rdf:RDF>";
    XmpMeta meta;
    meta.parseFromBuffer (input.data(), input.size());
    const auto packet = meta.serializeToBuffer();
    // The input starts at rdf:RDF, so the wrapper found here can only come from the serialiser.
    EXPECT_NE (std::string::npos, packet.find ("<x:xmpmeta"));
    std::string value;
    ASSERT_TRUE (meta.getProperty (ns::dc, "format", value));
    EXPECT_EQ ("audio/wav", value);
}

TEST (XmpDateTime, IsoTextCarriesZone)
{
    XmpDateTime d;
    d.year = 2019; d.month = 5; d.day = 3; d.hour = 10; d.minute = 20; d.second = 30;
    // With the zone fields left at their defaults the text ends in Z.
    EXPECT_EQ ("2019-05-03T10:20:30Z", d.toIso8601());
    d.tzSign = 1; d.tzHour = 2;
    EXPECT_EQ ("2019-05-03T10:20:30+02:00", d.toIso8601());
    // The sign is held apart from the hour and minute, which stay positive: -1, 5 and 30 give
    // -05:30.
    d.tzSign = -1; d.tzHour = 5; d.tzMinute = 30;
    EXPECT_EQ ("2019-05-03T10:20:30-05:30", d.toIso8601());

    // Berlin is ahead of UTC in winter and summer alike, so the sign is 1 whatever the date of the
    // run.
    qltest::ScopedTimeZone berlin ("Europe/Berlin");
    const auto now = XmpDateTime::now();
    EXPECT_EQ (1, now.tzSign);
}

TEST (XmpStartUp, InitializeIsCounted)
{
    // The count may already be above zero in this process, so the checks are relative to it.
    const int before = initializeCount();
    EXPECT_TRUE (initialize());
    EXPECT_TRUE (initialize());
    EXPECT_EQ (before + 2, initializeCount());
    // Each successful initialize needs its own terminate; with one left out, the count would stay
    // raised for whatever runs next.
    terminate();
    terminate();
    EXPECT_EQ (before, initializeCount());
}
