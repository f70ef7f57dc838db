#include "QLTestSupport.h"

#include "platform/windowbuffers/QLWindowBufferKeeper.h"

namespace
{
/** Counts its paints, and apart the keeper's own: a paint of the window's first pixel alone,
    which nothing but the keeper asks for (the framework draws exposed areas and whole windows). */
struct CountingWindow final : juce::Component
{
    CountingWindow()  { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        ++paints;
        if (g.getClipBounds() == juce::Rectangle<int> (0, 0, 1, 1))
            ++pixelPaints;
        else if (g.getClipBounds().contains (marker))
            ++markerPaints;
    }

    /** A repaint of an area away from the first pixel; once it is drawn, every repaint asked for
        before it has been drawn too (the peer draws all it has been asked for in one paint). */
    void drawWhatIsAskedFor()
    {
        const int before = markerPaints;
        repaint (marker);
        EXPECT_TRUE (qltest::waitUntil ([&] { return markerPaints > before; }));
    }

    const juce::Rectangle<int> marker { 20, 20, 10, 10 };
    int paints = 0, pixelPaints = 0, markerPaints = 0;
};

// While started, every shown window, with a title bar or without, is drawn again and again by the
// keeper's timer (its repaint of one pixel); once stopped, the timer is gone and the keeper asks
// for no drawing of its own, whatever else the framework draws meanwhile.
TEST (QLWindowBufferKeeper, ShownWindowsAreDrawnAgainByTheTimerAloneUntilItStops)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    // Stopped before the framework goes, also when an assertion ends the test early.
    struct StopAtEnd { ~StopAtEnd() { QLWindowBufferKeeper::stop(); } } stopAtEnd;

    CountingWindow titled, bare;
    titled.setBounds (40, 40, 200, 120);
    titled.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    bare.setBounds (300, 40, 200, 120);
    bare.addToDesktop (0);
    titled.setVisible (true);
    bare.setVisible (true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return titled.paints > 0 && bare.paints > 0; }));
    EXPECT_EQ (titled.pixelPaints + bare.pixelPaints, 0);

    QLWindowBufferKeeper::start();
    ASSERT_TRUE (QLWindowBufferKeeper::isRunning());
    for (int round = 0; round < 2; ++round)
    {
        const int titledBefore = titled.pixelPaints, bareBefore = bare.pixelPaints;
        ASSERT_TRUE (qltest::waitUntil ([&] { return titled.pixelPaints > titledBefore && bare.pixelPaints > bareBefore; })) << round;
    }

    QLWindowBufferKeeper::stop();
    EXPECT_FALSE (QLWindowBufferKeeper::isRunning());
    // A repaint the timer asked for before the stop may still be drawn late on a busy machine: it
    // goes into a paint of the marker.
    titled.drawWhatIsAskedFor();
    bare.drawWhatIsAskedFor();
    const int titledStopped = titled.pixelPaints, bareStopped = bare.pixelPaints;
    // Three of its periods without a call of its own (a short look at what does not happen).
    qltest::runMessageLoopFor (3 * QLWindowBufferKeeper::periodMilliseconds + 200);
    EXPECT_EQ (titled.pixelPaints, titledStopped);
    EXPECT_EQ (bare.pixelPaints, bareStopped);
}
}
