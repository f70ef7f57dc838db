/*
 * Turns delimited text into Lua tables, one row per readline call. The text comes from a file at
 * construction or from setText, and either way ends up in a QLImportText reader that holds the
 * position and the headers. Without a reader, readline and rowHeaders raise an error until setText
 * supplies one.
 */
#include "scripting/stdlib/files/LuaImportText.h"

#include "foundation/text/QLICUConverter.h"
#include "foundation/text/QLImportText.h"
#include "scripting/binding/LuaUtils.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

const char* const LuaImportText::luaTypeName = "qlimporttext";

const LuaMethodEntry<LuaImportText> LuaImportText::luaMethods[] = {
    { "setText",    &LuaImportText::setText },
    { "readline",   &LuaImportText::readline },
    { "rowHeaders", &LuaImportText::rowHeaders },
    { nullptr, nullptr },
};

// The signature is skipped so that it does not become part of the first field. With a three-byte
// signature in a ten-byte file, decoding starts at offset 3 and covers 7 bytes.
juce::String LuaImportText::decodeFileText (const juce::MemoryBlock& bytes)
{
    int signatureLength = 0;
    const auto encoding = QLICUConverter::detectBOMEncoding (bytes.getData(), signatureLength, (int) bytes.getSize());
    if (encoding.isNotEmpty())
        return QLICUConverter::decode (static_cast<const char*> (bytes.getData()) + signatureLength,
                                       encoding.toRawUTF8(), (int) bytes.getSize() - signatureLength);
    return QLUTF8Text::toString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

LuaImportText* LuaImportText::constructFromLua (lua_State* L, const char*&)
{
    auto* made = new LuaImportText();
    if (lua_gettop (L) == 1 && lua_type (L, 1) == LUA_TSTRING)
    {
        const auto path = luaStringToText (L, 1);
        // A relative path becomes an empty File, which does not exist, so the object is left
        // without a reader. Paths are not resolved against the working folder here, unlike in the
        // types that use LuaFile::fileFromPath.
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        juce::MemoryBlock bytes;
        // The extension alone selects CSV, ignoring case: "LIST.CSV" passes 1, "list.txt" passes
        // 0.
        if (file.existsAsFile() && file.loadFileAsData (bytes))
            made->reader = boost::shared_ptr<QLImportText> (
                new QLImportText (decodeFileText (bytes), file.getFileExtension().equalsIgnoreCase (".csv") ? 1 : 0));
    }
    return made;
}

int LuaImportText::setText (lua_State* L)
{
    const int n = lua_gettop (L);
    const bool withText = n == 1 || n == 2;
    const bool isCSV = n == 2 && lua_toboolean (L, 2) != 0;
    // A new reader replaces the old one, so rows left over from earlier text are dropped. Called
    // with no argument or more than two, it reads an empty text.
    reader = boost::shared_ptr<QLImportText> (new QLImportText (withText ? luaStringToText (L, 1) : juce::String(), isCSV ? 1 : 0));
    return 0;
}

int LuaImportText::readline (lua_State* L)
{
    if (reader == nullptr)
        return raiseLuaError (L, "invalid importText");

    // Only a real boolean true selects header keys; readline(1) still keys by position.
    const bool byHeader = lua_gettop (L) == 1 && lua_isboolean (L, 1) && lua_toboolean (L, 1);
    auto row = reader->getNextRow();
    if (row == nullptr)
    {
        lua_pushnil (L);
        return 1;
    }

    lua_newtable (L);
    const auto* headers = reader->headers.get();
    for (int i = 0; i < row->size(); ++i)
    {
        const auto field = (*row)[i].unquoted();
        if (byHeader)
        {
            // Fields beyond the headers share the key "", and a later one overwrites an earlier
            // one. With two headers and four fields, the fourth field is what "" holds.
            const auto key = headers != nullptr && i < headers->size() ? (*headers)[i] : juce::String();
            lua_pushstring (L, key.toRawUTF8());
        }
        else
        {
            lua_pushinteger (L, i + 1);
        }
        lua_pushstring (L, field.toRawUTF8());
        // Takes key and value off the stack, so the row table is on top again for the next field.
        lua_settable (L, -3);
    }
    return 1;
}

int LuaImportText::rowHeaders (lua_State* L)
{
    if (reader == nullptr)
        return raiseLuaError (L, "invalid importText");
    // Text without headers gives an empty table, which a script can loop over without testing for
    // nil.
    if (reader->headers == nullptr)
    {
        lua_newtable (L);
        return 1;
    }
    return pushStringArrayAsLuaTable (L, *reader->headers);
}
