#pragma once

#include "QLJuce.h"

struct lua_State;

/** Starts a music-catalogue connection in a prepared state: finds the catalogue script
    "tunequill.lua" among the Resources and runs it. Without the script it shows the "Error"
    alert "Missing tunequill.lua support file." and answers false; a script that fails answers
    false too. (The login dialog with the stored address and user name belongs to the network
    subsystem's client, still to come.) Message thread only. */
class TQErrorMessage
{
public:
    static bool show (lua_State* L, juce::ValueTree preferences);

    /** Where the catalogue script is looked for: "Resources" beside the program. */
    static juce::File getCatalogueScript();
};
