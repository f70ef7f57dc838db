#pragma once

#include "QLJuce.h"

#include <functional>

struct lua_State;

/** The catalogue's failure as the user sees it: posted to the message thread, it shows the box
    "Connection Error" with its text. `show` is the connection routine itself
    (TunequillHelpers::connect). */
class TQErrorMessage : public juce::CallbackMessage
{
public:
    explicit TQErrorMessage (const juce::String& errorText) : text (errorText) {}
    void messageCallback() override;

    juce::String getText() const  { return text; }

    /** TunequillHelpers::connect. */
    static bool show (lua_State* L, juce::ValueTree preferences);

    /** Where the catalogue script is looked for: "Resources" beside the program. */
    static juce::File getCatalogueScript();

private:
    juce::String text;
};

namespace TunequillHelpers
{
/** Runs the log-in dialog "Tunequill Connect" over the extraPrefs tree, then the catalogue
    script "tunequill.lua" of the Resources folder: its chunk returns a function, which is called
    protected with {serviceIP, username, password}. Two results (status, message) are a failure,
    posted as "Connection Error" / "HTTP Error:<status> <message>"; an error is logged
    "[ ERROR ] %d:" and the message; anything else is success. Message thread only; blocks in a
    modal loop. */
bool connect (lua_State* L, juce::ValueTree preferences);

/** Runs the dialog window and returns its result (1 Connect, 0 Cancel); tests replace it. */
std::function<int (juce::Component& dialog)>& dialogRunner();
}
