#pragma once

#include "QLJuce.h"

struct lua_State;

/**
    The content of the developer's Lua console: a code editor, an "Execute" button (also F1) that
    runs the editor's text in the main Lua state, and a results panel with the run's result code
    and error text. A right click offers loading and saving the text as ".lua" files. Owned by
    the console window; message thread only, like the main state it uses.
*/
class LuaComponent : public juce::Component, public juce::Button::Listener
{
public:
    LuaComponent();
    ~LuaComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Runs the editor's text; the results panel shows the code, a blank and the error text. */
    void execute();
    /** Asks for a ".lua" file and puts its text in the editor. */
    void loadScript();
    /** Asks where to save and writes the editor's text there (plain 8-bit text). */
    void saveScript();

    juce::TextEditor& getCodeEditor() noexcept      { return codeEditor; }
    juce::TextEditor& getResults() noexcept         { return results; }
    juce::TextButton& getExecuteButton() noexcept   { return executeButton; }

    static const juce::Colour background;

private:
    juce::TextEditor codeEditor { "new text editor" };
    juce::TextButton executeButton { "executeButton" };
    juce::TextEditor results { "results" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LuaComponent)
};
