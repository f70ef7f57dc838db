#include "scripting/modules/LuaSearchPaths.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/QLUTF8Text.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{
juce::File scriptFileNamed (const char* name)
{
    const auto path = QLUTF8Text::toString (name);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Loads the file as a chunk named "@<name>", as luaL_loadfile names it: 0 with the chunk on the
    stack, else LUA_ERRFILE or the parser's code with the message there. */
int loadScriptFile (lua_State* L, const char* name)
{
    juce::MemoryBlock bytes;
    const auto file = scriptFileNamed (name);
    const auto outcome = qlfiles::readStartFile (file, qlfiles::maxScriptFileBytes, bytes);
    if (outcome != qlfiles::ReadOutcome::read)
    {
        const auto why = outcome == qlfiles::ReadOutcome::missing ? juce::String ("No such file or directory")
                                                                  : qlfiles::describe (outcome, qlfiles::maxScriptFileBytes);
        lua_pushfstring (L, "cannot open %s: %s", name, why.toRawUTF8());
        return LUA_ERRFILE;
    }
    const auto chunkName = std::string ("@") + name;
    return luaL_loadbuffer (L, static_cast<const char*> (bytes.getData()), bytes.getSize(), chunkName.c_str());
}

/** The candidates of package[field] for the module name, in order: each template with every "?"
    replaced by the name, its dots made "/". */
std::vector<std::string> moduleCandidates (lua_State* L, const char* name, const char* field)
{
    std::string module (name);
    for (auto& c : module)
        if (c == '.')
            c = '/';

    std::vector<std::string> candidates;
    std::string all;
    lua_getglobal (L, "package");
    if (lua_istable (L, -1))
    {
        // A raw read: nothing of a script's may raise an error here, past the C++ objects.
        lua_pushstring (L, field);
        lua_rawget (L, -2);
        if (lua_type (L, -1) == LUA_TSTRING)
            all = lua_tostring (L, -1);
        lua_pop (L, 1);
    }
    lua_pop (L, 1);

    for (size_t start = 0; start <= all.size();)
    {
        auto end = all.find (';', start);
        if (end == std::string::npos)
            end = all.size();
        auto candidate = all.substr (start, end - start);
        start = end + 1;
        if (candidate.empty())
            continue;
        for (size_t at = candidate.find ('?'); at != std::string::npos; at = candidate.find ('?', at + module.size()))
            candidate.replace (at, 1, module);
        candidates.push_back (candidate);
    }
    return candidates;
}

bool nameExists (const std::string& name)
{
    struct stat info {};
    return ::stat (name.c_str(), &info) == 0;
}

bool isRegularFile (const std::string& name)
{
    struct stat info {};
    return ::stat (name.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

/** The work of searchLuaFile, with every C++ object gone before Lua raises an error (a raise
    jumps past destructors): true with the module's chunk on the stack, or with the list of
    candidates not there; false with the error's message. */
bool findLuaFile (lua_State* L, const char* name)
{
    std::string tried;
    for (const auto& candidate : moduleCandidates (L, name, "path"))
    {
        if (! nameExists (candidate))
        {
            tried += "\n\tno file '" + candidate + "'";
            continue;
        }
        if (loadScriptFile (L, candidate.c_str()) != 0)
        {
            const std::string message = "error loading module '" + std::string (name) + "' from file '" + candidate
                                      + "':\n\t" + lua_tostring (L, -1);
            lua_pop (L, 1);
            lua_pushstring (L, message.c_str());
            return false;
        }
        return true;
    }
    lua_pushstring (L, tried.c_str());
    return true;
}

/** require's searcher of Lua files: the first candidate of package.path that is there is the
    module's file, read through the bounded reader. */
int searchLuaFile (lua_State* L)
{
    if (! findLuaFile (L, luaL_checkstring (L, 1)))
        return lua_error (L);
    return 1;
}

/** Whether the first candidate of package.cpath for the module (its root, for the all-in-one
    searcher) that is there is a regular file; false with the error's message on the stack. */
bool cModuleIsRegularFile (lua_State* L, const char* name, bool root)
{
    std::string looked (name);
    if (root)
        looked = looked.substr (0, looked.find ('.'));

    for (const auto& candidate : moduleCandidates (L, looked.c_str(), "cpath"))
    {
        if (! nameExists (candidate))
            continue;
        if (isRegularFile (candidate))
            return true;
        qlfiles::logRefusal (scriptFileNamed (candidate.c_str()).getFullPathName(), "is not a regular file");
        const std::string message = "error loading module '" + std::string (name) + "' from file '" + candidate
                                  + "':\n\tnot a regular file";
        lua_pushstring (L, message.c_str());
        return false;
    }
    return true;
}

/** A C searcher of Lua's (its original in the first up-value; the second says whether it is the
    all-in-one searcher, which looks for the root of a dotted name), once the file it would open
    is known to be a regular file: it opens the first candidate of package.cpath that is there. */
int searchCheckedCModule (lua_State* L)
{
    const char* name = luaL_checkstring (L, 1);
    if (! cModuleIsRegularFile (L, name, lua_toboolean (L, lua_upvalueindex (2)) != 0))
        return lua_error (L);

    lua_pushvalue (L, lua_upvalueindex (1));
    lua_pushvalue (L, 1);
    lua_call (L, 1, 1);
    return 1;
}

int checkedLoadFile (lua_State* L)
{
    const char* name = luaL_optstring (L, 1, nullptr);
    const int status = name != nullptr ? loadScriptFile (L, name) : luaL_loadfile (L, nullptr);
    if (status == 0)
        return 1;
    lua_pushnil (L);
    lua_insert (L, -2);
    return 2;
}

int checkedDoFile (lua_State* L)
{
    const char* name = luaL_optstring (L, 1, nullptr);
    const int base = lua_gettop (L);
    if ((name != nullptr ? loadScriptFile (L, name) : luaL_loadfile (L, nullptr)) != 0)
        return lua_error (L);
    lua_call (L, 0, LUA_MULTRET);
    return lua_gettop (L) - base;
}
}

void openLuaLibraries (lua_State* L)
{
    luaL_openlibs (L);
    installCheckedScriptLoaders (L);
}

void installCheckedScriptLoaders (lua_State* L)
{
    if (L == nullptr)
        return;

    const int top = lua_gettop (L);
    lua_register (L, "loadfile", checkedLoadFile);
    lua_register (L, "dofile", checkedDoFile);

    // Lua 5.1's searchers: 1 preloaded, 2 Lua files, 3 C libraries, 4 the root of a dotted name.
    lua_getglobal (L, "package");
    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "loaders");
        if (lua_istable (L, -1) && lua_objlen (L, -1) >= 4)
        {
            lua_pushcfunction (L, searchLuaFile);
            lua_rawseti (L, -2, 2);
            for (int index : { 3, 4 })
            {
                lua_rawgeti (L, -1, index);
                lua_pushboolean (L, index == 4);
                lua_pushcclosure (L, searchCheckedCModule, 2);
                lua_rawseti (L, -2, index);
            }
        }
    }
    lua_settop (L, top);
}

juce::String luaPathEntry (const juce::String& folder)
{
    return folder + "/?.lua;";
}

juce::String luaCPathEntry (const juce::String& folder)
{
    return folder + "/?.so;";
}

void prependToPackageField (lua_State* L, const char* field, const juce::String& text)
{
    const int top = lua_gettop (L);
    lua_getglobal (L, "package");

    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, field);
        size_t length = 0;
        const char* previous = lua_isstring (L, -1) ? lua_tolstring (L, -1, &length) : "";
        // An entry already there moves to the front instead of being repeated: the model made
        // again over the same support folder (each test, each fuzz input) grew the path by one
        // entry each time, and every search and every prepend walked all of them.
        juce::StringArray added, kept;
        added.addTokens (text, ";", {});
        kept.addTokens (QLUTF8Text::toString (previous, (int) length), ";", {});
        for (int i = kept.size(); --i >= 0;)
            if (kept[i].isNotEmpty() && added.contains (kept[i]))
                kept.remove (i);
        const auto joined = text + kept.joinIntoString (";");
        lua_pop (L, 1);
        lua_pushstring (L, joined.toRawUTF8());
        lua_setfield (L, -2, field);
    }

    lua_settop (L, top);
}

void addLuaPath (lua_State* L, const juce::File& folder)
{
    jassert (L != nullptr);
    if (L == nullptr || ! folder.isDirectory())
        return;

    prependToPackageField (L, "path", luaPathEntry (folder.getFullPathName()));
}

void addLuaCPath (lua_State* L, const juce::File& folder)
{
    jassert (L != nullptr);
    jassert (folder.isDirectory());
    if (L == nullptr)
        return;

    prependToPackageField (L, "cpath", luaCPathEntry (folder.getFullPathName()));
}

LuaUserModule requireUserModule (lua_State* L, const char* name, juce::String& message)
{
    jassert (L != nullptr && name != nullptr);
    message.clear();
    if (L == nullptr || name == nullptr)
        return LuaUserModule::failed;

    const int top = lua_gettop (L);
    lua_getglobal (L, "require");
    lua_pushstring (L, name);
    const int status = lua_pcall (L, 1, 0, 0);
    if (status == 0)
    {
        lua_settop (L, top);
        return LuaUserModule::loaded;
    }

    const char* text = lua_tostring (L, -1);
    message = QLUTF8Text::toString (text != nullptr ? text : "");
    lua_settop (L, top);

    // Lua's own words when no searcher has the module itself (a module that is there but needs
    // another that is missing names that other one, and counts as broken).
    if (! message.startsWith ("module '" + juce::String (name) + "' not found"))
        return LuaUserModule::failed;

    static juce::CriticalSection loggedLock;
    static juce::StringArray logged;
    bool first = false;
    {
        const juce::ScopedLock sl (loggedLock);
        first = ! logged.contains (name);
        if (first)
            logged.add (name);
    }
    if (first)
        juce::Logger::writeToLog ("The Lua module '" + juce::String (name) + "' is not installed; going on without it");
    return LuaUserModule::absent;
}

juce::File luaResourcesFolder (lua_State* L, const juce::File& fallback)
{
    if (L == nullptr)
        return fallback;

    const auto top = lua_gettop (L);
    juce::String path;
    lua_getglobal (L, "qlsystem");
    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "resourcePath");
        if (lua_type (L, -1) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* text = lua_tolstring (L, -1, &length);
            path = QLUTF8Text::toString (text, (int) length);
        }
    }
    lua_settop (L, top);

    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : fallback;
}
