/*
 * Exercises a matrix of 25 output legs, each with a volume, a mute flag and a set of source
 * channels. A new or reset matrix is the identity, leg n taking channel n, and the tests change
 * single legs from there or clear the routes first. One group asks which channels and legs are in
 * use for a given count; the other sends settings through XML and back. Source sets appear in the
 * XML as hexadecimal bit masks, so bit n stands for channel n.
 */
#include "QLTestSupport.h"

#include "foundation/audio/QLMonitorMatrixSettings.h"

#include <cmath>

// The argument is how many legs to ask, counted from leg 0. A count of 100 is held to the 25 that
// exist, and a count of zero or less finds no channel and gives -1.
TEST (QLMonitorMatrixSettings, HighestUsedChannelFollowsResetClearAndLegCount)
{
    QLMonitorMatrixSettings matrix;
    matrix.reset();
    EXPECT_EQ (matrix.getHighestUsedChannel (2), 1);
    EXPECT_EQ (matrix.getHighestUsedChannel (25), 24);
    EXPECT_EQ (matrix.getHighestUsedChannel (100), 24);
    EXPECT_EQ (matrix.getHighestUsedChannel (0), -1);
    EXPECT_EQ (matrix.getHighestUsedChannel (-3), -1);

    // Set before clear() to show that clearing removes the routes but leaves the reverse flag
    // alone.
    matrix.reverse = true;
    matrix.clear();
    EXPECT_EQ (matrix.getHighestUsedChannel (2), -1);
    EXPECT_EQ (matrix.getHighestUsedChannel (25), -1);
    EXPECT_TRUE (matrix.reverse);
}

TEST (QLMonitorMatrixSettings, SilentLegsDoNotContributeToUsedChannels)
{
    QLMonitorMatrixSettings matrix;
    matrix.reset();
    matrix.legs[0].volume = 0.0f;
    matrix.legs[1].muted = true;
    // NaN is not equal to zero, so a leg with this volume set directly still counts as audible.
    // Reading "nan" from XML is another matter and gives 0.
    matrix.legs[2].volume = std::nanf ("");
    matrix.legs[3].routing.setBit (7);

    EXPECT_FALSE (matrix.isLegAudible (0));
    EXPECT_FALSE (matrix.isLegAudible (1));
    EXPECT_TRUE (matrix.isLegAudible (2));
    EXPECT_FALSE (matrix.isLegAudible (25));
    // Leg 0 has no volume and leg 1 is muted, so legs 2 and 3 remain. Leg 2 gives channel 2 and
    // leg 3 gives channels 3 and 7, which makes bits 2, 3 and 7: 10001100.
    EXPECT_EQ (matrix.getUsedChannels (4).toString (2), "10001100");

    QLMonitorMatrixSettings copy;
    copy = matrix;
    EXPECT_EQ (copy.getUsedChannels (4), matrix.getUsedChannels (4));
}

TEST (QLMonitorMatrixSettings, XmlHoldsReverseAndOneElementPerLeg)
{
    QLMonitorMatrixSettings matrix;
    matrix.reset();
    matrix.legs[5].routing.setBit (3);   // channels 3 and 5
    matrix.legs[6].muted = true;
    matrix.legs[7].volume = 0.5f;
    matrix.legs[8].routing.clear();

    auto xml = matrix.toXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "monitormatrix");
    EXPECT_EQ (xml->getStringAttribute ("reverse"), "0");
    // All 25 legs are written, silent and unrouted ones included, so a child's index equals its
    // leg number.
    ASSERT_EQ (xml->getNumChildElements(), 25);

    auto* leg4 = xml->getChildElement (4);
    EXPECT_EQ (leg4->getTagName(), "element");
    EXPECT_EQ (leg4->getStringAttribute ("leg"), "4");
    EXPECT_EQ (leg4->getStringAttribute ("muted"), "0");
    EXPECT_EQ (leg4->getStringAttribute ("volume"), "1.0");
    // Leg 4 takes channel 4, and 1 << 4 is hexadecimal 10.
    EXPECT_EQ (leg4->getAllSubText(), "10");

    EXPECT_EQ (xml->getChildElement (0)->getAllSubText(), "1");
    // Channels 3 and 5 give 8 + 32 = 40, which is hexadecimal 28.
    EXPECT_EQ (xml->getChildElement (5)->getAllSubText(), "28");
    EXPECT_EQ (xml->getChildElement (6)->getStringAttribute ("muted"), "1");
    EXPECT_EQ (xml->getChildElement (7)->getStringAttribute ("volume"), "0.5");
    // An empty source set is written as "0" and not as empty text.
    EXPECT_EQ (xml->getChildElement (8)->getAllSubText(), "0");
    EXPECT_EQ (xml->getChildElement (24)->getAllSubText(), "1000000");
}

TEST (QLMonitorMatrixSettings, IdentityTextRoundTripsAndAnyChangeBreaksTheIdentity)
{
    QLMonitorMatrixSettings matrix;
    EXPECT_TRUE (matrix.isIdentity());
    const auto text = matrix.toXmlText();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    QLMonitorMatrixSettings parsed;
    // A new matrix is already the identity, so its routes are cleared first; otherwise the check
    // would pass even if parsing did nothing.
    parsed.clearRoutes();
    parsed.fromXmlText (text);
    EXPECT_TRUE (parsed.isIdentity());

    // Each change starts from a fresh matrix and touches one thing. The last one adds channel 5 to
    // leg 2, which keeps its own channel 2, so an extra source is enough to lose the identity.
    const std::function<void (QLMonitorMatrixSettings&)> changes[] = {
        [] (QLMonitorMatrixSettings& m) { m.legs[4].volume = 0.999f; },
        [] (QLMonitorMatrixSettings& m) { m.legs[0].muted = true; },
        [] (QLMonitorMatrixSettings& m) { m.reverse = true; },
        [] (QLMonitorMatrixSettings& m) { m.setRoute (2, 5); },
    };
    for (const auto& change : changes)
    {
        QLMonitorMatrixSettings m;
        change (m);
        EXPECT_FALSE (m.isIdentity());
    }
}

TEST (QLMonitorMatrixSettings, ParsingTakesLegsInDocumentOrderAndSkipsWhatItCannotUse)
{
    QLMonitorMatrixSettings matrix;
    matrix.fromXmlText ("<monitormatrix reverse=\"1\">"
                        "<element leg=\"2\" muted=\"1\">6</element>"
                        "<element leg=\"3\" volume=\"0.5\">1</element>"
                        "<element leg=\"3\" volume=\"0.25\">2</element>"
                        "<element leg=\"40\" volume=\"1\">1</element>"
                        "<other leg=\"4\">ff</other></monitormatrix>");
    EXPECT_EQ (matrix.legs[2].volume, 0.0f);   // no volume attribute reads as 0
    EXPECT_TRUE (matrix.legs[2].muted);
    // The text is a mask and not a channel number: 6 is binary 110, so leg 2 takes channels 1 and
    // 2.
    EXPECT_EQ (matrix.legs[2].routing.toInteger(), 6);
    EXPECT_EQ (matrix.legs[3].volume, 0.25f);  // the later element wins
    EXPECT_EQ (matrix.legs[3].routing.toInteger(), 2);
    // The element named "other" is passed over, so leg 4 keeps the mask it began with, 1 << 4 =
    // 16. Legs the text does not name are left as they were.
    EXPECT_EQ (matrix.legs[4].routing.toInteger(), 16);
    EXPECT_TRUE (matrix.reverse);

    // Broken XML and empty text must leave the whole matrix unchanged, not half read or reset.
    const auto before = matrix.toXmlText();
    matrix.fromXmlText ("<monitormatrix><element");
    matrix.fromXmlText ("");
    EXPECT_EQ (matrix.toXmlText(), before);
}

TEST (QLMonitorMatrixSettings, FindsTheLegWhoseLowestSourceIsTheChannel)
{
    QLMonitorMatrixSettings matrix;
    EXPECT_EQ (matrix.findLegForChannel (1), 1);
    matrix.clearRoutes();
    EXPECT_EQ (matrix.findLegForChannel (1), -1);
    // Routes add up, so leg 6 ends with channels 3 and 5. It is found by its lowest, 3, while a
    // search for 5 gives -1 although the leg does carry it.
    matrix.setRoute (6, 3);
    matrix.setRoute (6, 5);
    EXPECT_EQ (matrix.findLegForChannel (3), 6);
    EXPECT_EQ (matrix.findLegForChannel (5), -1);
    // Legs run from 0 to 24, so 25 and -1 are just outside at either end. Channel 0 staying
    // unrouted shows that neither call wrote to another leg.
    matrix.setRoute (25, 0);   // an assertion, ignored
    matrix.setRoute (-1, 0);
    EXPECT_EQ (matrix.findLegForChannel (0), -1);
}

TEST (QLMonitorMatrixSettings, ChannelMaskHoldsTheAudibleSourcesBelowTheProcessingCount)
{
    QLMonitorMatrixSettings matrix;
    // The count bounds two things: how many legs are asked and which channels may appear in the
    // mask.
    EXPECT_EQ (matrix.getChannelMask (6).toString (2), "111111");
    EXPECT_EQ (matrix.countOutputChannels (6), 6);
    EXPECT_EQ (matrix.countOutputChannels (0), 0);

    // Channels 3 and 4 of a six-channel file on the first two legs, one leg muted, and a leg
    // that takes a channel the source does not have.
    matrix.clear();
    matrix.setRoute (0, 2);
    matrix.setRoute (1, 3);
    matrix.setRoute (2, 5);
    matrix.legs[2].muted = true;
    matrix.setRoute (3, 9);
    // Legs 0 and 1 give channels 2 and 3, so the mask is 1100. Channel 5 is missing because leg 2
    // is muted, and channel 9 because it is not below 6.
    EXPECT_EQ (matrix.getChannelMask (6).toString (2), "1100");
    EXPECT_EQ (matrix.countOutputChannels (6), 2);
    // Only the first processing-count legs are asked: leg 1 is beyond a mono count.
    EXPECT_EQ (matrix.getChannelMask (1).toString (2), "0");
    // Leg 0 is still asked, but its channel 2 is not below a count of 1, so nothing is left.
    EXPECT_EQ (matrix.countOutputChannels (1), 0);

    matrix.clear();
    EXPECT_EQ (matrix.countOutputChannels (25), 0);
}

TEST (QLMonitorMatrixSettings, XmlStringIsOneLineWithoutDeclarationAndReadsBack)
{
    QLMonitorMatrixSettings matrix;
    matrix.clear();
    matrix.setRoute (0, 1);
    matrix.legs[0].volume = 0.5f;

    const auto text = matrix.toXmlString();
    EXPECT_TRUE (text.startsWith ("<monitormatrix")) << text;
    EXPECT_FALSE (text.contains ("<?xml"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    // The receiving matrix starts as the identity, so the equal text at the end also proves that
    // the emptied legs were read as empty and did not keep their old routes.
    QLMonitorMatrixSettings read;
    read.fromXmlText (text);
    EXPECT_EQ (read.findLegForChannel (1), 0);
    EXPECT_FLOAT_EQ (read.legs[0].volume, 0.5f);
    EXPECT_EQ (read.toXmlString(), text);
}

// A stored leg's source set is read in one pass whatever its length: the channels a sound can
// have (up to maxSourceChannels) are kept, higher ones are not, and characters that are no
// hexadecimal digits are passed over as the framework's parser passes them.
TEST (QLMonitorMatrixSettings, StoredSourceSetsAreReadWithinTheChannelBound)
{
    constexpr int bound = QLMonitorMatrixSettings::maxSourceChannels;
    // One hexadecimal digit holds four channels, so bound / 4 digits of f set every channel from 0
    // to bound - 1.
    const juce::String allChannels = juce::String::repeatedString ("f", bound / 4);
    struct Case { juce::String hex; int setBits, highest; };
    const Case cases[] = {
        { allChannels, bound, bound - 1 },                        // every channel there is
        { "1" + allChannels, bound, bound - 1 },                  // one channel past them: not kept
        { "1" + juce::String::repeatedString ("0", 40000), 0, -1 }, // a channel of 160,000 alone
        { " 1 2\n", 2, 4 },                                       // 0x12
        { "-3", 2, 1 },                                           // no sign on a set
    };
    for (const auto& c : cases)
    {
        // Leg 1 begins with its own channel 1, so the case that expects no bits also shows that
        // the old set is replaced and not added to.
        QLMonitorMatrixSettings matrix;
        matrix.fromXmlText ("<monitormatrix><element leg=\"1\" volume=\"1\">" + c.hex + "</element></monitormatrix>");
        EXPECT_EQ (matrix.legs[1].routing.countNumberOfSetBits(), c.setBits) << c.hex.substring (0, 20);
        EXPECT_EQ (matrix.legs[1].routing.getHighestBit(), c.highest) << c.hex.substring (0, 20);
        // BigInteger carries a sign of its own, which the "-3" case could set if the minus were
        // taken as one.
        EXPECT_FALSE (matrix.legs[1].routing.isNegative());
    }
}

// A volume that is no finite number within a float's range reads as 0, a silent leg, as a
// missing one does: it could be neither applied to the sound nor written back as a number.
TEST (QLMonitorMatrixSettings, VolumesThatAreNoFloatReadAsSilentAndWriteBack)
{
    struct Case { const char* volume; float expected; };
    // The largest float is about 3.4e38, so 3e38 is kept while 1e39, a finite double, is not.
    // Negative volumes within the range are kept as they are.
    const Case cases[] = { { "nan", 0.0f }, { "inf", 0.0f }, { "-inf", 0.0f }, { "1e39", 0.0f }, { "-1e300", 0.0f },
                           { "3e38", 3e38f }, { "-0.5", -0.5f }, { "0.25", 0.25f } };
    for (const auto& c : cases)
    {
        QLMonitorMatrixSettings matrix;
        matrix.fromXmlText (juce::String ("<monitormatrix><element leg=\"0\" volume=\"") + c.volume + "\">1</element></monitormatrix>");
        EXPECT_EQ (matrix.legs[0].volume, c.expected) << c.volume;

        // Writes the accepted value out and reads it again: both the number and the text have to
        // stay the same, so saving settings repeatedly does not make them drift.
        QLMonitorMatrixSettings again;
        again.fromXmlText (matrix.toXmlText());
        EXPECT_EQ (again.legs[0].volume, c.expected) << c.volume;
        EXPECT_EQ (again.toXmlText(), matrix.toXmlText()) << c.volume;
    }
}
