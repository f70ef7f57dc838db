#include "scripting/modules/LuaYajl.h"

#include "QLJuce.h"

#include <yajl/yajl_gen.h>
#include <yajl/yajl_parse.h>

#include <cmath>
#include <cstring>

// Lua errors unwind with longjmp (the Lua library is C): no C++ object with a destructor may be
// alive in a frame that raises one, or in a yajl frame a callback raises through. Generator and
// parser handles therefore live in userdata, freed by __gc whatever way the call ends.

namespace
{
const char* const yajlNullMeta = "yajl.null.meta";
const char* const yajlNullKey = "yajl.null";
const char* const yajlGeneratorMeta = "yajl.generator.meta";
const char* const yajlParserMeta = "yajl.parser.meta";
const char* const yajlValueBuilderMeta = "yajl.value.builder.meta";

constexpr int maxValueDepth = 1000;

//==============================================================================
// Generator

// yajl's own depth limit; deeper opens fail in yajl before this stack could overflow.
constexpr int maxGeneratorDepth = 128;

struct YajlGenerator
{
    yajl_gen gen;
    int printerRef;
    int openCount;                          // containers opened through the methods
    bool openIsArray[maxGeneratorDepth];    // yajl closes whatever close it is given
};

const char* yajlGenStatusText (yajl_gen_status status)
{
    switch (status)
    {
        case yajl_gen_keys_must_be_strings: return "keys must be strings";
        case yajl_max_depth_exceeded:       return "maximum generation depth exceeded";
        case yajl_gen_in_error_state:       return "generator in error state";
        case yajl_gen_generation_complete:  return "a complete JSON document has been generated";
        case yajl_gen_invalid_number:       return "invalid number (infinity or NaN)";
        case yajl_gen_no_buf:               return "no internal buffer";
        case yajl_gen_invalid_string:       return "invalid UTF-8 string";
        case yajl_gen_status_ok:            break;
    }
    return "unknown generator error";
}

int yajlGenCheck (lua_State* L, yajl_gen_status status)
{
    if (status != yajl_gen_status_ok)
        return luaL_error (L, "yajl generator: %s", yajlGenStatusText (status));
    return 0;
}

YajlGenerator* yajlNewGenerator (lua_State* L, int printerIndex, int indentIndex)
{
    auto* generator = static_cast<YajlGenerator*> (lua_newuserdata (L, sizeof (YajlGenerator)));
    generator->gen = nullptr;
    generator->printerRef = LUA_NOREF;
    generator->openCount = 0;
    luaL_getmetatable (L, yajlGeneratorMeta);
    lua_setmetatable (L, -2);

    generator->gen = yajl_gen_alloc (nullptr);
    if (generator->gen == nullptr)
    {
        luaL_error (L, "yajl generator: out of memory");
        return nullptr;
    }

    if (indentIndex != 0 && lua_isstring (L, indentIndex))
    {
        yajl_gen_config (generator->gen, yajl_gen_beautify, 1);
        // yajl keeps the pointer: the text lives as long as the options table that holds it is
        // referenced, so a copy is kept in the generator's environment below.
        lua_newtable (L);
        lua_pushvalue (L, indentIndex);
        lua_rawseti (L, -2, 1);
        lua_setfenv (L, -2);
        lua_getfenv (L, -1);
        lua_rawgeti (L, -1, 1);
        yajl_gen_config (generator->gen, yajl_gen_indent_string, lua_tostring (L, -1));
        lua_pop (L, 2);
    }

    if (printerIndex != 0 && ! lua_isnil (L, printerIndex))
    {
        lua_pushvalue (L, printerIndex);
        generator->printerRef = luaL_ref (L, LUA_REGISTRYINDEX);
    }
    return generator;
}

int yajlGeneratorCollect (lua_State* L)
{
    auto* generator = static_cast<YajlGenerator*> (luaL_checkudata (L, 1, yajlGeneratorMeta));
    if (generator->gen != nullptr)
        yajl_gen_free (generator->gen);
    generator->gen = nullptr;
    if (generator->printerRef != LUA_NOREF)
        luaL_unref (L, LUA_REGISTRYINDEX, generator->printerRef);
    generator->printerRef = LUA_NOREF;
    return 0;
}

YajlGenerator* yajlCheckGenerator (lua_State* L, int index)
{
    auto* generator = static_cast<YajlGenerator*> (luaL_checkudata (L, index, yajlGeneratorMeta));
    if (generator->gen == nullptr)
        luaL_error (L, "yajl generator: already closed");
    return generator;
}

// Hands what was generated so far to the printer, if there is one.
void yajlFlush (lua_State* L, YajlGenerator* generator)
{
    if (generator->printerRef == LUA_NOREF)
        return;

    const unsigned char* buffer = nullptr;
    size_t length = 0;
    yajl_gen_get_buf (generator->gen, &buffer, &length);
    if (length == 0)
        return;

    lua_rawgeti (L, LUA_REGISTRYINDEX, generator->printerRef);
    lua_pushlstring (L, reinterpret_cast<const char*> (buffer), length);
    yajl_gen_clear (generator->gen);
    lua_call (L, 1, 0);
}

void yajlGenerateNumber (lua_State* L, yajl_gen gen, lua_Number number)
{
    if (std::isfinite (number) && std::floor (number) == number && std::fabs (number) < 9.0e15)
        yajlGenCheck (L, yajl_gen_integer (gen, (long long) number));
    else
        yajlGenCheck (L, yajl_gen_double (gen, number));
}

void yajlGenerateString (lua_State* L, yajl_gen gen, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring (L, index, &length);
    yajlGenCheck (L, yajl_gen_string (gen, reinterpret_cast<const unsigned char*> (text), length));
}

bool yajlIsNull (lua_State* L, int index)
{
    if (lua_type (L, index) != LUA_TUSERDATA || ! lua_getmetatable (L, index))
        return false;
    luaL_getmetatable (L, yajlNullMeta);
    const bool isNull = lua_rawequal (L, -1, -2) != 0;
    lua_pop (L, 2);
    return isNull;
}

// Writes the value at index (absolute) through the generator at generatorIndex (absolute).
void yajlGenerateValue (lua_State* L, int generatorIndex, int index, int depth)
{
    auto* generator = yajlCheckGenerator (L, generatorIndex);
    yajl_gen gen = generator->gen;

    if (depth > maxValueDepth || ! lua_checkstack (L, 8))
    {
        luaL_error (L, "yajl generator: value nested too deeply");
        return;
    }

    const int type = lua_type (L, index);
    switch (type)
    {
        case LUA_TNIL:     yajlGenCheck (L, yajl_gen_null (gen)); return;
        case LUA_TBOOLEAN: yajlGenCheck (L, yajl_gen_bool (gen, lua_toboolean (L, index))); return;
        case LUA_TNUMBER:  yajlGenerateNumber (L, gen, lua_tonumber (L, index)); return;
        case LUA_TSTRING:  yajlGenerateString (L, gen, index); return;
        default: break;
    }

    if (yajlIsNull (L, index))
    {
        yajlGenCheck (L, yajl_gen_null (gen));
        return;
    }

    if (luaL_getmetafield (L, index, "__gen_json"))
    {
        if (lua_isfunction (L, -1))
        {
            lua_pushvalue (L, index);
            lua_pushvalue (L, generatorIndex);
            lua_call (L, 2, 0);
            return;
        }
        lua_pop (L, 1);
    }

    // Functions, threads and other userdata have no JSON form and are left out.
    if (type != LUA_TTABLE)
        return;

    lua_Number largest = 0;
    bool isArray = true;
    lua_pushnil (L);
    while (lua_next (L, index) != 0)
    {
        lua_pop (L, 1);
        const lua_Number key = lua_type (L, -1) == LUA_TNUMBER ? lua_tonumber (L, -1) : -1;
        if (key < 1 || std::floor (key) != key)
        {
            isArray = false;
            lua_pop (L, 1);
            break;
        }
        largest = std::max (largest, key);
    }

    if (isArray)
    {
        yajlGenCheck (L, yajl_gen_array_open (gen));
        for (lua_Number i = 1; i <= largest; ++i)
        {
            lua_rawgeti (L, index, (int) i);
            yajlGenerateValue (L, generatorIndex, lua_gettop (L), depth + 1);
            lua_pop (L, 1);
        }
        yajlGenCheck (L, yajl_gen_array_close (gen));
        return;
    }

    yajlGenCheck (L, yajl_gen_map_open (gen));
    lua_pushnil (L);
    while (lua_next (L, index) != 0)
    {
        const int value = lua_gettop (L);
        if (lua_type (L, -2) == LUA_TSTRING)
        {
            lua_pushvalue (L, -2);
        }
        else
        {
            lua_getglobal (L, "tostring");
            lua_pushvalue (L, -3);
            lua_call (L, 1, 1);
        }
        yajlGenerateString (L, gen, lua_gettop (L));
        lua_pop (L, 1);
        yajlGenerateValue (L, generatorIndex, value, depth + 1);
        lua_settop (L, value - 1);
    }
    yajlGenCheck (L, yajl_gen_map_close (gen));
}

int yajlGenOpen (lua_State* L, bool array)
{
    auto* g = yajlCheckGenerator (L, 1);
    yajlGenCheck (L, array ? yajl_gen_array_open (g->gen) : yajl_gen_map_open (g->gen));
    if (g->openCount < maxGeneratorDepth)
        g->openIsArray[g->openCount] = array;
    ++g->openCount;
    yajlFlush (L, g);
    return 0;
}

int yajlGenOpenObject (lua_State* L) { return yajlGenOpen (L, false); }
int yajlGenOpenArray (lua_State* L)  { return yajlGenOpen (L, true); }
int yajlGenNull (lua_State* L)       { auto* g = yajlCheckGenerator (L, 1); yajlGenCheck (L, yajl_gen_null (g->gen)); yajlFlush (L, g); return 0; }

int yajlGenClose (lua_State* L)
{
    auto* g = yajlCheckGenerator (L, 1);
    if (g->openCount <= 0 || g->openCount > maxGeneratorDepth)
        return luaL_error (L, "yajl generator: nothing to close");
    // The innermost open container is closed with its own kind.
    --g->openCount;
    yajlGenCheck (L, g->openIsArray[g->openCount] ? yajl_gen_array_close (g->gen) : yajl_gen_map_close (g->gen));
    yajlFlush (L, g);
    return 0;
}

int yajlGenString (lua_State* L)
{
    auto* g = yajlCheckGenerator (L, 1);
    luaL_checkstring (L, 2);
    yajlGenerateString (L, g->gen, 2);
    yajlFlush (L, g);
    return 0;
}

int yajlGenNumber (lua_State* L)
{
    auto* g = yajlCheckGenerator (L, 1);
    yajlGenerateNumber (L, g->gen, luaL_checknumber (L, 2));
    yajlFlush (L, g);
    return 0;
}

int yajlGenInteger (lua_State* L)
{
    auto* g = yajlCheckGenerator (L, 1);
    yajlGenCheck (L, yajl_gen_integer (g->gen, (long long) luaL_checknumber (L, 2)));
    yajlFlush (L, g);
    return 0;
}

int yajlGenDouble (lua_State* L)
{
    auto* g = yajlCheckGenerator (L, 1);
    yajlGenCheck (L, yajl_gen_double (g->gen, luaL_checknumber (L, 2)));
    yajlFlush (L, g);
    return 0;
}

int yajlGenBoolean (lua_State* L)
{
    auto* g = yajlCheckGenerator (L, 1);
    luaL_checktype (L, 2, LUA_TBOOLEAN);
    yajlGenCheck (L, yajl_gen_bool (g->gen, lua_toboolean (L, 2)));
    yajlFlush (L, g);
    return 0;
}

int yajlGenValue (lua_State* L)
{
    auto* g = yajlCheckGenerator (L, 1);
    lua_settop (L, 2);
    yajlGenerateValue (L, 1, 2, 0);
    yajlFlush (L, g);
    return 0;
}

const luaL_Reg yajlGeneratorMethods[] = {
    { "open_object", yajlGenOpenObject },
    { "open_array",  yajlGenOpenArray },
    { "close",       yajlGenClose },
    { "string",      yajlGenString },
    { "number",      yajlGenNumber },
    { "integer",     yajlGenInteger },
    { "double",      yajlGenDouble },
    { "boolean",     yajlGenBoolean },
    { "null",        yajlGenNull },
    { "value",       yajlGenValue },
    { nullptr,       nullptr },
};

// The option field of the table at index, pushed (nil when absent or when no table is given).
int yajlOption (lua_State* L, int index, const char* name)
{
    if (lua_istable (L, index))
        lua_getfield (L, index, name);
    else
        lua_pushnil (L);
    return lua_gettop (L);
}

int yajlToString (lua_State* L)
{
    luaL_checkany (L, 1);
    lua_settop (L, 2);
    const int indent = yajlOption (L, 2, "indent");
    auto* generator = yajlNewGenerator (L, 0, lua_isnil (L, indent) ? 0 : indent);
    const int generatorIndex = lua_gettop (L);

    yajlGenerateValue (L, generatorIndex, 1, 0);

    const unsigned char* buffer = nullptr;
    size_t length = 0;
    yajl_gen_get_buf (generator->gen, &buffer, &length);
    lua_pushlstring (L, reinterpret_cast<const char*> (buffer), length);
    return 1;
}

int yajlNewGeneratorFromLua (lua_State* L)
{
    lua_settop (L, 1);
    const int printer = yajlOption (L, 1, "printer");
    if (! lua_isnil (L, printer) && ! lua_isfunction (L, printer))
        return luaL_error (L, "yajl.generator: printer must be a function");
    const int indent = yajlOption (L, 1, "indent");
    yajlNewGenerator (L, printer, lua_isnil (L, indent) ? 0 : indent);
    return 1;
}

//==============================================================================
// Parsing. The context lives in a userdata; the callbacks find the state in it.

struct YajlParseContext
{
    lua_State* L;
    yajl_handle handle;
    int eventsRef;          // the events table (parser) or LUA_NOREF (value builder)
    int depth;              // value builder: open containers
    int base;               // value builder: stack height below the first container
    bool isArray[maxValueDepth + 1];
    int count[maxValueDepth + 1];
};

int yajlContextCollect (lua_State* L)
{
    auto* context = static_cast<YajlParseContext*> (lua_touserdata (L, 1));
    if (context != nullptr && context->handle != nullptr)
        yajl_free (context->handle);
    if (context != nullptr)
    {
        context->handle = nullptr;
        if (context->eventsRef != LUA_NOREF)
            luaL_unref (L, LUA_REGISTRYINDEX, context->eventsRef);
        context->eventsRef = LUA_NOREF;
    }
    return 0;
}

void yajlPushNull (lua_State* L)
{
    lua_getfield (L, LUA_REGISTRYINDEX, yajlNullKey);
}

void yajlPushNumberText (lua_State* L, const char* text, size_t length)
{
    lua_pushlstring (L, text, length);
    const lua_Number number = lua_tonumber (L, -1);
    lua_pop (L, 1);
    lua_pushnumber (L, number);
}

// Event callbacks of yajl.parser: each calls events:name(...) when the table holds that function.
bool yajlEventBegin (YajlParseContext* c, const char* name)
{
    lua_State* L = c->L;
    lua_checkstack (L, 6);
    lua_rawgeti (L, LUA_REGISTRYINDEX, c->eventsRef);
    lua_getfield (L, -1, name);
    if (! lua_isfunction (L, -1))
    {
        lua_pop (L, 2);
        return false;
    }
    lua_insert (L, -2);     // function, events
    return true;
}

int yajlEventNull (void* ctx)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "value")) { yajlPushNull (c->L); lua_pushstring (c->L, "null"); lua_call (c->L, 3, 0); }
    return 1;
}

int yajlEventBoolean (void* ctx, int value)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "value")) { lua_pushboolean (c->L, value); lua_pushstring (c->L, "boolean"); lua_call (c->L, 3, 0); }
    return 1;
}

int yajlEventNumber (void* ctx, const char* text, size_t length)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "value")) { yajlPushNumberText (c->L, text, length); lua_pushstring (c->L, "number"); lua_call (c->L, 3, 0); }
    return 1;
}

int yajlEventString (void* ctx, const unsigned char* text, size_t length)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "value"))
    {
        lua_pushlstring (c->L, reinterpret_cast<const char*> (text), length);
        lua_pushstring (c->L, "string");
        lua_call (c->L, 3, 0);
    }
    return 1;
}

int yajlEventOpenObject (void* ctx)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "open_object")) lua_call (c->L, 1, 0);
    return 1;
}

int yajlEventKey (void* ctx, const unsigned char* text, size_t length)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "object_key"))
    {
        lua_pushlstring (c->L, reinterpret_cast<const char*> (text), length);
        lua_call (c->L, 2, 0);
    }
    return 1;
}

int yajlEventCloseObject (void* ctx)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "close")) { lua_pushstring (c->L, "object"); lua_call (c->L, 2, 0); }
    return 1;
}

int yajlEventOpenArray (void* ctx)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "open_array")) lua_call (c->L, 1, 0);
    return 1;
}

int yajlEventCloseArray (void* ctx)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    if (yajlEventBegin (c, "close")) { lua_pushstring (c->L, "array"); lua_call (c->L, 2, 0); }
    return 1;
}

const yajl_callbacks yajlEventCallbacks = {
    yajlEventNull, yajlEventBoolean, nullptr, nullptr, yajlEventNumber, yajlEventString,
    yajlEventOpenObject, yajlEventKey, yajlEventCloseObject, yajlEventOpenArray, yajlEventCloseArray
};

// Value-builder callbacks of yajl.to_value: containers stay on the Lua stack above the base; an
// object's pending key sits on top of its table.
int yajlBuildAdd (YajlParseContext* c)
{
    lua_State* L = c->L;
    if (c->depth == 0)
        return 1;                       // the document's value stays on the stack
    if (c->isArray[c->depth])
        lua_rawseti (L, -2, ++c->count[c->depth]);
    else
        lua_rawset (L, -3);
    return 1;
}

int yajlBuildNull (void* ctx)    { auto* c = static_cast<YajlParseContext*> (ctx); yajlPushNull (c->L); return yajlBuildAdd (c); }
int yajlBuildBoolean (void* ctx, int v) { auto* c = static_cast<YajlParseContext*> (ctx); lua_pushboolean (c->L, v); return yajlBuildAdd (c); }

int yajlBuildNumber (void* ctx, const char* text, size_t length)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    yajlPushNumberText (c->L, text, length);
    return yajlBuildAdd (c);
}

int yajlBuildString (void* ctx, const unsigned char* text, size_t length)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    lua_pushlstring (c->L, reinterpret_cast<const char*> (text), length);
    return yajlBuildAdd (c);
}

int yajlBuildOpen (YajlParseContext* c, bool array)
{
    // Returning 0 cancels the parse, which yajl reports as an error.
    if (c->depth >= maxValueDepth || ! lua_checkstack (c->L, 8))
        return 0;
    lua_newtable (c->L);
    ++c->depth;
    c->isArray[c->depth] = array;
    c->count[c->depth] = 0;
    return 1;
}

int yajlBuildOpenObject (void* ctx) { return yajlBuildOpen (static_cast<YajlParseContext*> (ctx), false); }
int yajlBuildOpenArray (void* ctx)  { return yajlBuildOpen (static_cast<YajlParseContext*> (ctx), true); }

int yajlBuildKey (void* ctx, const unsigned char* text, size_t length)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    lua_pushlstring (c->L, reinterpret_cast<const char*> (text), length);
    return 1;
}

int yajlBuildClose (void* ctx)
{
    auto* c = static_cast<YajlParseContext*> (ctx);
    --c->depth;
    return yajlBuildAdd (c);
}

const yajl_callbacks yajlBuildCallbacks = {
    yajlBuildNull, yajlBuildBoolean, nullptr, nullptr, yajlBuildNumber, yajlBuildString,
    yajlBuildOpenObject, yajlBuildKey, yajlBuildClose, yajlBuildOpenArray, yajlBuildClose
};

YajlParseContext* yajlNewContext (lua_State* L, const yajl_callbacks* callbacks, int optionsIndex, const char* meta)
{
    auto* context = static_cast<YajlParseContext*> (lua_newuserdata (L, sizeof (YajlParseContext)));
    std::memset (context, 0, sizeof (YajlParseContext));
    context->eventsRef = LUA_NOREF;
    luaL_getmetatable (L, meta);
    lua_setmetatable (L, -2);

    context->handle = yajl_alloc (callbacks, nullptr, context);
    if (context->handle == nullptr)
    {
        luaL_error (L, "yajl parser: out of memory");
        return nullptr;
    }

    const int comments = yajlOption (L, optionsIndex, "allow_comments");
    if (lua_toboolean (L, comments))
        yajl_config (context->handle, yajl_allow_comments, 1);
    const int utf8 = yajlOption (L, optionsIndex, "check_utf8");
    if (! lua_isnil (L, utf8) && ! lua_toboolean (L, utf8))
        yajl_config (context->handle, yajl_dont_validate_strings, 1);
    lua_pop (L, 2);
    return context;
}

// Raises the parser's error after copying its text, which yajl allocated, into Lua.
int yajlRaiseParseError (lua_State* L, YajlParseContext* context, const unsigned char* text, size_t length)
{
    unsigned char* message = yajl_get_error (context->handle, 1, text, length);
    lua_pushstring (L, reinterpret_cast<const char*> (message));
    yajl_free_error (context->handle, message);
    return lua_error (L);
}

int yajlFeed (lua_State* L, YajlParseContext* context, int textIndex)
{
    context->L = L;
    if (lua_isnoneornil (L, textIndex))
    {
        if (yajl_complete_parse (context->handle) != yajl_status_ok)
            return yajlRaiseParseError (L, context, nullptr, 0);
        return 0;
    }

    size_t length = 0;
    const auto* text = reinterpret_cast<const unsigned char*> (luaL_checklstring (L, textIndex, &length));
    if (yajl_parse (context->handle, text, length) != yajl_status_ok)
        return yajlRaiseParseError (L, context, text, length);
    return 0;
}

int yajlToValue (lua_State* L)
{
    luaL_checkstring (L, 1);
    lua_settop (L, 2);
    auto* context = yajlNewContext (L, &yajlBuildCallbacks, 2, yajlValueBuilderMeta);
    context->base = lua_gettop (L);

    context->L = L;
    size_t length = 0;
    const auto* text = reinterpret_cast<const unsigned char*> (lua_tolstring (L, 1, &length));
    if (yajl_parse (context->handle, text, length) != yajl_status_ok
        || yajl_complete_parse (context->handle) != yajl_status_ok)
        return yajlRaiseParseError (L, context, text, length);

    if (lua_gettop (L) == context->base)
        lua_pushnil (L);
    return 1;
}

int yajlParserChunk (lua_State* L)
{
    auto* context = static_cast<YajlParseContext*> (luaL_checkudata (L, lua_upvalueindex (1), yajlParserMeta));
    if (context->handle == nullptr)
        return luaL_error (L, "yajl parser: already closed");
    yajlFeed (L, context, 1);
    return 0;
}

int yajlNewParser (lua_State* L)
{
    luaL_checktype (L, 1, LUA_TTABLE);
    lua_settop (L, 1);
    auto* context = yajlNewContext (L, &yajlEventCallbacks, 1, yajlParserMeta);

    lua_getfield (L, 1, "events");
    if (! lua_istable (L, -1))
        return luaL_error (L, "yajl.parser: the events field must be a table");
    context->eventsRef = luaL_ref (L, LUA_REGISTRYINDEX);

    lua_pushcclosure (L, yajlParserChunk, 1);
    return 1;
}

int yajlNullToString (lua_State* L)
{
    lua_pushstring (L, "null");
    return 1;
}

int yajlNullGenerate (lua_State* L)
{
    auto* g = yajlCheckGenerator (L, 2);
    yajlGenCheck (L, yajl_gen_null (g->gen));
    return 0;
}

void yajlNewCollectedMeta (lua_State* L, const char* name)
{
    luaL_newmetatable (L, name);
    lua_pushcfunction (L, yajlContextCollect);
    lua_setfield (L, -2, "__gc");
    lua_pop (L, 1);
}
}

int registerLuaYajl (lua_State* L)
{
    luaL_newmetatable (L, yajlGeneratorMeta);
    lua_pushcfunction (L, yajlGeneratorCollect);
    lua_setfield (L, -2, "__gc");
    lua_newtable (L);
    luaL_register (L, nullptr, yajlGeneratorMethods);
    lua_setfield (L, -2, "__index");
    lua_pop (L, 1);

    yajlNewCollectedMeta (L, yajlParserMeta);
    yajlNewCollectedMeta (L, yajlValueBuilderMeta);

    lua_newtable (L);                               // yajl
    lua_pushcfunction (L, yajlToString);
    lua_setfield (L, -2, "to_string");
    lua_pushcfunction (L, yajlToValue);
    lua_setfield (L, -2, "to_value");
    lua_pushcfunction (L, yajlNewParser);
    lua_setfield (L, -2, "parser");
    lua_pushcfunction (L, yajlNewGeneratorFromLua);
    lua_setfield (L, -2, "generator");

    lua_newuserdata (L, 0);                         // yajl.null
    luaL_newmetatable (L, yajlNullMeta);
    lua_pushcfunction (L, yajlNullToString);
    lua_setfield (L, -2, "__tostring");
    lua_pushcfunction (L, yajlNullGenerate);
    lua_setfield (L, -2, "__gen_json");
    lua_setmetatable (L, -2);
    lua_pushvalue (L, -1);
    lua_setfield (L, LUA_REGISTRYINDEX, yajlNullKey);
    lua_setfield (L, -2, "null");

    lua_setglobal (L, "yajl");
    return 1;
}
