/*
 * Opens one sound file for a script and answers questions about it. The constructor opens the
 * reader and takes the record from it; the metadata and marker methods then work from that stored
 * record without opening the file again. The thumbprint is the exception, as it goes back to the
 * file at each call.
 */
#include "scripting/host/LuaScanner.h"

#include "QLJuce.h"
#include "foundation/crypto/QLChecksumFile.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/relink/QLFileLinker.h"
#include "platform/text/QLUTF8Text.h"

const char* const LuaScanner::luaTypeName = "qlscanner";

const LuaMethodEntry<LuaScanner> LuaScanner::luaMethods[] = {
    { "getMetadata",   &LuaScanner::getMetadata },
    { "getMetadataIO", &LuaScanner::getMetadataIO },
    { "getRawMarkers", &LuaScanner::getRawMarkers },
    { "getMarkers",    &LuaScanner::getMarkers },
    { "getThumbprint", &LuaScanner::getThumbprint },
    { nullptr, nullptr },
};

LuaScanner* LuaScanner::constructFromLua (lua_State* L, const char*& error)
{
    if (lua_gettop (L) != 1 || lua_type (L, 1) != LUA_TSTRING)
    {
        error = "pass a string to the file";
        return nullptr;
    }

    // Stored paths may come from another computer: map them to where the file lies here. A web
    // address is taken as it stands, and so is no local file.
    const auto path = QLUTF8Text::toString (lua_tostring (L, 1));
    const juce::File file = path.startsWith ("http") ? juce::File() : fileLinkOptionsInstance().lookupLinkedPath (path);
    if (file == juce::File() || ! file.existsAsFile())
    {
        error = "invalid source file";
        return nullptr;
    }
    return new LuaScanner (file);
}

LuaScanner::LuaScanner (const juce::File& f)
    : file (f), scanner (std::make_unique<QLAudioScanner> (f))
{
    // The shared pointer takes over the reader. A file without audio frames keeps its reader but
    // gets no record, so getMetadataIO can succeed where getMetadata gives nil.
    reader.reset (scanner->openMetadataIODefault (true));
    if (reader != nullptr && reader->getTotalFrames() > 0)
        metadata = reader->getMetadata();
}

// Defined here because the unique_ptr needs the complete QLAudioScanner type, which the header
// only declares.
LuaScanner::~LuaScanner() = default;

int LuaScanner::getMetadata (lua_State* L)
{
    if (metadata == nullptr || ! metadata->pushToLua (L, true))
        lua_pushnil (L);
    return 1;
}

int LuaScanner::getMetadataIO (lua_State* L)
{
    // A light userdata holds no reference: the pointer is valid only while this scanner lives, so
    // the script must keep the scanner reachable while using it.
    if (reader != nullptr)
        lua_pushlightuserdata (L, reader.get());
    else
        lua_pushnil (L);
    return 1;
}

int LuaScanner::getRawMarkers (lua_State* L)
{
    const auto text = metadata != nullptr ? metadata->getString ("_MarkerList") : juce::String();
    if (text.isEmpty())
        lua_pushnil (L);
    else
        lua_pushstring (L, text.toRawUTF8());
    return 1;
}

// Builds an array from 1 with one table per child: id "A" and inpoint 1.5 give { name = "A",
// position = 1.5 }. A missing id becomes an empty name and a missing inpoint 0. Without markers it
// returns no value at all, unlike getRawMarkers, which returns nil.
int LuaScanner::getMarkers (lua_State* L)
{
    if (metadata == nullptr)
        return 0;

    const auto tree = valueTreeFromJuceXml (metadata->getString ("_MarkerList"));
    if (! tree.isValid() || tree.getNumChildren() == 0)
        return 0;

    lua_newtable (L);
    int index = 0;
    for (const auto& child : tree)
    {
        lua_newtable (L);
        lua_pushstring (L, child.getProperty ("id").toString().toRawUTF8());
        lua_setfield (L, -2, "name");
        lua_pushnumber (L, (double) child.getProperty ("inpoint"));
        lua_setfield (L, -2, "position");
        lua_rawseti (L, -2, ++index);
    }
    return 1;
}

int LuaScanner::getThumbprint (lua_State* L)
{
    // The file may have gone since construction; then no value is returned.
    if (! file.existsAsFile())
        return 0;
    const auto thumbprint = audioChecksumForFile (file, false);
    lua_pushstring (L, thumbprint.toRawUTF8());
    return 1;
}
