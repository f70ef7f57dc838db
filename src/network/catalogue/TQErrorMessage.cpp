#include "network/catalogue/TQErrorMessage.h"

#include "app/preferences/QLApplication.h"
#include "network/catalogue/TunequillConnectionComponent.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "scripting/mainstate/QLLua.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

void TQErrorMessage::messageCallback()
{
    QLAlertPresenter::showMessage ("Connection Error", text);
}

juce::File TQErrorMessage::getCatalogueScript()
{
    return QLApplication::getProgramFolder().getChildFile ("Resources").getChildFile ("tunequill.lua");
}

bool TQErrorMessage::show (lua_State* L, juce::ValueTree preferences)
{
    return TunequillHelpers::connect (L, preferences);
}

namespace TunequillHelpers
{
std::function<int (juce::Component&)>& dialogRunner()
{
    static std::function<int (juce::Component&)> runner = [] (juce::Component& dialog)
    {
        auto* window = dynamic_cast<juce::AlertWindow*> (&dialog);
        return window != nullptr ? window->runModalLoop() : 0;
    };
    return runner;
}

bool connect (lua_State* L, juce::ValueTree preferences)
{
    if (L == nullptr)
        return false;

    auto panel = std::make_unique<TunequillConnectionComponent> (preferences);
    int result = 0;
    {
        juce::AlertWindow window ("Tunequill Connect", {}, juce::MessageBoxIconType::NoIcon);
        window.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xffd3d3d3));
        // The title in black like the panel's captions: the program's light text would vanish.
        window.setColour (juce::AlertWindow::textColourId, juce::Colours::black);
        window.addCustomComponent (panel.get());
        window.addButton ("Connect", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // Laid out on the stack, at the screen's corner first: made over the main window.
        QLDialogPlacement::keepWhereLaidOut (window, true);
        result = dialogRunner() (window);
        window.removeCustomComponent (0);
    }
    if (result != 1)
        return false;   // the panel's destructor stores what was typed

    const auto script = TQErrorMessage::getCatalogueScript();
    if (! script.existsAsFile())
    {
        QLAlertPresenter::showMessage ("Error", "Missing tunequill.lua support file.");
        return false;
    }

    lua_settop (L, 0);
    runLuaString (L, script.loadFileAsString().toRawUTF8());

    lua_newtable (L);
    const auto setText = [L] (const char* field, const juce::String& value)
    {
        const auto bytes = value.toStdString();
        lua_pushlstring (L, bytes.data(), bytes.size());
        lua_setfield (L, -2, field);
    };
    setText ("serviceIP", panel->getServiceURL());
    setText ("username", panel->getUserName());
    setText ("password", panel->getPassword());

    // The function is the chunk's last result, right below the table; every result is kept.
    const int base = lua_gettop (L) - 2;
    const int status = lua_pcall (L, 1, LUA_MULTRET, 0);
    if (status != 0)
    {
        const char* message = lua_tostring (L, -1);
        juce::Logger::writeToLog (juce::String::formatted ("[ ERROR ] %d:", status) + QLUTF8Text::toString (message != nullptr ? message : ""));
        lua_settop (L, 0);
        return false;
    }

    if (lua_gettop (L) - base == 2)
    {
        const int code = (int) lua_tonumber (L, -2);
        const char* message = lua_tostring (L, -1);
        (new TQErrorMessage (juce::String::formatted ("HTTP Error:%i", code) + " "
                             + QLUTF8Text::toString (message != nullptr ? message : "")))->post();
        lua_settop (L, 0);
        return false;
    }
    lua_settop (L, 0);
    return true;
}
}
