/*
 * Checks how track labels get their names, which channels receive one, and where and how they are
 * drawn. Each label test feeds a sound record and a channel count to the component, then compares
 * its label texts with its child components. Names are settled channel by channel from two
 * metadata strings, with a number as the last resort. The drawing test paints a single label under
 * a parent that supplies the colours.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/labels/QLTrackRoundedText.h"
#include "waveform/labels/TrackLabels.h"

#include <boost/make_shared.hpp>

namespace
{
// An empty argument leaves its key out altogether, while the metadata dictionary itself is always
// created. Note that setString takes the value first and the key second.
playerAttributes labelTestSound (const juce::String& ixml, const juce::String& layout)
{
    playerAttributes sound;
    sound.metadata = boost::make_shared<QLCFDictionary>();
    if (ixml.isNotEmpty())
        sound.metadata->setString (ixml, "ixmlTrackLayout");
    if (layout.isNotEmpty())
        sound.metadata->setString (layout, "ChannelLayout");
    return sound;
}
}

TEST (TrackLabels, NamesComeFromTheTrackLayoutThenTheChannelLayoutThenTheirNumber)
{
    struct Case { const char* ixml; const char* layout; int channels; juce::StringArray expected; };
    // The fallback works per channel and not per list. "A,,C" with "X/Y" gives A, then Y because
    // the second name is empty, then C. Numbers count from 1, so the third channel without a name
    // becomes "Track 3".
    const Case cases[] = {
        { "", "L/R", 2, { "L", "R" } },
        { "Kick,Snare", "L/R/C/LFE", 4, { "Kick", "Snare", "C", "LFE" } },
        { "Kick,Snare", "", 4, { "Kick", "Snare", "Track 3", "Track 4" } },
        { "Kick,Snare", "L/R", 4, { "Kick", "Snare", "Track 3", "Track 4" } },
        { "A,,C", "X/Y", 3, { "A", "Y", "C" } },
        { "", "", 1, { "Track 1" } },
    };

    for (const auto& c : cases)
    {
        TrackLabels labels;
        labels.setSize (100, 200);
        labels.setSound (labelTestSound (c.ixml, c.layout));
        labels.setTrackCount (c.channels);
        EXPECT_EQ (labels.getLabels(), c.expected) << c.ixml << " | " << c.layout;
        EXPECT_EQ (labels.getNumChildComponents(), c.expected.size());
    }
}

TEST (TrackLabels, NoRecordOrNoChannelsGiveNoLabels)
{
    TrackLabels labels;
    labels.setSize (100, 200);
    // A channel count alone is not enough: without a sound record no labels appear.
    labels.setTrackCount (2);
    EXPECT_TRUE (labels.getLabels().isEmpty());

    labels.setSound (labelTestSound ("", "L/R"));
    labels.setTrackCount (0);
    EXPECT_TRUE (labels.getLabels().isEmpty());
    EXPECT_EQ (labels.getNumChildComponents(), 0);
}

TEST (TrackLabels, ChosenChannelsGetRightAlignedLabelsInLanesOfTheirOwn)
{
    TrackLabels labels;
    labels.setSize (300, 200);
    labels.setSound (labelTestSound ("", "L/R/C/LFE"));
    labels.setTrackCount (4);

    juce::BigInteger chosen;
    // Bits are channel indexes from 0, so 1 and 3 pick R and LFE out of L/R/C/LFE.
    chosen.setBit (1);
    chosen.setBit (3);
    labels.setTrackSelection (chosen);

    EXPECT_EQ (labels.getLabels(), juce::StringArray ({ "R", "LFE" }));
    ASSERT_EQ (labels.getNumChildComponents(), 2);

    // Two labels share the height of 200, so each lane is 100 high and its label sits 20 below the
    // lane's top. Lanes are counted over the chosen channels, otherwise four lanes of 50 would
    // result.
    const int expectedY[] = { 20, 120 };
    for (int i = 0; i < 2; ++i)
    {
        auto* label = dynamic_cast<QLTrackRoundedText*> (labels.getChildComponent (i));
        ASSERT_NE (label, nullptr);
        // The text width plus 30 is cut to whole pixels, and x is 300 minus that, so the right
        // edges line up whatever the text.
        const int w = (int) (label->getGlyphWidth() + 30.0f);
        EXPECT_GT (label->getGlyphWidth(), 0.0f);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (300 - w, expectedY[i], w, 20)) << i;
    }

    // A new channel count labels every channel again.
    labels.setTrackCount (4);
    // The count is the same 4 as before, yet the selection of two channels is dropped.
    EXPECT_EQ (labels.getLabels().size(), 4);
}

TEST (TrackLabels, ALabelDrawsItsTextOverItsPlateInTheOverviewColours)
{
    juce::Component parent;
    // The colours are set on the parent and not on the label, so the label has to find them
    // through its parent.
    parent.setColour (0x2000030, juce::Colours::white);
    parent.setColour (0x2000031, juce::Colours::blue);
    QLTrackRoundedText label ("Kick");
    parent.addAndMakeVisible (label);
    parent.setSize (80, 20);
    label.setBounds (0, 0, (int) (label.getGlyphWidth() + 30.0f), 20);

    const auto image = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    bool sawPlate = false, sawText = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // The limits keep the two colours apart: white has too much red to pass as plate, and
            // pure blue has too little red and green to pass as text.
            sawPlate = sawPlate || (pixel.getBlue() > 150 && pixel.getRed() < 60);
            sawText = sawText || (pixel.getRed() > 200 && pixel.getGreen() > 200);
        }
    EXPECT_TRUE (sawPlate);
    EXPECT_TRUE (sawText);
    // The plate leaves the last column clear: (W - 2) wide from 0.5.
    EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, 10).getAlpha(), 0);
}
