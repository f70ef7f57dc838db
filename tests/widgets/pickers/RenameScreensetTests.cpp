/*
 * Drives a rename panel that starts with the text "Mixing" and checks its layout, the answers it
 * gives and the selected text once it is on screen. The panel answers through onResult, which
 * stays unset unless a test calls listen(); from then on the answers gather in one vector in the
 * order they arrive.
 */
#include "../WidgetTestSupport.h"

#include "widgets/pickers/RenameScreenset.h"

namespace
{
struct RenamePanel : ::testing::Test
{
    RenamePanel()  { qltest::prepareXServer(); }
    // Declared before the panel, so JUCE is up before the panel is built and shut down after it is
    // destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    RenameScreenset panel { "Mixing" };
    std::vector<std::pair<bool, juce::String>> answers;

    void listen()
    {
        panel.onResult = [this] (bool ok, const juce::String& name) { answers.emplace_back (ok, name); };
    }

    static bool press (juce::Component& target, const juce::KeyPress& key)
    {
        return target.keyPressed (key);
    }
};

TEST_F (RenamePanel, TheEditorAndButtonsSitWhereTheLayoutPutsThem)
{
    panel.setSize (300, 100);
    // At 300 wide the editor leaves 5 on either side; Cancel ends at 235, 10 before OK, which ends
    // at 295.
    EXPECT_EQ (panel.getEditor().getBounds(), juce::Rectangle<int> (5, 10, 290, 25));
    EXPECT_EQ (panel.getCancelButton().getBounds(), juce::Rectangle<int> (165, 70, 70, 20));
    EXPECT_EQ (panel.getOKButton().getBounds(), juce::Rectangle<int> (245, 70, 50, 20));
    EXPECT_EQ (panel.getEditor().getName(), "rename");
    EXPECT_EQ (panel.getEditor().getText(), "Mixing");
}

TEST_F (RenamePanel, ReturnAndOKGiveTheTextWhileEscapeAndCancelGiveNothing)
{
    listen();
    panel.setSize (300, 100);
    panel.getEditor().setText ("Editing", false);

    press (panel.getEditor(), juce::KeyPress (juce::KeyPress::escapeKey));
    press (panel.getEditor(), juce::KeyPress (juce::KeyPress::returnKey));
    panel.getCancelButton().triggerClick();
    panel.getOKButton().triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted

    // Refusals carry an empty name although the editor holds "Editing".
    const std::vector<std::pair<bool, juce::String>> expected {
        { false, "" }, { true, "Editing" }, { false, "" }, { true, "Editing" }
    };
    EXPECT_EQ (answers, expected);
}

TEST_F (RenamePanel, AnUnsetResultIsAssertedAndNothingIsThrown)
{
    // The capture starts before the click so that the assertion text lands in it; listen() is not
    // called here.
    qltest::LogCapture log;
    panel.setSize (300, 100);
    EXPECT_NO_THROW (panel.getOKButton().triggerClick(); qltest::deliverPostedMessages());
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

TEST_F (RenamePanel, OnceRunningTheNameIsSelectedForTyping)
{
    panel.setSize (300, 100);
    panel.addToDesktop (0);
    panel.setVisible (true);
    // The selection is polled for, as it need not be there when setVisible returns.
    EXPECT_TRUE (qltest::waitUntil ([&] { return panel.getEditor().getHighlightedText() == "Mixing"; }))
        << panel.getEditor().getHighlightedText();
}

} // namespace
