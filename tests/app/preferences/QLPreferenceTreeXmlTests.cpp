/*
 * Checks how preference trees are written to XML when a node's type is no legal element name. The
 * first test calls the encoder and decoder directly. The other two go through a whole application:
 * one builds a tree, restarts and reads it back, the other plants an older file before the start.
 * Both compare the assertion lines in the captured log with an empty string, so a failure prints
 * the offending lines.
 */
#include "QLApplicationTestSupport.h"

#include "app/preferences/QLPreferenceTreeXml.h"

namespace
{
// The two ids differ in their first character alone: an XML name may begin with the letter a but
// not with the digit 0, so just one of them needs escaping.
const juce::String treeDigitUuid ("0f3e2a91-5c7b-4d6e-8a10-b2c4d6e8f0a1");
const juce::String treeLetterUuid ("af3e2a91-5c7b-4d6e-8a10-b2c4d6e8f0a1");

void writeTreePreferencesFile (const juce::File& file, const juce::String& values)
{
    // The folder may not exist before the application has started. The values go in as raw markup,
    // so a caller has to escape text such as &lt; itself.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n");
}

juce::StringArray treeAssertions (const qltest::LogCapture& log)
{
    juce::StringArray found;
    for (const auto& line : log.lines())
        if (line.contains ("Assertion"))
            found.add (line);
    return found;
}
}

TEST (QLPreferenceTreeXml, TypesThatAreNoXmlNamesAreEscapedAndReadBackExactly)
{
    struct Case { juce::String type, written; };
    // An illegal character becomes _x, its code in hex and a closing underscore: 0 is 0x30, giving
    // _x0030_. A hyphen is escaped here because it stands first. The literal _x0041_ would read
    // back as the letter A, so its own underscore is escaped to _x005F; _xferPath cannot be taken
    // for an escape and stays. Codes above four hex digits are written with eight.
    const Case cases[] = {
        { "displayPrefs", "displayPrefs" },
        { treeLetterUuid, treeLetterUuid },
        { treeDigitUuid, "_x0030_" + treeDigitUuid.substring (1) },
        { "-tree", "_x002D_tree" },
        { "two words", "two_x0020_words" },
        { "_x0041_", "_x005F_x0041_" },
        { "_xferPath", "_xferPath" },
        { "a{b}", "a_x007B_b_x007D_" },
        { "x" + juce::String::charToString ((juce::juce_wchar) 0xF0001), "x_x000F0001_" },
    };

    for (const auto& c : cases)
    {
        const auto written = QLPreferenceTreeXml::encodeType (c.type);
        EXPECT_EQ (written, c.written) << c.type;
        EXPECT_TRUE (juce::XmlElement::isValidXmlName (written)) << written;
        EXPECT_EQ (QLPreferenceTreeXml::decodeType (written), c.type) << written;
    }
}

TEST (QLPreferenceTreeXml, ALibraryWhoseUuidBeginsWithADigitKeepsItsLayoutWithoutAnAssertion)
{
    TestApplication test;
    auto& app = test.start();
    // Drops what the first start logged, so the check below covers building the tree, saving it
    // and loading it again.
    test.log.clear();

    auto layout = app.displayPrefs.getOrCreateChildWithName ("browserFieldPrefs", nullptr)
                      .getOrCreateChildWithName (juce::Identifier (treeDigitUuid), nullptr);
    juce::ValueTree column ("column");
    column.setProperty ("field", "Filename", nullptr).setProperty ("width", 120, nullptr).setProperty ("visible", true, nullptr);
    layout.addChild (column, 0, nullptr);
    app.displayPrefs.getOrCreateChildWithName ("dbAccess", nullptr)
        .getOrCreateChildWithName (juce::Identifier (treeDigitUuid), nullptr).setProperty ("accessTime", 5, nullptr);

    auto& again = test.restart();
    EXPECT_EQ (treeAssertions (test.log).joinIntoString ("\n"), juce::String());

    const auto stored = again.displayPrefs.getChildWithName ("browserFieldPrefs").getChildWithName (juce::Identifier (treeDigitUuid));
    // Stops here if the id did not survive, as the later lookups would just read from an invalid
    // tree.
    ASSERT_TRUE (stored.isValid());
    EXPECT_EQ (stored.getChild (0)["field"], juce::var ("Filename"));
    EXPECT_EQ ((int) stored.getChild (0)["width"], 120);
    EXPECT_EQ ((int) again.displayPrefs.getChildWithName ("dbAccess").getChildWithName (juce::Identifier (treeDigitUuid))["accessTime"], 5);
}

TEST (QLPreferenceTreeXml, AnOlderFileNamingElementsByTheBareUuidStillReadsAndIsRewrittenEscaped)
{
    TestApplication test;
    const auto file = test.support.getChildFile ("QLHQPrefsWinBeta.xml");
    // Has to be written before start(), which reads it.
    writeTreePreferencesFile (file,
                          "<VALUE name=\"displayPrefs\"><displayPrefs>"
                              "<browserFieldPrefs><" + treeDigitUuid + "><column field=\"Description\" width=\"640\" visible=\"1\"/></" + treeDigitUuid + ">"
                              "<" + treeLetterUuid + "><column field=\"Filename\" width=\"90\" visible=\"1\"/></" + treeLetterUuid + "></browserFieldPrefs>"
                              "<databasePrefs><" + treeDigitUuid + " rowheight=\"46\"/></databasePrefs>"
                          "</displayPrefs></VALUE>"
                          "<VALUE name=\"lastOpenedDB\" val=\"a &lt;0b&gt; name\"/>");

    auto& app = test.start();
    EXPECT_EQ (treeAssertions (test.log).joinIntoString ("\n"), juce::String());

    const auto layouts = app.displayPrefs.getChildWithName ("browserFieldPrefs");
    const auto digit = layouts.getChildWithName (juce::Identifier (treeDigitUuid));
    ASSERT_TRUE (digit.isValid());
    EXPECT_EQ (digit.getChild (0)["field"], juce::var ("Description"));
    EXPECT_EQ ((int) digit.getChild (0)["width"], 640);
    EXPECT_EQ (layouts.getChildWithName (juce::Identifier (treeLetterUuid)).getChild (0)["field"], juce::var ("Filename"));
    EXPECT_EQ ((int) app.displayPrefs.getChildWithName ("databasePrefs").getChildWithName (juce::Identifier (treeDigitUuid))["rowheight"], 46);
    // Flat values are the user's text, left as they were.
    EXPECT_EQ (app.getPreference ("lastOpenedDB"), "a <0b> name");

    const auto text = file.loadFileAsString();
    // An escaped element begins with <_x0030_, so this search finds the bare form alone. The
    // letter id must remain unescaped.
    EXPECT_FALSE (text.contains ("<" + treeDigitUuid));
    EXPECT_TRUE (text.contains ("<_x0030_" + treeDigitUuid.substring (1)));
    EXPECT_TRUE (text.contains ("<" + treeLetterUuid));
}
