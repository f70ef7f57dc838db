/*
 * Drives the envelope editor and its two-state variant with hand-made mouse events, menu commands
 * and state trees, then checks the points, the sampled table, the change notifications and the
 * pixels drawn. Points are held as fractions of the editor's size with y growing downwards, so a
 * table level is 1 - y: a point at y 0.2 gives 0.8. Most tests use a 200 by 100 editor, where one
 * pixel is 0.005 in x and 0.01 in y, and the expected numbers follow from that. Copy and paste go
 * through the system clipboard, which the tests share and overwrite.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/pages/envelope/QLEnvelopeComponent.h"

namespace
{
using qlsamplertest::areaHolds;
using qlsamplertest::mouseAt;

// Has to equal the colour the editor strokes its curve with, since the image checks find the curve
// by this value alone.
const juce::Colour curveColour (0xff0cedfe);

// Adds the left button to the given keys, as press and drag events need it. Release events are
// passed the keys alone, because the button is up by then.
juce::ModifierKeys pressedWith (int flags)  { return juce::ModifierKeys (flags | juce::ModifierKeys::leftButtonModifier); }

// The type parameter lets the same set-up build the two-state editor. Changing the default size
// shifts the pixel coordinates written out in the tests below.
template <class Editor = QLEnvelopeComponent>
std::unique_ptr<Editor> makeEditor (float defaultLevel = 0.0f, int width = 200, int height = 100)
{
    auto editor = std::make_unique<Editor> ("Envelope One");
    editor->setDefaultLevel (defaultLevel);
    editor->setSize (width, height);
    return editor;
}

// Copies the positions out, so a result taken before an edit can be compared with the editor
// afterwards. The bend of a segment is not included and has to be checked on its own.
std::vector<juce::Point<float>> pointsOf (const QLEnvelopeComponent& editor)
{
    std::vector<juce::Point<float>> found;
    for (int i = 0; i < editor.getNumPoints(); ++i)
        found.push_back ({ editor.getPoint (i)->x, editor.getPoint (i)->y });
    return found;
}

// Allows 1e-6 for positions that went through pixels or text and back. Tests that expect untouched
// values compare pointsOf exactly instead.
void expectPoints (const QLEnvelopeComponent& editor, const std::vector<juce::Point<float>>& expected)
{
    const auto found = pointsOf (editor);
    // A fatal failure leaves only this helper, not the calling test, but it does keep the loop
    // from indexing past the shorter list.
    ASSERT_EQ (found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_NEAR (found[i].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR (found[i].y, expected[i].y, 1e-6f) << i;
    }
}

bool pasteEnabled (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == QLEnvelopeComponent::pasteItem)
            return it.getItem().isEnabled;
    // A menu without a paste item reads the same as one whose paste item is disabled.
    return false;
}

/** Drags a point by (dx, dy) pixels with its own mouse events. */
void dragPoint (QLEnvelopePoints& point, float dx, float dy)
{
    // The centre of a 12 pixel point, in the point's own coordinates. The last argument of the
    // later events repeats it as the place where the button went down.
    const juce::Point<float> grip (6.0f, 6.0f);
    point.mouseDown (mouseAt (point, grip, pressedWith (0)));
    point.mouseDrag (mouseAt (point, grip + juce::Point<float> (dx, dy), pressedWith (0), grip));
    point.mouseUp (mouseAt (point, grip + juce::Point<float> (dx, dy), {}, grip));
}

TEST (QLEnvelopeComponent, WithoutPointsItIsFlatAtTheDefaultLevel)
{
    for (float level : { 0.0f, 0.5f, 1.0f })
    {
        auto editor = makeEditor (level);
        const auto state = editor->createStateTree();
        EXPECT_TRUE (state.hasType ("envelopes"));
        EXPECT_EQ ((int) state["version"], 1);
        EXPECT_FALSE ((bool) state["twostate"]);
        ASSERT_EQ (state.getNumChildren(), 1);
        // An editor with no points still writes one into its state, at x 0 on the default level,
        // so a stored state is never without a level to start from.
        EXPECT_TRUE (state.getChild (0).isEquivalentTo (juce::ValueTree ("envpoint", { { "x", 0.0 }, { "y", level }, { "ts", 0.0 } })));

        const auto table = editor->createCurveTable();
        ASSERT_EQ (table.size(), 1000);
        for (int i = 0; i < 1000; i += 111)
            EXPECT_DOUBLE_EQ ((double) table[i], 1.0 - level) << level;

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Keeps the three rows searched inside the image: level 0 gives row 1 and rows 0 to 2,
        // level 1 gives row 98 and rows 97 to 99.
        const int row = juce::jlimit (1, 98, (int) (100.0f * level));
        EXPECT_TRUE (areaHolds (image, { 0, row - 1, 200, 3 }, curveColour, 8)) << level;
        // Looks in the half away from the line, to show that nothing but the flat line is drawn:
        // rows 60 to 89 for level 0, rows 10 to 39 for 0.5 and 1.
        EXPECT_FALSE (areaHolds (image, { 0, row < 50 ? 60 : 10, 200, 30 }, curveColour, 8)) << level;
    }
}

TEST (QLEnvelopeComponent, TheTableSamplesTheCurveInThousandths)
{
    // Rising from the bottom-left corner to the top-right one: the bend pulls the middle down
    // (positive) or up (negative) in value terms.
    const struct { float bend; double middle; } cases[] = { { 0.0f, 0.5 }, { 1.0f, 0.25 }, { -1.0f, 0.75 } };
    // At the middle a is 0.5, so the level is 0.75 - 0.5t: bend 0 has t 0.5 and gives 0.5, bend 1
    // has t 1 and gives 0.25, bend -1 has t 0 and gives 0.75.
    for (auto& c : cases)
    {
        auto editor = makeEditor();
        editor->addPoint (0.0f, 1.0f, 0.0f, false);
        editor->addPoint (1.0f, 0.0f, c.bend, false);
        const auto table = editor->createCurveTable();
        ASSERT_EQ (table.size(), 1000);
        // Value at fraction a of the segment: 1 - (1 - a)^2 - 2a (1 - a) t, t = (bend + 1) / 2.
        const double t = (c.bend + 1.0) / 2.0, a = 0.999;
        EXPECT_NEAR ((double) table[0], 0.0, 1e-9);
        EXPECT_NEAR ((double) table[500], c.middle, 1e-9) << c.bend;
        // The last entry is the level at 0.999, not at the end point, so it falls just short of 1
        // by an amount that depends on the bend.
        EXPECT_NEAR ((double) table[999], 1.0 - (1.0 - a) * (1.0 - a) - 2.0 * a * (1.0 - a) * t, 1e-9) << c.bend;
        EXPECT_TRUE (editor->getCurveTable().isArray());
    }

    // Segments that meet between two thousandths sample each thousandth once: the index stays
    // the time, and many points still give 1000 entries.
    {
        auto editor = makeEditor();
        editor->addPoint (0.0f, 1.0f, 0.0f, false);
        editor->addPoint (0.3333f, 0.0f, 0.0f, false);
        editor->addPoint (1.0f, 1.0f, 0.0f, false);
        const auto table = editor->createCurveTable();
        ASSERT_EQ (table.size(), 1000);
        // The corner lies at 333.3 thousandths. Entry 333 is still on the rise at 333 / 333.3,
        // about 0.9991, and entry 600 is on the fall at 1 - 266.7 / 666.7, about 0.6. A sample
        // repeated or dropped at the corner would shift the second one.
        const double corner = 1000.0 * (double) 0.3333f;
        EXPECT_NEAR ((double) table[333], 333.0 / corner, 1e-9);
        EXPECT_NEAR ((double) table[600], 1.0 - (600.0 - corner) / (1000.0 - corner), 1e-9);

        // The fixed seed gives the same 200 points on each run, so a wrong table size can be
        // reproduced.
        juce::Random random (3);
        for (int i = 0; i < 200; ++i)
            editor->addPoint (random.nextFloat(), random.nextFloat(), random.nextFloat() - 0.5f, false);
        EXPECT_EQ (editor->createCurveTable().size(), 1000);
    }

    // A first point inside the width: the start level twice, then the ramp, then the last level.
    auto editor = makeEditor (0.6f);
    editor->addPoint (0.5f, 0.2f, 0.0f, false);
    const auto table = editor->createCurveTable();
    ASSERT_EQ (table.size(), 1000);
    EXPECT_NEAR ((double) table[0], 0.4, 1e-6);
    EXPECT_NEAR ((double) table[1], 0.4, 1e-6);
    EXPECT_NEAR ((double) table[999], 0.8, 1e-6);
}

TEST (QLEnvelopeComponent, APointDroppedOnAnEdgeReplacesThePointThere)
{
    auto editor = makeEditor();
    editor->addPoint (0.0f, 0.5f, 0.0f, false);
    auto* middle = editor->addPoint (0.5f, 0.3f, 0.0f, false);
    editor->addPoint (1.0f, 0.8f, 0.0f, false);

    // 300 pixels is more than the editor's width, so x is held at 0, where a point already sits.
    // The dragged object is the one that survives, which matters because it is still receiving the
    // mouse events.
    dragPoint (*middle, -300.0f, 0.0f);
    ASSERT_EQ (editor->getNumPoints(), 2);
    EXPECT_EQ (editor->getPoint (0), middle);
    EXPECT_EQ (editor->getPoint (0)->x, 0.0f);
    EXPECT_EQ (editor->getPoint (0)->y, 0.3f);

    auto* first = editor->getPoint (0);
    dragPoint (*first, 300.0f, 0.0f);
    ASSERT_EQ (editor->getNumPoints(), 1);
    EXPECT_EQ (editor->getPoint (0), first);
    EXPECT_EQ (editor->getPoint (0)->x, 1.0f);
}

TEST (QLEnvelopeComponent, ShiftSlidesTheInnerPointsAndCtrlErases)
{
    auto editor = makeEditor();
    for (float x : { 0.0f, 0.3f, 0.6f, 0.95f, 1.0f })
        editor->addPoint (x, 0.5f, 0.0f, false);

    // Shift: every point but those on the edges moves by the drag, unless it would leave the width.
    const auto shift = pressedWith (juce::ModifierKeys::shiftModifier);
    // The press is at y 90, well away from the points at y 50, so the editor itself handles the
    // drag.
    editor->mouseDown (mouseAt (*editor, { 50, 90 }, shift));
    editor->mouseDrag (mouseAt (*editor, { 60, 90 }, shift, { 50, 90 }));
    editor->mouseDrag (mouseAt (*editor, { 70, 90 }, shift, { 50, 90 }));
    editor->mouseUp (mouseAt (*editor, { 70, 90 }, juce::ModifierKeys::shiftModifier, { 50, 90 }));
    // The drag ends 20 pixels from the press, which is 0.1. The two drag events do not add up to
    // 30 pixels: 0.3 becomes 0.4, not 0.45. The point at 0.95 would reach 1.05 and so stays.
    expectPoints (*editor, { { 0.0f, 0.5f }, { 0.4f, 0.5f }, { 0.7f, 0.5f }, { 0.95f, 0.5f }, { 1.0f, 0.5f } });

    // Ctrl: one point whose left edge the drag has passed goes per drag event, the last first.
    const auto ctrl = pressedWith (juce::ModifierKeys::ctrlModifier);
    editor->mouseDown (mouseAt (*editor, { 60, 90 }, ctrl));
    // The left edges of the points at 0.4 and 0.7 are at 74 and 134, both between the press at 60
    // and the mouse at 150, yet only the later point goes. The next event takes the other, while
    // the point at 0.95 starts at 184 and is not reached.
    editor->mouseDrag (mouseAt (*editor, { 150, 90 }, ctrl, { 60, 90 }));
    expectPoints (*editor, { { 0.0f, 0.5f }, { 0.4f, 0.5f }, { 0.95f, 0.5f }, { 1.0f, 0.5f } });
    editor->mouseDrag (mouseAt (*editor, { 155, 90 }, ctrl, { 60, 90 }));
    editor->mouseUp (mouseAt (*editor, { 155, 90 }, juce::ModifierKeys::ctrlModifier, { 60, 90 }));
    expectPoints (*editor, { { 0.0f, 0.5f }, { 0.95f, 0.5f }, { 1.0f, 0.5f } });

    // Ctrl-click on a point deletes it on release; a double-click deletes it at once.
    auto* point = editor->getPoint (1);
    point->mouseDown (mouseAt (*point, { 6, 6 }, ctrl));
    EXPECT_EQ (editor->getNumPoints(), 3);
    // Deleting waits for the release because the point is still handling the press. The pointer is
    // not used again after this call.
    point->mouseUp (mouseAt (*point, { 6, 6 }, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (editor->getNumPoints(), 2);
    editor->getPoint (0)->mouseDoubleClick (mouseAt (*editor->getPoint (0), { 6, 6 }));
    expectPoints (*editor, { { 1.0f, 0.5f } });
}

TEST (QLEnvelopeComponent, TheTwoStateEditorKeepsPointsOnTheEdgesAndDrawsSteps)
{
    auto steps = makeEditor<QLTwoStateEnvelopeComponent>();
    auto freeForm = makeEditor();
    // Both editors get the same input, so differences in the checks below come from the two-state
    // class.
    for (QLEnvelopeComponent* editor : { static_cast<QLEnvelopeComponent*> (steps.get()), freeForm.get() })
    {
        editor->addPoint (0.25f, 0.4f, 0.0f, false);
        editor->addPoint (0.75f, 0.7f, 0.0f, false);
    }
    EXPECT_EQ (steps->getPointSize(), 18);
    // Levels snap to the nearer edge as points are added: 0.4 goes to 0 and 0.7 to 1, while x is
    // kept.
    EXPECT_EQ (pointsOf (*steps), (std::vector<juce::Point<float>> { { 0.25f, 0.0f }, { 0.75f, 1.0f } }));

    // A step at the second point; the free editor's slope crosses the middle half-way.
    const auto stepImage = qlsamplertest::snapshot (*steps, "envelope-twostate");
    // The second point is at x 150, so the vertical stroke of the step crosses the middle rows
    // there. Around x 100, between the points, those rows stay empty.
    EXPECT_TRUE (areaHolds (stepImage, { 149, 45, 3, 10 }, curveColour, 8));
    EXPECT_FALSE (areaHolds (stepImage, { 90, 40, 20, 20 }, curveColour, 8));
    // Gives the free editor the levels the two-state one snapped to. The fields are written
    // directly, so placeFromFractions has to follow. Its line then runs from (50, 0) to (150, 100)
    // and passes through (100, 50).
    freeForm->getPoint (0)->y = 0.0f;
    freeForm->getPoint (1)->y = 1.0f;
    freeForm->getPoint (0)->placeFromFractions();
    freeForm->getPoint (1)->placeFromFractions();
    const auto slopeImage = freeForm->createComponentSnapshot (freeForm->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (areaHolds (slopeImage, { 98, 48, 5, 5 }, curveColour, 8));

    // Alt-drag bends the segment ahead of the press, in the free editor only.
    for (QLEnvelopeComponent* editor : { static_cast<QLEnvelopeComponent*> (steps.get()), freeForm.get() })
    {
        editor->mouseDown (mouseAt (*editor, { 100, 50 }, pressedWith (juce::ModifierKeys::altModifier)));
        editor->mouseDrag (mouseAt (*editor, { 100, 150 }, pressedWith (juce::ModifierKeys::altModifier), { 100, 50 }));
        editor->mouseUp (mouseAt (*editor, { 100, 150 }, juce::ModifierKeys::altModifier, { 100, 50 }));
    }
    EXPECT_EQ (steps->getPoint (1)->curve, 0.0f);
    // The bend belongs to the point that ends the segment: a press at x 100 lies between the
    // points at 50 and 150 and changes the second. Dragging down by the editor's full height gives
    // 1.
    EXPECT_EQ (freeForm->getPoint (1)->curve, 1.0f);
    EXPECT_EQ (steps->getNumPoints(), 2);

    // Dragged or pressed, a two-state point lands on an edge.
    dragPoint (*steps->getPoint (0), 10.0f, 70.0f);
    EXPECT_EQ (steps->getPoint (0)->y, 1.0f);
    steps->mouseDown (mouseAt (*steps, { 120, 40 }, pressedWith (0)));
    steps->mouseUp (mouseAt (*steps, { 120, 40 }));
    ASSERT_EQ (steps->getNumPoints(), 3);
    EXPECT_EQ (steps->getPoint (1)->y, 0.0f);
}

TEST (QLEnvelopeComponent, InvertCopyPasteAndResetKeepTheShapeAndTheLine)
{
    auto editor = makeEditor (0.5f);
    int changes = 0;
    editor->onChange = [&] { ++changes; };
    editor->addPoint (0.0f, 0.2f, 0.0f, false);
    editor->addPoint (0.4f, 0.7f, 0.5f, false);
    editor->addPoint (1.0f, 0.1f, -0.3f, false);
    const auto before = pointsOf (*editor);

    // Inverting mirrors each level, 0.7 to 0.3, and must flip the sign of the bend too, or the
    // mirrored segment would curve the wrong way. Doing it twice therefore restores the shape.
    editor->invert();
    EXPECT_NEAR (editor->getPoint (1)->y, 0.3f, 1e-6f);
    EXPECT_EQ (editor->getPoint (1)->curve, -0.5f);
    editor->invert();
    expectPoints (*editor, before);
    EXPECT_EQ (editor->getPoint (1)->curve, 0.5f);
    EXPECT_EQ (changes, 2);

    // Copy, reset, paste: the same points.
    editor->menuItemChosen (QLEnvelopeComponent::copyItem, 0.0f);
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().contains ("envelopes"));
    EXPECT_TRUE (pasteEnabled (editor->createMenu()));
    editor->createPositionLine();
    editor->setLinePosition (0.5f);
    editor->reset();
    EXPECT_EQ (editor->getNumPoints(), 0);
    // Clearing the points must leave the position line in place as a child of the editor, still at
    // half of 200 pixels and 2 pixels wide.
    ASSERT_NE (editor->getPositionLine(), nullptr);
    EXPECT_EQ (editor->getPositionLine()->getParentComponent(), editor.get());
    EXPECT_EQ (editor->getPositionLine()->getBounds(), juce::Rectangle<int> (100, 0, 2, 100));

    editor->menuItemChosen (QLEnvelopeComponent::pasteItem, 0.0f);
    expectPoints (*editor, before);
    EXPECT_NEAR (editor->getPoint (2)->curve, -0.3f, 1e-6f);
    // Two inverts, the reset and the paste make four. Copying and moving the position line are not
    // edits and do not notify.
    EXPECT_EQ (changes, 4);

    // Pasted into the two-state editor, the levels snap to the edges.
    auto steps = makeEditor<QLTwoStateEnvelopeComponent>();
    steps->onChange = [] {};
    steps->menuItemChosen (QLEnvelopeComponent::pasteItem, 0.0f);
    // The copied levels 0.2, 0.7 and 0.1 become 0, 1 and 0.
    expectPoints (*steps, { { 0.0f, 0.0f }, { 0.4f, 1.0f }, { 1.0f, 0.0f } });
    EXPECT_TRUE ((bool) steps->createStateTree()["twostate"]);
}

TEST (QLEnvelopeComponent, PastingAnythingButEnvelopesChangesNothing)
{
    auto editor = makeEditor();
    int changes = 0;
    editor->onChange = [&] { ++changes; };
    editor->addPoint (0.5f, 0.5f, 0.0f, false);

    for (auto* text : { "hello", "<other name=\"envelopes\"/>", "envelopes, not a document", "" })
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        // The menu only looks for the word in the clipboard text, so two of these texts enable the
        // item although they are no envelope state. The full parse happens on paste, which then
        // has to leave the points alone and stay silent.
        EXPECT_EQ (pasteEnabled (editor->createMenu()),
                   juce::String (text).contains ("envelopes")) << text;
        editor->menuItemChosen (QLEnvelopeComponent::pasteItem, 0.0f);
        EXPECT_EQ (pointsOf (*editor), (std::vector<juce::Point<float>> { { 0.5f, 0.5f } })) << text;
    }
    EXPECT_EQ (changes, 0);
}

TEST (QLEnvelopeComponent, APressNearAPointsCornerAddsAndMovesNothing)
{
    auto editor = makeEditor();
    editor->addPoint (0.5f, 0.5f, 0.0f, false);   // bounds from (94, 44)

    // The press is 6 pixels left of and 4 above the point's corner: outside the point, so the
    // editor gets it, but too close to add another. The long drag that follows must not pick up
    // the neighbour either.
    editor->mouseDown (mouseAt (*editor, { 88, 40 }, pressedWith (0)));
    editor->mouseDrag (mouseAt (*editor, { 30, 80 }, pressedWith (0), { 88, 40 }));
    editor->mouseUp (mouseAt (*editor, { 30, 80 }, {}, { 88, 40 }));
    EXPECT_EQ (pointsOf (*editor), (std::vector<juce::Point<float>> { { 0.5f, 0.5f } }));

    // Further away a press adds a point, which the drag then carries.
    editor->mouseDown (mouseAt (*editor, { 150, 20 }, pressedWith (0)));
    editor->mouseDrag (mouseAt (*editor, { 170, 30 }, pressedWith (0), { 150, 20 }));
    editor->mouseUp (mouseAt (*editor, { 170, 30 }, {}, { 150, 20 }));
    // The new point starts at (0.75, 0.2) and follows the mouse to (170, 30), which is (0.85,
    // 0.3).
    EXPECT_EQ (pointsOf (*editor), (std::vector<juce::Point<float>> { { 0.5f, 0.5f }, { 0.85f, 0.3f } }));
}

TEST (QLEnvelopeComponent, EditsWithoutAnOwnerAreLoggedNotFatal)
{
    auto editor = makeEditor();
    qltest::LogCapture log;
    editor->reset();
    editor->invert();
    editor->setState (editor->createStateTree(), true);
    editor->menuItemChosen (QLEnvelopeComponent::addDefaultPointItem, 50.0f);
    // One assertion for each of the four edits above. These notify during the call, so a missing
    // onChange shows up at once.
    EXPECT_EQ (qlsamplertest::countAssertions (log), 4);

    // Mouse edits notify later, and only an owner that is there.
    editor->mouseDown (mouseAt (*editor, { 150, 20 }, pressedWith (0)));
    editor->mouseUp (mouseAt (*editor, { 150, 20 }));
    // The notification of a mouse edit is posted, so the queue has to run before the unchanged
    // count means anything.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (qlsamplertest::countAssertions (log), 4);

    // With an owner, a burst of mouse edits in one turn is one notification.
    int changes = 0;
    editor->onChange = [&] { ++changes; };
    auto* point = editor->getPoint (1);
    const juce::Point<float> grip (6.0f, 6.0f);
    point->mouseDown (mouseAt (*point, grip, pressedWith (0)));
    for (int step = 1; step <= 5; ++step)
        point->mouseDrag (mouseAt (*point, grip + juce::Point<float> (0.0f, (float) step), pressedWith (0), grip));
    // Still zero after a press and five drags, as nothing has run the message queue yet.
    EXPECT_EQ (changes, 0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return changes == 1; }));
    // Runs the queue once more, so a second notification left waiting would be counted.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (changes, 1);
}

TEST (QLEnvelopeComponent, OutOfRangeAndForeignStatesAreLoggedAndRead)
{
    auto editor = makeEditor();
    editor->onChange = [] {};
    qltest::LogCapture log;

    auto* outside = editor->addPoint (1.5f, 0.5f, 0.0f, false);
    ASSERT_NE (outside, nullptr);
    EXPECT_EQ (outside->x, 1.5f);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);

    editor->addPoint (0.2f, 0.2f, 0.0f, false);
    const auto before = pointsOf (*editor);
    // With the last argument true, a point 2 pixels across and 1 down from an existing one is
    // refused with a null result. Callers that pass true have to expect that.
    EXPECT_EQ (editor->addPoint (0.21f, 0.21f, 0.0f, true), nullptr);
    EXPECT_EQ (pointsOf (*editor), before);

    juce::ValueTree foreign ("other");
    foreign.appendChild (juce::ValueTree ("envpoint", { { "x", 0.3 } }), nullptr);
    foreign.appendChild (juce::ValueTree ("note"), nullptr);
    editor->setState (foreign, false);
    // One assertion more than before, so the refused point and the unknown child were not logged
    // on top of the foreign root. The tree is read all the same: the missing y and ts become 0 and
    // the note is skipped.
    EXPECT_EQ (qlsamplertest::countAssertions (log), 2);
    EXPECT_EQ (pointsOf (*editor), (std::vector<juce::Point<float>> { { 0.3f, 0.0f } }));
    EXPECT_EQ (editor->getPoint (0)->curve, 0.0f);

    // A stored state with numbers far outside, or none at all: still drawn, still 1000 levels.
    const auto odd = QLEnvelopeComponent::parseStateText (
        "<envelopes version=\"1\"><envpoint x=\"1e30\" y=\"-4\" ts=\"nan\"/><envpoint y=\"0.7\"/>"
        "<envpoint x=\"-1e9\" y=\"inf\" ts=\"12\"/></envelopes>");
    ASSERT_TRUE (odd.isValid());
    editor->setState (odd, true);
    EXPECT_EQ (editor->getNumPoints(), 3);
    EXPECT_EQ (editor->createCurveTable().size(), 1000);
    // Resizing lays the points out again, and the snapshot then paints them, both with the extreme
    // fractions still in place.
    editor->setSize (150, 70);
    qlsamplertest::snapshot (*editor, "envelope-odd-state");
    // Text is judged more strictly than a tree: another root name is rejected here, while setState
    // above logs it and reads on.
    EXPECT_FALSE (QLEnvelopeComponent::parseStateText ("<envelope/>").isValid());

    // Text pasted after a copied declaration: an instruction inside the element with text after
    // it, which the XML reader never finishes; refused like any other malformed state.
    EXPECT_FALSE (QLEnvelopeComponent::parseStateText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<envelopes version=\"1\" twostate=\"0\">\n"
        "<?xml version\"0.=1) encoding=\"UTF-8\"?>\n envelopes version=\"1\">\n"
        "  <envpoint x=\"0.0\" y=\"1.0\" ts=\"0.0\"/>\n").isValid());
}

TEST (QLEnvelopeComponent, DrawsTheCurveOverTheGridWithThePositionLine)
{
    auto editor = makeEditor (1.0f, 400, 150);
    editor->setShowGrid (true);
    editor->addPoint (0.0f, 1.0f, 0.0f, false);
    editor->addPoint (0.15f, 0.05f, -0.6f, false);
    editor->addPoint (0.55f, 0.45f, 0.7f, false);
    editor->addPoint (1.0f, 1.0f, 0.3f, false);
    editor->createPositionLine();
    editor->setLinePosition (0.7f);

    const auto image = qlsamplertest::snapshot (*editor, "envelope-editor");
    const auto grid = juce::Colour::fromRGB (65, 99, 135);
    // The places searched lie clear of the curve, so a match comes from the grid. At x 200, for
    // example, the curve runs between y 7.5 and 67.5, far above rows 120 to 129.
    EXPECT_TRUE (areaHolds (image, { 0, 100, 1, 10 }, grid, 4));                 // the frame
    EXPECT_TRUE (areaHolds (image, { 200, 120, 1, 10 }, grid, 4));               // the centre line
    EXPECT_TRUE (areaHolds (image, { 100, 130, 1, 10 }, grid.darker (0.8f), 4)); // a quarter line
    // The position line at 0.7 of 400 pixels starts at x 280 and is 2 pixels wide.
    EXPECT_TRUE (areaHolds (image, { 280, 40, 2, 10 }, juce::Colour (0xff717aa5), 2));
    // The point's centre is at (60, 7.5), so this square lies inside its 12 pixels.
    EXPECT_TRUE (areaHolds (image, { 56, 3, 8, 8 }, juce::Colour (0xff9fa3a4), 4));   // the second point
    EXPECT_TRUE (areaHolds (image, image.getBounds(), curveColour, 4));
}
}
