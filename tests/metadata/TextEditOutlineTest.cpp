#include "QLTestSupport.h"

#include "metadata/TextEditComponentOutline.h"
#include "tags/suggest/TextEditComponent.h"

namespace
{
struct TextEditOutlineTest : public ::testing::Test
{
    TextEditOutlineTest()  { TextEditComponentOutline::install(); }

    /** Paints the field into an image, which renders and caches its shadow. */
    static juce::Image paintField (TextEditComponent& field)
    {
        juce::Image image (juce::Image::ARGB, field.getWidth(), field.getHeight(), true);
        juce::Graphics g (image);
        field.paintEntireComponent (g, true);
        return image;
    }
};

TEST_F (TextEditOutlineTest, LayoutWrapsTheEditorInABubbleWhoseArrowRisesFromTheTopMiddle)
{
    TextEditComponent field (true);
    field.setSize (200, 60);

    EXPECT_EQ (field.getEditor().getBounds(), juce::Rectangle<int> (8, 15, 184, 33));
    EXPECT_EQ (field.getArrowTip(), juce::Point<float> (100.0f, 3.0f));
    // The body spans x 3 to 197 and y 10 to 53; only the arrow reaches above it, to y 3.
    EXPECT_EQ (field.getOutline().getBounds(), juce::Rectangle<float> (3.0f, 3.0f, 194.0f, 50.0f));
    const auto& outline = field.getOutline();
    EXPECT_TRUE (outline.contains (100.0f, 6.0f));
    EXPECT_FALSE (outline.contains (30.0f, 6.0f));
    EXPECT_TRUE (outline.contains (100.0f, 40.0f));
    EXPECT_FALSE (outline.contains (1.0f, 1.0f));
}

TEST_F (TextEditOutlineTest, EmptyEditorStillGetsATenPixelBody)
{
    // (field size, the editor's bounds, the body's bounds, whether the arrow fits above the
    // body): an editor of width or height 0 is grown by 5 on every side like any other.
    struct Case { int width, height; juce::Rectangle<int> editor; juce::Rectangle<float> body; bool arrow; };
    const Case cases[] = {
        { 16, 27,  { 8, 15, 0, 0 },  { 3.0f, 10.0f, 10.0f, 10.0f },  true },
        { 0, 0,    { 8, -12, 0, 0 }, { 3.0f, -17.0f, 10.0f, 10.0f }, false },
        { 100, 20, { 8, 8, 84, 0 },  { 3.0f, 3.0f, 94.0f, 10.0f },   false },
        { 10, 60,  { 8, 15, 0, 33 }, { 3.0f, 10.0f, 10.0f, 43.0f },  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        TextEditComponent field (false);
        field.setSize (c.width, c.height);
        // A new component is already 0 x 0, so setSize alone would not lay it out.
        field.resized();

        EXPECT_EQ (field.getEditor().getBounds(), c.editor);
        const auto& outline = field.getOutline();
        const auto bounds = outline.getBounds();
        // Across the body's middle row the bubble is exactly the body's width (the corners are
        // at most half its size); the arrow's base, 11.2 either side of the tip, may be wider.
        const float middle = c.body.getCentreY();
        EXPECT_TRUE (outline.contains (c.body.getX() + 0.25f, middle));
        EXPECT_TRUE (outline.contains (c.body.getRight() - 0.25f, middle));
        EXPECT_FALSE (outline.contains (c.body.getX() - 0.25f, middle));
        EXPECT_FALSE (outline.contains (c.body.getRight() + 0.25f, middle));
        EXPECT_FLOAT_EQ (bounds.getBottom(), c.body.getBottom());
        EXPECT_FLOAT_EQ (bounds.getY(), c.arrow ? 3.0f : c.body.getY());
    }
}

TEST_F (TextEditOutlineTest, RepeatedLayoutGivesTheSameOutlineAndDropsTheShadowEachTime)
{
    TextEditComponent field (true);
    field.setSize (200, 60);
    const juce::Path first (field.getOutline());
    EXPECT_TRUE (field.getShadowImage().isNull());

    for (int layout = 0; layout < 2; ++layout)
    {
        paintField (field);
        ASSERT_FALSE (field.getShadowImage().isNull());

        field.resized();

        EXPECT_TRUE (field.getShadowImage().isNull());
        EXPECT_EQ (field.getOutline(), first);
    }
}

TEST_F (TextEditOutlineTest, PaintedBubbleIsDarkInsideWithALightEdgeAndClearCorners)
{
    TextEditComponent field (true);
    field.setSize (200, 60);
    const auto image = paintField (field);

    // Inside the bubble but beside the editor: the translucent dark fill over the shadow.
    const auto fill = image.getPixelAt (5, 30);
    EXPECT_LT (fill.getBrightness(), 0.35f);
    EXPECT_GT (fill.getAlpha(), 200);
    // On the bubble's left edge: the white stroke.
    EXPECT_GT (image.getPixelAt (3, 30).getBrightness(), 0.6f);
    // The top corners beside the arrow are transparent.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (198, 1).getAlpha(), 0);
}
} // namespace
