#include "QLTestSupport.h"

#include "foundation/formats/QLJuceXml.h"
#include "platform/xml/QLJuceXmlWalk.h"
#include "platform/xml/QLOutsideXml.h"
#include "platform/xml/QLXmlSource.h"

#include <sys/stat.h>

namespace
{
juce::String repeated (const char* piece, int times)
{
    juce::String text;
    text.preallocateBytes ((size_t) times * std::strlen (piece) + 1);
    const auto part = juce::String::fromUTF8 (piece);
    for (int i = 0; i < times; ++i)
        text << part;
    return text;
}

juce::String nested (int depth)
{
    return repeated ("<a>", depth) + "x" + repeated ("</a>", depth);
}

juce::String withAttributes (int count)
{
    juce::String text ("<a");
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"" << i << "\"";
    return text + "/>";
}
}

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

// The properties file writes each value's first child back on one line, and the framework's
// one-line writer follows a null pointer where it would break a line for an element that follows
// text. Every case the check passes is read by the properties file itself here.
TEST (QLJuceXml, PropertiesFilesRefuseOnlyValuesTheOneLineWriterBreaksOn)
{
    struct Case { const char* value; bool safe; };
    const Case cases[] = {
        { "<v>text<a><b/></a></v>", false },                 // a child element after text, no text before it
        { "<v>text<a>x<b/></a></v>", false },                // ends with an element
        { "<v>t<a>x<b>y<c><d/></c></b>z</a></v>", false },   // deeper down
        { "<v>text<a one=\"0123456789012345678901234567890123456789012345678901234567\" two=\"x\"/></v>", false },
        { "<v>text<a one=\"&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;\" two=\"x\"/></v>", false },   // long once escaped
        { "<v>text<a>x<b/>y</a></v>", true },
        { "<v>text<a>y</a></v>", true },
        { "<v>text<a one=\"short\" two=\"x\"/></v>", true },
        { "<v>text<a one=\"0123456789012345678901234567890123456789012345678901234567\"/></v>", true },
        { "<v><a><b/></a>text</v>", true },
        { "<v a=\"1\"><b c=\"2\"><d/></b></v>", true },
        { "text<a><b/></a>", true },                           // the value's first child is text
    };

    juce::TemporaryFile file (".xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        ASSERT_TRUE (file.getFile().replaceWithText (juce::String ("<PROPERTIES><VALUE name=\"k\">") + c.value + "</VALUE></PROPERTIES>"));
        const auto why = jucePropertiesFileRefusal (file.getFile());
        EXPECT_EQ (why.isEmpty(), c.safe) << why;
        if (c.safe)
        {
            juce::PropertiesFile::Options options;
            options.doNotSave = true;
            juce::PropertiesFile properties (file.getFile(), options);
            EXPECT_TRUE (properties.containsKey ("k"));
        }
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

TEST (QLJuceXml, RefusesEveryShapeTheReaderStallsOnOrRunsPast)
{
    // Each of these makes juce::parseXML loop for ever, recurse without bound, read past the
    // text's end or store text that is no UTF-8; the ones marked found came from the fuzzer.
    struct Case { juce::String text; const char* reason; };
    const Case cases[] = {
        // An instruction inside a document type hides the root from a check that does not read
        // the declaration as the reader does (found: spot metadata).
        { "<!DOCTYPE a <?>><a><?x?>t</a>", "instruction" },
        { "<a b=\"<!--\"><?x?>t</a>-->", "instruction" },
        { "<a b='<?'><?x?>t</a>?>", "instruction" },
        { "<a><![CDATA[x]]><?x?>t</a>", "instruction" },
        { "<a>\n<!--c--><?x?>\r\n<!--d-->t</a>", "instruction" },
        { "<a><b></b><?<?>x</a>", "instruction" },
        { "<!DOCTYPE a [<!ENTITY e \"ab;&c\">]><a>&e;</a>", "entities" },
        { "<!DOCTYPE a [<!entity e \"x\">]><a>&e;&e;</a>", "entities" },
        { "<a>&#x41", "end of the text" },
        { "<a b=\"&#x", "end of the text" },
        { "<a>&#x110000;</a>", "names no character" },
        { "<a>&#xD800;</a>", "names no character" },
        { "<a>&#1a;</a>", "more than digits" },
        { "<a>&<b><?x?>t</b>;</a>", "markup" },
        { nested (QLOutsideXml::maxDepth + 1), "nested deeper" },
        { nested (100000), "nested deeper" },
        { withAttributes (QLOutsideXml::maxAttributes + 1), "attributes" },
        { "<a>" + repeated ("&", 200000), "too long" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 80));
        const auto why = juceXmlRefusal (c.text);
        EXPECT_TRUE (why.contains (c.reason)) << why;
        qltest::LogCapture log;
        EXPECT_EQ (parseJuceXml (c.text), nullptr);
        EXPECT_TRUE (log.contains ("Unable to read the XML of text: " + why));
    }
}

TEST (QLJuceXml, ParsesExactlyWhatTheReaderParsesUpToTheLimits)
{
    const juce::String texts[] = {
        nested (QLOutsideXml::maxDepth),
        withAttributes (QLOutsideXml::maxAttributes),
        "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"a.dtd\"><a x='&amp;&lt;&#65;&#x42;'>t&unknown;u<!--c--><b/><![CDATA[<?x?>]]></a>",
        "<a>&#x41</a>",
        juce::String::fromUTF8 ("<a>\xc3\xa9t\xc3\xa9 &amp; caf\xc3\xa9<?pi?><c/></a>"),
        "<a b=\"1\" c=2>x</a>",
        "<a><b>unclosed",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 80));
        EXPECT_EQ (juceXmlRefusal (text), "");
        auto ours = parseJuceXml (text);
        auto theirs = juce::parseXML (text);
        ASSERT_EQ (ours == nullptr, theirs == nullptr);
        if (ours != nullptr)
            EXPECT_EQ (ours->toString(), theirs->toString());
    }
}

TEST (QLJuceXml, RefusalsNameTheSourceAndStoredTextIsBounded)
{
    {
        qltest::LogCapture log;
        const QLXmlSource file ("/sounds/deep.wav");
        const QLXmlSource part (QLXmlSource::within ("iXML"));
        EXPECT_EQ (parseJuceXml (nested (1000)), nullptr);
        EXPECT_TRUE (log.contains ("Unable to read the XML of /sounds/deep.wav (iXML): elements are nested deeper than 256 levels"))
            << log.lines().joinIntoString ("\n");
    }
    EXPECT_EQ (QLXmlSource::current(), "");

    qltest::LogCapture log;
    const juce::String whole = repeated ("\xc3\xa9", QLXmlSource::maxTextLength);
    EXPECT_EQ (QLXmlSource::bounded (whole, "Notes"), whole);
    EXPECT_FALSE (log.contains ("cut"));
    const auto cut = QLXmlSource::bounded (whole + "tail", "Notes");
    EXPECT_EQ (cut, whole);
    EXPECT_TRUE (log.contains ("The text of Notes in a file is cut to its first 65536 characters"));
}

// A file is read only when it is a regular one within a settings file's bound, and only as
// UTF-8: a FIFO under the name (which would hold the reader until someone writes), a link to
// /dev/zero (which never ends), a folder and bytes that are not UTF-8 give nothing, at once.
TEST (QLJuceXml, AFileIsReadOnlyWhenItIsARegularFileOfUTF8)
{
    qltest::TempFolder folder;
    const auto fifo = folder.get().getChildFile ("colours.xml");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = folder.get().getChildFile ("zero.xml");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto subfolder = folder.get().getChildFile ("folder.xml");
    ASSERT_TRUE (subfolder.createDirectory());
    const auto latin1 = folder.get().getChildFile ("latin1.xml");
    const char bytes[] = "<a name=\"caf\xe9\"/>";
    ASSERT_TRUE (latin1.replaceWithData (bytes, sizeof (bytes) - 1));
    const auto good = folder.get().getChildFile ("good.xml");
    ASSERT_TRUE (good.replaceWithText (juce::String::fromUTF8 ("<a name=\"caf\xc3\xa9\"/>")));

    for (const auto& file : { fifo, zero, subfolder, latin1 })
        EXPECT_EQ (parseJuceXml (file), nullptr) << file.getFileName();
    const auto xml = parseJuceXml (good);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), juce::String::fromUTF8 ("caf\xc3\xa9"));
}
