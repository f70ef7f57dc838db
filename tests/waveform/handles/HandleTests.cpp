/*
 * Drives the container's range and loop handles with synthetic mouse events and checks the
 * resulting values, signals and handle bounds. A fixture owns one sized container, and its
 * press-and-drag helper works in container coordinates, so an expected value is the target x
 * divided by the container width. Range handles need a receiver on the container's press signal to
 * allow a drag, while the loop handles here move with no receiver connected. Handle placement and
 * the selection update arrive through posted messages, so tests that check them after a change
 * deliver those messages first.
 */
#include "QLTestSupport.h"
#include "../support/QLTestMouse.h"

#include "app/preferences/QLApplication.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/handles/QLLoopComponent.h"
#include "waveform/handles/QLMarkerComponent.h"

namespace
{
    // Members are built in declaration order, so the application reference exists before the
    // container is constructed and is released after the container is destroyed.
    struct HandleContainerFixture
    {
        explicit HandleContainerFixture (int width = 1000)
        {
            // With the default width, container x 300 stands for 0.3. The height matters too: the
            // loop handle test expects a 15-pixel handle at y 85, which ends exactly at the bottom
            // edge of 100.
            container.setSize (width, 100);
        }

        /** Presses the handle, then drags the pointer to container x `to`. */
        template <typename Handle>
        void pressAndDrag (Handle& handle, float to)
        {
            // The press lands at (5, 5) inside the handle, and the drag event repeats that point
            // as its mouse-down position.
            handle.mouseDown (qlmousetest::at (handle, 5.0f, 5.0f, true, 5.0f, 5.0f, false));
            // Mouse events are relative to the handle, so its own x is subtracted. For a handle at
            // x 240 and a target of 550 the local x is 310, and adding the handle's x gives 550
            // again. A handle that has not been placed yet therefore still gets the right target.
            const float local = to - (float) handle.getX();
            handle.mouseDrag (qlmousetest::at (handle, local, 5.0f, true, 5.0f, 5.0f, true));
        }

        /** Value listeners hear changes asynchronously: this lets the container place its handles. */
        static void settle()  { EXPECT_TRUE (qltest::deliverPostedMessages()); }

        QLApplication::Ptr app { QLApplication::getInstance() };
        QLOverviewContainer container { juce::ValueTree ("ovPrefs"), juce::ValueTree ("colours") };
    };
}

TEST (PlayRangeHandle, MovesOnlyWhenAPressReceiverAllowsTheDragAndStopsAtTheEnds)
{
    HandleContainerFixture f;
    f.container.setInPoint (0.2f);
    f.container.setOutPoint (0.6f);
    auto& handle = *f.container.getInPointHandle();

    // No receiver: the press stays refused and the drag does nothing.
    f.pressAndDrag (handle, 300.0f);
    EXPECT_FLOAT_EQ (f.container.getInPoint(), 0.2f);

    // A receiver that allows it: the handle follows the pointer itself, clamped to the sound.
    juce::Array<float> pressedAt;
    f.container.handlePressed.connect ([&] (float position, const juce::MouseEvent&, juce::Value& allow)
                                       {
                                           // Records the position reported at the press, before
                                           // the drag changes anything.
                                           pressedAt.add (position);
                                           allow = true;
                                       });
    f.pressAndDrag (handle, 300.0f);
    EXPECT_FLOAT_EQ (f.container.getInPoint(), 0.3f);
    f.pressAndDrag (handle, -40.0f);
    // An x of -40 would be -0.04, so the point stops at 0. Likewise 1400 would be 1.4 and stops at
    // 1.
    EXPECT_FLOAT_EQ (f.container.getInPoint(), 0.0f);
    f.pressAndDrag (*f.container.getOutPointHandle(), 1400.0f);
    EXPECT_FLOAT_EQ (f.container.getOutPoint(), 1.0f);
    ASSERT_EQ (pressedAt.size(), 3);
    // The signal carries the handle's current point and not the pointer's place: 0.2 at first, 0.3
    // left by the first drag, then 0.6 from the out handle.
    EXPECT_FLOAT_EQ (pressedAt[0], 0.2f);
    EXPECT_FLOAT_EQ (pressedAt[1], 0.3f);
    EXPECT_FLOAT_EQ (pressedAt[2], 0.6f);

    // The next press starts refused again, whatever the last one was allowed.
    f.container.handlePressed.disconnect_all_slots();
    f.pressAndDrag (handle, 500.0f);
    // The point stays at the 0 left by the earlier drag to -40, although the pointer went to 500.
    EXPECT_FLOAT_EQ (f.container.getInPoint(), 0.0f);
}

TEST (PlayRangeHandle, EveryReleaseAnnouncesThePlayRangeEvenWithoutADrag)
{
    HandleContainerFixture f;
    f.container.setInPoint (0.25f);
    f.container.setOutPoint (0.5f);
    juce::StringArray events;
    f.container.handleReleased.connect ([&] (float p, const juce::MouseEvent&) { events.add ("released " + juce::String (p)); });
    f.container.selectionChanged.connect ([&] (float in, float out) { events.add ("range " + juce::String (in) + " " + juce::String (out)); });
    f.container.selectionUpdated.connect ([&] (float in, float out, bool flag)
                                          { events.add ("selection " + juce::String (in) + " " + juce::String (out) + (flag ? " picked" : "")); });

    auto& handle = *f.container.getOutPointHandle();
    handle.mouseDown (qlmousetest::at (handle, 5.0f, 5.0f, true, 5.0f, 5.0f, false));
    handle.mouseUp (qlmousetest::at (handle, 5.0f, 5.0f, false, 5.0f, 5.0f, false));
    // A second release with no press before it must announce the same pair of events again.
    handle.mouseUp (qlmousetest::at (handle, 5.0f, 5.0f, false, 5.0f, 5.0f, false));
    // These four events have to be there before any message is delivered, in this order: the
    // release first, then the range.
    EXPECT_EQ (events.joinIntoString (", "), "released 0.5, range 0.25 0.5, released 0.5, range 0.25 0.5");

    // The selection update follows asynchronously, once for both releases.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (events.size(), 5);
    // Index 4 is the fifth event. It has no " picked" ending because the flag arrives as false.
    EXPECT_EQ (events[4], "selection 0.25 0.5");
}

TEST (PlayRangeHandle, OutsideAContainerAHandleDoesNothing)
{
    juce::Value position (0.4);
    // The handle gets a value to edit but no parent, so there is no container to ask for
    // permission or to measure the pointer against.
    QLMarkerComponent handle (position);
    handle.setSize (10, 20);
    handle.mouseDown (qlmousetest::at (handle, 5.0f, 5.0f, true, 5.0f, 5.0f, false));
    handle.mouseDrag (qlmousetest::at (handle, 50.0f, 5.0f));
    handle.mouseUp (qlmousetest::at (handle, 50.0f, 5.0f, false));
    EXPECT_FALSE (handle.isDragAllowed());
    EXPECT_DOUBLE_EQ ((double) position.getValue(), 0.4);
}

TEST (PlayRangeHandle, HandlesAreCentredOnTheirPointsAndHiddenWithoutASelection)
{
    HandleContainerFixture f;
    auto& in = *f.container.getInPointHandle();
    auto& out = *f.container.getOutPointHandle();
    EXPECT_FALSE (in.isVisible());

    f.container.setInPoint (0.25f);
    f.container.setOutPoint (0.5f);
    f.settle();
    EXPECT_TRUE (in.isVisible());
    // The point is at 0.25 * 1000 = 250, and half the 10-pixel width is taken off to give x 245.
    // The out handle follows the same sum: 500 - 5 = 495.
    EXPECT_EQ (in.getBounds(), juce::Rectangle<int> (245, 20, 10, 20));
    EXPECT_EQ (out.getBounds(), juce::Rectangle<int> (495, 20, 10, 20));

    f.container.resetSelection();
    f.settle();
    EXPECT_FALSE (in.isVisible());
    EXPECT_FALSE (out.isVisible());
}

TEST (LoopHandle, DraggingPastTheContainersEdgeGivesAValueBeyondTheSound)
{
    HandleContainerFixture f (500);
    juce::Value loopStart (0.2), loopEnd (0.5);
    f.container.enterSamplerMode (loopStart, loopEnd);
    auto& end = *f.container.getLoopEndHandle();
    // The centre is at 0.5 * 500 = 250, and a loop handle is 20 wide, so x is 240.
    EXPECT_EQ (end.getBounds(), juce::Rectangle<int> (240, 85, 20, 15));

    f.pressAndDrag (end, 550.0f);
    f.settle();
    // 550 / 500 = 1.1: unlike the play range, a loop point is not clamped to 1. The handle then
    // sits at 550 - 10 = 540, outside the container.
    EXPECT_NEAR ((double) loopEnd.getValue(), 1.1, 1e-6);
    EXPECT_EQ (end.getX(), 540);

    // The loop keeps its start before its end: a start dragged past the end stops on it.
    f.pressAndDrag (*f.container.getLoopStartHandle(), 600.0f);
    f.settle();
    // The pointer alone would give 600 / 500 = 1.2, but the end left at 1.1 by the previous drag
    // is the limit.
    EXPECT_NEAR ((double) loopStart.getValue(), 1.1, 1e-6);
}

TEST (LoopHandle, ASecondSamplerModeKeepsTheFirstLoopValues)
{
    HandleContainerFixture f;
    juce::Value firstStart (0.1), firstEnd (0.9), otherStart (0.3), otherEnd (0.4);
    f.container.enterSamplerMode (firstStart, firstEnd);
    f.container.enterSamplerMode (otherStart, otherEnd);
    // Compares the underlying value sources and not the numbers, so a copy that merely held 0.1
    // would fail.
    EXPECT_TRUE (f.container.getLoopStartValue().refersToSameSourceAs (firstStart));
    EXPECT_TRUE (f.container.getLoopEndValue().refersToSameSourceAs (firstEnd));
}
