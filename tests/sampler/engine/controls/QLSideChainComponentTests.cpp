#include "../../SamplerWidgetTestSupport.h"

#include "sampler/engine/controls/QLSideChainComponent.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"

using qlsamplertest::mouseAt;

namespace
{
struct SideChainFixture : ::testing::Test
{
    QLLayerParameterHolder holder { 0, nullptr };
    std::unique_ptr<QLSideChainComponent> pill;

    SideChainFixture()
    {
        QLSamplerControlQueue::getInstance().clear();
        holder.effectTree.setProperty ("layer_scrcv1", 1.0, nullptr);
        pill = std::make_unique<QLSideChainComponent> (&holder);
        pill->setSize (80, 16);
    }
    ~SideChainFixture() override  { QLSamplerControlQueue::getInstance().clear(); }

    double tree (const char* id) const  { return holder.effectTree[id]; }
};

TEST_F (SideChainFixture, SendingSwitchesReceivingOffAndAClickOnAnActiveHalfTurnsItOff)
{
    ASSERT_TRUE (pill->isReceiveOn());
    EXPECT_EQ (pill->getTooltip(), "Enable sidechain sends & receives for plugins");
    {
        // Its labels are outlines of the program's tiny face, with nobody else holding the font
        // registry: the default font stands in (an assertion) only when the face is missing.
        qltest::LogCapture log;
        QLSideChainComponent another (&holder);
        EXPECT_FALSE (log.contains ("JUCE Assertion failure")) << log.lines().joinIntoString ("\n");
    }

    pill->mouseDown (mouseAt (*pill, { 10, 8 }));   // the send half
    EXPECT_TRUE (pill->isSendOn());
    EXPECT_FALSE (pill->isReceiveOn());
    EXPECT_EQ (tree ("layer_scsnd1"), 1.0);
    EXPECT_EQ (tree ("layer_scrcv1"), 0.0);
    EXPECT_EQ (pill->getReceiveIndicatorColour(), juce::Colours::black);
    EXPECT_EQ (pill->getSendIndicatorColour(), juce::Colours::orange);
    // Both changes go to the audio side through the control queue.
    EXPECT_EQ (QLSamplerControlQueue::getInstance().getNumPending(), 2);

    const auto drawn = qlsamplertest::snapshot (*pill, "sidechain-send");
    EXPECT_EQ (drawn.getPixelAt (6, 7), juce::Colours::orange);

    pill->mouseDown (mouseAt (*pill, { 10, 8 }));
    EXPECT_FALSE (pill->isSendOn());
    EXPECT_FALSE (pill->isReceiveOn());
    EXPECT_EQ (tree ("layer_scsnd1"), 0.0);

    pill->mouseDown (mouseAt (*pill, { 70, 8 }));   // the receive half
    EXPECT_TRUE (pill->isReceiveOn());
    EXPECT_EQ (tree ("layer_scrcv1"), 1.0);
}

TEST_F (SideChainFixture, APointerThatLeavesWithinTheDelayLeavesThePillClosedAndOneThatRestsOpensIt)
{
    juce::Component window;
    window.setSize (200, 60);
    window.addAndMakeVisible (*pill);
    pill->setTopLeftPosition (40, 20);
    window.addToDesktop (0);
    window.setTopLeftPosition (100, 100);
    window.setVisible (true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return window.isShowing(); }));

    // The pointer is moved on the display (whose position the pill asks for) and the move handed
    // to the window as its peer receives it. Waiting for the display's own motion event instead
    // waited on the server: its events can sit read but not dispatched for seconds.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto moveTo = [&] (juce::Point<float> onScreen)
    {
        mouse.setScreenPosition (onScreen);
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                            onScreen - window.getScreenPosition().toFloat(), {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    const auto outside = juce::Point<float> (20.0f, 20.0f);
    const auto onPill = pill->localPointToGlobal (juce::Point<float> (40.0f, 8.0f));

    moveTo (outside);
    moveTo (onPill);
    ASSERT_TRUE (pill->isMouseOver (true));
    moveTo (outside);
    qltest::runMessageLoopFor (300);   // beyond the delay and the animation: nothing opens
    EXPECT_EQ (pill->getHover(), 0.0f);

    moveTo (onPill);
    ASSERT_TRUE (qltest::waitUntil ([&] { return pill->getHover() == 1.0f; }));
    pill->repaint();
    const auto open = qlsamplertest::snapshot (*pill, "sidechain-open");
    EXPECT_TRUE (qlsamplertest::areaHolds (open, { 2, 4, 30, 8 }, juce::Colour (0xffc7c7c7), 30));   // "SEND" shows

    moveTo (outside);
    EXPECT_TRUE (qltest::waitUntil ([&] { return pill->getHover() == 0.0f; }));
    window.removeChildComponent (pill.get());
}
}
