/*
 * Renames a sound file at a script's request. The path is opened through the audio scanner, the
 * metadata reader supplies the record and the sibling paths, and QLRenamer does the work on all of
 * them. The result is the new name or a raised error.
 */
#include "scripting/stdlib/naming/LuaRenamer.h"

#include "foundation/files/QLRenamer.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/stdlib/files/LuaFile.h"

#include <lua.hpp>

#include <memory>

namespace
{
int renamerRename (lua_State* L)
{
    // Numbers pass as well as strings, so a file named 12 can be given as 12.
    const int t1 = lua_type (L, 1), t2 = lua_type (L, 2);
    if (lua_gettop (L) != 2 || (t1 != LUA_TSTRING && t1 != LUA_TNUMBER) || (t2 != LUA_TSTRING && t2 != LUA_TNUMBER))
        return raiseLuaError (L, "invalid parameters");
    if (lua_objlen (L, 1) == 0)
        return raiseLuaError (L, "invalid source file");

    // Everything the rename needs lives in this scope; its message waits here until the scope
    // has released the reader, the scanner and the record.
    const char* fixedError = nullptr;
    // Stays false unless the renamer succeeds, and decides below whether the string on the stack
    // is returned or raised.
    bool renamed = false;
    {
        const auto file = LuaFile::fileFromPath (luaStringToText (L, 1));
        if (! file.existsAsFile())
        {
            fixedError = "file not found error";
        }
        else
        {
            QLAudioScanner scanner (file);
            // Declared after the scanner, so it is destroyed before it.
            std::unique_ptr<MetadataIO> reader (scanner.openMetadataIODefault (true));
            auto metadata = reader != nullptr ? reader->getMetadata() : nullptr;
            // The reader is tested first because metadata is null in both cases, and the two have
            // different messages.
            if (reader == nullptr)
                fixedError = "invalid soundfile";
            else if (metadata == nullptr)
                fixedError = "invalid metadata";
            else
            {
                const auto result = QLRenamer::rename (reader->getSiblingPaths(), luaStringToText (L, 2), metadata);
                renamed = result.wasOk();
                // The name is read after the rename, so it is the one the record holds now. Either
                // text is pushed while its owner still exists; Lua's copy outlives the scope,
                // whereas fixedError can wait as a pointer because it refers to literals.
                lua_pushstring (L, renamed ? metadata->getString ("Filename").toRawUTF8()
                                           : result.getErrorMessage().toRawUTF8());
            }
        }
    }
    // On this path nothing was pushed, so the message is supplied here.
    if (fixedError != nullptr)
        return raiseLuaError (L, fixedError);
    if (! renamed)
        return lua_error (L);   // the renamer's message, already on the stack
    return 1;
}
}

int registerLuaRenamer (lua_State* L)
{
    lua_register (L, "qlrenamer", renamerRename);
    return 1;
}
