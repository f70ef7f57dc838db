/*
 * Drives the duration prompt through its editor and buttons and checks the number it reports: the
 * typed value for OK or Return, 0 for empty text, -1 for Cancel or Escape. Results arrive through
 * the onDurationEntered callback into a vector, which is cleared before each further action, since
 * a left-over result would end the wait too early.
 */
#include "../SamplerWidgetTestSupport.h"

#include "sampler/panels/prompt/QLDurationPrompt.h"

namespace
{
struct DurationPromptFixture : ::testing::Test
{
    DurationPromptFixture()
    {
        prompt.setSize (260, 80);
        prompt.setVisible (true);
        prompt.onDurationEntered = [this] (float d) { results.push_back (d); };
    }

    // A triggered click is delivered by the message loop, so this waits for a result before
    // comparing the latest one.
    bool gave (float expected)
    {
        return qltest::waitUntil ([&] { return ! results.empty(); }) && results.back() == expected;
    }

    QLDurationPrompt prompt;
    std::vector<float> results;
};

TEST_F (DurationPromptFixture, ReturnOkCancelAndEscapeGiveTheirResults)
{
    auto* editor = prompt.getEditor();
    editor->setText ("12");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (gave (12.0f));

    results.clear();
    editor->setText ({});
    prompt.getOkButton()->triggerClick();
    EXPECT_TRUE (gave (0.0f));

    results.clear();
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (gave (-1.0f));

    results.clear();
    EXPECT_TRUE (prompt.getCancelButton()->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (prompt.getOkButton()->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    prompt.getCancelButton()->triggerClick();
    EXPECT_TRUE (gave (-1.0f));
    EXPECT_TRUE (prompt.isVisible()) << "the prompt never closes itself";

    // Without a callback every result is a no-op.
    prompt.onDurationEntered = nullptr;
    // The click is only posted here; delivering the messages makes it run against the empty
    // callback before the prompt is destroyed.
    prompt.getOkButton()->triggerClick();
    qltest::deliverPostedMessages();
}

TEST_F (DurationPromptFixture, OnlyDigitsAreTypedButTheOwnersTextConvertsAsANumber)
{
    auto* editor = prompt.getEditor();
    // Inserting at the caret passes the input filter, so "1a2.5-" keeps 1, 2 and 5. setText goes
    // round the filter, so "2.5" and "abc" reach the conversion unchanged.
    editor->insertTextAtCaret ("1a2.5-");
    EXPECT_EQ (editor->getText(), "125");
    editor->setText ("2.5");
    EXPECT_EQ (prompt.getDuration(), 2.5f);
    editor->setText ("abc");
    EXPECT_EQ (prompt.getDuration(), 0.0f);

    EXPECT_EQ (prompt.getLabel()->getText(), "Duration:");
    EXPECT_EQ (prompt.getLabel()->getBounds(), juce::Rectangle<int> (5, 15, 110, 30));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (115, 15, 140, 25));
    auto* ok = prompt.getOkButton();
    auto* cancel = prompt.getCancelButton();
    // In the 260 by 80 prompt this leaves 10 pixels to the right of OK, and 10 below it (50 + 20 =
    // 70).
    EXPECT_EQ (ok->getRight(), 250);
    EXPECT_EQ (cancel->getRight(), ok->getX() - 10);
    EXPECT_EQ (ok->getY(), 50);
    EXPECT_EQ (ok->getHeight(), 20);
    EXPECT_FALSE (ok->getWantsKeyboardFocus());

    const auto image = qlsamplertest::snapshot (prompt, "duration-prompt");
    EXPECT_EQ (image.getPixelAt (130, 5), juce::Colour (0xff2f3030));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
}
}
