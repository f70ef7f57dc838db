/*
 * Exercises a row of effect shortcuts at three levels: direct calls on the holder, pixel
 * snapshots, and pointer events through a real window peer. ShortcutRow builds the row and records
 * its two signals in vectors, so a test acts on the holder and then reads the row's order, its
 * bounds or the recorded signals. Drag tests hand-build the source details that a real drag would
 * carry and call the enter, move and drop handlers in that order. Reordering takes effect at once,
 * while the bounds follow by animation, so tests that need final positions wait for them with the
 * message loop running. The animation juggler is shared by the whole process, and the test that
 * counts its animations clears it first and last.
 */
#include "../SamplerWidgetTestSupport.h"

#include "sampler/panels/rack/QLEffectShortcut.h"
#include "sampler/panels/rack/QLEffectShortcutHolder.h"

namespace
{
// One emission of shortcutClicked, kept with its four arguments. The pointers are borrowed from
// the row that was clicked and are valid only while that row lives.
struct Clicked
{
    juce::Button* shortcut;
    juce::Component* panel;
    juce::String id;
    bool force;
};

/** A row of shortcuts over named stand-in panels, watching both signals. */
struct ShortcutRow
{
    // Count may be 0 to 4, the length of the two name tables below, which are read in parallel by
    // index.
    explicit ShortcutRow (int count)
    {
        static const char* names[] = { "Stereo", "Panner", "EQ", "Low High Pass" };
        static const char* ids[] = { "field_on", "stpanner_on", "eq_on", "lhp_on" };
        for (int i = 0; i < count; ++i)
        {
            auto* panel = panels.add (new juce::Component());
            // The panel gets the shortcut's id up to the underscore, so "lhp_on" gives a panel
            // with the id "lhp".
            panel->setComponentID (juce::String (ids[i]).upToFirstOccurrenceOf ("_", false, false));
            // Kept in order of creation and never rearranged, so index 1 means the stpanner_on
            // shortcut even after the holder has moved it.
            made.push_back (holder.addShortcut (names[i], panel, ids[i], false));
        }
        // Both handlers capture this, so a row has to stay at the address where it was built. A
        // test that wants to control its lifetime holds it through a pointer instead of moving it.
        holder.shortcutClicked.connect ([this] (juce::Button* b, juce::Component* p, juce::String id, bool force)
                                        { clicks.push_back ({ b, p, id, force }); });
        holder.orderChanged.connect ([this] (juce::Component* p) { moved.push_back (p); });
        holder.setSize (holder.getTotalWidth(), 30);
        holder.setVisible (true);   // found under the pointer only when showing
    }

    // Reads the holder's present order as comma-separated ids, such as
    // "field_on,eq_on,stpanner_on". It reflects a swap immediately, even while the shortcuts are
    // still sliding.
    juce::String order() const
    {
        juce::StringArray names;
        for (int i = 0; i < holder.getNumShortcuts(); ++i)
            names.add (holder.getShortcut (i)->getComponentID());
        return names.joinIntoString (",");
    }

    /** A drag of the shortcut first made at that index (it keeps being the source as the row
        reorders). */
    juce::DragAndDropTarget::SourceDetails drag (int index, int x) const
    {
        // The x is in the holder's coordinates, and 15 is the middle of its height of 30.
        return { QLEffectShortcut::dragDescription, made[(size_t) index], { x, 15 } };
    }

    // Declared before the holder, so the panels are destroyed after it and the pointers handed to
    // addShortcut stay valid for the holder's whole life.
    juce::OwnedArray<juce::Component> panels;
    QLEffectShortcutHolder holder;
    std::vector<QLEffectShortcut*> made;
    std::vector<Clicked> clicks;
    std::vector<juce::Component*> moved;
};

TEST (QLEffectShortcutHolder, ShortcutsCarryTheirIdsAndTheRowMeasuresAndLooksUpByPlace)
{
    QLEffectShortcutHolder empty;
    EXPECT_EQ (empty.getTotalWidth(), 0);
    EXPECT_EQ (empty.getEffectComponent (0), nullptr);

    ShortcutRow row (3);
    auto* eq = row.holder.getShortcut (2);
    EXPECT_EQ (eq->getName(), "EQ");
    EXPECT_EQ (eq->getButtonText(), "EQ");
    EXPECT_EQ (eq->getComponentID(), "eq_on");
    EXPECT_EQ (eq->getProperties()["param"].toString(), "eq_on");
    EXPECT_EQ (eq->getParentComponent(), &row.holder);
    EXPECT_FALSE (eq->getWantsKeyboardFocus());
    EXPECT_FALSE (eq->getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (eq->getTooltip(), "Scroll to an effect. [OPT/ALT CLICK] - Toggle on/off");

    // Running left edge: widths a, b and c put the shortcuts at 0, a + 3 and a + b + 6, and the
    // total comes to a + b + c + 9.
    int total = 0;
    for (int i = 0; i < 3; ++i)
    {
        auto* s = row.holder.getShortcut (i);
        EXPECT_GT (s->getWidth(), 25) << "the measured label and 25 pixels";
        EXPECT_EQ (s->getHeight(), 30) << "the row's height";
        EXPECT_EQ (s->getX(), total);
        total += s->getWidth() + 3;
        EXPECT_EQ (row.holder.getEffectComponent (i), row.panels[i]);
    }
    EXPECT_EQ (row.holder.getTotalWidth(), total) << "the trailing gap included";
    EXPECT_EQ (row.holder.getEffectComponent (3), nullptr);
    EXPECT_EQ (row.holder.getEffectComponent (-1), nullptr);
}

TEST (QLEffectShortcutHolder, RestoreOrderPutsNamedShortcutsFirstAndTheOrderTreeListsTheRow)
{
    // Builds an order tree in the form restoreOrder takes: one "item" child per name, in the given
    // sequence, with the id in its "name" property.
    auto tree = [] (std::initializer_list<const char*> names)
    {
        juce::ValueTree order ("fxorder");
        for (auto* n : names)
            order.appendChild (juce::ValueTree ("item", { { "name", n } }), nullptr);
        return order;
    };

    struct Case { std::initializer_list<const char*> names; const char* expected; };
    // Named shortcuts come first in the tree's order and the rest follow in the order they had. In
    // the second case two ids match nothing and are skipped, so only lhp_on moves to the front. An
    // empty tree leaves the row alone.
    for (const auto& c : { Case { { "eq_on", "field_on" }, "eq_on,field_on,stpanner_on,lhp_on" },
                           Case { { "nosuch_on", "lhp_on", "gone_on" }, "lhp_on,field_on,stpanner_on,eq_on" },
                           Case { {}, "field_on,stpanner_on,eq_on,lhp_on" } })
    {
        ShortcutRow row (4);
        row.holder.restoreOrder (tree (c.names));
        EXPECT_EQ (row.order(), c.expected);
        EXPECT_EQ (row.holder.getShortcut (1)->getX(), row.holder.getShortcut (0)->getWidth() + 3) << "laid out again";

        // The written tree has the same form as the one read, but lists all four shortcuts even
        // when the restored tree named two, one or none.
        const auto written = row.holder.getOrderTree();
        ASSERT_TRUE (written.hasType ("fxorder"));
        ASSERT_EQ (written.getNumChildren(), 4);
        juce::StringArray names;
        for (const auto& item : written)
        {
            EXPECT_TRUE (item.hasType ("item"));
            names.add (item["name"].toString());
        }
        EXPECT_EQ (names.joinIntoString (","), c.expected);
    }

    qltest::LogCapture log;
    ShortcutRow row (2);
    row.holder.restoreOrder (tree ({ "" }));
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1) << "an empty name";
    EXPECT_EQ (row.order(), "field_on,stpanner_on");
}

TEST (QLEffectShortcutHolder, OnPropertiesOfTheLayerTreeSwitchTheirShortcutsAtAHalf)
{
    ShortcutRow row (3);
    juce::ValueTree layer ("params");
    // The holder is registered directly as a listener of the tree, so setting a property is all it
    // takes to reach the shortcuts.
    layer.addListener (&row.holder);
    auto* eq = row.holder.getShortcut (2);

    struct Case { const char* property; double value; bool eqOn; };
    // The cases run in order on one tree and each starts from the state the last one left. 0.51
    // switches on and exactly 0.5 switches off, so the value must be above a half. The eq_freqlow
    // and nosuch_on cases carry 0.0 yet leave the EQ shortcut on, because their names are not its
    // id.
    for (const auto& c : { Case { "eq_on", 0.51, true }, Case { "eq_on", 0.5, false }, Case { "eq_on", 1.0, true },
                           Case { "eq_freqlow", 0.0, true }, Case { "nosuch_on", 0.0, true }, Case { "eq_on", 0.0, false } })
    {
        layer.setProperty (c.property, c.value, nullptr);
        EXPECT_EQ (eq->getToggleState(), c.eqOn) << c.property << " " << c.value;
    }
    EXPECT_TRUE (row.clicks.empty()) << "mirroring sends nothing";
    layer.removeListener (&row.holder);
}

TEST (QLEffectShortcutHolder, DraggingPastANeighboursCentreSwapsSlidesAndReportsOnDrop)
{
    ShortcutRow row (3);
    auto& h = row.holder;
    auto* second = h.getShortcut (1);
    auto* third = h.getShortcut (2);
    // Taken before anything moves, these stay fixed positions in the row for the rest of the test,
    // wherever the third shortcut is by then.
    const int thirdX = third->getX(), thirdCentre = thirdX + third->getWidth() / 2;

    EXPECT_TRUE (h.isInterestedInDragSource (row.drag (1, 0)));
    // The drag description decides: even a real shortcut as the source is refused under another
    // description.
    EXPECT_FALSE (h.isInterestedInDragSource ({ "somethingelse", second, { 0, 0 } }));

    h.itemDragEnter (row.drag (1, second->getX()));
    h.itemDragMove (row.drag (1, second->getX() + 2));
    h.itemDragMove (row.drag (1, thirdCentre - 1));   // over the third, short of its centre
    EXPECT_EQ (row.order(), "field_on,stpanner_on,eq_on");
    h.itemDragMove (row.drag (1, thirdCentre + 2));
    EXPECT_EQ (row.order(), "field_on,eq_on,stpanner_on");
    EXPECT_TRUE (h.isDragInProgress());

    // The shortcuts slide to their places rather than jump.
    const int secondTarget = h.getShortcut (0)->getWidth() + 3;
    EXPECT_NE (third->getX(), secondTarget) << "still on its way";
    // Both must be at rest before going on, because the next step computes a centre from the third
    // shortcut's current position.
    ASSERT_TRUE (qltest::waitUntil ([&] { return third->getX() == secondTarget && second->getX() == secondTarget + third->getWidth() + 3; }));

    // Going on right over the neighbour just passed (now on the left) changes nothing; back left
    // past its centre moves the shortcut back.
    const int passedCentre = third->getX() + third->getWidth() / 2;
    // These positions lie left of the last one but still right of the passed neighbour's centre,
    // and the second goes one pixel right again. Only crossing the centre leftwards, at
    // passedCentre - 2, swaps back.
    h.itemDragMove (row.drag (1, passedCentre + 3));
    h.itemDragMove (row.drag (1, passedCentre + 4));
    EXPECT_EQ (row.order(), "field_on,eq_on,stpanner_on");
    h.itemDragMove (row.drag (1, passedCentre - 2));
    EXPECT_EQ (row.order(), "field_on,stpanner_on,eq_on");
    ASSERT_TRUE (qltest::waitUntil ([&] { return third->getX() == thirdX && second->getX() == secondTarget; }));
    // Swaps a third time, so the drop below ends a drag whose order really differs from the one it
    // began with.
    h.itemDragMove (row.drag (1, thirdCentre + 6));
    EXPECT_EQ (row.order(), "field_on,eq_on,stpanner_on");

    // The click that ends the drag is ignored, the drop reports the dragged shortcut's panel.
    h.buttonClicked (second);
    EXPECT_TRUE (row.clicks.empty());
    h.itemDropped (row.drag (1, thirdCentre + 6));
    EXPECT_FALSE (h.isDragInProgress());
    // Three swaps happened during the drag, yet there is a single report: orderChanged belongs to
    // the drop and not to each swap.
    ASSERT_EQ (row.moved.size(), 1u);
    EXPECT_EQ (row.moved[0], row.panels[1]);

    // A drag that changes nothing reports nothing; sources that are not shortcuts are ignored.
    juce::Component stranger;
    h.itemDragEnter (row.drag (0, 0));
    // The description is the right one and the position is at the far right end, so only the type
    // of the source component keeps this move from counting.
    h.itemDragMove ({ QLEffectShortcut::dragDescription, &stranger, { h.getWidth() - 2, 15 } });
    h.itemDragMove (row.drag (0, 3));
    h.itemDropped (row.drag (0, 3));
    EXPECT_EQ (row.moved.size(), 1u);
    EXPECT_EQ (row.order(), "field_on,eq_on,stpanner_on");
    h.itemDragExit (row.drag (0, 3));
    EXPECT_FALSE (h.isDragInProgress());
}

TEST (QLEffectShortcutHolder, DestroyingTheRowEndsItsSlidesAndLeavesOtherAnimationsRunning)
{
    // The instance is shared, so leftovers from earlier tests are removed before the running
    // animations are counted.
    auto juggler = QLAnimatableJuggler<juce::Component>::getInstance();
    juggler->removeAll();

    juce::Component other;
    auto* otherSlide = new QLAnimatable<juce::Component> (&other, 5.0, QLEasing::linear);
    // Moves the other component from x 0 towards 500, independently of the row, as the animation
    // that must survive.
    otherSlide->addProperty ([&other] (float v) { other.setTopLeftPosition ((int) v, 0); }, [&other] { return (float) other.getX(); }, 500.0f);
    juggler->add (otherSlide);
    juggler->restart();

    {
        // The row is destroyed at the end of this block, while its two slides are still
        // unfinished.
        auto row = std::make_unique<ShortcutRow> (3);
        auto* third = row->holder.getShortcut (2);
        row->holder.itemDragEnter (row->drag (1, 0));
        row->holder.itemDragMove (row->drag (1, third->getX() + third->getWidth() - 1));
        ASSERT_EQ (row->order(), "field_on,eq_on,stpanner_on");
        // The swap moves only eq_on and stpanner_on; field_on keeps its place and needs no slide.
        EXPECT_EQ (juggler->getNumRunning(), 3) << "two slides besides the other animation";
    }
    EXPECT_EQ (juggler->getNumRunning(), 1) << "only the other component's animation is left";
    qltest::runMessageLoopFor (100);   // ticks that would have reached the deleted shortcuts
    EXPECT_GT (other.getX(), 0);
    // The remaining animation refers to the local component by reference, so it has to go before
    // that component does.
    juggler->removeAll();
}

TEST (QLEffectShortcut, OnAndOffShortcutsAreFilledAndLabelledInTheirColours)
{
    ShortcutRow row (1);
    auto* stereo = row.holder.getShortcut (0);
    auto off = qlsamplertest::snapshot (*stereo, "effect-shortcut-off");
    // Changes the look without a click notification, so the two snapshots differ by toggle state
    // alone.
    stereo->setToggleState (true, juce::dontSendNotification);
    auto on = qlsamplertest::snapshot (*stereo, "effect-shortcut-on");

    const int w = stereo->getWidth();
    // The fill runs down from y 0 to y h - 10 (20); sampled away from the label and the outline.
    auto fillAt = [] (juce::uint32 top, juce::uint32 bottom, int y)
    {
        // Gives the gradient colour at a pixel's centre. For y 6 the proportion is 6.5 / 20 =
        // 0.325, for y 12 it is 0.625, and for y 22 it is 1.125, limited to 1, which is the plain
        // bottom colour.
        return juce::Colour (top).interpolatedWith (juce::Colour (bottom), juce::jlimit (0.0f, 1.0f, ((float) y + 0.5f) / 20.0f));
    };
    for (int y : { 6, 12, 22 })
    {
        EXPECT_TRUE (qlsamplertest::areaHolds (on, { w - 14, y, 4, 1 }, fillAt (0xffffaeae, 0xff9c2d2d, y), 8)) << y;
        EXPECT_TRUE (qlsamplertest::areaHolds (off, { w - 14, y, 4, 1 }, fillAt (0xff525252, 0xff3c3c3c, y), 4)) << y;
    }
    const juce::Rectangle<int> label { 13, 11, w - 20, 10 };
    EXPECT_TRUE (qlsamplertest::areaHolds (on, label, juce::Colour (0xffffff21), 40));
    EXPECT_FALSE (qlsamplertest::areaHolds (on, label, juce::Colours::white, 20)) << "not white when on";
    EXPECT_TRUE (qlsamplertest::areaHolds (off, label, juce::Colours::white, 40));
    EXPECT_FALSE (qlsamplertest::areaHolds (off, { 0, 0, w, 4 }, juce::Colour (0xff525252), 4)) << "clipped above y 5";

    // The row: one shortcut draws no connector, two draw one at mid-height after the first.
    auto single = qlsamplertest::snapshot (row.holder, "effect-shortcut-row-one");
    // The three pixels right of the shortcut are the trailing gap, which is part of the row's
    // width even with one shortcut.
    EXPECT_FALSE (qlsamplertest::areaHolds (single, { w, 15, 3, 1 }, juce::Colours::white, 8));
    ShortcutRow pair (2);
    auto both = qlsamplertest::snapshot (pair.holder, "effect-shortcut-row-two");
    const int right = pair.holder.getShortcut (0)->getRight();
    EXPECT_TRUE (qlsamplertest::areaHolds (both, { right, 15, 3, 1 }, juce::Colours::white, 8));
    // The same gap near the top shows the background, so the connector does not fill the gap's
    // whole height.
    EXPECT_TRUE (qlsamplertest::areaHolds (both, { right, 2, 3, 1 }, juce::Colour (0xff23242c), 2));
}

/** The row in a window of its own, driven by pointer events through its peer. */
struct ShortcutWindow : ::testing::Test
{
    // With the row at the window's origin, row and window coordinates are equal, and a shortcut's
    // bounds can be used directly as pointer positions. The window must be on the desktop before
    // mouse() is called, since that is what gives it a peer.
    ShortcutWindow()
    {
        row.holder.setTopLeftPosition (0, 0);
        window.setSize (row.holder.getWidth() + 40, 30);
        window.addAndMakeVisible (row.holder);
        window.addToDesktop (0);
        window.setVisible (true);
    }
    // Posted messages are delivered here, while the row and the window still exist, so none of
    // them arrives after their destruction.
    ~ShortcutWindow() override
    {
        window.removeFromDesktop();
        qltest::deliverPostedMessages();
    }

    // Sends a position and a button state, not a named gesture. Whether it acts as a hover, press,
    // drag or release follows from the state sent before, so the order of calls matters.
    void mouse (juce::Point<int> at, bool down)
    {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                            down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
    }

    // Declared before the window, so the window is destroyed first and lets go of the holder, a
    // child it does not own.
    ShortcutRow row { 3 };
    juce::Component window;
};

TEST_F (ShortcutWindow, AClickOrADragOfFivePixelsIsAClickAndALongerDragStartsTheReorder)
{
    auto* eq = row.holder.getShortcut (2);
    const auto start = eq->getBounds().getCentre();
    // Brings the pointer over the shortcut with the button up, so that the next event is a press
    // there.
    mouse (start, false);
    mouse (start, true);
    EXPECT_TRUE (row.clicks.empty()) << "clicks fire on release";
    mouse (start + juce::Point<int> (5, 0), true);
    EXPECT_FALSE (row.holder.isDragAndDropActive());
    mouse (start + juce::Point<int> (5, 0), false);
    ASSERT_EQ (row.clicks.size(), 1u);
    EXPECT_EQ (row.clicks[0].shortcut, eq);
    EXPECT_EQ (row.clicks[0].panel, row.panels[2]);
    EXPECT_EQ (row.clicks[0].id, "eq_on");
    EXPECT_FALSE (row.clicks[0].force);

    // A fresh press at the same point; seven pixels to the left is then beyond the five that still
    // counted as a click.
    mouse (start, true);
    mouse (start + juce::Point<int> (-7, 0), true);
    EXPECT_TRUE (row.holder.isDragAndDropActive());
    EXPECT_EQ (row.holder.getCurrentDragDescription().toString(), "fxshortcut");
    mouse (start + juce::Point<int> (-7, 0), false);
    // The end of the drag is waited for, not expected at once, so no drag is left running when the
    // fixture is torn down.
    EXPECT_TRUE (qltest::waitUntil ([this] { return ! row.holder.isDragAndDropActive(); }));
}
}
