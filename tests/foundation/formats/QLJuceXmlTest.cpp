#include "foundation/formats/QLJuceXml.h"

#include <gtest/gtest.h>

TEST (QLJuceXml, RefusesOnlyAnInstructionInsideAnElementThatTextFollows)
{
    struct Case { const char* text; bool safe; };
    const Case cases[] = {
        { "<a><?pi?>text</a>", false },
        { "<a>\n  <?pi x?>  \n  text</a>", false },
        { "<a><?one?><?two?>text</a>", false },
        { "<a><?pi?><!-- note -->text</a>", false },
        { "<?xml version=\"1.0\"?>\n<root><b/><?pi?>x</root>", false },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root a=\"1\"><b/>text</root>", true },
        { "<?xml version=\"1.0\"?><?style sheet?>\n<root/>", true },
        { "<a><?pi?><b/></a>", true },
        { "<a><?pi?></a>", true },
        { "<a><?pi never closed</a>", true },
        { "<a><!-- <?pi?>text --></a>", true },
        { "<a><![CDATA[<?pi?>text]]></a>", true },
        { "<a>text &amp; more</a>", true },
        { "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (juceXmlParsesSafely (c.text), c.safe);
        if (! c.safe)
            EXPECT_EQ (parseJuceXml (juce::String (c.text)), nullptr);
    }
}

TEST (QLJuceXml, ParsesWhatJuceParsesAndReadsFilesAndTrees)
{
    const juce::String text ("<envelopes version=\"1\"><envpoint x=\"0.5\"/>tail</envelopes>");
    auto xml = parseJuceXml (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString(), juce::parseXML (text)->toString());

    const auto tree = valueTreeFromJuceXml (text);
    EXPECT_TRUE (tree.hasType ("envelopes"));
    EXPECT_EQ (tree.getChild (0).getProperty ("x").toString(), "0.5");
    EXPECT_FALSE (valueTreeFromJuceXml ("<envelopes><?x?>y</envelopes>").isValid());
    EXPECT_FALSE (valueTreeFromJuceXml ("not xml").isValid());

    juce::TemporaryFile file (".xml");
    EXPECT_EQ (parseJuceXml (file.getFile()), nullptr);   // not written yet
    ASSERT_TRUE (file.getFile().replaceWithText (text));
    ASSERT_NE (parseJuceXml (file.getFile()), nullptr);
    ASSERT_TRUE (file.getFile().replaceWithText ("<a><?pi?>text</a>"));
    EXPECT_EQ (parseJuceXml (file.getFile()), nullptr);
}
