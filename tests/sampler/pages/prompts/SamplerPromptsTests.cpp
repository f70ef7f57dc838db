/*
 * Drives a rename prompt and a controller prompt through their editors and buttons and checks what
 * arrives at resultCallback. Each fixture appends its callbacks to results, so the tests can check
 * the order and number of reports as well as their content. Clicks and text changes travel through
 * the message loop, so the helpers deliver posted messages before a test looks at the outcome. A
 * name or controller is first judged or learned, which shows in the warning label or the readout,
 * and is then reported by a button or key.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/prompts/ControllerPrompt.h"
#include "sampler/pages/prompts/RenamePrompt.h"

namespace
{
struct RenamePromptFixture : ::testing::Test
{
    RenamePromptFixture()
    {
        // Writing the text creates the file, so kick.WAV exists before the prompt is built on it.
        // other.wav is the neighbour that the collision tests run into.
        kick.replaceWithText ("kick");
        folder.child ("other.wav").replaceWithText ("other");
        prompt = std::make_unique<RenamePrompt> (kick);
        prompt->setSize (300, 100);
        prompt->resultCallback = [this] (bool accepted, juce::File file) { results.push_back ({ accepted, file }); };
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }

    void type (const juce::String& text)
    {
        // The true makes the editor announce the change, so the prompt reacts as it would to
        // typing. Tests that pass false call validate() themselves.
        prompt->getNameEditor().setText (text, true);
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }

    void press (int key)
    {
        // Calling the editor's handler directly spares the test a window with keyboard focus.
        prompt->getNameEditor().keyPressed (juce::KeyPress (key));
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }

    void click (juce::Button& button)
    {
        // triggerClick only posts the click, so without the delivery below the callback would not
        // have run yet when the helper returns.
        button.triggerClick();
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }

    qltest::TempFolder folder;
    // Built from folder, so it must stay declared after it. The upper-case extension lets the
    // tests tell an inherited .WAV from a typed .wav.
    juce::File kick = folder.child ("kick.WAV");
    std::unique_ptr<RenamePrompt> prompt;
    std::vector<std::pair<bool, juce::File>> results;
};

TEST_F (RenamePromptFixture, StartsWithTheFullNameAndTheNameWithoutExtensionSelected)
{
    EXPECT_EQ (prompt->getNameEditor().getText(), "kick.WAV");
    // The end of the range is exclusive: 0 to 4 covers "kick" and stops before the dot.
    EXPECT_EQ (prompt->getNameEditor().getHighlightedRegion(), juce::Range<int> (0, 4));
    EXPECT_EQ (prompt->getNameEditor().getName(), "rename");
    EXPECT_FALSE (prompt->getWarningLabel().isVisible());
    // In a prompt 300 wide the editor keeps 5 pixels on both sides: 300 - 2 * 5 = 290. The buttons
    // end at 210 and 295, which leaves 5 pixels between them and 5 at the right edge.
    EXPECT_EQ (prompt->getNameEditor().getBounds(), juce::Rectangle<int> (5, 10, 290, 25));
    EXPECT_EQ (prompt->getCancelButton().getBounds(), juce::Rectangle<int> (120, 70, 90, 20));
    EXPECT_EQ (prompt->getRenameButton().getBounds(), juce::Rectangle<int> (215, 70, 80, 20));

    // Without an extension the whole name is selected and none is appended.
    const auto take = folder.child ("take");
    take.replaceWithText ("t");
    RenamePrompt plain (take);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (plain.getNameEditor().getHighlightedRegion(), juce::Range<int> (0, 4));
    plain.getNameEditor().setText ("loop", false);
    ASSERT_TRUE (plain.validate());
    EXPECT_EQ (plain.getNewFile(), folder.child ("loop"));
}

TEST_F (RenamePromptFixture, ANameStaysBesideTheFileWithItsExtensionAndNeverTakesAnotherFile)
{
    // A null result means the name is refused, a null warning that the label stays hidden. Each
    // row sets exactly one of the two.
    struct Case { const char* typed; const char* result; const char* warning; };
    // The rows share one prompt, so their order matters: "other" straight after the refused
    // "other.wav" also checks that the warning goes away again.
    const Case cases[] = {
        { "snare", "snare.WAV", nullptr },
        { "snare.wav", "snare.wav", nullptr },
        { "kick.WAV", "kick.WAV", nullptr },             // keeping the name is accepted
        { "other.wav", nullptr, "Filename already exists." },
        { "other", "other.WAV", nullptr },               // other.wav is another name here
        { "../x", nullptr, "Invalid file name." },
        { "a/b", nullptr, "Invalid file name." },
        { "a\\b", nullptr, "Invalid file name." },
        { ".", nullptr, "Invalid file name." },
        { "..", nullptr, "Invalid file name." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        prompt->getNameEditor().setText (c.typed, false);
        EXPECT_EQ (prompt->validate(), c.result != nullptr);
        // A refused name has to give an empty File. Here "other.wav" follows the accepted
        // "kick.WAV", so a result left over from the row before would be noticed.
        EXPECT_EQ (prompt->getNewFile(), c.result != nullptr ? folder.child (c.result) : juce::File());
        EXPECT_EQ (prompt->getWarningLabel().isVisible(), c.warning != nullptr);
        if (c.warning != nullptr)
            EXPECT_EQ (prompt->getWarningLabel().getText(), c.warning);
    }

    // "~" alone would be the home folder.
    const auto take = folder.child ("take");
    take.replaceWithText ("t");
    // This needs a file without an extension: kick.WAV would lend its own to the typed name, which
    // would then no longer be a bare "~".
    RenamePrompt plain (take);
    plain.getNameEditor().setText ("~", false);
    EXPECT_FALSE (plain.validate());
}

TEST_F (RenamePromptFixture, ReturnAndRenameReportOnlyAFreeNameAndEscapeOrCancelReportNothing)
{
    type ("other.wav");
    // The warning may come later than the posted messages, so it is waited for instead of being
    // checked at once.
    ASSERT_TRUE (qltest::waitUntil ([this] { return prompt->getWarningLabel().isVisible(); }));
    EXPECT_EQ (prompt->getWarningLabel().getText(), "Filename already exists.");
    press (juce::KeyPress::returnKey);
    click (prompt->getRenameButton());
    // Return follows without a wait for a new warning, so the text itself has to be refused at the
    // moment of the key press.
    type ("../escape");
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (results.empty());

    type ("snare");
    ASSERT_TRUE (qltest::waitUntil ([this] { return ! prompt->getWarningLabel().isVisible(); }));
    // Four actions on the same prompt give four reports, two accepted and two cancelled. The
    // prompt therefore has to keep working after it has reported.
    press (juce::KeyPress::returnKey);
    click (prompt->getRenameButton());
    press (juce::KeyPress::escapeKey);
    click (prompt->getCancelButton());

    ASSERT_EQ (results.size(), 4u);
    EXPECT_EQ (results[0], std::make_pair (true, folder.child ("snare.WAV")));
    EXPECT_EQ (results[1], std::make_pair (true, folder.child ("snare.WAV")));
    // "snare" is still in the editor at this point, yet cancelling hands over an empty File.
    EXPECT_EQ (results[2], std::make_pair (false, juce::File()));
    EXPECT_EQ (results[3], std::make_pair (false, juce::File()));
    // The prompt renames nothing itself.
    EXPECT_TRUE (kick.existsAsFile());
    EXPECT_FALSE (folder.child ("snare.WAV").exists());
}

TEST_F (RenamePromptFixture, TheRefusedNameAsDrawn)
{
    type ("other.wav");
    ASSERT_TRUE (qltest::waitUntil ([this] { return prompt->getWarningLabel().isVisible(); }));
    const auto image = qlsamplertest::snapshot (*prompt, "rename_prompt");
    // These 8 rows lie above the editor, which starts at y = 10, so they show the bare background.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 0, 0, 300, 8 }, juce::Colours::black, 0));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, prompt->getWarningLabel().getBounds(), juce::Colour (0xffffff00), 40));
}

//==============================================================================
struct ControllerPromptFixture : ::testing::Test
{
    ControllerPromptFixture()
    {
        prompt = std::make_unique<ControllerPrompt> (&engine, "SET \"TARGET\" CONTROLLER");
        prompt->setSize (400, 150);
        prompt->resultCallback = [this] (bool accepted, int number) { results.push_back ({ accepted, number }); };
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }

    // The prompt receives the address of this engine. Being declared first, the engine is built
    // before the prompt and destroyed after it.
    QLSamplerAudioProcessor engine;
    std::unique_ptr<ControllerPrompt> prompt;
    std::vector<std::pair<bool, int>> results;
};

TEST_F (ControllerPromptFixture, SetAppearsOnlyAfterAControllerAndReportsTheNewestOne)
{
    EXPECT_FALSE (prompt->getSetButton().isVisible());
    EXPECT_TRUE (prompt->getClearButton().isVisible());
    // Clear spans 110 to 200 and Set 210 to 290, so the pair with its gap of 10 is centred in a
    // width of 400. Clear keeps its place while Set is hidden.
    EXPECT_EQ (prompt->getClearButton().getBounds(), juce::Rectangle<int> (110, 120, 90, 20));
    EXPECT_EQ (prompt->getSetButton().getBounds(), juce::Rectangle<int> (210, 120, 80, 20));

    // A note is not learned (a short run: three polls of the prompt).
    engine.getMidiMonitor().store (juce::MidiMessage::noteOn (1, 60, 0.5f));
    // That nothing happens cannot be waited for, so the loop runs for a fixed time instead.
    qltest::runMessageLoopFor (350);
    EXPECT_FALSE (prompt->getSetButton().isVisible());
    EXPECT_TRUE (prompt->getReadout().isEmpty());

    engine.getMidiMonitor().store (juce::MidiMessage::controllerEvent (1, 7, 100));
    // The first controller must have been learned before the second is stored. Otherwise the test
    // would not show that 74 replaces an already learned 7.
    ASSERT_TRUE (qltest::waitUntil ([this] { return prompt->getSetButton().isVisible(); }));
    engine.getMidiMonitor().store (juce::MidiMessage::controllerEvent (1, 74, 12));
    ASSERT_TRUE (qltest::waitUntil ([this] { return prompt->getLearned().getControllerNumber() == 74; }));
    EXPECT_EQ (prompt->getReadout(), "Controller #: 74\rVALUE: 12");

    click (prompt->getSetButton());
    click (prompt->getClearButton());
    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[0], std::make_pair (true, 74));
    // Clear reports false and 0 although controller 74 is still learned.
    EXPECT_EQ (results[1], std::make_pair (false, 0));

    const auto image = qlsamplertest::snapshot (*prompt, "controller_prompt");
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 0, 10, 400, 20 }, juce::Colour (0xffffff00), 40));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 0, 60, 400, 30 }, juce::Colours::white, 40));
}

TEST (ControllerPrompt, ClearWithNothingLearnedReportsNoController)
{
    // The prompt gets no engine here, so it has to be built and answer Clear without a source of
    // controllers.
    ControllerPrompt prompt (nullptr, "LOAD CURRENT SOUND");
    std::vector<std::pair<bool, int>> results;
    prompt.resultCallback = [&] (bool accepted, int number) { results.push_back ({ accepted, number }); };
    prompt.getClearButton().triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0], std::make_pair (false, 0));
    EXPECT_FALSE (prompt.getSetButton().isVisible());
}
}
