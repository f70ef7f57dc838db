#pragma once

#include "scripting/binding/LuaSimpleClassBinder.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class MetadataIO;
class QLAudioScanner;
class QLCFDictionary;

/** The script type "qlscanner": one sound file opened through the program's metadata reader at
    construction, handing scripts its record, its marker list, its reader (for the functions that
    take one) and its checksum thumbprint. Scripts make and own it; it reads the file once, so
    later changes to the file are not seen. */
class LuaScanner
{
public:
    explicit LuaScanner (const juce::File& file);
    virtual ~LuaScanner();

    static void registerClass (lua_State* L)  { LuaSimpleClassBinder<LuaScanner>::registerClass (L); }
    /** The common module set's registrar of this type. */
    static int registerType (lua_State* L)    { registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaScanner> luaMethods[];
    static LuaScanner* constructFromLua (lua_State* L, const char*& error);

    int getMetadata (lua_State* L);
    int getMetadataIO (lua_State* L);
    int getRawMarkers (lua_State* L);
    int getMarkers (lua_State* L);
    int getThumbprint (lua_State* L);

private:
    juce::File file;
    std::unique_ptr<QLAudioScanner> scanner;
    std::shared_ptr<MetadataIO> reader;
    boost::shared_ptr<QLCFDictionary> metadata;
};
