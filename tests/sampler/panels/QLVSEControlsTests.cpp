#include "SoundHoldersTestSupport.h"

#include "sampler/panels/prompt/QLDurationPrompt.h"
#include "sampler/panels/sound/QLVSEControls.h"
#include "sampler/panels/sound/VSEPitchRangeSlider.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
struct VSEControlsFixture : ::testing::Test
{
    // The program keeps the font registry for its whole run; so do the holders' tests.
    QLFreeType::Ptr freeType = QLFreeType::getInstance();
    QLCustomization::Ptr shapes = qlsamplertest::addSoundHolderShapes();

    VSEControlsFixture()
    {
        controls = std::make_unique<QLVSEControls>();
        controls->setBounds (0, 25, 95, 120);
        parent.addAndMakeVisible (*controls);
        parent.setSize (400, 200);
    }

    std::vector<juce::String> captionTexts() const
    {
        std::vector<juce::String> texts;
        for (const auto& c : controls->getCaptions())
            texts.push_back (c.text);
        return texts;
    }

    const QLVSEControls::Caption* caption (const juce::String& text) const
    {
        static std::vector<QLVSEControls::Caption> captions;
        captions = controls->getCaptions();
        for (const auto& c : captions)
            if (c.text == text)
                return &c;
        return nullptr;
    }

    juce::Component parent;
    std::unique_ptr<QLVSEControls> controls;
};

TEST_F (VSEControlsFixture, BuildsItsButtonsAndLaysThemOut)
{
    struct Case { QLInterfaceButton* button; const char* name; bool toggles; juce::Rectangle<int> bounds; const char* tooltip; };
    const Case cases[] = {
        { &controls->getDurationButton(), "duration", false, { 3, 0, 80, 20 }, "Set the timeline duration for this TSE" },
        { &controls->getLoopButton(), "loop", true, { 0, 20, 80, 20 }, "Toggle whether to loop the timeline if the voice is still playing" },
        { &controls->getReleaseButton(), "release", true, { 3, 40, 80, 20 }, "Toggle whether the envelope time starts from note on or note off." },
        { &controls->getRandomDirectionButton(), "rnddir", true, { 3, 95, 20, 20 }, "Toggle whether each voice randomly flips the direction." },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button->getName(), c.name);
        EXPECT_EQ (c.button->getClickingTogglesState(), c.toggles) << c.name;
        EXPECT_EQ (c.button->getBounds(), c.bounds) << c.name;
        EXPECT_EQ (c.button->getTooltip(), c.tooltip);
        EXPECT_FALSE (c.button->getToggleState());
        const auto& style = c.button->getStyle();
        EXPECT_EQ (style.toggledOnColour, 0xff8ce8fc);
        EXPECT_EQ (style.fillColour, 0xffffffff);
        EXPECT_EQ (style.placement, juce::Justification::centredLeft);
        EXPECT_FALSE (style.normalPath.isEmpty());
    }
    EXPECT_EQ (controls->getLoopButton().getStyle().insetTop, 6);
    EXPECT_EQ (controls->getReleaseButton().getStyle().insetLeft, 3);

    // The release button's on image is its arrow turned half a turn.
    const auto& release = controls->getReleaseButton().getStyle();
    EXPECT_NE (release.toggledPath.toString(), release.normalPath.toString());

    auto& range = controls->getRangeSlider();
    EXPECT_EQ (range.getName(), "range");
    EXPECT_EQ (range.getBounds(), juce::Rectangle<int> (30, 65, 40, 15));
    EXPECT_EQ (range.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (range.getTextBoxPosition(), juce::Slider::NoTextBox);
}

TEST_F (VSEControlsFixture, TheRangeKnobReadsWideAtZeroAndHidesAtMinusOne)
{
    auto& range = controls->getRangeSlider();
    controls->showRange (0, 0, 60);
    EXPECT_TRUE (range.isVisible());
    EXPECT_EQ (range.getMinimum(), 0.0);
    EXPECT_EQ (range.getMaximum(), 60.0);
    EXPECT_EQ (range.getInterval(), 1.0);
    EXPECT_EQ (range.getTextFromValue (range.getValue()), "WIDE");
    EXPECT_NE (caption ("SEMITONES"), nullptr);

    controls->showRange (12, 0, 60);
    EXPECT_EQ (range.getTextFromValue (range.getValue()), "12");

    controls->showRange (8, 1, 24);
    EXPECT_EQ (range.getValue(), 8.0);
    EXPECT_EQ (range.getMinimum(), 1.0);

    controls->showRange (-1, 0, 0);
    EXPECT_FALSE (range.isVisible());
    EXPECT_EQ (caption ("SEMITONES"), nullptr);
}

TEST_F (VSEControlsFixture, CaptionsFollowTheButtons)
{
    controls->showRandomDirection (false, true);
    using Texts = std::vector<juce::String>;
    controls->showRange (-1, 0, 0);
    EXPECT_EQ (captionTexts(), (Texts { "SET", "LOOP OFF", "ON ATTACK", "NORMAL" }));

    controls->getLoopButton().setToggleState (true, juce::dontSendNotification);
    controls->getReleaseButton().setToggleState (true, juce::dontSendNotification);
    controls->showRandomDirection (true, true);
    controls->showRange (3, 0, 60);
    EXPECT_EQ (captionTexts(), (Texts { "SET", "LOOP ON", "ON RELEASE", "RANDOM DIR", "SEMITONES" }));

    struct Case { const char* text; int x, y; juce::uint32 colour; };
    const Case cases[] = { { "SET", 27, 6, 0xffaaaaaa }, { "LOOP ON", 28, 27, 0xff8ce8fc }, { "ON RELEASE", 28, 47, 0xff8ce8fc },
                           { "RANDOM DIR", 28, 102, 0xff8ce8fc }, { "SEMITONES", 25, 86, 0xffaaaaaa } };
    for (const auto& c : cases)
    {
        const auto* found = caption (c.text);
        ASSERT_NE (found, nullptr) << c.text;
        EXPECT_EQ (found->x, c.x) << c.text;
        EXPECT_EQ (found->y, c.y) << c.text;
        EXPECT_EQ (found->colour, juce::Colour (c.colour)) << c.text;
    }

    // Set but hidden: the state changes, the button and its caption stay away.
    controls->showRandomDirection (false, true);
    controls->showRandomDirection (true, false);
    EXPECT_TRUE (controls->getRandomDirectionButton().getToggleState());
    EXPECT_FALSE (controls->getRandomDirectionButton().isVisible());
    EXPECT_EQ (caption ("RANDOM DIR"), nullptr);

    // The captions are drawn.
    const auto drawn = qlsamplertest::snapshot (*controls, "vse-controls");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 28, 27, 40, 10 }, juce::Colour (0xff8ce8fc), 60));
}

TEST_F (VSEControlsFixture, ToggleButtonsReportTheirNewStateAndSkipEmptyCallbacks)
{
    std::vector<std::pair<juce::String, bool>> calls;
    controls->onLoopChanged = [&] (bool on) { calls.emplace_back ("loop", on); };
    controls->onReleaseChanged = [&] (bool on) { calls.emplace_back ("release", on); };

    controls->getLoopButton().triggerClick();
    qltest::deliverPostedMessages();
    controls->getLoopButton().triggerClick();
    qltest::deliverPostedMessages();
    controls->getReleaseButton().triggerClick();
    qltest::deliverPostedMessages();
    // No callback: the button only toggles.
    controls->getRandomDirectionButton().triggerClick();
    qltest::deliverPostedMessages();

    const std::vector<std::pair<juce::String, bool>> expected { { "loop", true }, { "loop", false }, { "release", true } };
    EXPECT_EQ (calls, expected);
    EXPECT_TRUE (controls->getRandomDirectionButton().getToggleState());
}

TEST_F (VSEControlsFixture, TheRangeKnobReportsItsValue)
{
    controls->showRange (0, 0, 60);
    controls->getRangeSlider().setValue (5.0, juce::sendNotificationSync);   // no callback yet: ignored
    std::vector<float> values;
    controls->onRangeChanged = [&] (float v) { values.push_back (v); };
    controls->getRangeSlider().setValue (12.0, juce::sendNotificationSync);
    controls->showRange (20, 0, 60);             // set by the owner: not reported
    EXPECT_EQ (values, std::vector<float> { 12.0f });
}

struct VSEPromptFixture : VSEControlsFixture
{
    VSEPromptFixture()
    {
        parent.addToDesktop (0);
        parent.setVisible (true);
        controls->onDurationChanged = [this] (float s) { durations.push_back (s); };
        controls->duration = 2.5f;
    }
    ~VSEPromptFixture() override
    {
        if (auto* prompt = controls->getOpenPrompt())
            if (auto* box = prompt->findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        qltest::waitUntil ([this] { return controls->getOpenPrompt() == nullptr; });
    }

    QLDurationPrompt* open()
    {
        controls->getDurationButton().triggerClick();
        qltest::waitUntil ([this] { return controls->getOpenPrompt() != nullptr; });
        return controls->getOpenPrompt();
    }

    bool closes()  { return qltest::waitUntil ([this] { return controls->getOpenPrompt() == nullptr; }); }

    std::vector<float> durations;
};

TEST_F (VSEPromptFixture, ThePromptStartsAtTheDurationAndPassesOnlyPositiveEntries)
{
    auto* prompt = open();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getEditor()->getText(), "2.5");
    EXPECT_EQ (prompt->getBounds().getWidth(), 250);
    auto* box = prompt->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &parent) << "the box points at the top of the holder";
    prompt->getCancelButton()->triggerClick();
    ASSERT_TRUE (closes());

    struct Case { const char* text; bool ok; std::vector<float> expected; };
    const Case cases[] = { { "0", true, {} }, { "", true, {} }, { "7", false, {} }, { "42", true, { 42.0f } } };
    for (const auto& c : cases)
    {
        durations.clear();
        prompt = open();
        ASSERT_NE (prompt, nullptr) << c.text;
        prompt->getEditor()->setText (c.text);
        (c.ok ? prompt->getOkButton() : prompt->getCancelButton())->triggerClick();
        EXPECT_TRUE (closes()) << c.text;
        EXPECT_EQ (durations, c.expected) << c.text;
    }
}

TEST_F (VSEPromptFixture, APromptOutlivingItsControlsDoesNothing)
{
    auto* prompt = open();
    ASSERT_NE (prompt, nullptr);
    juce::Component::SafePointer<QLDurationPrompt> watch (prompt);
    controls.reset();
    watch->getEditor()->setText ("9");
    watch->getOkButton()->triggerClick();
    EXPECT_TRUE (qltest::waitUntil ([&] { return watch == nullptr; }));
    EXPECT_TRUE (durations.empty());
    controls = std::make_unique<QLVSEControls>();
}
}
