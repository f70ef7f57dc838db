#include "../preferences/QLApplicationTestSupport.h"

#include "app/alerts/AlertWindowCallback.h"
#include "app/smallcomponents/LambdaTimer.h"
#include "app/smallcomponents/OutputDeviceSelector.h"
#include "app/smallcomponents/QLContentLookAndFeel.h"
#include "app/smallcomponents/QLHQInfoComponent.h"
#include "platform/audio/QLNullAudioIODeviceType.h"

#include <thread>

namespace
{
juce::Image drawnThumb (QLContentLookAndFeel& lookAndFeel, juce::Slider::SliderStyle style, float position)
{
    juce::Slider slider (style, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::trackColourId, juce::Colours::red);
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (image);
    lookAndFeel.drawLinearSliderThumb (g, 0, 0, 200, 24, position, 10.0f, 40.0f, style, slider);
    return image;
}

/** The leftmost and rightmost columns holding any painted pixel; (-1, -1) for none. */
juce::Range<int> paintedColumns (const juce::Image& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return { first, last };
}

TEST (QLContentLookAndFeel, LabelsAreWhiteAndOnlyHorizontalSlidersGetAThumbInsideTheTrack)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QLContentLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), juce::Colour (0xffffffff));

    for (auto style : { juce::Slider::LinearVertical, juce::Slider::LinearBar, juce::Slider::Rotary })
        EXPECT_EQ (paintedColumns (drawnThumb (lookAndFeel, style, 100.0f)).getStart(), -1) << (int) style;

    // Minimum position 10, maximum position 40 in a 200-wide slider: the 30-pixel thumb starts no
    // further left than 10 and ends no further right than 200 - 40 + 15 (a thumb left of 145).
    struct Case { float position; int left; };
    const Case cases[] = { { 0.0f, 10 }, { 12.0f, 10 }, { 100.0f, 85 }, { 150.0f, 135 }, { 199.0f, 145 } };
    for (auto& c : cases)
    {
        EXPECT_EQ (QLContentLookAndFeel::thumbLeftFor (c.position, 10.0f, 40.0f, 200), c.left) << c.position;
        const auto columns = paintedColumns (drawnThumb (lookAndFeel, juce::Slider::LinearHorizontal, c.position));
        EXPECT_GE (columns.getStart(), c.left - 1) << c.position;
        EXPECT_LE (columns.getEnd(), c.left + 30) << c.position;
    }
}

TEST (QLContentLookAndFeel, ATickedBoxIsTintedOrangeAndCarriesNoTick)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QLContentLookAndFeel lookAndFeel;
    juce::ToggleButton button;

    auto draw = [&] (bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        lookAndFeel.drawTickBox (g, button, 0.0f, 0.0f, 40.0f, 40.0f, ticked, true, false, false);
        return image;
    };

    // The box is 28 square, 6 down; the gradient starts at its top edge.
    const auto orange = juce::Colour (0xffffa500).withAlpha (0.7f);
    const auto ticked = draw (true), plain = draw (false);
    const auto expectedTop = juce::Colour::fromString ("ff878a92").overlaidWith (orange);
    const auto top = ticked.getPixelAt (14, 7);
    EXPECT_NEAR (top.getRed(), expectedTop.getRed(), 6);
    EXPECT_NEAR (top.getGreen(), expectedTop.getGreen(), 6);
    EXPECT_NEAR (top.getBlue(), expectedTop.getBlue(), 6);
    EXPECT_EQ (ticked.getPixelAt (0, 6), juce::Colours::black);   // the outline

    // Inside the outline every pixel is the tint: no dark or light stroke of a tick mark.
    for (int y = 8; y < 32; ++y)
        for (int x = 2; x < 26; ++x)
        {
            const auto p = ticked.getPixelAt (x, y);
            ASSERT_GT ((int) p.getRed(), (int) p.getBlue() + 40) << x << "," << y;
            ASSERT_LT (plain.getPixelAt (x, y).getRed(), plain.getPixelAt (x, y).getBlue())
                << "the unticked box is the blue-grey gradient";
        }
}

TEST (QLHQInfoComponent, ShowsResourcesInfoTxtAndStaysEmptyWithoutIt)
{
    TestApplication test;
    QLHQInfoComponent empty;
    EXPECT_EQ (empty.getText(), "");

    test.program.getChildFile ("Resources").createDirectory();
    QLHQInfoComponent::getInfoFile().replaceWithText ("Version notes\nline two");
    QLHQInfoComponent info;
    info.setSize (600, 500);
    EXPECT_EQ (info.getText(), "Version notes\nline two");
    ASSERT_EQ (info.getNumChildComponents(), 1);
    auto* editor = dynamic_cast<juce::TextEditor*> (info.getChildComponent (0));
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isReadOnly());
    EXPECT_TRUE (editor->isMultiLine());
    EXPECT_FALSE (editor->isCaretVisible());
    EXPECT_EQ (editor->getBounds(), info.getLocalBounds());
}

void collectLabelTexts (juce::Component& component, juce::StringArray& texts)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        texts.add (label->getText());
    for (auto* child : component.getChildren())
        collectLabelTexts (*child, texts);
}

TEST (OutputDeviceSelector, OnTheNullDeviceOffersOutputsOnlyOnLightGrey)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<QLNullAudioIODeviceType>());
    manager.setCurrentAudioDeviceType ("Null", true);
    ASSERT_EQ (manager.initialise (0, 2, nullptr, true), juce::String());

    {
        OutputDeviceSelector selector (&manager);
        selector.setSize (400, 300);
        ASSERT_NE (selector.getSelector(), nullptr);
        // Given the whole area; JUCE's selector then trims its own height to its rows.
        EXPECT_EQ (selector.getSelector()->getBounds().withHeight (300), selector.getLocalBounds());

        juce::StringArray texts;
        collectLabelTexts (selector, texts);
        EXPECT_TRUE (texts.contains ("Output:")) << texts.joinIntoString ("|");
        EXPECT_FALSE (texts.contains ("Input:")) << texts.joinIntoString ("|");
        EXPECT_FALSE (texts.joinIntoString ("|").containsIgnoreCase ("MIDI"));

        const auto image = selector.createComponentSnapshot (selector.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (2, 298), juce::Colour (0xffd3d3d3));
    }

    // The device keeps at most one stereo pair of outputs and no inputs.
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
    EXPECT_LE (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    manager.closeAudioDevice();
}

TEST (AlertWindowCallback, APostFromAWorkerShowsErrorOnTheMessageThread)
{
    TestApplication test;
    std::thread worker ([] { (new AlertWindowCallback ("The copy failed."))->post(); });
    worker.join();
    EXPECT_EQ (test.alerts.count(), 0) << "not before the message thread delivers it";

    ASSERT_TRUE (qltest::waitUntil ([&] { return test.alerts.count() == 1; }));
    const auto alert = test.alerts.alerts()[0];
    EXPECT_EQ (alert.title, "ERROR");
    EXPECT_EQ (alert.text, "The copy failed.");
    EXPECT_EQ (alert.buttons, juce::StringArray ("OK"));
}

TEST (LambdaTimer, AOneShotTimerCallsOnceAfterItsDelayAndFreesItself)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int calls = 0;
    auto token = std::make_shared<int> (0);   // held by the function, so by the timer
    const auto started = juce::Time::getMillisecondCounter();
    juce::uint32 calledAt = 0;

    LambdaTimer::callOnce (1500, [&calls, &calledAt, token]
    {
        ++calls;
        calledAt = juce::Time::getMillisecondCounter();
    });
    EXPECT_EQ (token.use_count(), 2);

    // A busy machine runs the loop late, never the timer early: before the delay is checked
    // only while the time measured is well short of it.
    qltest::runMessageLoopFor (1000);
    if (juce::Time::getMillisecondCounter() - started < 1300)
        EXPECT_EQ (calls, 0) << "called before its delay";
    ASSERT_TRUE (qltest::waitUntil ([&] { return calls > 0; }));
    EXPECT_GE ((int) (calledAt - started), 1500);
    EXPECT_TRUE (qltest::waitUntil ([&] { return token.use_count() == 1; })) << "the timer and its function are gone";
    qltest::runMessageLoopFor (100);   // shows that no second call follows
    EXPECT_EQ (calls, 1);

    // An owned timer deleted before it fires calls nothing.
    {
        LambdaTimer owned (50, [&calls] { ++calls; });
        EXPECT_TRUE (owned.isPending());
    }
    qltest::runMessageLoopFor (150);   // longer than its delay: shows that it never fires
    EXPECT_EQ (calls, 1);
}
}
