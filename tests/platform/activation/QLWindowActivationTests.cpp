#include "QLTestSupport.h"

#include "platform/activation/QLWindowActivation.h"

namespace
{
TEST (QLWindowActivation, AWindowOnTheDesktopIsActivatedAndOneWithoutAPeerIsNot)
{
    qltest::prepareXServer();
    qltest::LogCapture log;

    juce::Component window;
    window.setSize (200, 100);
    EXPECT_FALSE (QLWindowActivation::activate (window));

    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    EXPECT_TRUE (QLWindowActivation::activate (window));
    EXPECT_FALSE (log.contains ("Windows Activate LastError:"));

    // A recorder takes the activation in place of the window system.
    int recorded = 0;
    QLWindowActivation::setRecorder ([&recorded] (juce::Component&) { ++recorded; });
    juce::Component offDesktop;
    EXPECT_TRUE (QLWindowActivation::activate (offDesktop));
    EXPECT_EQ (recorded, 1);
    QLWindowActivation::setRecorder ({});
}
}
