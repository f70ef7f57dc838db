/*
 * Passes values between Core Foundation and Lua in both directions and checks what becomes of each
 * kind. Towards Lua, a record is pushed as a table and then described by a small script or read
 * through the stack; from Lua, an expression is evaluated and the value on top of the stack is
 * converted and inspected. The directions are not mirror images: an empty string is left out of a
 * pushed record, yet one found in a table is stored as null. The helpers work on the top of the
 * stack, so the order of push, convert and pop matters.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFLuaConversion.h"
#include "foundation/values/QLCFString.h"
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFURL.h"
#include "scripting/modules/LuaMemoryBlock.h"
#include "scripting/modules/LuaModules.h"

namespace
{
// Owns one interpreter with the standard libraries and the program's modules loaded, and closes it
// at the end of the test.
struct Lua
{
    Lua()  { luaL_openlibs (L); registerLuaModules (L); }
    ~Lua() { lua_close (L); }

    /** Runs "return <expression>" and leaves the one result on the stack. */
    void push (const char* expression)
    {
        const auto chunk = std::string ("return ") + expression;
        // A failed ASSERT leaves only this function; the calling test goes on with the error
        // message on the stack in place of the value.
        ASSERT_EQ (luaL_dostring (L, chunk.c_str()), 0) << lua_tostring (L, -1);
    }

    /** Calls f (a global function taking one table) with the value on top and returns its string result. */
    std::string callWithTop (const char* function)
    {
        lua_getglobal (L, function);
        // lua_pcall wants the function below its argument, but the value was there first, so the
        // function is moved under it.
        lua_insert (L, -2);
        if (lua_pcall (L, 1, 1, 0) != 0)
            return std::string ("error: ") + lua_tostring (L, -1);
        // Copied before the pop, because Lua may free the string once it is off the stack. On
        // success the value and the result are both gone, which the check for an empty stack
        // relies on.
        std::string result = lua_tostring (L, -1);
        lua_pop (L, 1);
        return result;
    }

    // Set before the constructor's body runs, so the libraries can be opened there.
    lua_State* L = luaL_newstate();
};

// Gives a table as one line of key=type:value entries. The keys are sorted as text because pairs()
// has no fixed order, and tonumber turns "1" back into the number so the lookup finds array
// elements. Nested tables are described the same way inside braces.
const char* const describe = R"(
    function describe(t)
        local keys = {}
        for k in pairs(t) do keys[#keys + 1] = tostring(k) end
        table.sort(keys)
        local out = {}
        for _, k in ipairs(keys) do
            local v = t[tonumber(k) or k]
            local text = type(v) == 'table' and ('{' .. describe(v) .. '}') or (type(v) .. ':' .. tostring(v))
            if type(v) == 'userdata' then text = 'userdata' end
            out[#out + 1] = k .. '=' .. text
        end
        return table.concat(out, ' ')
    end)";

// Converts the value on top and then pops it, so the stack is as deep afterwards as before and the
// record must not depend on it.
QLCFDictionary recordFromLua (Lua& lua, const char* expression)
{
    lua.push (expression);
    QLCFDictionary record (lua.L);
    lua_pop (lua.L, 1);
    return record;
}
}

TEST (QLCFLuaConversion, PushToLuaLeavesOutEmptyStringsEmptyDataAndNulls)
{
    Lua lua;
    ASSERT_EQ (luaL_dostring (lua.L, describe), 0);

    QLCFArray list;
    list.appendString ("x");
    list.appendString ("");
    list.appendString ("y");

    QLCFDictionary record;
    record.setString ("", "a");
    record.setNull ("b");
    record.setInt (1, "c");
    record.setArray (list, "list");
    record.setData (juce::MemoryBlock(), "emptydata");
    record.setString (juce::String::fromUTF8 ("a\xc2\xa0" "b"), "nbsp");
    record.setDouble (2.5, "real");
    record.setBool (true, "flag");
    const char c = 1;
    // Numbers of the char type are pushed as booleans, so this 1 arrives as true while the int 1
    // under "c" stays a number.
    CFNumberRef charNumber = CFNumberCreate (kCFAllocatorDefault, kCFNumberCharType, &c);
    record.setValue (charNumber, "char");
    // Released before the push, so the record has to hold a reference of its own.
    CFRelease (charNumber);

    ASSERT_TRUE (record.pushToLua (lua.L, false));
    // The list closes up over its empty string: "y" gets index 2 and leaves no hole at which
    // ipairs would stop. The no-break space arrives as a plain one.
    EXPECT_EQ (lua.callWithTop ("describe"),
               "c=number:1 char=boolean:true flag=boolean:true list={1=string:x 2=string:y} nbsp=string:a b real=number:2.5");
    EXPECT_EQ (lua_gettop (lua.L), 0);
}

TEST (QLCFLuaConversion, PushedDataBecomesMemoryBlockAndNullCanBeQLNull)
{
    qltest::ScopedTimeZone utc ("UTC");
    Lua lua;
    QLCFDictionary record;
    record.setData (juce::MemoryBlock ("\x00\xff", 2), "bytes");
    record.setDate (juce::Time (2019, 4, 3, 10, 20, 30, 0, false), "when");

    ASSERT_TRUE (record.pushToLua (lua.L, false));
    lua_getfield (lua.L, -1, "bytes");
    auto* block = LuaClassBinder<LuaMemoryBlock>::test (lua.L, -1);
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->block, juce::MemoryBlock ("\x00\xff", 2));
    // The memory block still lies on top, so the record's table is now at -2.
    lua_getfield (lua.L, -2, "when");
    EXPECT_STREQ (lua_tostring (lua.L, -1), "2019-05-03 10:20:30 +0000");
    lua_settop (lua.L, 0);

    ASSERT_TRUE (pushCFValueToLua (kCFNull, lua.L, false, false));
    lua_getglobal (lua.L, "ql");
    lua_getfield (lua.L, -1, "null");
    // Index 1 is the null pushed above, the stack having been cleared before it. lua_rawequal
    // compares identity without calling a metamethod.
    EXPECT_TRUE (lua_rawequal (lua.L, 1, -1));
    lua_settop (lua.L, 0);

    // The last argument chooses the form of a null: ql.null when false, nil when true. Both count
    // as pushed.
    EXPECT_TRUE (pushCFValueToLua (kCFNull, lua.L, false, true));
    EXPECT_TRUE (lua_isnil (lua.L, -1));
    lua_settop (lua.L, 0);

    QLCFString empty ("");
    // With the third argument false an empty string is refused and nothing is pushed; with true it
    // arrives as "".
    EXPECT_FALSE (pushCFValueToLua (empty.getStringRef(), lua.L, false, true));
    EXPECT_TRUE (pushCFValueToLua (empty.getStringRef(), lua.L, true, true));
    EXPECT_STREQ (lua_tostring (lua.L, -1), "");
}

TEST (QLCFLuaConversion, TableShapesBecomeArraysOrRecords)
{
    Lua lua;

    lua.push ("{1, 2.5, true}");
    // The caller owns the value returned and releases it after the checks.
    CFTypeRef array = cfValueFromLua (lua.L);
    lua_pop (lua.L, 1);
    ASSERT_EQ (CFGetTypeID (array), CFArrayGetTypeID());
    ASSERT_EQ (CFArrayGetCount ((CFArrayRef) array), 3);
    auto* first = (CFNumberRef) CFArrayGetValueAtIndex ((CFArrayRef) array, 0);
    // Lua calls both 1 and 2.5 a number; the whole one is stored as a 64-bit integer and the other
    // as a double.
    EXPECT_EQ (CFNumberGetType (first), kCFNumberLongLongType);
    EXPECT_EQ (CFNumberGetType ((CFNumberRef) CFArrayGetValueAtIndex ((CFArrayRef) array, 1)), kCFNumberDoubleType);
    // A boolean stays a boolean inside an array, but as a member of a record it turns into the int
    // 1 or 0, as checked further down.
    EXPECT_EQ (CFArrayGetValueAtIndex ((CFArrayRef) array, 2), (CFTypeRef) kCFBooleanTrue);
    CFRelease (array);

    lua.push ("{'s', '', {k = 1}, ql.null}");
    array = cfValueFromLua (lua.L);
    lua_pop (lua.L, 1);
    ASSERT_EQ (CFGetTypeID (array), CFArrayGetTypeID());
    ASSERT_EQ (CFArrayGetCount ((CFArrayRef) array), 4);
    // The empty string becomes null and is not dropped, so the later elements keep their places
    // and the count is 4.
    EXPECT_EQ (CFArrayGetValueAtIndex ((CFArrayRef) array, 1), (CFTypeRef) kCFNull);
    // The array still owns this element, so the wrapper is given a reference of its own by the
    // retain.
    QLCFDictionary nested ((CFMutableDictionaryRef) CFRetain (CFArrayGetValueAtIndex ((CFArrayRef) array, 2)));
    EXPECT_EQ (nested.getValueType ("k"), 5);
    EXPECT_EQ (nested.getInt64 ("k"), 1);
    EXPECT_EQ (CFArrayGetValueAtIndex ((CFArrayRef) array, 3), (CFTypeRef) kCFNull);
    CFRelease (array);

    auto flags = recordFromLua (lua, "{x = true, y = false, n = ql.null, e = '', f = print}");
    EXPECT_EQ (flags.getValueType ("x"), 5);
    EXPECT_EQ (CFNumberGetType ((CFNumberRef) flags.getValue ("x")), kCFNumberIntType);
    // A default of -1 tells a stored 0 or 1 from a missing key.
    EXPECT_EQ (flags.getInt ("x", -1), 1);
    EXPECT_EQ (flags.getInt ("y", -1), 0);
    EXPECT_TRUE (flags.isNull ("n"));
    EXPECT_TRUE (flags.isNull ("e"));
    // A function has no counterpart and its key is left out, unlike the null and the empty string,
    // which are stored as null.
    EXPECT_FALSE (flags.hasKey ("f"));

    // One named key is enough to make the table a record, and the numeric key 1 then becomes the
    // text "1".
    auto mixed = recordFromLua (lua, "{[1] = 'a', name = 'b'}");
    EXPECT_EQ (mixed.count(), 2);
    EXPECT_EQ (mixed.getString ("1", {}), "a");
    EXPECT_EQ (mixed.getString ("name", {}), "b");

    EXPECT_EQ (recordFromLua (lua, "{}").count(), 0);

    auto zeroKey = recordFromLua (lua, "{[0] = 'z'}");   // an array shape that gives no element
    EXPECT_EQ (zeroKey.count(), 1);
    EXPECT_EQ (zeroKey.getString ("", {}), "z");
}

TEST (QLCFLuaConversion, BytesThatAreNoTextBecomeDataInRecordsAndTextInArrays)
{
    Lua lua;
    // The doubled backslashes leave the escapes to Lua, which makes the bytes ff fe. Neither can
    // occur in UTF-8, while \195\169 is a valid two-byte character and stays text.
    auto record = recordFromLua (lua, "{raw = '\\255\\254', block = qlmemoryblock('ab'), yes = '\\195\\169'}");
    EXPECT_EQ (record.getValueType ("raw"), 2);
    // getString gives hex for data that is not text; the block below holds readable bytes and
    // comes back as "ab".
    EXPECT_EQ (record.getString ("raw", {}), "fffe");
    EXPECT_EQ (record.getValueType ("block"), 2);
    EXPECT_EQ (record.getString ("block", {}), "ab");
    EXPECT_EQ (record.getString ("yes", {}), juce::String::fromUTF8 ("\xc3\xa9"));

    lua.push ("{'\\255\\254'}");
    CFTypeRef array = cfValueFromLua (lua.L);
    lua_pop (lua.L, 1);
    ASSERT_EQ (CFGetTypeID (array), CFArrayGetTypeID());
    EXPECT_EQ (CFGetTypeID (CFArrayGetValueAtIndex ((CFArrayRef) array, 0)), CFStringGetTypeID());
    CFRelease (array);
}

TEST (QLCFLuaConversion, NonTableGivesEmptyRecordAndLogsItsType)
{
    qltest::LogCapture log;
    Lua lua;
    auto record = recordFromLua (lua, "'text'");
    EXPECT_EQ (record.count(), 0);
    EXPECT_TRUE (log.contains ("string"));
}

TEST (QLCFLuaConversion, UserdataWithoutMetatableRaisesTypeErrorInScript)
{
    Lua lua;
    // The conversion runs in a C function called through pcall because it may raise a Lua error.
    // Outside a protected call such an error would end the process.
    lua_pushcfunction (lua.L, [] (lua_State* L) -> int
    {
        QLCFDictionary record (L);
        lua_pushinteger (L, (lua_Integer) record.count());
        return 1;
    });
    lua_setglobal (lua.L, "toRecord");

    // newproxy(false) makes a userdata without a metatable and newproxy(true) one with an empty
    // metatable. Only the first raises the error.
    const char* chunk = "local ok, e = pcall(toRecord, {a = 1, b = newproxy(false)}) return tostring(ok) .. ' ' .. e";
    ASSERT_EQ (luaL_dostring (lua.L, chunk), 0);
    const std::string message = lua_tostring (lua.L, -1);
    EXPECT_EQ (message.rfind ("false ", 0), 0u) << message;
    EXPECT_NE (message.find ("qlmemoryblock expected, got userdata"), std::string::npos) << message;
    lua_settop (lua.L, 0);

    ASSERT_EQ (luaL_dostring (lua.L, "return toRecord({a = 1, b = newproxy(true)})"), 0);   // has a metatable: ignored
    EXPECT_EQ (lua_tointeger (lua.L, -1), 1);
}

TEST (QLCFLuaConversion, SelfHoldingTableDoesNotRecurseForever)
{
    Lua lua;
    lua.push ("(function() local t = {a = 1} t.self = t return t end)()");
    // Reaching the next line is the main point: a conversion that followed t.self without end
    // would overflow the stack. What "self" turns into is left open.
    QLCFDictionary record (lua.L);
    EXPECT_EQ (record.getInt ("a", 0), 1);
}

TEST (QLCFLuaConversion, RecordMadeFromArrayTableHoldsTheArray)
{
    Lua lua;
    ASSERT_EQ (luaL_dostring (lua.L, describe), 0);
    auto record = recordFromLua (lua, "{'a', 'b'}");
    // The record holds an array in place of members, so it counts none and finds no key "1", yet
    // pushing it gives the elements back.
    EXPECT_EQ (record.count(), 0);
    EXPECT_FALSE (record.hasKey ("1"));

    ASSERT_TRUE (record.pushToLua (lua.L, false));
    EXPECT_EQ (lua.callWithTop ("describe"), "1=string:a 2=string:b");
}

TEST (QLCFLuaConversion, ValuesWithoutLuaFormPushNothing)
{
    lua_State* bare = luaL_newstate();   // qlmemoryblock not registered
    QLCFData bytes (juce::String ("ab"));
    EXPECT_FALSE (pushCFValueToLua (bytes.getDataRef(), bare, false, true));
    QLCFURL url (juce::String ("http://example.com/a"));
    EXPECT_FALSE (pushCFValueToLua (url.getURLRef(), bare, false, true));
    EXPECT_FALSE (pushCFValueToLua (nullptr, bare, false, true));
    // A false result promises an untouched stack, so a caller has nothing to pop.
    EXPECT_EQ (lua_gettop (bare), 0);
    lua_close (bare);
}
