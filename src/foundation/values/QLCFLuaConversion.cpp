/*
 * Carries runtime values into Lua and back by walking nested records and arrays recursively. Going
 * out, pushValue leaves one Lua value on the stack or reports that it pushed nothing, and its
 * container branches store just what was pushed. Coming in, cfValueFromLua parks the null and byte
 * block markers on the stack, then FromLua::convert and convertValue call each other down the
 * tables, comparing against those markers. Both directions stop at the same nesting limit. A type
 * error met on the way in is only noted, and raised once the partial result has been released,
 * because a Lua error skips the cleanup code after it.
 */
#include "foundation/values/QLCFLuaConversion.h"

#include "foundation/values/QLCFAssert.h"
#include "foundation/values/QLCFConversionSupport.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFString.h"
#include "scripting/modules/LuaMemoryBlock.h"
#include "scripting/binding/LuaUtils.h"

#include <cmath>

namespace
{
// A table that holds itself would recurse forever; nesting this deep is taken as such a cycle.
constexpr int maxTableDepth = 200;

void pushText (lua_State* L, const juce::String& text)
{
    lua_pushlstring (L, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// The result and the stack must agree: true means exactly one value was pushed, false means none.
// The container branches rely on this, since lua_setfield and lua_rawseti pop a value each time.
bool pushValue (CFTypeRef value, lua_State* L, bool keepEmptyStrings, bool nullAsNil, int depth)
{
    if (value == nullptr || depth > maxTableDepth || ! lua_checkstack (L, 10))
        return false;

    const CFTypeID kind = CFGetTypeID (value);

    if (kind == CFStringGetTypeID())
    {
        auto text = stringFromCFString ((CFStringRef) value);
        if (text.isEmpty() && ! keepEmptyStrings)
            return false;
        // No-break spaces (U+00A0) reach Lua as plain spaces, so such a text does not come back
        // unchanged from a round trip.
        pushText (L, text.replaceCharacter ((juce::juce_wchar) 0xa0, ' '));
        return true;
    }

    if (kind == CFDataGetTypeID())
    {
        const CFIndex length = CFDataGetLength ((CFDataRef) value);
        if (length < 1)
            return false;

        // Checked before the object is made: a push that raised here would leak it and skip
        // the destructors of the frames above.
        luaL_getmetatable (L, LuaMemoryBlock::luaTypeName);
        const bool registered = ! lua_isnil (L, -1);
        lua_pop (L, 1);
        if (! registered)
        {
            jassertfalse;
            return false;
        }

        LuaClassBinder<LuaMemoryBlock>::push (L, new LuaMemoryBlock (CFDataGetBytePtr ((CFDataRef) value), (size_t) length), true);
        return true;
    }

    if (kind == CFNumberGetTypeID())
    {
        // Numbers cross as doubles, so a 64-bit integer beyond 2^53 may be rounded:
        // 9007199254740993 arrives as 9007199254740992.
        double number = 0;
        CFNumberGetValue ((CFNumberRef) value, kCFNumberDoubleType, &number);
        if (CFNumberGetType ((CFNumberRef) value) == kCFNumberCharType)
            lua_pushboolean (L, (int) number != 0);
        else
            lua_pushnumber (L, number);
        return true;
    }

    if (kind == CFDateGetTypeID())
    {
        pushText (L, QLCFDate ((CFDateRef) value).format (false));
        return true;
    }

    if (kind == CFDictionaryGetTypeID())
    {
        // The wrapper takes over the new copy and releases it on leaving this block. Its
        // getAllKeys leaves out the empty key, so an entry under that key does not reach Lua.
        QLCFDictionary copy (CFDictionaryCreateMutableCopy (kCFAllocatorDefault, 0, (CFDictionaryRef) value));
        const auto keys = copy.getAllKeys();
        lua_createtable (L, 0, 0);
        const bool room = lua_checkstack (L, keys.size() + 5);
        QL_DEBUG_ASSERT (room);
        juce::ignoreUnused (room);

        for (auto& key : keys)
            if (pushValue (copy.getValue (key), L, keepEmptyStrings, nullAsNil, depth + 1))
                lua_setfield (L, -2, key.toRawUTF8());
        return true;
    }

    if (kind == CFArrayGetTypeID())
    {
        lua_createtable (L, 0, 0);
        int index = 0;
        const CFIndex count = CFArrayGetCount ((CFArrayRef) value);
        for (CFIndex i = 0; i < count; ++i)
            if (pushValue (CFArrayGetValueAtIndex ((CFArrayRef) value, i), L, keepEmptyStrings, nullAsNil, depth + 1))
                lua_rawseti (L, -2, ++index);
        return true;
    }

    if (kind == CFNullGetTypeID())
    {
        if (nullAsNil)
        {
            lua_pushnil (L);
            return true;
        }

        lua_getglobal (L, "ql");
        if (lua_istable (L, -1))
        {
            lua_getfield (L, -1, "null");
        }
        else
        {
            QL_DEBUG_ASSERT_FALSE;
            lua_pushnil (L);
        }
        // Removes what the global lookup pushed, table or not, so that just the null value or nil
        // stays on the stack.
        lua_remove (L, -2);
        return true;
    }

    if (kind == CFBooleanGetTypeID())
    {
        lua_pushboolean (L, CFBooleanGetValue ((CFBooleanRef) value));
        return true;
    }

    QL_DEBUG_ASSERT_FALSE;   // a URL or another kind that has no Lua form
    return false;
}

//==============================================================================
/** State of one conversion from Lua: the markers looked up once, and a pending type error. */
struct FromLua
{
    // The marker fields are absolute stack indexes, valid only until cfValueFromLua resets the
    // stack top. The conversion must therefore never pop below them.
    lua_State* L;
    int qlNull = 0;               // stack index of ql.null (or nil)
    int blockMeta = 0;            // registry metatables, or nil
    int yajlNullMeta = 0;
    int qlNullMeta = 0;
    int errorRef = LUA_NOREF;     // userdata without a metatable, kept until the error is raised

    // Both methods read the value on top of the stack and leave it there. convert never returns
    // null; convertValue does so for a value to be left out.
    CFTypeRef convert (int depth);
    CFTypeRef convertValue (bool asArrayElement, int depth);
};

CFNumberRef makeNumber (lua_Number n)
{
    // NaN, fractions and magnitudes from 2^63 up, infinity included, stay doubles, because casting
    // them to a 64-bit integer would be undefined or lose the fraction. So 3.0 is stored as the
    // integer 3 and 2.5 as a double.
    if (std::isnan (n) || std::floor (n) != n || std::abs (n) >= 9.2233720368547758e18)
        return CFNumberCreate (kCFAllocatorDefault, kCFNumberDoubleType, &n);
    const long long whole = (long long) std::floor (n);
    return CFNumberCreate (kCFAllocatorDefault, kCFNumberLongLongType, &whole);
}

// Returns a new reference, kCFNull (retained) for null, or nullptr for "ignore".
CFTypeRef FromLua::convertValue (bool asArrayElement, int depth)
{
    switch (lua_type (L, -1))
    {
        case LUA_TBOOLEAN:
        {
            const bool b = lua_toboolean (L, -1) != 0;
            if (asArrayElement)
                return CFRetain (b ? kCFBooleanTrue : kCFBooleanFalse);
            // Inside a record a boolean is stored as the integer 1 or 0; only array elements stay
            // booleans.
            const int i = b ? 1 : 0;
            return CFNumberCreate (kCFAllocatorDefault, kCFNumberIntType, &i);
        }

        case LUA_TNUMBER:
            return makeNumber (lua_tonumber (L, -1));

        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* bytes = lua_tolstring (L, -1, &length);
            // An empty Lua string becomes null, in records and arrays alike.
            if (length == 0)
                return CFRetain (kCFNull);

            bool isText = false;
            const auto text = luaStringToText (L, -1, &isText);
            // Bytes that do not count as text are kept as data in a record, but an array element
            // is always made a string.
            if (isText || asArrayElement)
                return createCFString (text);
            return CFDataCreate (kCFAllocatorDefault, reinterpret_cast<const UInt8*> (bytes), (CFIndex) length);
        }

        case LUA_TTABLE:
            // Tested before recursing, since ql.null is itself a table and would otherwise be
            // converted as one. If the marker is nil, no table equals it.
            if (lua_rawequal (L, -1, qlNull))
                return CFRetain (kCFNull);
            return convert (depth + 1);

        case LUA_TUSERDATA:
        {
            if (! lua_getmetatable (L, -1))
            {
                // Raised by the caller once everything made so far has been released.
                lua_pushvalue (L, -1);
                // luaL_ref pops the copy and keeps the userdata alive in the registry until the
                // error is raised. The set errorRef also ends the loops of the enclosing convert
                // calls.
                errorRef = luaL_ref (L, LUA_REGISTRYINDEX);
                return nullptr;
            }
            const bool isBlock = lua_rawequal (L, -1, blockMeta) != 0;
            // A metatable that is not registered was parked as nil, which never equals the table
            // on top.
            const bool isNull = lua_rawequal (L, -1, yajlNullMeta) || lua_rawequal (L, -1, qlNullMeta);
            lua_pop (L, 1);

            if (isBlock)
            {
                // The userdata holds a pointer to the block, and CFDataCreate copies the bytes, so
                // the result does not depend on Lua's garbage collector.
                auto* block = *static_cast<LuaMemoryBlock**> (lua_touserdata (L, -1));
                if (block == nullptr)
                    return nullptr;
                return CFDataCreate (kCFAllocatorDefault, static_cast<const UInt8*> (block->block.getData()),
                                     (CFIndex) block->block.getSize());
            }
            if (isNull)
                return CFRetain (kCFNull);
            QL_DEBUG_ASSERT_FALSE;
            return nullptr;
        }

        default:
            QL_DEBUG_ASSERT_FALSE;   // functions, threads and light userdata have no record form
            return nullptr;
    }
}

// Fills an array and a dictionary side by side and returns one of them, releasing the other. Too
// deep a nesting gives an empty dictionary in place of the inner table.
CFTypeRef FromLua::convert (int depth)
{
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    if (depth > maxTableDepth || ! lua_checkstack (L, 10))
    {
        QL_DEBUG_ASSERT_FALSE;
        return dict;
    }

    if (! lua_istable (L, -1))
    {
        juce::Logger::writeToLog (juce::String ("Cannot convert a Lua ") + lua_typename (L, lua_type (L, -1))
                                  + " to a record");
        QL_DEBUG_ASSERT_FALSE;
        return dict;
    }

    CFMutableArrayRef array = CFArrayCreateMutable (kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    const int table = lua_gettop (L);

    // First pass: a single key that is not a whole number makes the table a record. Only the value
    // is popped in each round, because lua_next needs the key to go on; leaving early must pop the
    // key as well.
    bool isArray = true;
    lua_pushnil (L);
    while (lua_next (L, table) != 0)
    {
        lua_pop (L, 1);
        if (lua_type (L, -1) != LUA_TNUMBER || std::floor (lua_tonumber (L, -1)) != lua_tonumber (L, -1))
        {
            isArray = false;
            lua_pop (L, 1);
            break;
        }
    }

    lua_pushnil (L);
    while (errorRef == LUA_NOREF && lua_next (L, table) != 0)
    {
        juce::String key;
        int index = 0;
        // The actual type is tested because reading a number key as a string would change it in
        // place and confuse lua_next.
        if (lua_type (L, -2) == LUA_TSTRING)
        {
            key = luaStringToText (L, -2);
        }
        else if (lua_type (L, -2) == LUA_TNUMBER)
        {
            if (isArray)
                index = (int) lua_tonumber (L, -2);
            else
            {
                QL_DEBUG_ASSERT_FALSE;   // a number key in a record
                // In a mixed table the number keys become text: {10, name = "x"} gives the keys
                // "1" and "name".
                key = juce::String ((int) lua_tonumber (L, -2));
            }
        }
        else
        {
            QL_DEBUG_ASSERT_FALSE;   // a key that is neither text nor number
        }

        const bool asArrayElement = key.isEmpty() && index >= 1;
        if (CFTypeRef value = convertValue (asArrayElement, depth))
        {
            if (asArrayElement)
                CFArrayAppendValue (array, value);
            else
            {
                CFStringRef cfKey = createCFString (key);
                CFDictionarySetValue (dict, cfKey, value);
                CFRelease (cfKey);
            }
            // The container has retained the value, so the reference from convertValue is given up
            // here; kCFNull was retained for this same release.
            CFRelease (value);
        }
        lua_pop (L, 1);
    }
    // Drops the key that is still on the stack when an error ended the loop early.
    lua_settop (L, table);

    // An empty table has no elements and so comes out as an empty dictionary, as does an
    // array-shaped one whose values were all ignored.
    if (CFArrayGetCount (array) > 0)
    {
        CFRelease (dict);
        return array;
    }
    CFRelease (array);
    return dict;
}
}

bool pushCFValueToLua (CFTypeRef value, lua_State* L, bool keepEmptyStrings, bool nullAsNil)
{
    return pushValue (value, L, keepEmptyStrings, nullAsNil, 0);
}

CFTypeRef cfValueFromLua (lua_State* L)
{
    const bool room = lua_checkstack (L, 10);
    QL_DEBUG_ASSERT (room);
    juce::ignoreUnused (room);

    const int top = lua_gettop (L);
    const int value = top;

    FromLua state { L };
    lua_getglobal (L, "ql");
    if (lua_istable (L, -1))
        lua_getfield (L, -1, "null");
    else
        lua_pushnil (L);
    lua_remove (L, -2);
    state.qlNull = lua_gettop (L);
    luaL_getmetatable (L, LuaMemoryBlock::luaTypeName);
    state.blockMeta = lua_gettop (L);
    luaL_getmetatable (L, "yajl.null.meta");
    state.yajlNullMeta = lua_gettop (L);
    luaL_getmetatable (L, "ql.null.meta");
    state.qlNullMeta = lua_gettop (L);

    // convert works on the top of the stack, so the value is copied above the markers.
    lua_pushvalue (L, value);
    CFTypeRef result = state.convert (0);
    lua_settop (L, top);

    if (state.errorRef != LUA_NOREF)
    {
        // Released before the raise, which does not return here. The registry slot can be freed
        // first too, because the userdata is by then back on the stack.
        CFRelease (result);
        lua_rawgeti (L, LUA_REGISTRYINDEX, state.errorRef);
        luaL_unref (L, LUA_REGISTRYINDEX, state.errorRef);
        luaL_checkudata (L, -1, LuaMemoryBlock::luaTypeName);   // raises: it has no metatable
        lua_settop (L, top);
        return CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks);
    }
    return result;
}
