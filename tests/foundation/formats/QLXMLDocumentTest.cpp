#include "QLTestSupport.h"

#include "foundation/formats/QLXMLDocument.h"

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
        int code = -1;
        EXPECT_EQ (nullptr, parseXml (c.text, -1, "utf8", code)) << c.text;
        EXPECT_EQ (4, code) << c.text;
        EXPECT_TRUE (log.contains (c.log)) << c.text;
    }
}

TEST (QLXMLDocument, MalformedTailIsRepaired)
{
    auto doc = parseXmlString ("<BWFXML><NOTE>x</NOTE><SPEED>");
    ASSERT_NE (nullptr, doc);
    EXPECT_EQ ("x", doc->getRoot()->selectFirstNodePlain ("NOTE")->getContent());
}

TEST (QLXMLElement, FindElementsAndQueries)
{
    auto doc = parseXmlString ("<BWFXML><USER>a</USER><TRACK_LIST><TRACK><USER>b</USER></TRACK></TRACK_LIST></BWFXML>");
    ASSERT_NE (nullptr, doc);
    auto root = doc->getRoot();

    auto users = root->findElements ("USER");
    ASSERT_NE (nullptr, users);
    ASSERT_EQ (2, users->size());
    EXPECT_EQ ("a", (*users)[0]->getContent());
    EXPECT_EQ ("b", (*users)[1]->getContent());

    auto track = root->selectFirstNodePlain ("TRACK_LIST/TRACK");
    ASSERT_NE (nullptr, track);
    EXPECT_EQ ("b", track->selectFirstNodePlain ("USER")->getContent());   // relative to the element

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

    auto child = root->addTextChild ("NOTE", "a & b <c>");
    EXPECT_EQ ("a & b <c>", child->getContent());
    child->setContent ("x > y & z");
    EXPECT_EQ ("x > y & z", child->getContent());

    root->setAttribute ("id", "1");
    root->setAttribute ("id", "2");
    const auto text = root->toString();
    int attributes = 0;
    for (int at = text.indexOf ("id=\""); at >= 0; at = text.indexOf (at + 1, "id=\""))
        ++attributes;
    EXPECT_EQ (2, attributes);

    auto empty = root->addChildElement ("EMPTY");
    ASSERT_NE (nullptr, empty);
    EXPECT_TRUE (root->toString().contains ("<EMPTY/>"));
    empty->removeNode();
    EXPECT_FALSE (root->toString().contains ("EMPTY"));

    QLXMLElement loose ("LOOSE");
    root->addChild (loose);
    EXPECT_TRUE (root->toString().contains ("<LOOSE/>"));
    EXPECT_TRUE (root->toString().contains ("&amp;"));
}
