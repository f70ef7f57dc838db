/*
 * Opens plug-in editor windows over an owner component that the fixture puts on the desktop, and
 * checks their place, size, owner, closing and stacking. The tests look at a window from two
 * sides: the JUCE component itself and the holder that is its peer, reached through holderOf.
 * Component values are compared at once, while some results that pass through the window system
 * are polled with waitUntil.
 */
#include "QLTestSupport.h"

#include "platform/editorwindow/QLWindowClassHolder.h"
#include "platform/owners/QLWindowOwner.h"
#include "rack/editors/QLVSTPCWindow.h"

namespace
{
/** A plug-in editor stand-in: a coloured face with a label. */
class QLEditorFace : public juce::Component
{
public:
    QLEditorFace()  { setSize (240, 130); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkslateblue);
        g.setColour (juce::Colours::white);
        g.drawText ("test editor", getLocalBounds(), juce::Justification::centred);
    }
};

struct EditorWindowFixture : public ::testing::Test
{
    EditorWindowFixture()
    {
        owner.setSize (400, 300);
        owner.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        owner.setVisible (true);
    }
    // Runs after the test body, whose local windows are gone by then, so the owner outlives the
    // windows placed over it.
    ~EditorWindowFixture() override  { owner.removeFromDesktop(); }

    // Uses EXPECT because gtest's fatal ASSERT macros need a void function; a mismatch is recorded
    // and the test goes on.
    QLWindowClassHolder& holderOf (QLVSTPCWindow& window)
    {
        auto& holder = window.getWindowClassHolder();
        EXPECT_EQ (holder.getPeer(), window.getPeer());
        EXPECT_NE (holder.getPeer(), nullptr);
        return holder;
    }

    juce::Component owner;
};

TEST_F (EditorWindowFixture, OpensAtThirtyFiftySizedToTheEditorAndOwnedByTheGivenWindow)
{
    auto* face = new QLEditorFace();
    QLVSTPCWindow window (face, &owner);
    ASSERT_TRUE (window.isOnDesktop());
    auto& holder = holderOf (window);

    EXPECT_EQ (window.getPosition(), juce::Point<int> (30, 50));
    EXPECT_EQ (window.getWidth(), 240);
    EXPECT_EQ (window.getHeight(), 130);
    EXPECT_EQ (face->getPosition(), juce::Point<int> (0, 0));
    // The component holds its position at once, but the peer's may arrive later, so it is polled.
    EXPECT_TRUE (qltest::waitUntil ([&] { return holder.getBounds().getPosition() == juce::Point<int> (30, 50); }));
    EXPECT_EQ (QLWindowOwner::getWindowOwner (window), (juce::pointer_sized_uint) owner.getPeer()->getNativeHandle());
    EXPECT_EQ (holder.getAvailableRenderingEngines(), juce::StringArray ("Software Renderer"));
    EXPECT_EQ (holder.getFrameSize(), juce::BorderSize<int>()) << "no window manager, no frame";
    EXPECT_EQ (holder.getStyleFlags() & juce::ComponentPeer::windowIsResizable, 0);

    face->setSize (300, 160);   // the editor resizing itself resizes the window
    EXPECT_EQ (window.getWidth(), 300);
    EXPECT_EQ (window.getHeight(), 160);
}

TEST_F (EditorWindowFixture, TheCloseButtonRunsTheCallbackAndTheEditorLivesOn)
{
    auto* face = new QLEditorFace();
    QLVSTPCWindow window (face, &owner);
    int closes = 0;
    window.closeCallback = [&] (QLVSTPCWindow* closed)
    {
        EXPECT_EQ (closed, &window);
        ++closes;
        // The callback hides the window instead of destroying it, so the checks below can still
        // use it and its editor.
        closed->setVisible (false);
    };

    ASSERT_TRUE (holderOf (window).sendCloseRequest());
    ASSERT_TRUE (qltest::waitUntil ([&] { return closes == 1; }));
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.getEditor(), face);
    EXPECT_EQ (face->getParentComponent(), &window);

    window.setVisible (true);   // shown again, no new window
    EXPECT_TRUE (window.isShowing());
    // False means the key was not consumed, so JUCE can offer it elsewhere; this holds for Escape
    // too.
    EXPECT_FALSE (window.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (EditorWindowFixture, UnchangedBoundsSendNothingAndToFrontKeepsTheWindowAbove)
{
    QLVSTPCWindow window (new QLEditorFace(), &owner);
    auto& holder = holderOf (window);
    const int sent = holder.getNumBoundsChangesSent();
    holder.setBounds (holder.getBounds(), false);
    EXPECT_EQ (holder.getNumBoundsChangesSent(), sent);
    // A move of 5 pixels adds exactly one, which shows that the counter does count and that the
    // equal bounds above were held back.
    holder.setBounds (holder.getBounds().translated (5, 0), false);
    EXPECT_EQ (holder.getNumBoundsChangesSent(), sent + 1);

    EXPECT_FALSE (holder.isKeptAbove());
    window.toFront (false);
    EXPECT_TRUE (holder.isKeptAbove());
    EXPECT_FALSE (holder.isMinimised());
}

TEST_F (EditorWindowFixture, WindowsMadeInOneMillisecondHaveTheirOwnIdentities)
{
    // Both are built in one statement, so a millisecond time stamp alone could not be relied on to
    // tell them apart.
    QLVSTPCWindow first (new QLEditorFace(), &owner), second (new QLEditorFace(), &owner);
    EXPECT_NE (first.getWindowIdentity(), second.getWindowIdentity());
    EXPECT_TRUE (first.getWindowIdentity().startsWith ("QLVST_"));
}
}
