/*
 * Small iXML documents are built as strings, parsed by QLIXML and read back through its track
 * layout, its path lookups, its Steinberg attributes and the dictionary it exports. Parsing comes
 * first in each test, since a QLIXML that has parsed nothing answers with empty results. The
 * editing test changes a document in memory, writes it out as text and parses that text again, so
 * its checks cover the written form and not just the object's own state.
 */
#include "QLTestSupport.h"

#include "foundation/formats/QLIXML.h"
#include "foundation/values/QLCFDictionary.h"

namespace
{
// Returns a value, so it can use only EXPECT_TRUE: the ASSERT macros return without a value and
// won't compile here. A failed parse is therefore recorded, and the test carries on with an empty
// QLIXML. The length passed is the UTF-8 byte count without the terminating null.
QLIXML parsed (const juce::String& text)
{
    QLIXML ixml;
    EXPECT_TRUE (ixml.parse (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
    return ixml;
}

// Wraps whatever body it is given in the root element, so callers also pass file sets, project
// fields and Steinberg attributes, not just track lists.
juce::String tracks (const char* body)
{
    return juce::String ("<BWFXML>") + body + "</BWFXML>";
}
}

TEST (QLIXML, TrackListIndexRules)
{
    struct Case { const char* name; juce::String xml; const char* list; };
    // Each list entry is the track's name with its resolved index. In the second case the lone
    // track says channel 1, but the file is member 3 of a set of 4, so it is listed as 3. An
    // interleave index of 0 counts as absent and channel 5 is used. Without either index both
    // tracks resolve to -1, and only the later one, Lav2, stays in the list.
    const Case cases[] = {
        { "channel indexes",
          tracks ("<TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>Boom</NAME></TRACK>"
                  "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><NAME>Lav1</NAME></TRACK>"
                  "<TRACK><CHANNEL_INDEX>3</CHANNEL_INDEX><NAME>Lav2</NAME></TRACK></TRACK_LIST>"),
          "Boom (1),Lav1 (2),Lav2 (3)" },
        { "file set member",
          tracks ("<FILE_SET><TOTAL_FILES>4</TOTAL_FILES><FILE_SET_INDEX>3</FILE_SET_INDEX></FILE_SET>"
                  "<TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>Lav2</NAME></TRACK></TRACK_LIST>"),
          "Lav2 (3)" },
        { "interleave 0 falls back",
          tracks ("<TRACK_LIST><TRACK><INTERLEAVE_INDEX>0</INTERLEAVE_INDEX><CHANNEL_INDEX>5</CHANNEL_INDEX><NAME>Mix</NAME></TRACK></TRACK_LIST>"),
          "Mix (5)" },
        { "no indexes",
          tracks ("<TRACK_LIST><TRACK><NAME>Lav1</NAME></TRACK><TRACK><NAME>Lav2</NAME></TRACK></TRACK_LIST>"),
          "Lav2 (-1)" },
    };
    for (auto& c : cases)
    {
        auto ixml = parsed (c.xml);
        EXPECT_EQ (juce::String (c.list), ixml.getTrackLayout()) << c.name;
    }
}

TEST (QLIXML, DictionaryHoldsFixedFieldsAttributesAndLayouts)
{
    auto ixml = parsed (tracks ("<PROJECT>Film</PROJECT><CIRCLED>TRUE</CIRCLED><SPEED><MASTER_SPEED>24</MASTER_SPEED></SPEED>"
                                "<TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>Boom</NAME></TRACK>"
                                "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><NAME>Lav</NAME></TRACK></TRACK_LIST>"
                                "<STEINBERG><ATTR_LIST>"
                                "<ATTR><NAME>MediaComment</NAME><TYPE>string</TYPE><VALUE>rain</VALUE></ATTR>"
                                "<ATTR><NAME>Take</NAME><TYPE>int</TYPE><VALUE>12abc</VALUE></ATTR>"
                                "<ATTR><NAME>NoValue</NAME></ATTR>"
                                "</ATTR_LIST></STEINBERG>"));
    auto record = ixml.toDictionary();
    EXPECT_EQ ("Film", record->getString ("ixmlProject"));
    EXPECT_EQ (1, record->getInt ("CircleTake"));
    EXPECT_EQ ("24", record->getString ("ixmlMasterSpeed"));
    // The Steinberg name MediaComment is exported under a different key, Description, while Take
    // keeps its own name.
    EXPECT_EQ ("rain", record->getString ("Description"));
    EXPECT_EQ (QLCFDictionary::typeInteger, record->getValueType ("Take"));   // the attribute overwrites
    // The value text is "12abc" with type int: the leading digits are used and the rest is
    // dropped.
    EXPECT_EQ (12, record->getInt ("Take"));
    // An ATTR that has a name but no VALUE leaves no key at all, not an empty one.
    EXPECT_FALSE (record->hasKey ("NoValue"));
    EXPECT_EQ ("Boom (1),Lav (2)", record->getString ("ixmlTrackLayout"));
    // This second layout is made from the track indexes alone: channels 1 and 2 become A1 and A2,
    // and the names Boom and Lav play no part.
    EXPECT_EQ ("A1/A2", record->getString ("ChannelLayout"));
}

TEST (QLIXML, EmptyChunkStillYieldsEveryFixedKey)
{
    auto ixml = parsed ("<BWFXML><CIRCLED>true</CIRCLED></BWFXML>");
    auto record = ixml.toDictionary();
    for (auto* key : { "ixmlVersion", "ixmlProject", "Scene", "Take", "Tape", "Notes", "ixmlFileUID",
                       "ixmlOriginalFilename", "ixmlParentFilename", "ixmlParentUID", "ixmlSpeedNote",
                       "ixmlMasterSpeed", "ixmlCurrentSpeed", "ixmlTimeCodeRate", "ixmlTimeCodeFlag", "ixmlTrackLayout" })
    {
        EXPECT_TRUE (record->hasKey (key)) << key;
        // The fallback "x" tells a stored empty string from a missing value: if the key gave no
        // string, "x" would come back and the comparison would fail.
        EXPECT_EQ ("", record->getString (key, "x")) << key;
    }
    // Only the upper-case TRUE of the previous test gives 1; the lower-case "true" in this chunk
    // counts as not circled.
    EXPECT_EQ (0, record->getInt ("CircleTake"));
    // These two are not among the fixed keys, so they are left out when the chunk has nothing for
    // them.
    EXPECT_FALSE (record->hasKey ("BWDescription"));
    EXPECT_FALSE (record->hasKey ("ChannelLayout"));
    EXPECT_EQ (nullptr, ixml.getSteinbergAttributes());
}

TEST (QLIXML, EditingReplacesAttributesAndUserValuesInPlace)
{
    auto ixml = parsed ("<BWFXML><NOTE>keep &amp; me</NOTE><STEINBERG><ATTR_LIST>"
                        "<ATTR><NAME>MediaAlbum</NAME><VALUE>old</VALUE></ATTR></ATTR_LIST></STEINBERG></BWFXML>");

    ixml.setSteinbergAttribute ("MediaAlbum", "first");
    ixml.setSteinbergAttribute ("MediaAlbum", "second");   // the ATTR without TYPE gets one
    ixml.setSteinbergAttribute ("Count", 4);
    ixml.setSteinbergAttribute ("It's", "quoted");
    // The apostrophe must not stop the lookup from finding the ATTR written by the call before;
    // otherwise a second ATTR of the same name would be added.
    ixml.setSteinbergAttribute ("It's", "again");
    ixml.setUserValue ("Rating", 5);
    // The second value changes the type from number to text and holds markup characters, which
    // have to be escaped on writing to come back unchanged.
    ixml.setUserValue ("Rating", "<five>");

    QLIXML reread = parsed (ixml.toXmlString());
    auto attributes = reread.getSteinbergAttributes();
    // Asserted, not just expected, because the pointer is dereferenced in the lines that follow.
    ASSERT_NE (nullptr, attributes);
    // MediaAlbum is read back under the key CDTitle; names without such a mapping, like Count,
    // come back as they were set.
    EXPECT_EQ ("second", attributes->getString ("CDTitle"));
    EXPECT_EQ (4, attributes->getInt ("Count"));
    EXPECT_EQ ("again", attributes->getString ("It's"));
    EXPECT_EQ ("<five>", reread.getValue ("USER/Rating"));
    EXPECT_EQ ("keep & me", reread.getValue ("NOTE"));

    const auto text = ixml.toXmlString();
    // The first and last positions agree only if the name occurs once. They would also agree at -1
    // if it were absent, but the values read back above rule that out.
    EXPECT_EQ (text.indexOf ("<NAME>MediaAlbum</NAME>"), text.lastIndexOf ("<NAME>MediaAlbum</NAME>"));
    EXPECT_EQ (text.indexOf ("<NAME>It's</NAME>"), text.lastIndexOf ("<NAME>It's</NAME>"));
    EXPECT_TRUE (text.contains ("<TYPE>string</TYPE>"));

    reread.removeUserSection();
    EXPECT_EQ ("", reread.getValue ("USER/Rating"));
    reread.removeUserSection();   // none left: nothing changes
    EXPECT_EQ ("keep & me", reread.getValue ("NOTE"));
}

TEST (QLIXML, UnparsedChunkAnswersEmpty)
{
    QLIXML ixml;
    // A null pointer and an empty string, both of length 0, are refused in the same way, and the
    // object can still be called afterwards.
    EXPECT_FALSE (ixml.parse (nullptr, 0));
    EXPECT_FALSE (ixml.parse ("", 0));
    EXPECT_EQ ("", ixml.getValue ("NOTE"));
    EXPECT_TRUE (ixml.getTrackList().isEmpty());
    // With no document there is nowhere to put the value, so the call has no effect and the
    // written text stays empty.
    ixml.setUserValue ("x", 1);
    EXPECT_EQ ("", ixml.toXmlString());
}

TEST (QLIXML, DictionaryOfASetMemberAndItsTypedAttributes)
{
    auto ixml = parsed (tracks ("<FILE_SET><TOTAL_FILES>4</TOTAL_FILES><FILE_SET_INDEX>3</FILE_SET_INDEX></FILE_SET>"
                                "<TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>Mix</NAME></TRACK></TRACK_LIST>"
                                "<STEINBERG><ATTR_LIST>"
                                "<ATTR><NAME>MediaComment</NAME><TYPE>float</TYPE><VALUE>wind</VALUE></ATTR>"
                                "<ATTR><NAME>ReelCount</NAME><TYPE>int</TYPE><VALUE>4</VALUE></ATTR>"
                                "</ATTR_LIST></STEINBERG>"));
    auto record = ixml.toDictionary();
    // The file set's index 3 replaces the track's own channel index 1 here as well, so the
    // dictionary agrees with getTrackLayout.
    EXPECT_EQ ("Mix (3)", record->getString ("ixmlTrackLayout"));
    EXPECT_FALSE (record->hasKey ("ChannelLayout"));   // one track names no channel layout
    // The attribute declares type float, yet its text "wind" arrives whole: the declared type does
    // not turn a comment into a number.
    EXPECT_EQ ("wind", record->getString ("Description"));
    EXPECT_EQ (QLCFDictionary::typeInteger, record->getValueType ("ReelCount"));
    EXPECT_EQ (4, record->getInt ("ReelCount"));
}

TEST (QLIXML, BytesThatAreNoUTF8ReadAsReplacementCharacters)
{
    // Found by fuzzing: libxml2 recovers this document keeping its raw bytes, which JUCE's
    // strings copied past their end.
    const char document[] = "<BWFXML><<NOTE>\xfb\xb4\xa7\xb2\xbcOTE>\xfb\xb4\xa7\xb2\xbcOTE<bN\xe6\x97\x80" "B>\xfb\xb4\xa7\xb2\xbcUTE>";
    QLIXML ixml;
    // One is taken off because sizeof also counts the literal's terminating null, which is not
    // part of the chunk.
    ASSERT_TRUE (ixml.parse (document, (int) sizeof (document) - 1));

    const auto record = ixml.toDictionary();
    ASSERT_NE (record, nullptr);
    juce::String values;
    // All values are joined because the recovered markup does not make plain which field receives
    // the damaged bytes; the check only needs them to turn up somewhere.
    for (auto& key : record->getAllKeys())
        values << record->getString (key);
    EXPECT_TRUE (values.containsChar (0xfffd)) << values;
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (values.toRawUTF8(), (int) values.getNumBytesAsUTF8()));
    EXPECT_TRUE (ixml.toXmlString().isNotEmpty());
}
