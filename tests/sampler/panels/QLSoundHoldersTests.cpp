/*
 * These tests build the sound panel's labels and holder components directly, then check their
 * state, layout, drawn pixels and the parameter changes they queue. Two fixtures own the shared
 * set-up: one puts three labels under a common parent and logs which was chosen, the other
 * supplies a layer and panel and empties the process-wide control queue around each test. Clicks
 * and parameter sends pass through posted messages, so these are delivered by hand before results
 * are checked. Drawing checks render into an image and look at chosen areas or pixels.
 */
#include "SoundHoldersTestSupport.h"

#include "sampler/engine/controls/QLJoystick.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/panels/base/QLFXBase.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/base/SamplerValue.h"
#include "sampler/panels/sound/ModulationComponentHolder.h"
#include "sampler/panels/sound/QLEnvelopeLabel.h"
#include "sampler/panels/sound/QLHideEnvelopeLabel.h"
#include "sampler/panels/sound/QLWaveformEnvelopeHolder.h"
#include "sampler/panels/sound/QLXtraComponentHolder.h"

namespace
{
// Member order matters here: the font registry and shapes come first, so they exist before a label
// is built, and the parent comes before the labels, so it outlives them on destruction.
struct SoundLabelsFixture : ::testing::Test
{
    // The program keeps the font registry for its whole run; so do the holders' tests.
    QLFreeType::Ptr freeType = QLFreeType::getInstance();
    QLCustomization::Ptr shapes = qlsamplertest::addSoundHolderShapes();

    SoundLabelsFixture()
    {
        // The casts give the list a single element type, which deduction needs because the labels
        // are of two different classes.
        for (auto* label : { static_cast<juce::Button*> (&amp), static_cast<juce::Button*> (&pitch), static_cast<juce::Button*> (&hide) })
            parent.addAndMakeVisible (label);
        // The widths 90 + 90 + 60 fill the parent's 240 pixels, so the labels sit edge to edge
        // without overlapping.
        amp.setBounds (0, 0, 90, 25);
        pitch.setBounds (90, 0, 90, 25);
        hide.setBounds (180, 0, 60, 25);
        parent.setSize (240, 25);
        amp.selected.connect ([this] { fired.push_back ("amp"); });
        pitch.selected.connect ([this] { fired.push_back ("pitch"); });
        hide.selected.connect ([this] { fired.push_back ("hide"); });
    }

    // JUCE's triggerClick only posts the click. Without delivering the messages here, a test would
    // look at the toggle states and the log before the click had taken effect.
    void click (juce::Button& b)
    {
        b.triggerClick();
        qltest::deliverPostedMessages();
    }

    // JUCE applies a radio group among siblings only, so the labels need this common parent for
    // choosing one to turn the others off.
    juce::Component parent;
    // The last argument is the radio group. The hide label takes no such argument, yet it must
    // report group 2 as well to exclude these two.
    QLEnvelopeLabel amp { "ampenv", "AMPLITUDE", 2 }, pitch { "pitchenv", "PITCH", 2 };
    QLHideEnvelopeLabel hide { "HIDE" };
    std::vector<juce::String> fired;
};

TEST_F (SoundLabelsFixture, LabelsCarryTheirNameAndPowerSwitch)
{
    EXPECT_EQ (amp.getName(), "AMPLITUDE");
    EXPECT_EQ (amp.getButtonText(), "") << "constructed without a name, then named";
    auto* power = amp.getOnOffButton();
    ASSERT_NE (power, nullptr);
    EXPECT_EQ (power->getName(), "ampenv_on");
    EXPECT_EQ (power->findColour (0x1006502), juce::Colour (0xffff750e));
    EXPECT_FALSE (power->getWantsKeyboardFocus());
    EXPECT_TRUE (power->isVisible());
    // The 15 pixel switch is centred in the 25 pixel label: (25 - 15) / 2 leaves 5 above and 5
    // below.
    EXPECT_EQ (power->getBounds(), juce::Rectangle<int> (2, 5, 15, 15));

    for (juce::Button* b : { static_cast<juce::Button*> (&amp), static_cast<juce::Button*> (&hide) })
    {
        EXPECT_FALSE (b->getWantsKeyboardFocus());
        EXPECT_TRUE (b->getClickingTogglesState());
        EXPECT_EQ (b->getRadioGroupId(), 2);
    }
    EXPECT_EQ (hide.getName(), "HIDE");
}

TEST_F (SoundLabelsFixture, ChoosingALabelTurnsTheOthersOffAndFiresEachTime)
{
    // Starting with another label on lets the first click prove both halves: the clicked label
    // goes on and the previous one goes off.
    hide.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (fired.empty()) << "set without notification, nothing fires";

    click (amp);
    EXPECT_TRUE (amp.getToggleState());
    EXPECT_FALSE (hide.getToggleState());
    click (amp);
    EXPECT_TRUE (amp.getToggleState()) << "a chosen label stays chosen";
    click (pitch);
    EXPECT_FALSE (amp.getToggleState());
    click (hide);
    EXPECT_FALSE (pitch.getToggleState());
    // Four clicks give four entries. The repeated click on a chosen label still fires, while a
    // label that is merely turned off by its neighbour adds nothing.
    EXPECT_EQ (fired, (std::vector<juce::String> { "amp", "amp", "pitch", "hide" }));

    // The power switch is its own button: clicking it chooses nothing.
    click (*amp.getOnOffButton());
    EXPECT_EQ (fired.size(), 4u);
}

TEST_F (SoundLabelsFixture, LabelsDrawTheirTabWhenChosenAndNothingWhenNarrow)
{
    amp.setToggleState (true, juce::dontSendNotification);
    const auto on = qlsamplertest::snapshot (amp, "envelope-label-on");
    EXPECT_TRUE (qlsamplertest::areaHolds (on, { 60, 2, 20, 4 }, juce::Colour (0xff3f6088)));
    EXPECT_TRUE (qlsamplertest::areaHasBrightPixel (on, { 20, 0, 70, 25 }, 150)) << "the name in light grey";
    // The label is 25 high, so this area is its last two rows, 23 and 24.
    EXPECT_FALSE (qlsamplertest::areaHolds (on, { 0, 23, 90, 2 }, juce::Colour (0xff3f6088))) << "two pixels under the tab stay clear";

    amp.setToggleState (false, juce::dontSendNotification);
    const auto off = qlsamplertest::snapshot (amp, "envelope-label-off");
    // The area starts at x 20, clear of the power switch, which ends at x 17.
    EXPECT_FALSE (qlsamplertest::areaHolds (off, { 20, 0, 70, 23 }, juce::Colour (0xff3f6088)));

    amp.setToggleState (true, juce::dontSendNotification);
    amp.setSize (20, 25);
    juce::Image narrow (juce::Image::ARGB, 20, 25, true);
    {
        juce::Graphics g (narrow);
        // Calling paintButton directly draws the label's own content without its children, so the
        // power switch can't put pixels into the image.
        amp.paintButton (g, false, false);
    }
    // The image starts fully transparent, so an alpha above 0 means something was drawn. ASSERT
    // stops at the first such pixel instead of reporting up to 500.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (narrow.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    hide.setToggleState (true, juce::dontSendNotification);
    const auto hidden = qlsamplertest::snapshot (hide, "hide-label");
    EXPECT_TRUE (qlsamplertest::areaHolds (hidden, { 2, 2, 4, 4 }, juce::Colour (0xff3f6088)));
    EXPECT_TRUE (qlsamplertest::areaHasBrightPixel (hidden, { 10, 0, 40, 25 }, 150)) << "HIDE centred";
}

//==============================================================================
TEST (SoundHolderFrames, FramesDrawFromFivePixelsAndTitlesFromNinetySix)
{
    const auto shapes = qlsamplertest::addSoundHolderShapes();
    ModulationComponentHolder modulation;

    // The heights come in pairs on either side of each limit: 4 and 5 for the frame, 95 and 96 for
    // the title.
    struct Case { int height; bool frame, title; };
    for (const auto& c : { Case { 4, false, false }, Case { 5, true, false }, Case { 95, true, false }, Case { 96, true, true },
                           Case { 200, true, true } })
    {
        modulation.setSize (120, c.height);
        juce::Image drawn (juce::Image::ARGB, 120, c.height, true);
        {
            juce::Graphics g (drawn);
            modulation.paint (g);
        }
        // The centre pixel stands for the frame. At height 4 that is row 2, which must not be
        // fully opaque; at height 5 it is row 2 again and must be.
        EXPECT_EQ (drawn.getPixelAt (60, c.height / 2).getAlpha() == 255, c.frame) << c.height;
        EXPECT_EQ (qlsamplertest::areaHasBrightPixel (drawn, { 3, 0, 16, c.height }), c.title) << c.height;
    }
}

TEST (SoundHolderFrames, TheModulationFrameLeavesItsTitleStrip)
{
    ModulationComponentHolder modulation;
    modulation.setSize (300, 150);   // no child yet: nothing to place
    juce::Component page, second;
    modulation.addAndMakeVisible (page);
    modulation.addAndMakeVisible (second);
    // The height has to differ from 150, because JUCE skips resized() when the size is unchanged
    // and the new children would stay unplaced.
    modulation.setSize (300, 160);
    // The strip takes 20 pixels on the left, leaving 300 - 20 = 280 for the page.
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (20, 0, 280, 160));
    EXPECT_TRUE (second.getBounds().isEmpty()) << "only the first child is framed";
    // Narrower than the strip itself: 10 - 20 is negative, and the page must end up with width 0.
    modulation.setSize (10, 160);
    EXPECT_EQ (page.getWidth(), 0);
}

TEST (SoundHolderFrames, TheTabBackdropAlwaysDrawsWithItsIcon)
{
    const auto shapes = qlsamplertest::addSoundHolderShapes();
    QLWaveformEnvelopeHolder backdrop;
    const auto bounds = backdrop.getIcon().getBounds();
    // The icon is fitted into a 20 pixel box at (6, 3), so its longer side is 20 and its edges
    // stay within 26 and 23. The extra 0.01 allows for float rounding.
    EXPECT_NEAR (juce::jmax (bounds.getWidth(), bounds.getHeight()), 20.0f, 0.01f);
    EXPECT_GE (bounds.getX(), 6.0f);
    EXPECT_GE (bounds.getY(), 3.0f);
    EXPECT_LE (bounds.getRight(), 26.01f);
    EXPECT_LE (bounds.getBottom(), 23.01f);

    // Height 4 is where the modulation holder still draws no frame, so it shows that this backdrop
    // differs.
    backdrop.setSize (400, 4);
    juce::Image low (juce::Image::ARGB, 400, 4, true);
    {
        juce::Graphics g (low);
        backdrop.paint (g);
    }
    EXPECT_EQ (low.getPixelAt (200, 2).getAlpha(), 255) << "no height threshold";

    backdrop.setSize (400, 25);
    const auto drawn = qlsamplertest::snapshot (backdrop, "tab-backdrop");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 6, 3, 20, 20 }, juce::Colour (0xff7e7f80), 3));
}

//==============================================================================
struct XtraHolderFixture : ::testing::Test
{
    // The program keeps the font registry for its whole run; so do the holders' tests.
    QLFreeType::Ptr freeType = QLFreeType::getInstance();
    QLCustomization::Ptr shapes = qlsamplertest::addSoundHolderShapes();

    XtraHolderFixture()
    {
        // The queue is a singleton, so records left by earlier tests would show up in drain(). The
        // members are already built at this point, so anything queued during their construction is
        // dropped too.
        QLSamplerControlQueue::getInstance().clear();
    }
    ~XtraHolderFixture() override  { QLSamplerControlQueue::getInstance().clear(); }

    std::vector<std::pair<int, float>> drain()
    {
        std::vector<std::pair<int, float>> records;
        QLSamplerControlQueue::getInstance().drain ([&] (const QLSamplerControlQueue::Record& r)
        {
            records.emplace_back (r.idHash, r.value);
        });
        return records;
    }

    QLLayerParameterHolder layer { 1, nullptr };
    // Takes the layer by reference, so the layer must be declared first and outlive it.
    QLFXBase panel { layer };
};

TEST_F (XtraHolderFixture, TheJoystickStartsFromTheLayerAndSendsBothAxes)
{
    juce::ValueTree tree ("params");
    // The two values differ from each other and from the 0.5 default, so swapped axes or an
    // ignored tree would fail the checks below.
    tree.setProperty ("layer_joyx", 0.25, nullptr);
    tree.setProperty ("layer_joyy", 0.8, nullptr);
    QLXtraComponentHolder xtra (tree, &panel);
    auto& joystick = xtra.getJoystick();
    EXPECT_EQ (joystick.getParentComponent(), &xtra);
    EXPECT_DOUBLE_EQ (joystick.getX(), 0.25);
    EXPECT_DOUBLE_EQ (joystick.getY(), 0.8);
    EXPECT_DOUBLE_EQ (xtra.getJoyX().getFloatValue(), 0.25);
    EXPECT_EQ (panel.findSamplerValue ("layer_joyx"), &xtra.getJoyX());
    EXPECT_EQ (panel.findSamplerValue ("layer_joyy"), &xtra.getJoyY());
    // Delivering first makes the empty check meaningful: a send that was merely waiting in the
    // message loop would be caught.
    qltest::deliverPostedMessages();
    EXPECT_TRUE (drain().empty()) << "the start position is the layer's own: nothing to send";

    joystick.setValues (0.6, 0.1, true);
    qltest::deliverPostedMessages();
    const auto records = drain();
    // Records are compared in order, x before y, each identified by the hash of its parameter
    // name. The values are floats, so 0.6 is compared as 0.6f.
    const std::vector<std::pair<int, float>> expected { { juce::String ("layer_joyx").hashCode(), 0.6f },
                                                         { juce::String ("layer_joyy").hashCode(), 0.1f } };
    EXPECT_EQ (records, expected);

    // The y value grows upwards.
    xtra.setSize (200, 140);
    joystick.setValues (0.5, 1.0, false);
    // Screen y grows downwards, so the thumb at value 1.0 must have the smaller pixel y.
    const int top = joystick.getThumbPosition().y;
    joystick.setValues (0.5, 0.0, false);
    EXPECT_LT (top, joystick.getThumbPosition().y);
}

TEST_F (XtraHolderFixture, MissingValuesStartInTheMiddleAndThePadStaysSquare)
{
    QLXtraComponentHolder xtra (juce::ValueTree ("params"), &panel);
    EXPECT_DOUBLE_EQ (xtra.getJoystick().getX(), 0.5);
    EXPECT_DOUBLE_EQ (xtra.getJoystick().getY(), 0.5);

    // The pad keeps its corner at (25, 5) and takes the smaller free side. For 200 x 140 the
    // height decides, 140 - 2 * 5 = 130; for 80 x 300 the width does, 80 - 25 - 5 = 50.
    struct Case { int w, h; juce::Rectangle<int> pad; };
    for (const auto& c : { Case { 200, 140, { 25, 5, 130, 130 } }, Case { 80, 300, { 25, 5, 50, 50 } } })
    {
        xtra.setSize (c.w, c.h);
        EXPECT_EQ (xtra.getJoystick().getBounds(), c.pad) << c.w << " x " << c.h;
    }

    xtra.setSize (160, 120);
    const auto drawn = qlsamplertest::snapshot (xtra, "xtra-holder");
    // The searched strip covers x 3 to 18, left of the pad at x 25, so the joystick can't supply
    // the bright pixel.
    EXPECT_TRUE (qlsamplertest::areaHasBrightPixel (drawn, { 3, 0, 16, 120 })) << "XTRA up the left edge";
    xtra.setSize (160, 95);
    EXPECT_FALSE (qlsamplertest::areaHasBrightPixel (qlsamplertest::snapshot (xtra, "xtra-low"), { 3, 0, 16, 95 }));
}
}
