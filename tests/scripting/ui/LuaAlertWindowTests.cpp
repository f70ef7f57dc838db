/*
 * Runs scripts against the alert window class and checks the results both from Lua and on the JUCE
 * window behind the object. AlertState registers the class, and its window() method fetches the
 * C++ object a script stored in a global. runAlert does not return until the window is answered,
 * so the modal tests schedule their answer with a timer before they call it. Windows entered with
 * enterModal report later, through the callback hook, once messages are delivered.
 */
#include "LuaTestState.h"

#include "scripting/ui/dialogs/LuaAlertWindow.h"
#include "scripting/ui/dialogs/ToggleEditor.h"

namespace
{
struct AlertState : LuaTestState
{
    AlertState()  { LuaAlertWindow::registerClass (L); }

    // The pointer is used after the value is popped, so the global must go on holding the object.
    LuaAlertWindow* window (const char* global)
    {
        lua_getglobal (L, global);
        auto* object = LuaClassBinder<LuaAlertWindow>::test (L, -1);
        lua_pop (L, 1);
        return object;
    }
};

// Answers the next modal window with a key press once the message loop runs it.
void answerWithKey (int keyCode)
{
    // Must be called before the window is run. The modal component is looked up when the timer
    // fires, because at the time of the call there is none yet.
    juce::Timer::callAfterDelay (50, [keyCode]
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->keyPressed (juce::KeyPress (keyCode));
    });
}
}

TEST (LuaAlertWindow, ConstructorChecksItsArguments)
{
    AlertState lua;
    EXPECT_EQ (lua.run ("qlalertwindow('only')"), "invalid parameters");
    // Lua's own type message has more text around it, so only a part is compared.
    EXPECT_NE (lua.run ("qlalertwindow({}, 'm')").find ("string expected"), std::string::npos);
    // A fourth argument is accepted, but the window then has an empty name; with three arguments
    // it takes the title.
    ASSERT_EQ (lua.run ("w = qlalertwindow('T', 'M', 1, 'extra')"), "");
    EXPECT_EQ (lua.window ("w")->getWindow().getName(), "");
    ASSERT_EQ (lua.run ("v = qlalertwindow('Title', 'M', 2)"), "");
    EXPECT_EQ (lua.window ("v")->getWindow().getName(), "Title");
}

TEST (LuaAlertWindow, SpacersTogglesAndLookups)
{
    AlertState lua;
    ASSERT_EQ (lua.run (R"(
        w = qlalertwindow('T', 'M')
        w:addSpacer(3)
        w:addSpacer(6)
        w:addToggleButton('Keep', {120, 24}, 'Drop', true)
        w:addToggleButton('Drop', 'not a table')
        w:addToggleTextEditor('', 'label', 'row', false)
        w:addTextEditor('typed', 'Name', 'field')
        w:addDropDown({'one', 2, 'three'}, 'Pick', 'list')
    )"), "");
    auto* window = lua.window ("w");
    const auto& extras = window->getExtras();
    // The spacers, toggles and the toggle row are extras; the text field and the drop-down are
    // not, which makes five.
    ASSERT_EQ (extras.size(), 5);
    // A spacer is at least 5 high: 3 is raised to 5, while 6 is kept.
    EXPECT_EQ (extras[0]->getHeight(), 5);
    EXPECT_EQ (extras[1]->getHeight(), 6);
    // Packs width and height into one number: 120 * 1000 + 24 = 120024.
    EXPECT_EQ (extras[2]->getBounds().getWidth() * 1000 + extras[2]->getHeight(), 120024);
    // A size that is not a table is ignored, and the button gets 100 by 30.
    EXPECT_EQ (extras[3]->getBounds().getWidth() * 1000 + extras[3]->getHeight(), 100030);

    EXPECT_EQ (lua.eval ("return tostring(w:getToggleButtonState('Keep')) .. tostring(w:getToggleButtonState('Drop'))"), "truefalse");
    // An unknown field name gives an empty string, not an error.
    EXPECT_EQ (lua.eval ("return w:getTextEditorContents('field') .. '|' .. w:getTextEditorContents('none')"), "typed|");
    // The first option is selected from the start; asking without a name gives nil.
    EXPECT_EQ (lua.eval ("return w:getDropDownText('list') .. tostring(w:getDropDownText())"), "onenil");
    // The number in the options is skipped, so two of the three entries remain.
    EXPECT_EQ (window->getWindow().getComboBoxComponent ("list")->getNumItems(), 2);

    // Typing into a toggle row that starts off turns it on.
    auto* row = dynamic_cast<ToggleEditor*> (extras[4]);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (lua.eval ("return tostring(w:getToggleTextEditorState('row'))"), "false");
    row->editor.insertTextAtCaret ("abc");
    // The toggle follows the typing through the message loop, so its state is awaited before Lua
    // reads it.
    qltest::waitUntil ([row] { return row->toggle.getToggleState(); });
    EXPECT_EQ (lua.eval ("return tostring(w:getToggleTextEditorState('row')) .. w:getToggleTextEditorContents('row')"), "trueabc");

    // Pairs of a chunk and its exact message. The wording differs by method, and a surplus
    // argument is refused like a missing one.
    const char* const errors[][2] = {
        { "w:addSpacer()", "pass the height of the spacer" },
        { "w:addSpacer(1, 2)", "pass the height of the spacer" },
        { "w:getToggleTextEditorState()", "need to know what field to get" },
        { "w:getToggleTextEditorContents('a', 'b')", "need to know what field to get" },
        { "w:getToggleButtonState()", "invalid parameters" },
        { "w:addDropDown('x')", "invalid parameters" },
    };
    for (const auto& e : errors)
        EXPECT_EQ (lua.run (e[0]), e[1]) << e[0];
}

TEST (LuaAlertWindow, RunAlertAnswersOkAndCancelByButtonOrKey)
{
    qltest::prepareXServer();
    AlertState lua;
    ASSERT_EQ (lua.run ("w = qlalertwindow('T', 'M') w:addOkButton() w:addCancelButton()"), "");

    // The same window is run for both keys, so it also has to work again after it has been closed.
    for (int key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        answerWithKey (key);
        EXPECT_EQ (lua.eval ("return tostring(w:runAlert())"), key == juce::KeyPress::returnKey ? "1" : "0");
        EXPECT_FALSE (lua.window ("w")->getWindow().isVisible());
    }

    for (const char* button : { "OK", "Cancel" })
    {
        // The button name is captured by value and the state by reference; both outlive the
        // callback, which fires inside the runAlert call below.
        juce::Timer::callAfterDelay (50, [&lua, button]
        {
            auto& window = lua.window ("w")->getWindow();
            for (auto* child : window.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child))
                    if (b->getButtonText() == button)
                        b->triggerClick();
        });
        // The String makes this a comparison of text, not of pointers.
        EXPECT_EQ (lua.eval ("return tostring(w:runAlert())"), juce::String (button) == "OK" ? "1" : "0");
    }
}

TEST (LuaAlertWindow, CallbackHookRunsForModalResultsAndNeverAfterTheStateCloses)
{
    qltest::prepareXServer();
    {
        // This state closes at the end of the block with w2 still modal, so the messages delivered
        // afterwards meet a state that is gone.
        AlertState lua;
        // The hook is a field of the class table, not of one window; testCallback passes it the
        // fixed result 654.
        ASSERT_EQ (lua.run ("function qlalertwindow.callback(r) got = r end w = qlalertwindow('T', 'M') w:testCallback()"), "");
        EXPECT_EQ (lua.eval ("return tostring(got)"), "654");

        ASSERT_EQ (lua.run ("w:addOkButton() w:enterModal() w:exitModal(7)"), "");
        // exitModal only posts the result, so the hook has to be awaited.
        EXPECT_TRUE (qltest::waitUntil ([&] { return lua.eval ("return tostring(got)") == "7"; }));

        // A window still modal when its state closes: the pending callback must do nothing.
        ASSERT_EQ (lua.run ("w2 = qlalertwindow('T', 'M') w2:enterModal()"), "");
    }
    EXPECT_TRUE (qltest::deliverPostedMessages());   // the pending callback arrives and does nothing
    SUCCEED();
}

TEST (LuaAlertWindow, ArtworkHolderHandsOutTheDroppedPictureAsPng)
{
    AlertState lua;
    qltest::TempFolder folder;
    const auto file = folder.child ("art.png");
    {
        juce::Image picture (juce::Image::ARGB, 5, 4, true);
        // The stream closes at the end of the block, so the picture is completely written before
        // it is dropped.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    ASSERT_EQ (lua.run ("w = qlalertwindow('T', 'M') w:addArtworkHolder()"), "");
    EXPECT_EQ (lua.eval ("return tostring(w:getArtwork())"), "nil");

    auto* holder = dynamic_cast<juce::FileDragAndDropTarget*> (lua.window ("w")->getExtras()[0]);
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (lua.window ("w")->getExtras()[0]->getWidth(), 64);
    // Calls the drop handler directly, so no drag has to be simulated.
    holder->filesDropped ({ file.getFullPathName() }, 0, 0);
    // A PNG file starts with one non-text byte followed by the letters PNG, which Lua counts as
    // bytes 2 to 4.
    EXPECT_EQ (lua.eval ("return w:getArtwork():sub(2, 4)"), "PNG");
}
