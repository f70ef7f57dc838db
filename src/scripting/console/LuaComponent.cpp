/*
 * A small console for writing and running Lua scripts. The Execute button, or F1 as its shortcut,
 * passes the editor's text to the shared QLLua instance and shows the returned code and the last
 * error in the read-only results box. A right-click menu loads a script into the editor or saves
 * the editor's text to a file. The editor's content is the only copy of the script held here.
 */
#include "scripting/console/LuaComponent.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/files/FileReplacement.h"
#include "scripting/mainstate/QLLua.h"

const juce::Colour LuaComponent::background (0xff5c686e);

LuaComponent::LuaComponent()
{
    addAndMakeVisible (codeEditor);
    codeEditor.setMultiLine (true, true);
    codeEditor.setReturnKeyStartsNewLine (true);
    codeEditor.setReadOnly (false);
    codeEditor.setScrollbarsShown (true);
    codeEditor.setCaretVisible (true);
    codeEditor.setPopupMenuEnabled (true);

    addAndMakeVisible (executeButton);
    executeButton.setButtonText (TRANS ("Execute"));
    executeButton.addListener (this);
    executeButton.addShortcut (juce::KeyPress (juce::KeyPress::F1Key));

    addAndMakeVisible (results);
    results.setFont (juce::Font (15.0f));
    results.setMultiLine (true, true);
    results.setReadOnly (true);
    results.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe8eef0));
}

LuaComponent::~LuaComponent()
{
    executeButton.removeListener (this);
}

void LuaComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void LuaComponent::resized()
{
    // At 600 by 400 the editor ends at y 295, and the row below starts at 300: results run from x
    // 20 to 420 and the button from 430 to 580.
    const int w = getWidth(), h = getHeight();
    codeEditor.setBounds (20, 20, w - 40, h - 125);
    executeButton.setBounds (w - 170, h - 100, 150, 24);
    results.setBounds (20, h - 100, w - 200, 90);
}

void LuaComponent::buttonClicked (juce::Button* button)
{
    if (button == &executeButton)
        execute();
}

void LuaComponent::execute()
{
    auto* lua = QLLua::getInstance();
    const auto code = lua->runString (codeEditor.getText().toRawUTF8());
    // lastError is read after runString, so it belongs with the code shown beside it.
    results.setText (juce::String (code) + " " + lua->lastError, false);
}

void LuaComponent::mouseDown (const juce::MouseEvent& e)
{
    // JUCE sends mouse events to the component under the pointer, so clicks on the editor or
    // results do not arrive here; the menu opens from the bare background.
    if (! e.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Load Script"));
    menu.addItem (2, TRANS ("Save Script"));

    // The menu returns at once and its callback runs later, when this component may already be
    // deleted. Dismissing the menu gives 0, which matches neither choice.
    juce::Component::SafePointer<LuaComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [safe] (int choice)
    {
        if (safe == nullptr)
            return;
        if (choice == 1)
            safe->loadScript();
        else if (choice == 2)
            safe->saveScript();
    });
}

void LuaComponent::loadScript()
{
    QLChooserRequest request;
    request.title = TRANS ("Please select the script you want to load...");
    request.initialLocation = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    request.patterns = "*.lua";
    request.mode = QLChooserRequest::Mode::openFiles;

    const auto file = QLChooserPresenter::chooseOne (request);
    // An empty File means that nothing was chosen, and the script in the editor is then kept.
    if (file != juce::File())
        codeEditor.setText (file.loadFileAsString(), false);
}

void LuaComponent::saveScript()
{
    QLChooserRequest request;
    request.title = TRANS ("Please select the location where you want to save...");
    request.initialLocation = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    request.patterns = "*.lua";
    request.mode = QLChooserRequest::Mode::save;
    request.warnAboutOverwriting = true;

    const auto file = QLChooserPresenter::chooseOne (request);
    if (file == juce::File())
        return;

    const auto text = codeEditor.getText();
    const auto saved = writeFileWhole (file, [&text] (juce::OutputStream& out)
    {
        // Writes UTF-8 without a byte order mark and leaves line endings as they are; the result
        // tells writeFileWhole whether the write succeeded.
        return out.writeText (text, false, false, nullptr);
    });
    // On failure the editor still holds the text, so the user can save again elsewhere.
    if (saved.failed())
    {
        juce::Logger::writeToLog (saved.getErrorMessage());
        QLAlertPresenter::showMessage ("Write Error", saved.getErrorMessage());
    }
}
