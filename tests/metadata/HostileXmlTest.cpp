/*
 * Builds small wave files around awkward iXML texts, scans them with QLAudioScanner and checks
 * both the record and the log. One test covers texts that are refused as a whole with a logged
 * reason, the other texts that are accepted but cut to QLXmlSource::maxTextLength. The chunk
 * readers are installed before a scanner is made, and the log capture starts before the scan so
 * that its messages are caught.
 */
#include "QLTestSupport.h"
#include "ChunkFileBuilder.h"
#include "ExternalTool.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/xml/QLXmlSource.h"
#include "scanning/gateway/QLAudioScanner.h"

using qltest::ChunkFileBuilder;

namespace
{
juce::String hostileRepeated (const juce::String& piece, int times)
{
    // The stream grows its buffer in steps, so 100000 pieces do not mean 100000 copies of the text
    // so far. A count of zero or less gives an empty string.
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << piece;
    return out.toUTF8();
}

/** What xmllint, which nobody here wrote, says of the text: nothing when it is well-formed, else
    its complaints. */
qltest::ExternalToolRun xmllint (const juce::File& folder, const juce::String& text)
{
    const auto file = folder.getChildFile ("ixml.xml");
    file.replaceWithText (text);
    // With --noout the document is not echoed, so what is printed is complaints; xmllint sends
    // those to stderr, which is why both streams are captured.
    return qltest::runExternalTool ({ "xmllint", "--noout", file.getFullPathName() },
                                    juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}
}

TEST (HostileXml, AScanOfAWaveWithHostileIXmlLogsTheFileAndStoresABoundedRecord)
{
    QLMetadataChunkReaders::install();
    qltest::TempFolder temp;

    // Each iXML chunk is made here; xmllint judges whether it is XML at all.
    struct Case { const char* name; juce::String ixml; bool wellFormed; const char* reason; };
    // Being well-formed and being accepted are separate questions: wellFormed is the verdict
    // expected of xmllint, reason the one expected in the log. The tags of "deep" balance, so its
    // depth is the trouble. "entities" would expand to 5000 * 10000, or 50 million, characters in
    // NOTE alone. The attributes are numbered because a repeated name would make the element
    // ill-formed.
    const Case cases[] = {
        { "deep", hostileRepeated ("<BWFXML>", 100000) + hostileRepeated ("</BWFXML>", 100000), false,
          "elements are nested deeper than 256 levels" },
        { "entities", "<!DOCTYPE BWFXML [<!ENTITY e \"" + hostileRepeated ("x", 5000) + "\">]><BWFXML><NOTE>"
                          + hostileRepeated ("&e;", 10000) + "</NOTE><USER><DESCRIPTION>&e;</DESCRIPTION></USER></BWFXML>",
          true, "the document declares entities" },
        { "attributes", "<BWFXML><NOTE " + [] { juce::MemoryOutputStream a; for (int i = 0; i < 200000; ++i) a << "a" << i << "='1' "; return a.toUTF8(); }()
                            + ">x</NOTE><USER><TAPE>T1</TAPE></USER></BWFXML>",
          true, "an element has more than 1000 attributes" },
        { "instruction", "<BWFXML><USER><TAPE>T1<?<?>x</TAPE></USER></BWFXML>", false,
          "an instruction inside an element is followed by text" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (juce::String (c.name) != "attributes")   // xmllint itself takes over a minute on these
        {
            const auto judged = xmllint (temp.get(), c.ixml);
            ASSERT_TRUE (judged.started);
            EXPECT_EQ (judged.output.isEmpty(), c.wellFormed) << judged.output;
        }

        // Two channels of 16 bits make 4 bytes a frame, so 4800 * 4 bytes are the 4800 frames
        // expected below. Refusing the iXML must not cost these values.
        const auto file = ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (2, 48000, 16))
                                                  .chunk ("data", qltest::silence (4800 * 4))
                                                  .chunk ("iXML", c.ixml)
                                                  .writeTo (temp.child (juce::String (c.name) + ".wav"));

        qltest::LogCapture log;
        QLAudioScanner scanner (file);
        const auto record = scanner.getMetadata();
        ASSERT_NE (nullptr, record);
        EXPECT_EQ (48000, record->getInt ("SampleRate"));
        EXPECT_EQ (4800, record->getInt64 ("TotalFrames"));

        EXPECT_TRUE (log.contains ("Unable to read the XML of " + file.getFullPathName() + " (iXML): " + c.reason))
            << log.lines().joinIntoString ("\n");

        // Nothing of the refused chunk reaches the record, and nothing in it is large.
        EXPECT_EQ ("", record->getString ("Notes"));
        // Two of the cases hold T1 in a TAPE element, so a reader that stored part of a refused
        // text would fail here.
        EXPECT_EQ ("", record->getString ("Tape"));
        for (const auto& key : record->getAllKeys())
            EXPECT_LE (record->getString (key).length(), QLXmlSource::maxTextLength) << key;
    }
}

TEST (HostileXml, LongIXmlTextsAreCutWithANoteNamingTheFieldAndFile)
{
    QLMetadataChunkReaders::install();
    qltest::TempFolder temp;

    // This makes 5 * 100000 = 500000 characters. As 65536 is 5 * 13107 + 1, the kept text ends
    // with the "r" of one more piece: the cut counts characters, not words.
    const auto longText = hostileRepeated ("rain ", 100000);
    const auto file = ChunkFileBuilder::wave().chunk ("fmt ", qltest::pcmFormat (1, 48000, 16))
                                              .chunk ("data", qltest::silence (960))
                                              .chunk ("iXML", "<BWFXML><NOTE>" + longText + "</NOTE><USER><DESCRIPTION>"
                                                                  + longText + "</DESCRIPTION></USER></BWFXML>")
                                              .writeTo (temp.child ("long.wav"));
    const auto judged = xmllint (temp.get(), "<BWFXML><NOTE>" + longText + "</NOTE></BWFXML>");
    EXPECT_EQ ("", judged.output);

    qltest::LogCapture log;
    const auto record = QLAudioScanner (file).getMetadata();
    ASSERT_NE (nullptr, record);
    EXPECT_EQ (longText.substring (0, QLXmlSource::maxTextLength), record->getString ("Notes"));
    EXPECT_EQ (longText.substring (0, QLXmlSource::maxTextLength), record->getString ("Description"));
    // The message spells the limit out while the comparisons above take it from maxTextLength, so
    // a new value for the constant has to be repeated in these texts.
    EXPECT_TRUE (log.contains ("The text of Notes in " + file.getFullPathName() + " (iXML) is cut to its first 65536 characters"))
        << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("The text of Description in " + file.getFullPathName() + " (iXML) is cut to its first 65536 characters"));
}
