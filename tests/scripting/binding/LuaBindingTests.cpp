/*
 * Runs small Lua scripts against two class binders and compares the returned text with what the
 * bound C++ objects should give. A test class tallies its constructions, destructions and method
 * calls in static counters, and a subclass is bound under a second name. The counters are shared
 * by the whole program, so each test zeroes them first, registers its classes in a fresh Lua state
 * and later reads them to see what was deleted or whether a method ran.
 */
#include "LuaTestState.h"

#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaSimpleClassBinder.h"

namespace
{
/** A counted class of the tests' own, bound both ways. */
struct Counter
{
    static int live;
    static int destroyed;
    static int calls;

    explicit Counter (int v) : value (v)  { ++live; }
    virtual ~Counter()                    { --live; ++destroyed; }

    int get (lua_State* L)  { ++calls; lua_pushinteger (L, value); return 1; }
    // The operand sits at index 1, so the receiver must be off the stack before the call: in
    // c:add(1) this reads 1, not c.
    int add (lua_State* L)  { ++calls; value += (int) luaL_checkinteger (L, 1); return 0; }

    int value;

    static Counter* constructFromLua (lua_State* L, const char*& error)
    {
        // Arguments are read (and rejected) before anything is allocated.
        const int start = (int) luaL_checkinteger (L, 1);
        // A refusal allocates nothing, and the script receives exactly this text as its error
        // value, with no position in front of it.
        if (start < 0)
        {
            error = "negative start";
            return nullptr;
        }
        return new Counter (start);
    }

    static const char* const luaTypeName;
    static const LuaMethodEntry<Counter> luaMethods[];
};

int Counter::live = 0;
int Counter::destroyed = 0;
int Counter::calls = 0;
const char* const Counter::luaTypeName = "qlcounter";
const LuaMethodEntry<Counter> Counter::luaMethods[] = {
    { "get", &Counter::get },
    { "value", &Counter::get },
    { "add", &Counter::add },
    { nullptr, nullptr },
};

/** The same class under the reduced binding. */
struct ScannerLike : public Counter
{
    using Counter::Counter;

    static ScannerLike* constructFromLua (lua_State* L, const char*&)
    {
        // lua_tointeger gives 0 for a value that is not a number instead of raising, so this
        // constructor never refuses its arguments.
        return new ScannerLike (lua_gettop (L) >= 1 ? (int) lua_tointeger (L, 1) : 0);
    }

    static const char* const luaTypeName;
    static const LuaMethodEntry<ScannerLike> luaMethods[];
    int get (lua_State* L)  { return Counter::get (L); }
};

const char* const ScannerLike::luaTypeName = "qlscannerlike";
const LuaMethodEntry<ScannerLike> ScannerLike::luaMethods[] = {
    { "get", &ScannerLike::get },
    { nullptr, nullptr },
};

void resetCounts()
{
    Counter::live = 0;
    Counter::destroyed = 0;
    Counter::calls = 0;
}
}

TEST (LuaBinding, ConstructorsMethodsAndScriptAddedMethods)
{
    resetCounts();
    {
        LuaTestState lua;
        LuaClassBinder<Counter>::registerClass (lua);

        EXPECT_EQ (lua.eval ("local a, b = qlcounter(2), qlcounter:new(5) return a:get() .. ',' .. b:value()"), "2,5");
        // A function stored in the class table is found through objects too: 4 plus 1 is 5, and
        // twice gives 10.
        EXPECT_EQ (lua.eval ("function qlcounter.twice(self) return self:get() * 2 end "
                             "local c = qlcounter(4) c:add(1) return tostring(c:twice())"), "10");
        EXPECT_EQ (lua.eval ("return tostring(getmetatable(qlcounter(1)) == qlcounter)"), "true");
        EXPECT_EQ (lua.eval ("return tostring(qlcounter(1)):sub(1, 11)"), "qlcounter (");
        EXPECT_EQ (lua.eval ("return tostring(tostring(qlcounter(1)) ~= tostring(qlcounter(1)))"), "true");
    }
    // Objects the collector had not yet reached are deleted when the state closes at the end of
    // the block, so the balance is checked only here.
    EXPECT_EQ (Counter::live, 0);
}

TEST (LuaBinding, MethodWithoutReceiverRaisesTheTypeErrorAndRunsNothing)
{
    resetCounts();
    LuaTestState lua;
    LuaClassBinder<Counter>::registerClass (lua);
    LuaClassBinder<ScannerLike>::registerClass (lua);

    const auto noReceiver = lua.eval ("local ok, e = pcall(function() return qlcounter.get() end) return e");
    EXPECT_NE (noReceiver.find ("qlcounter expected, got no value"), std::string::npos) << noReceiver;
    // ScannerLike derives from Counter in C++, yet its userdata is refused as a receiver: the
    // check goes by the registered type, not by inheritance.
    const auto otherType = lua.eval ("local ok, e = pcall(function() return qlcounter.get(qlscannerlike(1)) end) return e");
    EXPECT_NE (otherType.find ("qlcounter expected, got userdata"), std::string::npos) << otherType;
    EXPECT_EQ (Counter::calls, 0);
}

TEST (LuaBinding, FailingConstructorLeavesNoObjectBehind)
{
    resetCounts();
    LuaTestState lua;
    LuaClassBinder<Counter>::registerClass (lua);

    EXPECT_EQ (lua.eval ("local ok, e = pcall(qlcounter, 'x') return tostring(ok)"), "false");
    EXPECT_EQ (lua.eval ("local ok, e = pcall(qlcounter, -1) return e"), "negative start");
    EXPECT_EQ (lua.run ("collectgarbage() collectgarbage()"), "");
    // The state is still open, so zero here cannot come from its closing: 'x' raises and -1 is
    // refused before anything is allocated.
    EXPECT_EQ (Counter::live, 0);
}

TEST (LuaBinding, OwnershipIsDecidedByTheFirstPush)
{
    resetCounts();
    auto* kept = new Counter (1);
    {
        LuaTestState lua;
        LuaClassBinder<Counter>::registerClass (lua);

        // Lua-owned first: a later program-owned push changes nothing, collection deletes it once.
        auto* luaOwned = new Counter (2);
        LuaClassBinder<Counter>::push (lua, luaOwned, true);
        LuaClassBinder<Counter>::push (lua, luaOwned, false);
        EXPECT_TRUE (lua_rawequal (lua.L, -1, -2));
        // Both stack slots refer to one userdata, and until they are cleared the collector cannot
        // take it.
        lua_settop (lua.L, 0);
        EXPECT_EQ (lua.run ("collectgarbage() collectgarbage()"), "");
        EXPECT_EQ (Counter::destroyed, 1);

        LuaClassBinder<Counter>::push (lua, kept, false);
        lua_setglobal (lua.L, "kept");
    }
    // Closing the state collected the program's object's userdata without deleting it.
    EXPECT_EQ (Counter::destroyed, 1);
    EXPECT_EQ (kept->value, 1);
    delete kept;
    EXPECT_EQ (Counter::live, 0);
}

TEST (LuaBinding, SimpleBinderMakesAFreshUserdataPerConstructionAndCollectionDeletes)
{
    resetCounts();
    {
        LuaTestState lua;
        LuaSimpleClassBinder<ScannerLike>::registerClass (lua);

        EXPECT_EQ (lua.eval ("local a, b = qlscannerlike(3), qlscannerlike:new(3) "
                             "return tostring(rawequal(a, b)) .. a:get() .. tostring(getmetatable(a) == qlscannerlike)"),
                   "false3true");
        EXPECT_EQ (lua.run ("collectgarbage() collectgarbage()"), "");
        // The locals a and b went out of reach when their chunk ended, so both are deleted; the
        // global held lasts until the state closes.
        EXPECT_EQ (Counter::destroyed, 2);
        EXPECT_EQ (lua.run ("held = qlscannerlike(1)"), "");
    }
    EXPECT_EQ (Counter::live, 0);
}
