#pragma once

struct lua_State;

/** The preference that holds the Blowfish key of enciphered XML and script texts. The program
    holds no key of its own: a build that ships such texts sets it at install time. */
extern const char* const xmlDecryptionKeyPreference;

/** Installs the Lua globals
      decryptXMLString (block) -> text: deciphers a JUCEBlowFish length-prefixed block (a
        qlmemoryblock or a Lua string of its bytes) under the configured key;
      decryptXMLFunction (block) -> function | nil, message: the same, loaded as a Lua chunk.
    Without a configured key both raise "no XML decryption key is set". Start-up hands this to
    setLuaXMLDecryptionRegistrar. Returns 1. */
int registerLuaXMLDecryptionFunctions (lua_State* L);
