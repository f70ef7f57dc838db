#include "QLTestSupport.h"

#include "platform/dragdrop/QLOwnDragsTarget.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

// A window's own drag that may leave it as files, made with the real pointer through XTest, as
// the framework makes it (its image a window of its own under the pointer): it stays inside while
// the pointer does, however long it lingers over no target, and reaches a target of the window;
// once the pointer has left the window the window is asked for the files.
namespace
{
/** A target of the drags, that counts what it is dropped. */
struct Target : juce::Component, juce::DragAndDropTarget
{
    bool isInterestedInDragSource (const SourceDetails& details) override  { return details.description == "rows"; }
    void itemDragEnter (const SourceDetails&) override  { over = true; }
    void itemDragExit (const SourceDetails&) override  { over = false; }
    void itemDropped (const SourceDetails&) override  { ++drops; over = false; }
    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::darkgreen); }
    bool over = false;
    int drops = 0;
};

/** Starts a drag of "rows" that may go to other windows, as a list or a tree starts one. */
struct Source : juce::Component
{
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
            container != nullptr && ! container->isDragAndDropActive() && e.getDistanceFromDragStart() > 4)
        {
            juce::Image image (juce::Image::ARGB, 60, 20, true);
            juce::Graphics (image).fillAll (juce::Colours::white);
            const juce::Point<int> offset (-30, -10);
            container->startDragging ("rows", this, juce::ScaledImage (image), true, &offset, &e.source);
        }
    }
    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::darkblue); }
};

struct Content : juce::Component, juce::DragAndDropContainer, QLOwnDragsTarget
{
    Content()
    {
        addAndMakeVisible (target);
        addAndMakeVisible (source);
        target.setBounds (20, 60, 80, 80);
        source.setBounds (500, 60, 80, 80);
        setSize (600, 200);
    }
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&, juce::StringArray&, bool&) override
    {
        ++asked;
        return false;   // the drag then stays, whatever the answer, so that the test can go on
    }
    bool leavesAsFiles (const SourceDetails& details) override  { return details.description == "rows"; }
    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::darkgrey); }
    Target target;
    Source source;
    int asked = 0;
};

class OwnDragsTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qltest::prepareXServer();
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        content.setTopLeftPosition (100, 100);
        content.addToDesktop (0);
        content.setVisible (true);
        content.toFront (true);
    }

    void TearDown() override
    {
        if (display != nullptr)
        {
            XTestFakeButtonEvent (display, 1, 0, 0);
            XSync (display, 0);
            XCloseDisplay (display);
        }
        qltest::runMessageLoopFor (100);
    }

    /** Moves the real pointer to a point of the screen and lets the window see it. */
    void moveTo (juce::Point<int> at, int settle = 30)
    {
        XTestFakeMotionEvent (display, -1, at.x, at.y, 0);
        XSync (display, 0);
        qltest::runMessageLoopFor (settle);
    }

    void press (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? 1 : 0, 0);
        XSync (display, 0);
        qltest::runMessageLoopFor (50);
    }

    /** Presses on the source and drags until the drag has begun. */
    bool beginDrag()
    {
        const auto start = content.source.getScreenBounds().getCentre();
        moveTo (start);
        if (! qltest::waitUntil ([&] { return content.source.isMouseOver(); }))
            return false;
        press (true);
        for (int step = 1; step <= 10 && ! content.isDragAndDropActive(); ++step)
            moveTo (start.translated (-3 * step, 0));
        return content.isDragAndDropActive();
    }

    Display* display = nullptr;
    Content content;
};

// Held for a second and a half over the window between the two, the drag is not asked about;
// it then reaches the target and is dropped there.
TEST_F (OwnDragsTarget, ADragLingeringOverItsWindowStaysInsideAndReachesTheTarget)
{
    ASSERT_TRUE (beginDrag());
    const auto middle = content.getScreenBounds().getCentre();
    for (int i = 0; i < 50; ++i)
        moveTo (middle.translated (i % 2, 0));
    EXPECT_EQ (content.asked, 0) << "asked for files while over its own window";

    const auto onTarget = content.target.getScreenBounds().getCentre();
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        moveTo (onTarget.translated (content.target.over ? 0 : 1, 0));
        return content.target.over;
    }));
    press (false);
    EXPECT_TRUE (qltest::waitUntil ([&] { return content.target.drops == 1; }));
    EXPECT_EQ (content.asked, 0);
}

// Moved off the window and held there, the drag is asked whether it leaves as files.
TEST_F (OwnDragsTarget, ADragThatLeavesTheWindowIsAskedForFiles)
{
    ASSERT_TRUE (beginDrag());
    const auto outside = content.getScreenBounds().getBottomRight().translated (200, 200);
    int jiggle = 0;
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        moveTo (outside.translated (++jiggle % 2, 0));
        return content.asked > 0;
    }));
    press (false);
    qltest::runMessageLoopFor (200);
    EXPECT_EQ (content.target.drops, 0);
}
}
