#include "QLTestSupport.h"

#include "platform/windowbuffers/QLWindowBufferKeeper.h"

namespace
{
struct CountingWindow final : juce::Component
{
    CountingWindow()  { setOpaque (true); }
    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::darkgrey); ++paints; }
    int paints = 0;
};

// While started, every shown window, with a title bar or without, is drawn again and again by the
// timer alone (nothing else in the test draws); once stopped, no longer.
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

    QLWindowBufferKeeper::start();
    ASSERT_TRUE (QLWindowBufferKeeper::isRunning());
    int titledBefore = titled.paints, bareBefore = bare.paints;

    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (qltest::waitUntil ([&] { return titled.paints > titledBefore && bare.paints > bareBefore; })) << round;
        titledBefore = titled.paints;
        bareBefore = bare.paints;
    }

    QLWindowBufferKeeper::stop();
    EXPECT_FALSE (QLWindowBufferKeeper::isRunning());
    titledBefore = titled.paints;
    // No drawing comes in two periods (a short look at what does not happen).
    qltest::runMessageLoopFor (2 * QLWindowBufferKeeper::periodMilliseconds + 200);
    EXPECT_EQ (titled.paints, titledBefore);
}
}
