/*
 * Checks the binding layer between Lua and C++: the shared null value, module registration, object
 * ownership, and the conversion of Lua values to juce::var and juce::ValueTree. A test builds its
 * own state, leaves values on the Lua stack by running a chunk, and hands the state to the C++
 * function, which reads from the top. The converters leave their input in place, so the tests pop
 * it themselves. Calls meant to raise run inside lua_pcall.
 */
#include "LuaTestState.h"

#include "scripting/modules/LuaMemoryBlock.h"
#include "scripting/mainstate/QLLua.h"
#include "scripting/binding/LuaUtils.h"

namespace
{
// Runs the expression as a return statement and converts what it leaves on top. The conversion
// does not pop the value, so varOf does, and repeated calls start from the same stack height.
juce::var varOf (LuaTestState& lua, const char* expression)
{
    const auto chunk = std::string ("return ") + expression;
    EXPECT_EQ (lua.run (chunk.c_str()), "");
    auto result = luaValueToVar (lua);
    lua_pop (lua.L, 1);
    return result;
}

int cipherRegistrarCalls = 0;
// Claims one result but pushes nothing; the test that installs it still expects an empty stack.
int countingCipherRegistrar (lua_State*)  { ++cipherRegistrarCalls; return 1; }
}

TEST (LuaServices, QLNullPrintsAsNullAndEqualsOnlyItself)
{
    LuaTestState lua;
    EXPECT_EQ (lua.eval ("return tostring(ql.null)"), "null");
    EXPECT_EQ (lua.eval ("return type(ql.null)"), "table");
    // The second comparison is false because a fresh empty table is a different object from the
    // null table.
    EXPECT_EQ (lua.eval ("return tostring(ql.null == ql.null) .. tostring(ql.null == {})"), "truefalse");

    luaL_getmetatable (lua.L, "ql.null.meta");
    lua_getglobal (lua.L, "ql");
    lua_getfield (lua.L, -1, "null");
    ASSERT_TRUE (lua_getmetatable (lua.L, -1));
    // From the bottom the stack holds the registered metatable, ql, null and null's own metatable,
    // so -4 is the registered one.
    EXPECT_TRUE (lua_rawequal (lua.L, -1, -4));
    lua_settop (lua.L, 0);
}

TEST (LuaServices, RegisterLuaModulesLeavesStackAndCallsCipherHook)
{
    // The hook must be set before the state is built, because building the state registers the
    // modules. It is cleared straight afterwards so that states built by later tests do not raise
    // the count.
    setLuaCipherFunctionsRegistrar (countingCipherRegistrar);
    LuaTestState lua;
    setLuaCipherFunctionsRegistrar (nullptr);

    EXPECT_EQ (cipherRegistrarCalls, 1);
    EXPECT_EQ (lua_gettop (lua.L), 0);
    EXPECT_EQ (lua.eval ("return type(qlmemoryblock) .. type(qlvaluetree)"), "tabletable");
}

TEST (LuaServices, PushedObjectIsOneValueUntilCollectedAndOwnershipIsKept)
{
    LuaTestState lua;
    auto* owned = new LuaMemoryBlock ("ab", 2);

    EXPECT_EQ (LuaClassBinder<LuaMemoryBlock>::push (lua, owned, false), 1);
    // Asking for Lua ownership on a second push changes nothing: the same userdata comes back and
    // the first push's false still holds.
    LuaClassBinder<LuaMemoryBlock>::push (lua, owned, true);
    EXPECT_TRUE (lua_rawequal (lua.L, 1, 2));
    EXPECT_EQ (LuaClassBinder<LuaMemoryBlock>::check (lua, 1), owned);

    lua_setglobal (lua.L, "b");
    // setglobal took one copy; dropping the other leaves the global b as the script's reference,
    // so clearing b makes the value collectable.
    lua_settop (lua.L, 0);
    EXPECT_EQ (lua.eval ("return tostring(b)").rfind ("qlmemoryblock (", 0), 0u);
    // Lua finalizes a userdata in one full cycle and frees its memory in a later one, hence two
    // collections.
    EXPECT_EQ (lua.run ("b = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ (owned->block.getSize(), 2u);   // program-owned: still alive
    delete owned;

    // A null pointer counts as 0 results, yet nil is still left on the stack.
    EXPECT_EQ (LuaClassBinder<LuaMemoryBlock>::push (lua, nullptr), 0);
    EXPECT_TRUE (lua_isnil (lua.L, -1));
}

TEST (LuaServices, PushOfUnregisteredTypeRaisesMissingMetatable)
{
    // A bare state without the modules, so the class has no metatable to attach.
    lua_State* L = luaL_newstate();
    lua_pushcfunction (L, [] (lua_State* s) -> int
    {
        // Static, because the raised error leaves this function without reaching its return.
        static LuaMemoryBlock block;
        LuaClassBinder<LuaMemoryBlock>::push (s, &block, false);
        return 1;
    });
    ASSERT_NE (lua_pcall (L, 0, 1, 0), 0);
    EXPECT_STREQ (lua_tostring (L, -1), "qlmemoryblock missing metatable");
    lua_close (L);
}

TEST (LuaServices, MemoryBlockConstructorCopiesOneStringOrStartsEmpty)
{
    LuaTestState lua;
    // The embedded zero byte shows that the string's length is kept: 3 bytes, not 1. Two arguments
    // do not match the one-string form and give an empty block.
    ASSERT_EQ (lua.run ("return qlmemoryblock('a\\0b'), qlmemoryblock:new(), qlmemoryblock(1, 2)"), "");
    EXPECT_EQ (LuaClassBinder<LuaMemoryBlock>::check (lua, 1)->block, juce::MemoryBlock ("a\0b", 3));
    EXPECT_EQ (LuaClassBinder<LuaMemoryBlock>::check (lua, 2)->block.getSize(), 0u);
    EXPECT_EQ (LuaClassBinder<LuaMemoryBlock>::check (lua, 3)->block.getSize(), 0u);
    lua_settop (lua.L, 0);

    // The class table doubles as the metatable of its instances.
    EXPECT_EQ (lua.eval ("return tostring(getmetatable(qlmemoryblock()) == qlmemoryblock)"), "true");
    EXPECT_NE (lua.eval ("local ok, e = pcall(function() return qlvaluetree.toXML(qlmemoryblock()) end) return e")
                   .find ("bad argument #1 to 'toXML' (qlvaluetree expected, got userdata)"), std::string::npos);
}

TEST (LuaServices, LuaValueToVarConvertsByLuaType)
{
    LuaTestState lua;
    EXPECT_TRUE (varOf (lua, "3.0").isInt());
    EXPECT_EQ ((int) varOf (lua, "3.0"), 3);
    EXPECT_TRUE (varOf (lua, "3.5").isDouble());
    // NaN fails ordinary comparisons, so a whole-number check must not turn it into an int.
    EXPECT_TRUE (varOf (lua, "0/0").isDouble());
    // 2^40 is whole but too large for 32 bits, so it becomes an int64.
    EXPECT_TRUE (varOf (lua, "2^40").isInt64());
    EXPECT_TRUE (varOf (lua, "true").isBool());
    EXPECT_EQ (varOf (lua, "'\\195\\169t\\195\\169'").toString(), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
    EXPECT_TRUE (varOf (lua, "nil").isVoid());
    EXPECT_TRUE (varOf (lua, "qlmemoryblock()").isVoid());
    EXPECT_TRUE (varOf (lua, "print").isVoid());
    // A function inside an array makes the whole conversion fail, whereas an object keeps such an
    // entry as a void property.
    EXPECT_TRUE (varOf (lua, "{1, print}").isVoid());
}

TEST (LuaServices, TableWithFirstEntryIsArrayOfEveryEntryOtherwiseObject)
{
    LuaTestState lua;

    // An entry at key 1 selects the array form, and named entries are then appended as plain
    // values, so name is lost and 'x' becomes the third element.
    const auto array = varOf (lua, "{1, 2, name = 'x'}");
    ASSERT_TRUE (array.isArray());
    EXPECT_EQ (array.size(), 3);
    EXPECT_EQ (array[0].toString() + array[1].toString() + array[2].toString(), "12x");

    // Without key 1 the table becomes an object. Number keys turn into text and the boolean key is
    // dropped, so five entries give four properties.
    const auto object = varOf (lua, "{[2] = 'b', name = 'n', sub = {k = 1}, f = print, [true] = 1}");
    ASSERT_TRUE (object.isObject());
    auto* props = object.getDynamicObject();
    EXPECT_EQ (props->getProperties().size(), 4);
    EXPECT_EQ (object["2"].toString(), "b");
    EXPECT_EQ (object["name"].toString(), "n");
    EXPECT_EQ ((int) object["sub"]["k"], 1);
    EXPECT_TRUE (props->hasProperty ("f"));
    EXPECT_TRUE (object["f"].isVoid());

    juce::var untouched ("kept");
    lua_getglobal (lua.L, "print");
    // Failure is reported as returned text, and the output var keeps its former value.
    EXPECT_EQ (convertLuaValue (lua, untouched), "unable to parse object");
    EXPECT_EQ (untouched.toString(), "kept");
    lua_pop (lua.L, 1);
}

TEST (LuaServices, SelfHoldingTableFailsInsteadOfRecursingForever)
{
    LuaTestState lua;
    // The table is its own first element, so the conversion has to give up, and the result is
    // void.
    EXPECT_TRUE (varOf (lua, "(function() local t = {} t[1] = t return t end)()").isVoid());
}

TEST (LuaServices, LuaValueToVarOfEmptyStackRaises)
{
    LuaTestState lua;
    lua_pushcfunction (lua.L, [] (lua_State* s) -> int
    {
        lua_settop (s, 0);
        luaValueToVar (s);
        return 0;
    });
    ASSERT_NE (lua_pcall (lua.L, 0, 0, 0), 0);
    EXPECT_STREQ (lua_tostring (lua.L, -1), "pass in the object to parse");
}

TEST (LuaServices, TablePropertiesTakeStringKeysAndNumberKeysAsIntegerText)
{
    LuaTestState lua;
    ASSERT_EQ (lua.run ("return {a = 1, [2] = 'two', [3.7] = 'x', [true] = 'skip', f = print}"), "");

    juce::ValueTree all ("t");
    luaTableToValueTreeProperties (lua, all);
    EXPECT_EQ (all.getNumProperties(), 4);
    EXPECT_EQ ((int) all["a"], 1);
    // Number keys lose their fraction: 3.7 becomes "3", while the boolean key is skipped, which
    // leaves four of the five entries.
    EXPECT_EQ (all["2"].toString(), "two");
    EXPECT_EQ (all["3"].toString(), "x");
    EXPECT_TRUE (all.hasProperty ("f"));
    EXPECT_TRUE (all["f"].isVoid());

    juce::ValueTree stringKeys ("t");
    luaTableToTreeProperties (lua, stringKeys);
    // This variant takes string keys alone, so a and f remain. It can read the same table because
    // the call before it left the table on the stack.
    EXPECT_EQ (stringKeys.getNumProperties(), 2);
    EXPECT_FALSE (stringKeys.hasProperty ("2"));
    EXPECT_EQ (lua_gettop (lua.L), 1);
}

TEST (LuaServices, TableBelowIdentifierBecomesValueTreeOfStringKeys)
{
    LuaTestState lua;
    // The order matters: the table lies below and the identifier is on top.
    ASSERT_EQ (lua.run ("return {name = 'n', [1] = 'skipped', list = {1, 2}}, 'preset'"), "");
    const auto tree = luaTableToValueTree (lua);
    EXPECT_EQ (tree.getType().toString(), "preset");
    EXPECT_EQ (tree.getNumProperties(), 2);
    // A nested table becomes an array property, not child trees.
    EXPECT_EQ (tree["list"].size(), 2);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (lua_gettop (lua.L), 2);
    lua_settop (lua.L, 0);

    lua_pushcfunction (lua.L, [] (lua_State* s) -> int
    {
        lua_pushstring (s, "identifier only");
        luaTableToValueTree (s);
        return 0;
    });
    ASSERT_NE (lua_pcall (lua.L, 0, 0, 0), 0);
    EXPECT_STREQ (lua_tostring (lua.L, -1), "pass in the object to parse and the identifier");
}

TEST (LuaServices, MainStateHasTheCommonModules)
{
    lua_State* L = QLLua::getInstance()->getLuaState();
    ASSERT_EQ (QLLua::getInstance()->runString ("return tostring(ql.null) .. type(qlvaluetree) .. type(qlmemoryblock)"), 0);
    EXPECT_STREQ (lua_tostring (L, -1), "nulltabletable");
    // This state is shared by the whole process, so the result is popped to leave its stack as it
    // was.
    lua_pop (L, 1);
}
