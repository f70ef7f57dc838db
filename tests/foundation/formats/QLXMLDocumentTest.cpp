/*
 * Tests the XML document and element wrappers: parsing with its error code and log line, queries
 * by path, edits and the limits placed on outside text. Text goes in through parseXml, which
 * reports a code, or through parseXmlString, and a refused text gives a null document. Elements
 * are then reached from the root, by name search or by path. The last two tests stand on either
 * side of the limits in QLOutsideXml: one goes past them and expects a logged reason, the other
 * stays within them and expects the content back.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLXMLDocument.h"
#include "platform/xml/QLOutsideXml.h"

TEST (QLXMLDocument, ParseFailuresGiveNullWithCodeAndLogLine)
{
    struct Case { const char* text; const char* log; };
    const Case cases[] = {
        { "", "Document not parsed successfully." },
        { "<!-- only a comment -->", "Document has no root element." },
        { "<?pi only?>", "Document has no root element." },
    };
    for (auto& c : cases)
    {
        qltest::LogCapture log;
        // Starts at a value that no case expects, so the 4 below must have been stored by the
        // parse itself.
        int code = -1;
        EXPECT_EQ (nullptr, parseXml (c.text, -1, "utf8", code)) << c.text;
        EXPECT_EQ (4, code) << c.text;
        EXPECT_TRUE (log.contains (c.log)) << c.text;
    }
}

TEST (QLXMLDocument, MalformedTailIsRepaired)
{
    // SPEED and BWFXML are both left open. The parser recovers, and the NOTE that was complete
    // before the break keeps its content.
    auto doc = parseXmlString ("<BWFXML><NOTE>x</NOTE><SPEED>");
    ASSERT_NE (nullptr, doc);
    EXPECT_EQ ("x", doc->getRoot()->selectFirstNodePlain ("NOTE")->getContent());
}

TEST (QLXMLElement, FindElementsAndQueries)
{
    auto doc = parseXmlString ("<BWFXML><USER>a</USER><TRACK_LIST><TRACK><USER>b</USER></TRACK></TRACK_LIST></BWFXML>");
    ASSERT_NE (nullptr, doc);
    auto root = doc->getRoot();

    // The search goes through all levels and returns document order: a is a direct child of the
    // root, b sits two levels further down.
    auto users = root->findElements ("USER");
    ASSERT_NE (nullptr, users);
    ASSERT_EQ (2, users->size());
    EXPECT_EQ ("a", (*users)[0]->getContent());
    EXPECT_EQ ("b", (*users)[1]->getContent());

    auto track = root->selectFirstNodePlain ("TRACK_LIST/TRACK");
    ASSERT_NE (nullptr, track);
    EXPECT_EQ ("b", track->selectFirstNodePlain ("USER")->getContent());   // relative to the element

    // The expression is valid but yields a number and no nodes, which gives an empty list. A
    // malformed expression gives null, so a caller has to tell the two apart.
    auto numeric = root->selectNodesPlain ("count(//USER)");
    ASSERT_NE (nullptr, numeric);
    EXPECT_TRUE (numeric->isEmpty());
    EXPECT_EQ (nullptr, root->selectNodesPlain ("///["));
    EXPECT_EQ (nullptr, root->selectFirstNodePlain ("MISSING"));
}

TEST (QLXMLElement, EditsEscapeTextAndKeepDuplicateAttributes)
{
    auto doc = parseXmlString ("<root/>");
    auto root = doc->getRoot();

    // Callers pass and receive plain text. Escaping shows only in the serialised form, where the
    // ampersand appears as an entity at the end of this test.
    auto child = root->addTextChild ("NOTE", "a & b <c>");
    EXPECT_EQ ("a & b <c>", child->getContent());
    child->setContent ("x > y & z");
    EXPECT_EQ ("x > y & z", child->getContent());

    root->setAttribute ("id", "1");
    root->setAttribute ("id", "2");
    const auto text = root->toString();
    int attributes = 0;
    // Each search starts one character past the last hit, so the loop counts every occurrence and
    // ends when indexOf returns -1.
    for (int at = text.indexOf ("id=\""); at >= 0; at = text.indexOf (at + 1, "id=\""))
        ++attributes;
    // Setting an attribute that already exists adds a second one and does not replace the first.
    EXPECT_EQ (2, attributes);

    auto empty = root->addChildElement ("EMPTY");
    ASSERT_NE (nullptr, empty);
    EXPECT_TRUE (root->toString().contains ("<EMPTY/>"));
    empty->removeNode();
    EXPECT_FALSE (root->toString().contains ("EMPTY"));

    // This element is created outside the document and appears in the text only after addChild.
    QLXMLElement loose ("LOOSE");
    root->addChild (loose);
    EXPECT_TRUE (root->toString().contains ("<LOOSE/>"));
    EXPECT_TRUE (root->toString().contains ("&amp;"));
}

namespace
{
std::string xmlDocRepeated (const std::string& piece, int times)
{
    std::string text;
    text.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
}

// The first text shows the scale: about 36,000 bytes that would expand to 6000 * 10000 =
// 60,000,000 characters.
TEST (QLXMLDocument, HostileDocumentsAreRefusedWithTheReasonLogged)
{
    // One entity used ten thousand times; a billion laughs; nesting past libxml2's own limit; an
    // element with more attributes than any tool writes; the same entity bomb in UTF-16.
    const std::string bomb = "<!DOCTYPE BWFXML [<!ENTITY e \"" + xmlDocRepeated ("x", 6000) + "\">]><BWFXML><NOTE>"
                             + xmlDocRepeated ("&e;", 10000) + "</NOTE></BWFXML>";
    // Fully expanded this is only 3 * 8 * 8 * 2 = 384 characters, so its refusal depends on the
    // declarations and not on the resulting size.
    const std::string laughs = "<!DOCTYPE a [<!ENTITY a \"ha\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><a>&c;&c;&c;</a>";
    std::string attributes = "<a";
    // The <= is deliberate: counting from 0 it writes maxAttributes + 1 attributes, one more than
    // is allowed.
    for (int i = 0; i <= QLOutsideXml::maxAttributes; ++i)
        attributes += " a" + std::to_string (i) + "='1'";
    attributes += "/>";
    std::string utf16;
    // Each ASCII character gets a zero byte behind it, which makes little-endian UTF-16. The two
    // byte order mark bytes are already a whole unit and stay as they are.
    for (char c : std::string ("\xff\xfe") + "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>")
        utf16 += std::string (1, c) + (c == '\xff' || c == '\xfe' ? "" : std::string (1, '\0'));

    struct Case { std::string text; const char* encoding; const char* reason; };
    const Case cases[] = {
        { bomb, "utf8", "declares entities" },
        { laughs, "utf8", "declares entities" },
        { xmlDocRepeated ("<a>", 100000), "utf8", "nested deeper than 256" },
        { attributes, "utf8", "more than 1000 attributes" },
        { "<!DOCTYPE a [<!-- a quote ' in a comment -->]>" + attributes, "utf8", "more than 1000 attributes" },
        { utf16, "", "declares entities" },
    };

    for (const auto& c : cases)
    {
        // Only the beginning of the text goes into the trace, as some cases run to hundreds of
        // thousands of bytes.
        SCOPED_TRACE (c.text.substr (0, 60));
        qltest::LogCapture log;
        // Starts at 0 here, because the check is that a refusal sets some code other than 0.
        int code = 0;
        EXPECT_EQ (nullptr, parseXml (c.text.data(), (int) c.text.size(), c.encoding, code));
        EXPECT_NE (0, code);
        EXPECT_TRUE (log.contains ("Unable to read the XML of text: ")) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.contains (c.reason)) << log.lines().joinIntoString ("\n");
    }
}

TEST (QLXMLDocument, TextUpToTheLimitsReadsAndLongTextIsCutNotExpanded)
{
    // Exactly maxDepth elements, the deepest nesting that still reads. The x in the innermost one
    // proves that no level was dropped.
    const std::string deepest = xmlDocRepeated ("<a>", QLOutsideXml::maxDepth) + "x" + xmlDocRepeated ("</a>", QLOutsideXml::maxDepth);
    int code = 0;
    auto deep = parseXml (deepest.data(), (int) deepest.size(), "utf8", code);
    ASSERT_NE (nullptr, deep);
    EXPECT_EQ ("x", deep->getRoot()->getContent());

    // A document type without declarations is kept.
    auto typed = parseXmlString ("<!DOCTYPE BWFXML><BWFXML><NOTE>a&amp;b&#x43;<![CDATA[<d>]]><i>e</i></NOTE></BWFXML>");
    ASSERT_NE (nullptr, typed);
    // The content joins all text below the node: the resolved &amp; and &#x43; (a C), the CDATA
    // section taken literally, and the e inside the child element.
    EXPECT_EQ ("a&bC<d>e", typed->getRoot()->selectFirstNodePlain ("/BWFXML/NOTE")->getContent());

    const std::string huge = "<BWFXML><NOTE>" + xmlDocRepeated ("\xc3\xa9", 400000) + "</NOTE></BWFXML>";
    auto big = parseXmlString (juce::String::fromUTF8 (huge.data(), (int) huge.size()));
    ASSERT_NE (nullptr, big);
    const auto note = big->getRoot()->selectFirstNodePlain ("/BWFXML/NOTE")->getContent();
    // The 400,000 characters take 800,000 bytes. The kept part must be longer than 65,536
    // characters yet at most 262,148 bytes, which is 131,074 of these two-byte characters.
    EXPECT_GT (note.length(), 65536);
    EXPECT_LE (note.getNumBytesAsUTF8(), (size_t) 4 * 65536 + 4);
    // A cut through the middle of a two-byte character would leave something other than é at the
    // end.
    EXPECT_TRUE (note.containsOnly (juce::String::fromUTF8 ("\xc3\xa9")));
}
