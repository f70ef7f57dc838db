#pragma once

#include "scripting/binding/LuaClassBinder.h"

#include "QLJuce.h"

#include <atomic>
#include <memory>

/** The `qlalertwindow` type: an alert window a script fills with buttons, texts, editors,
    toggles, drop-downs, spacers, a progress bar and an artwork drop target, runs modally (or enters modally with the
    state's callback hook `qlalertwindow.callback`) and reads back. Lua-owned; it owns the window
    and the extra components. Closing the state collects it, which dismisses the window and
    disarms its pending callback, so a callback never runs in a closed state. */
class LuaAlertWindow
{
public:
    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaAlertWindow> luaMethods[];
    static LuaAlertWindow* constructFromLua (lua_State* L, const char*& error);

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaAlertWindow>::registerClass (L); }
    static int registerType (lua_State* L)    { registerClass (L); return 1; }

    LuaAlertWindow (const juce::String& title, const juce::String& message, int icon);
    ~LuaAlertWindow();

    int addOkButton (lua_State* L);
    int addCancelButton (lua_State* L);
    int addTextBlock (lua_State* L);
    int addLabel (lua_State* L);
    int addTextEditor (lua_State* L);
    int addToggleTextEditor (lua_State* L);
    int addToggleButton (lua_State* L);
    int addDropDown (lua_State* L);
    int addSpacer (lua_State* L);
    int addProgressBar (lua_State* L);
    int addArtworkHolder (lua_State* L);
    int getArtwork (lua_State* L);
    int runAlert (lua_State* L);
    int enterModal (lua_State* L);
    int exitModal (lua_State* L);
    int hide (lua_State* L);
    int setProgress (lua_State* L);
    int getTextEditorContents (lua_State* L);
    int getDropDownText (lua_State* L);
    int getToggleTextEditorContents (lua_State* L);
    int getToggleTextEditorState (lua_State* L);
    int getToggleButtonState (lua_State* L);
    int testCallback (lua_State* L);

    /** Calls `qlalertwindow.callback` of the state with the result, protected; errors are logged. */
    static void callCallbackHook (lua_State* L, int result);

    juce::AlertWindow& getWindow() noexcept  { return *window; }
    const juce::OwnedArray<juce::Component>& getExtras() const noexcept  { return extras; }

    double progress = 0.0;

private:
    class ModalCallback;

    void addExtra (juce::Component* component);

    std::unique_ptr<juce::AlertWindow> window;
    juce::OwnedArray<juce::Component> extras;
    /** Cleared when the object goes, so that a modal callback still queued does nothing. */
    std::shared_ptr<std::atomic<bool>> armed = std::make_shared<std::atomic<bool>> (true);
};
