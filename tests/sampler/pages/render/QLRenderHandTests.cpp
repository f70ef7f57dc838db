/*
 * Feeds presses, drags and releases to the render handle and records what it gives away. A press
 * asks prepareFiles for the files and starts the blinking; a left drag of more than ten pixels
 * passes them to externalDrag and filesDragged. Both the drag and a release end the blinking. The
 * fixture supplies all three callbacks, so the tests need neither a render nor a real drag.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "sampler/pages/render/QLRenderHand.h"

using qlsamplertest::mouseAt;

namespace
{
struct RenderHandFixture : ::testing::Test
{
    RenderHandFixture()
    {
        juce::Path disc;
        disc.addEllipse (0.0f, 0.0f, 46.0f, 46.0f);
        customization->addPath ("saverender", disc);
        hand = std::make_unique<QLRenderHand> ("saverender", "RENDER");
        hand->setSize (120, 25);
        // Returns just a path and writes no file. The counter shows how often a press has asked
        // for one.
        hand->prepareFiles = [this] (bool flag)
        {
            EXPECT_FALSE (flag);
            ++prepared;
            return std::make_shared<juce::StringArray> (juce::StringArray { "/tmp/render.wav" });
        };
        // Joining the names gives one entry in dragged for each drag, whereas told collects one
        // entry for each file.
        hand->externalDrag = [this] (const juce::StringArray& files) { dragged.add (files.joinIntoString (";")); };
        hand->filesDragged = [this] (const juce::StringArray& files) { told.addArray (files); };
    }
    ~RenderHandFixture() override  { customization->addPath ("saverender", {}); }

    juce::MouseEvent at (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        // The last point is where the press began. Distances count from there, so { 20, 10 } is 10
        // pixels away.
        return mouseAt (*hand, p, mods, { 10.0f, 10.0f });
    }

    QLCustomization::Ptr customization = QLCustomization::getInstance();
    std::unique_ptr<QLRenderHand> hand;
    int prepared = 0;
    juce::StringArray dragged, told;
};

TEST_F (RenderHandFixture, ADragStartsAtElevenPixelsNotAtTen)
{
    EXPECT_EQ (hand->getTooltip(), "Hold the MouseDown and drag a render into DAW");
    hand->mouseDown (at ({ 10, 10 }));
    EXPECT_EQ (prepared, 1);
    EXPECT_TRUE (hand->isBlinking());

    hand->mouseDrag (at ({ 20, 10 }));   // 10 pixels
    EXPECT_TRUE (dragged.isEmpty());
    hand->mouseDrag (at ({ 21, 10 }));   // 11 pixels
    EXPECT_EQ (dragged, juce::StringArray ({ "/tmp/render.wav" }));
    EXPECT_EQ (told, juce::StringArray ({ "/tmp/render.wav" }));
    // No mouseUp has come yet: starting the drag is enough to end the blinking.
    EXPECT_FALSE (hand->isBlinking());
    EXPECT_EQ (hand->getBlink(), 0.0f);
}

TEST_F (RenderHandFixture, ARightDragOrAPressWithoutMovingNeverDrags)
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    hand->mouseDown (at ({ 10, 10 }, right));
    hand->mouseDrag (at ({ 60, 10 }, right));
    EXPECT_TRUE (dragged.isEmpty());

    hand->mouseDown (at ({ 10, 10 }));
    hand->mouseUp (at ({ 10, 10 }));
    // The right press counts as well: it and the left press make 2.
    EXPECT_EQ (prepared, 2);   // produced, not dragged
    EXPECT_TRUE (dragged.isEmpty());
    EXPECT_FALSE (hand->isBlinking());

    // Without a maker of files a press leaves nothing to drag.
    hand->prepareFiles = nullptr;
    // The press before this one had produced files. This one has to drop them, or the 50 pixel
    // drag below would hand out the old list.
    hand->mouseDown (at ({ 10, 10 }));
    EXPECT_EQ (hand->getFiles(), nullptr);
    hand->mouseDrag (at ({ 60, 10 }));
    EXPECT_TRUE (dragged.isEmpty());
}

TEST_F (RenderHandFixture, BlinksWhileHeldAndDrawsItsLabel)
{
    hand->mouseDown (at ({ 10, 10 }));
    // Taken straight after the press, before the first blink step, so the disc still has its plain
    // colour.
    const auto still = qlsamplertest::snapshot (*hand, "renderhand-still");
    EXPECT_EQ (still.getPixelAt (11, 12), juce::Colour (0xff8b8d90));
    EXPECT_TRUE (qlsamplertest::areaHolds (still, { 28, 4, 80, 18 }, juce::Colour (0xff8b8d90), 30));

    ASSERT_TRUE (qltest::waitUntil ([&] { return hand->getBlink() > 0.0f; }));
    const auto blinking = qlsamplertest::snapshot (*hand, "renderhand-blink");
    // The hue moves by a fifth of the colour circle. The same pixel as in the still image is read,
    // so the blink alone accounts for the difference.
    EXPECT_EQ (blinking.getPixelAt (11, 12), juce::Colour (0xff8b8d90).withRotatedHue (0.2f));
    hand->mouseUp (at ({ 10, 10 }));
    EXPECT_EQ (hand->getBlink(), 0.0f);
}
}
