#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/labels/TrackLabels.h"
#include "waveform/overlay/QLOverviewOverlay.h"

#include <boost/make_shared.hpp>

namespace
{
playerAttributes overlayTestSound (double totalFrames, double sampleRate)
{
    playerAttributes sound;
    sound.metadata = boost::make_shared<QLCFDictionary>();
    sound.metadata->setDouble (totalFrames, "TotalFrames");
    sound.metadata->setDouble (sampleRate, "SampleRate");
    sound.metadata->setString ("L/R", "ChannelLayout");
    return sound;
}

struct OverlayChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++changes; }
    int changes = 0;
};
}

TEST (QLOverviewOverlay, SecondsPerUnitAreTheSoundsSecondsOverTheUnits)
{
    QLOverviewOverlay overlay (juce::ValueTree ("ovPrefs"), {});
    EXPECT_EQ (overlay.getName(), "overviewoverlay");
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (5.0f), 1.0f);   // no sound

    overlay.setSound (overlayTestSound (20.0 * 48000.0, 48000.0));
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (5.0f), 1.0f);   // nothing viewed
    juce::Component content;
    overlay.setViewedComponent (&content, false);

    overlay.setSound (overlayTestSound (20.0 * 48000.0, 48000.0));
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (5.0f), 4.0f);
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (0.2f), 100.0f);
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (0.0f), 1.0f);

    overlay.setSound (overlayTestSound (48000.0, 0.0));
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (5.0f), 1.0f);
    overlay.setViewedComponent (nullptr, false);
}

TEST (QLOverviewOverlay, OwnsTheTrackLabelsAndKeepsThemClearOfTheTimeline)
{
    juce::ValueTree prefs ("ovPrefs");
    prefs.setProperty ("viewTimeline", false, nullptr);
    QLOverviewOverlay overlay (prefs, {});
    overlay.setSize (400, 150);
    overlay.setSound (overlayTestSound (48000.0, 48000.0));
    overlay.setLabelChannelCount (2);

    auto& labels = overlay.getTrackLabels();
    EXPECT_EQ (labels.getParentComponent(), &overlay);
    EXPECT_EQ (labels.getLabels(), juce::StringArray ({ "L", "R" }));
    EXPECT_EQ (labels.getBounds(), juce::Rectangle<int> (0, 0, 400, 150));

    prefs.setProperty ("viewTimeline", true, nullptr);
    EXPECT_EQ (labels.getBounds(), juce::Rectangle<int> (0, 20, 400, 130));

    prefs.setProperty ("viewTrackLabels", false, nullptr);
    EXPECT_FALSE (overlay.areTrackLabelsVisible());
    overlay.setTrackLabelsVisible (true);
    EXPECT_TRUE (overlay.areTrackLabelsVisible());

    juce::BigInteger right;
    right.setBit (1);
    overlay.setLabelChannels (right);
    EXPECT_EQ (labels.getLabels(), juce::StringArray ({ "R" }));
}

TEST (QLOverviewOverlay, ScrollingTellsItsListenersAndTheBarShowsOnlyHorizontally)
{
    QLOverviewOverlay overlay (juce::ValueTree ("ovPrefs"), {});
    juce::Component content;
    overlay.setSize (200, 100);
    overlay.setViewedComponent (&content, false);
    content.setSize (800, 100 - overlay.getScrollBarThickness());

    OverlayChangeCounter counter;
    overlay.addChangeListener (&counter);
    overlay.setViewPosition (300, 0);
    qltest::runMessageLoopUntil ([&] { return counter.changes > 0; }, 2000);

    EXPECT_GT (counter.changes, 0);
    EXPECT_EQ (overlay.getViewPositionX(), 300);
    EXPECT_TRUE (overlay.getHorizontalScrollBar().isVisible());
    EXPECT_FALSE (overlay.getVerticalScrollBar().isVisible());

    overlay.setScrollBarColour (juce::Colour (0xff102030));
    EXPECT_EQ (overlay.getHorizontalScrollBar().findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xff102030).withAlpha (0.8f));

    overlay.removeChangeListener (&counter);
    overlay.setViewedComponent (nullptr, false);
}
