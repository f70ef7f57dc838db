#pragma once

#include "QLJuce.h"

struct lua_State;

/** The preference holding the public RSA key (JUCE's "exponent,modulus" text in hexadecimal)
    that qlsystem.encryptUsingPublic and decryptUsingPublic apply. The program holds no key of
    its own; without this preference both functions raise an error. */
extern const char* const luaPublicKeyPreference;

/** Points the main state's module search at the program's script folders and gives it
    `qlsystem`: Helpers, then Resources go in front of package.path (so Resources is searched
    first), the executable's folder in front of package.cpath, then registerQlSystem with the
    Resources path. Run once on the main state at start-up. */
void configureLuaState (lua_State* L);

/** Creates the global table `qlsystem`: resourcePath (ending with "/"), displayAlert,
    displayAlertOkCancel, quit, debug (false), encryptUsingPublic, decryptUsingPublic and
    japan (false). The alert functions show modal boxes and belong to message-thread states. */
void registerQlSystem (lua_State* L, const juce::String& resourcePath);
