/*
 * Writes a script's bytes or text to a file through a checked, buffered stream. The stream and the
 * writer share one status object, in which failures are recorded; flush, close and the destructor
 * read it to tell how the writing went. A null stream means that the file did not open or that
 * close was called, and the writing methods and flush then raise an error.
 */
#include "scripting/stdlib/files/LuaFileWriter.h"

#include "scripting/binding/LuaUtils.h"
#include "scripting/stdlib/files/LuaFile.h"

#include <lua.hpp>

namespace
{
const char* const writerNotOpen = "stream not open";

/** How the file's writing ended so far, as Lua's own files tell it: true, or nil and the first
    failure (the file and the system's reason). */
int pushWriteOutcome (lua_State* L, const QLWriteStatus& status)
{
    if (! status.failed())
    {
        lua_pushboolean (L, 1);
        return 1;
    }
    // Two results let a script write assert(writer:close()) and get the reason as the error
    // message.
    lua_pushnil (L);
    lua_pushstring (L, status.getError().toRawUTF8());
    return 2;
}
}

const char* const LuaFileWriter::luaTypeName = "qlfilewriter";

const LuaMethodEntry<LuaFileWriter> LuaFileWriter::luaMethods[] = {
    { "write",     &LuaFileWriter::write },
    { "writeText", &LuaFileWriter::writeText },
    { "writeBOM",  &LuaFileWriter::writeBOM },
    { "flush",     &LuaFileWriter::flush },
    { "close",     &LuaFileWriter::close },
    { nullptr, nullptr },
};

LuaFileWriter* LuaFileWriter::constructFromLua (lua_State* L, const char*& error)
{
    if (lua_gettop (L) != 1 || (lua_type (L, 1) != LUA_TSTRING && lua_type (L, 1) != LUA_TNUMBER))
    {
        error = "invalid parameters";
        return nullptr;
    }

    auto* made = new LuaFileWriter();
    const auto file = LuaFile::fileFromPath (luaStringToText (L, 1));
    if (file != juce::File())
    {
        // The old file goes before the new stream is tried, so its content can be lost even when
        // opening then fails. In that case the script still gets a writer, but one without a
        // stream.
        file.deleteFile();
        auto stream = std::make_shared<QLCheckedFileOutputStream> (file, 16384, made->status);
        if (stream->openedOk())
            made->stream = stream;
    }
    return made;
}

LuaFileWriter::~LuaFileWriter()
{
    if (stream == nullptr)
        return;
    // The stream must end before the status is read, since its last buffered write can still fail
    // here. After close there is no stream left, and the destructor returns early without logging
    // a failure that close has already returned.
    stream.reset();
    if (status->failed())
        juce::Logger::writeToLog ("A script's file was left unfinished: " + status->getError());
}

int LuaFileWriter::write (lua_State* L)
{
    if (stream == nullptr)
        return raiseLuaError (L, writerNotOpen);
    size_t length = 0;
    // The explicit length lets zero bytes inside a Lua string reach the file.
    const char* bytes = luaL_checklstring (L, lua_gettop (L), &length);
    lua_pushboolean (L, stream->write (bytes, length) ? 1 : 0);
    return 1;
}

int LuaFileWriter::writeText (lua_State* L)
{
    if (stream == nullptr)
        return raiseLuaError (L, writerNotOpen);
    luaL_checkstring (L, 1);
    const bool asUTF16 = lua_toboolean (L, 2) != 0;
    // The false suppresses the byte-order mark and the null pointer leaves line endings as they
    // are. A script that wants a mark calls writeBOM before its first text.
    stream->writeText (luaStringToText (L, 1), asUTF16, false, nullptr);
    return 0;
}

int LuaFileWriter::writeBOM (lua_State* L)
{
    if (stream == nullptr)
        return raiseLuaError (L, writerNotOpen);
    // FF FE is the UTF-16 little-endian mark, matching what writeText produces with asUTF16.
    stream->writeByte ((char) 0xFF);
    stream->writeByte ((char) 0xFE);
    return 0;
}

int LuaFileWriter::flush (lua_State* L)
{
    if (stream == nullptr)
        return raiseLuaError (L, writerNotOpen);
    stream->flush();
    return pushWriteOutcome (L, *status);
}

// Needs no open stream: a second call finds nothing to reset and reports the same outcome again.
int LuaFileWriter::close (lua_State* L)
{
    // The stream's last buffered write and the file's close happen here.
    stream.reset();
    return pushWriteOutcome (L, *status);
}
