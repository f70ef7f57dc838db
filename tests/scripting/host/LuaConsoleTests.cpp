/*
 * Exercises the Lua console: a LuaWindow holding a LuaComponent with a code editor, an Execute
 * button and a results box. Executing runs the editor's text in the main state owned by QLLua and
 * writes a status and any error into the results. Loading and saving go through a chooser
 * presenter, which the second test replaces with a recorder that gives prepared answers. The main
 * state is shared, so a test that reads its stack clears it before and after.
 */
#include "ScriptingTestSupport.h"

#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/console/LuaComponent.h"
#include "scripting/console/LuaWindow.h"

namespace
{
struct LuaConsole : qltest::ScriptingFixture
{
    LuaConsole()  { qltest::prepareXServer(); }
};

TEST_F (LuaConsole, TheWindowRunsTextInTheMainStateAndReportsTheResult)
{
    LuaWindow window;
    EXPECT_EQ (window.getName(), "LuaWindow");
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff5c686e));
    EXPECT_EQ (window.getBounds().getWidth(), 600);
    EXPECT_EQ (window.getBounds().getHeight(), 300);
    EXPECT_TRUE (window.isResizable());
    EXPECT_EQ (window.getMenuBarNames(), juce::StringArray ({ "Debug" }));

    auto* console = window.getLuaComponent();
    ASSERT_NE (console, nullptr);
    EXPECT_EQ (console->getExecuteButton().getButtonText(), "Execute");
    EXPECT_TRUE (console->getExecuteButton().isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::F1Key)));
    const int h = console->getHeight();
    // The editor keeps a margin of 20 on both sides and ends at 20 + h - 125 = h - 105. The button
    // starts 5 below that, and its right edge, width - 170 + 150, lines up with the editor's.
    EXPECT_EQ (console->getCodeEditor().getBounds(), juce::Rectangle<int> (20, 20, console->getWidth() - 40, h - 125));
    EXPECT_EQ (console->getExecuteButton().getBounds(), juce::Rectangle<int> (console->getWidth() - 170, h - 100, 150, 24));

    console->execute();
    // An empty editor is a successful run: status 0, a space and no message.
    EXPECT_EQ (console->getResults().getText(), "0 ");

    console->getCodeEditor().setText ("this is not lua");
    console->getExecuteButton().triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    const auto text = console->getResults().getText();
    // Status 1 comes first, then the error with its line number; the text ends with the offending
    // source line after "->".
    EXPECT_TRUE (text.startsWith ("1 [ ERROR ]1:")) << text;
    EXPECT_TRUE (text.endsWith ("\n->this is not lua")) << text;

    // Values a run returns stay on the main state's stack for the dump.
    lua_settop (QLLua::getInstance()->getLuaState(), 0);
    console->getCodeEditor().setText ("return true, 2.5, 'word', {}");
    console->execute();
    // The dump goes from the bottom of the stack to the top. Strings are set in `', tables show
    // only their type, and two spaces follow each entry. Older values would appear too, hence the
    // clearing before the run.
    EXPECT_EQ (LuaWindow::stackDump (QLLua::getInstance()->getLuaState()), "true  2.5  `word'  table  \n");
    lua_settop (QLLua::getInstance()->getLuaState(), 0);

    // Closing only hides the window. It is a local object here and must stay alive to be asked.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
}

TEST_F (LuaConsole, ScriptsLoadAndSaveThroughTheChooser)
{
    // The recorder has to be in place before the console asks for a file, or a real dialog would
    // be used.
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter installed (chooser);
    LuaComponent console;

    const auto file = support.child ("script.lua");
    file.replaceWithText ("print('loaded')");
    chooser.setAnswer ({ file });
    console.loadScript();
    EXPECT_EQ (console.getCodeEditor().getText(), "print('loaded')");

    const auto saved = support.child ("saved.lua");
    chooser.setAnswer ({ saved });
    console.getCodeEditor().setText ("x = 1");
    console.saveScript();
    EXPECT_EQ (saved.loadFileAsString(), "x = 1");

    // Checked before the cancelled load, which would add a third request.
    ASSERT_EQ (chooser.count(), 2);
    const auto requests = chooser.requests();
    EXPECT_EQ (requests[0].title, "Please select the script you want to load...");
    EXPECT_EQ (requests[1].title, "Please select the location where you want to save...");
    EXPECT_EQ (requests[1].patterns, "*.lua");
    EXPECT_TRUE (requests[1].mode == QLChooserRequest::Mode::save && requests[1].warnAboutOverwriting);

    // A cancelled choice changes nothing.
    chooser.setAnswer ({});
    console.loadScript();
    EXPECT_EQ (console.getCodeEditor().getText(), "x = 1");
}

} // namespace
