#include "QLTestSupport.h"

#include "platform/owners/QLWindowOwner.h"

namespace
{
TEST (QLWindowOwner, TheOwnedWindowNamesItsOwnerAndAWindowOffTheDesktopIsRefused)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    qltest::LogCapture log;

    juce::DocumentWindow owner ("Owner", juce::Colours::grey, juce::DocumentWindow::allButtons, true);
    juce::DocumentWindow owned ("Owned", juce::Colours::grey, juce::DocumentWindow::closeButton, true);
    owner.setBounds (10, 10, 300, 200);
    owned.setBounds (40, 40, 100, 80);
    owner.setVisible (true);
    owned.setVisible (true);
    ASSERT_NE (owner.getPeer(), nullptr);

    EXPECT_EQ (QLWindowOwner::getWindowOwner (owned), 0u);
    ASSERT_TRUE (QLWindowOwner::setWindowOwner (owned, owner));
    EXPECT_EQ (QLWindowOwner::getWindowOwner (owned), (juce::pointer_sized_uint) owner.getPeer()->getNativeHandle());

    // Still on screen: the owner was not made the owned window's parent.
    EXPECT_EQ (owned.getParentComponent(), nullptr);
    EXPECT_TRUE (owned.isOnDesktop());

    juce::Component notOnDesktop;
    EXPECT_FALSE (QLWindowOwner::setWindowOwner (notOnDesktop, owner));
    EXPECT_FALSE (QLWindowOwner::setWindowOwner (owned, notOnDesktop));
    int refusals = 0;
    for (auto& line : log.lines())
        refusals += line.contains ("setWindowOwner needs two windows") ? 1 : 0;
    EXPECT_EQ (refusals, 2);
}
}
