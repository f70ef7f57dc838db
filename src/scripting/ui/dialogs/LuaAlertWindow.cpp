/*
 * Wraps a JUCE alert window for Lua: a script adds controls, shows the window, and reads the
 * controls back by name or text. Buttons, text editors and drop-downs belong to the JUCE window,
 * while labels, toggles, spacers and artwork holders are kept in extras, which the matching
 * getters search. A result reaches the script in one of two ways: runAlert blocks and returns it,
 * while enterModal returns at once and the result later goes to the global hook. The shared armed
 * flag ties that late delivery to the lifetime of this object.
 */
#include "scripting/ui/dialogs/LuaAlertWindow.h"

#include "platform/displays/QLDialogPlacement.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/binding/LuaUtils.h"
#include "search/artworkdrop/QLArtworkDragAndDropHolder.h"
#include "scripting/ui/dialogs/ToggleEditor.h"

// Carries the modal result to the Lua hook. It shares the flag instead of pointing at the
// LuaAlertWindow, because JUCE can deliver the result after that object is gone; the flag then
// reads false and the Lua state is not touched.
class LuaAlertWindow::ModalCallback : public juce::ModalComponentManager::Callback
{
public:
    ModalCallback (lua_State* state, std::shared_ptr<std::atomic<bool>> isArmed)
        : L (state), armed (std::move (isArmed)) {}

    void modalStateFinished (int returnValue) override
    {
        if (armed->load())
            LuaAlertWindow::callCallbackHook (L, returnValue);
    }

private:
    lua_State* L;
    std::shared_ptr<std::atomic<bool>> armed;
};

namespace
{
juce::MessageBoxIconType alertIconType (int icon)
{
    // Any number outside 1 to 3, including the constructor's default of 0, shows no icon.
    switch (icon)
    {
        case 1:  return juce::MessageBoxIconType::QuestionIcon;
        case 2:  return juce::MessageBoxIconType::WarningIcon;
        case 3:  return juce::MessageBoxIconType::InfoIcon;
        default: return juce::MessageBoxIconType::NoIcon;
    }
}

// The optional string argument at idx (checked when present), else the default.
juce::String alertOptionalName (lua_State* L, int idx, const char* fallback)
{
    return lua_gettop (L) >= idx ? luaStringToText (L, idx) : juce::String (fallback);
}
}

const char* const LuaAlertWindow::luaTypeName = "qlalertwindow";

const LuaMethodEntry<LuaAlertWindow> LuaAlertWindow::luaMethods[] = {
    { "addOkButton",                 &LuaAlertWindow::addOkButton },
    { "addCancelButton",             &LuaAlertWindow::addCancelButton },
    { "addTextBlock",                &LuaAlertWindow::addTextBlock },
    { "addLabel",                    &LuaAlertWindow::addLabel },
    { "addTextEditor",               &LuaAlertWindow::addTextEditor },
    { "addToggleTextEditor",         &LuaAlertWindow::addToggleTextEditor },
    { "addToggleButton",             &LuaAlertWindow::addToggleButton },
    { "addDropDown",                 &LuaAlertWindow::addDropDown },
    { "addSpacer",                   &LuaAlertWindow::addSpacer },
    { "addProgressBar",              &LuaAlertWindow::addProgressBar },
    { "addArtworkHolder",            &LuaAlertWindow::addArtworkHolder },
    { "getArtwork",                  &LuaAlertWindow::getArtwork },
    { "runAlert",                    &LuaAlertWindow::runAlert },
    { "enterModal",                  &LuaAlertWindow::enterModal },
    { "exitModal",                   &LuaAlertWindow::exitModal },
    { "hide",                        &LuaAlertWindow::hide },
    { "setProgress",                 &LuaAlertWindow::setProgress },
    { "getTextEditorContents",       &LuaAlertWindow::getTextEditorContents },
    { "getDropDownText",             &LuaAlertWindow::getDropDownText },
    { "getToggleTextEditorContents", &LuaAlertWindow::getToggleTextEditorContents },
    { "getToggleTextEditorState",    &LuaAlertWindow::getToggleTextEditorState },
    { "getToggleButtonState",        &LuaAlertWindow::getToggleButtonState },
    { "testCallback",                &LuaAlertWindow::testCallback },
    { nullptr, nullptr }
};

// Takes a title, a message and an optional icon number. Fewer than two arguments set error and
// return null; more than three are ignored altogether and give a blank window.
LuaAlertWindow* LuaAlertWindow::constructFromLua (lua_State* L, const char*& error)
{
    const int n = lua_gettop (L);
    if (n < 2)
    {
        error = "invalid parameters";
        return nullptr;
    }
    if (n > 3)
        return new LuaAlertWindow ({}, {}, 0);

    // A failed check leaves through a Lua error, which in a C build of Lua is a longjmp that skips
    // destructors. The checks therefore come before any juce::String or window is created.
    luaL_checkstring (L, 1);
    luaL_checkstring (L, 2);
    const int icon = n == 3 ? (int) luaL_checkinteger (L, 3) : 0;
    return new LuaAlertWindow (luaStringToText (L, 1), luaStringToText (L, 2), icon);
}

LuaAlertWindow::LuaAlertWindow (const juce::String& title, const juce::String& message, int icon)
    : window (std::make_unique<juce::AlertWindow> (title, message, alertIconType (icon)))
{
    // A script lays it out as it pleases: made where that puts it, over the window it belongs
    // to, when it shows.
    QLDialogPlacement::keepWhereLaidOut (*window, true);
}

LuaAlertWindow::~LuaAlertWindow()
{
    // Disarm first: ending the modal state below makes JUCE queue the modal callback, which must
    // find the flag already false.
    armed->store (false);
    if (window->isCurrentlyModal (false))
        window->exitModalState (0);
    // The extras are children of the window but owned here, so they are detached before being
    // deleted and the window goes last.
    for (auto* extra : extras)
        window->removeChildComponent (extra);
    extras.clear();
    window = nullptr;
}

// Takes ownership, since JUCE's addCustomComponent does not. Callers set the size first because
// the window lays itself out with it on adding. The order in extras matters to the getters: the
// first match wins.
void LuaAlertWindow::addExtra (juce::Component* component)
{
    extras.add (component);
    window->addCustomComponent (component);
}

void LuaAlertWindow::callCallbackHook (lua_State* L, int result)
{
    // The hook may run inside another call of the state (a nested modal loop), so the stack
    // goes back to where it was rather than being emptied.
    const int top = lua_gettop (L);
    lua_getglobal (L, luaTypeName);
    // If the script has no such table, or its callback is not a function, the result is dropped
    // silently.
    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "callback");
        if (lua_isfunction (L, -1))
        {
            lua_pushinteger (L, result);
            if (lua_pcall (L, 1, LUA_MULTRET, 0) != 0)
            {
                juce::Logger::writeToLog ("[ ERROR ] 2:" + QLUTF8Text::toString (lua_tostring (L, -1)));
                jassertfalse;
            }
        }
    }
    // Clears whatever the path taken left behind: the table, a non-function field, the hook's
    // return values or its error message.
    lua_settop (L, top);
}

int LuaAlertWindow::addOkButton (lua_State* L)
{
    const auto label = lua_gettop (L) == 1 ? luaStringToText (L, 1) : TRANS ("OK");
    // 1 is the modal result of this button and of the Return key. The label is read only when
    // exactly one argument is passed; otherwise the translated default is used.
    window->addButton (label, 1, juce::KeyPress (juce::KeyPress::returnKey));
    return 0;
}

int LuaAlertWindow::addCancelButton (lua_State* L)
{
    const auto label = lua_gettop (L) == 1 ? luaStringToText (L, 1) : TRANS ("Cancel");
    // Cancelling gives 0, which is also the result of exitModal without an argument, so a script
    // cannot tell the two apart.
    window->addButton (label, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return 0;
}

int LuaAlertWindow::addTextBlock (lua_State* L)
{
    // The last argument is the text. With no arguments index 1 is checked instead, so Lua raises
    // its usual argument error.
    const int n = juce::jmax (1, lua_gettop (L));
    luaL_checkstring (L, n);
    window->addTextBlock (luaStringToText (L, n));
    return 0;
}

int LuaAlertWindow::addLabel (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n == 0)
        return raiseLuaError (L, "invalid parameters");
    auto* label = new juce::Label();
    const auto text = luaStringToText (L, n);
    label->setName (text);
    label->setText (text, juce::dontSendNotification);
    label->setSize (200, 30);
    addExtra (label);
    return 0;
}

// Arguments are the initial text, the on-screen label, the name and a password flag. With none, or
// more than four, an empty editor is added under the default name, which getTextEditorContents
// also falls back to.
int LuaAlertWindow::addTextEditor (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n == 0 || n > 4)
    {
        window->addTextEditor ("awtexteditor", {}, {}, false);
        return 0;
    }
    if (n >= 2) luaL_checkstring (L, 2);
    if (n >= 3) luaL_checkstring (L, 3);
    const bool password = n >= 4 && lua_toboolean (L, 4);
    window->addTextEditor (alertOptionalName (L, 3, "awtexteditor"), luaStringToText (L, 1),
                           n >= 2 ? luaStringToText (L, 2) : juce::String(), password);
    return 0;
}

// Argument 1 is the text, 3 the name and 4 the toggle state, which is on when omitted. The row
// goes into extras, so its contents are read with getToggleTextEditorContents and not with
// getTextEditorContents.
int LuaAlertWindow::addToggleTextEditor (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n == 0 || n > 5)
    {
        auto* row = new ToggleEditor ("awtexteditor", {}, true);
        row->setSize (600, 30);
        addExtra (row);
        return 0;
    }
    if (n >= 2) luaL_checkstring (L, 2);
    if (n >= 3) luaL_checkstring (L, 3);
    const bool toggled = n >= 4 ? lua_toboolean (L, 4) != 0 : true;
    auto* row = new ToggleEditor (alertOptionalName (L, 3, "awtexteditor"), luaStringToText (L, 1), toggled);
    row->setSize (600, 30);
    addExtra (row);
    return 0;
}

int LuaAlertWindow::addToggleButton (lua_State* L)
{
    const int n = lua_gettop (L);
    luaL_checkstring (L, 1);
    // The optional table replaces this default size only if it holds at least two values: the
    // first two that lua_next visits become width and height. A table with one value leaves 100 by
    // 30, and further values are ignored.
    int size[2] = { 100, 30 };
    if (n >= 2 && lua_istable (L, 2))
    {
        int read[2] = { 0, 0 };
        int count = 0;
        lua_pushnil (L);
        while (lua_next (L, 2) != 0)
        {
            if (count < 2)
                read[count] = (int) lua_tonumber (L, -1);
            ++count;
            // Pops the value but leaves the key, which lua_next needs to find the next entry.
            lua_pop (L, 1);
        }
        if (count >= 2)
        {
            size[0] = read[0];
            size[1] = read[1];
        }
    }

    auto* button = new juce::ToggleButton (luaStringToText (L, 1));
    // The constructor uses the text as component name too. Only the name is cleared; the button
    // text stays, and getToggleButtonState matches on it.
    button->setName ({});
    button->setSize (size[0], size[1]);
    if (n == 3 || n == 4)
        button->getProperties().set ("identifier", luaStringToText (L, 3));
    if (n == 4)
        button->setToggleState (lua_toboolean (L, 4) != 0, juce::dontSendNotification);
    addExtra (button);
    return 0;
}

int LuaAlertWindow::addDropDown (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n == 0 || n > 3)
    {
        window->addComboBox ("awcombobox", {}, {});
        return 0;
    }
    // Arguments are the item table, the on-screen label and the name. The type checks come before
    // the StringArray exists, so an error cannot skip its destructor.
    if (! lua_istable (L, 1))
        return raiseLuaError (L, "invalid parameters");
    if (n >= 2) luaL_checkstring (L, 2);
    if (n >= 3) luaL_checkstring (L, 3);

    juce::StringArray items;
    lua_pushnil (L);
    while (lua_next (L, 1) != 0)
    {
        // lua_type is stricter than lua_isstring, which also accepts numbers: of the values "A", 5
        // and "B" only "A" and "B" become items.
        if (lua_type (L, -1) == LUA_TSTRING)
            items.add (luaStringToText (L, -1));
        lua_pop (L, 1);
    }
    window->addComboBox (alertOptionalName (L, 3, "awcombobox"), items, n >= 2 ? luaStringToText (L, 2) : juce::String());
    return 0;
}

int LuaAlertWindow::addSpacer (lua_State* L)
{
    if (lua_gettop (L) != 1)
        return raiseLuaError (L, "pass the height of the spacer");
    const int height = (int) luaL_checkinteger (L, 1);
    auto* spacer = new juce::Component();
    // Heights below 6 all become 5: 3 gives 5, -10 gives 5, and 6 stays 6.
    spacer->setSize (10, height < 6 ? 5 : height);
    addExtra (spacer);
    return 0;
}

int LuaAlertWindow::addProgressBar (lua_State*)
{
    // The JUCE bar keeps a reference to the progress field and polls it, so setProgress only has
    // to write the number. The field must outlive the bar, which holds because the destructor
    // deletes the window before the members go.
    window->addProgressBarComponent (progress);
    return 0;
}

// Blocks in a nested message loop until the window is dismissed, then hides it and returns the
// result. Where modal loops are not permitted at build time, nothing is shown and the result is 0.
int LuaAlertWindow::runAlert (lua_State* L)
{
    int result = 0;
   #if JUCE_MODAL_LOOPS_PERMITTED
    result = window->runModalLoop();
   #endif
    window->setVisible (false);
    lua_pushinteger (L, result);
    return 1;
}

int LuaAlertWindow::enterModal (lua_State* L)
{
    // JUCE takes ownership of the callback object. The final false stops it from deleting the
    // window on dismissal, as the window belongs to this object.
    window->enterModalState (true, new ModalCallback (L, armed), false);
    return 0;
}

int LuaAlertWindow::exitModal (lua_State* L)
{
    const int result = lua_gettop (L) == 1 ? (int) luaL_checkinteger (L, 1) : 0;
    window->exitModalState (result);
    return 0;
}

int LuaAlertWindow::hide (lua_State*)
{
    window->setVisible (false);
    return 0;
}

int LuaAlertWindow::setProgress (lua_State* L)
{
    // The last argument is the value. JUCE draws 0 to 1 as a fraction and anything outside that
    // range as a bar of unknown length.
    const int n = juce::jmax (1, lua_gettop (L));
    progress = luaL_checknumber (L, n);
    return 0;
}

// An unknown name gives an empty string, as JUCE returns for a missing editor, whereas
// getDropDownText gives nil in that case.
int LuaAlertWindow::getTextEditorContents (lua_State* L)
{
    if (lua_gettop (L) == 1)
        luaL_checkstring (L, 1);
    {
        const auto text = window->getTextEditorContents (lua_gettop (L) == 1 ? luaStringToText (L, 1) : juce::String ("awtexteditor"));
        lua_pushstring (L, text.toRawUTF8());
    }
    return 1;
}

int LuaAlertWindow::getDropDownText (lua_State* L)
{
    if (lua_gettop (L) == 1)
        luaL_checkstring (L, 1);
    juce::ComboBox* combo = nullptr;
    {
        combo = window->getComboBoxComponent (lua_gettop (L) == 1 ? luaStringToText (L, 1) : juce::String ("awcombobox"));
        if (combo != nullptr)
            lua_pushstring (L, combo->getText().toRawUTF8());
    }
    if (combo == nullptr)
        lua_pushnil (L);
    return 1;
}

// Returns the text of the first row with this name, or nil if there is none. Rows added without a
// name share the default one, so only the earliest of them can be reached.
int LuaAlertWindow::getToggleTextEditorContents (lua_State* L)
{
    if (lua_gettop (L) != 1)
        return raiseLuaError (L, "need to know what field to get");
    luaL_checkstring (L, 1);
    bool found = false;
    {
        const auto name = luaStringToText (L, 1);
        for (auto* extra : extras)
            if (auto* row = dynamic_cast<ToggleEditor*> (extra))
                if (row->getName() == name)
                {
                    lua_pushstring (L, row->editor.getText().toRawUTF8());
                    found = true;
                    break;
                }
    }
    if (! found)
        lua_pushnil (L);
    return 1;
}

// An unknown name returns false, the same as a row that is switched off;
// getToggleTextEditorContents tells them apart, as it returns nil for an unknown name.
int LuaAlertWindow::getToggleTextEditorState (lua_State* L)
{
    if (lua_gettop (L) != 1)
        return raiseLuaError (L, "need to know what field to get");
    luaL_checkstring (L, 1);
    bool state = false;
    {
        const auto name = luaStringToText (L, 1);
        for (auto* extra : extras)
            if (auto* row = dynamic_cast<ToggleEditor*> (extra))
                if (row->getName() == name)
                {
                    state = row->toggle.getToggleState();
                    break;
                }
    }
    lua_pushboolean (L, state);
    return 1;
}

// Finds the button by its visible text, not by the "identifier" property. The first match counts,
// and false can also mean that no button has this text.
int LuaAlertWindow::getToggleButtonState (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n == 0)
        return raiseLuaError (L, "invalid parameters");
    bool state = false;
    {
        const auto text = luaStringToText (L, n);
        for (auto* extra : extras)
            if (auto* button = dynamic_cast<juce::ToggleButton*> (extra))
                if (button->getButtonText() == text)
                {
                    state = button->getToggleState();
                    break;
                }
    }
    lua_pushboolean (L, state);
    return 1;
}

int LuaAlertWindow::testCallback (lua_State* L)
{
    // Runs the hook directly with a fixed result, whether or not the window is showing or modal.
    callCallbackHook (L, 654);
    return 0;
}

int LuaAlertWindow::addArtworkHolder (lua_State*)
{
    // getArtwork looks for exactly this name, so the two must change together.
    auto* holder = new QLArtworkDragAndDropHolder ("artholder");
    holder->setSize (64, 64);
    addExtra (holder);
    return 0;
}

// Returns the artwork as PNG bytes in a Lua string, or nil when there is no holder, no valid image
// or the encoding fails.
int LuaAlertWindow::getArtwork (lua_State* L)
{
    bool pushed = false;
    {
        for (auto* extra : extras)
            if (extra->getName() == "artholder")
                if (auto* holder = dynamic_cast<QLArtworkDragAndDropHolder*> (extra))
                {
                    const auto image = holder->getArtwork();
                    if (image.isValid())
                    {
                        juce::MemoryOutputStream png;
                        if (juce::PNGImageFormat().writeImageToStream (image, png))
                        {
                            // PNG data contains zero bytes, so the length is passed explicitly;
                            // lua_pushstring would cut it at the first one.
                            lua_pushlstring (L, static_cast<const char*> (png.getData()), png.getDataSize());
                            pushed = true;
                        }
                    }
                    // Only the first holder is considered, even if it is empty and a later one has
                    // an image.
                    break;
                }
    }
    if (! pushed)
        lua_pushnil (L);
    return 1;
}
