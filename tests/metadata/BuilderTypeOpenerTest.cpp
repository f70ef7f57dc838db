/*
 * Opens the qlbuilder type on a test Lua state and checks it from both sides: from C++ through the
 * return value and the stack, from Lua through small scripts. The checks cover a repeated open,
 * which must leave the stack and existing builders usable, and the two ways to construct a
 * builder.
 */
#include "LuaTestState.h"

#include "scripting/ui/builder/LuaComponentBuilder.h"

namespace
{
TEST (BuilderTypeOpenerTest, OpeningTwiceOnOneStateSucceedsAndLeavesTheStackAsItWas)
{
    LuaTestState L;
    lua_pushstring (L, "caller's value");
    const int top = lua_gettop (L);

    EXPECT_TRUE (LuaComponentBuilder::open (L));
    EXPECT_EQ (lua_gettop (L), top);
    EXPECT_TRUE (LuaComponentBuilder::open (L));
    EXPECT_EQ (lua_gettop (L), top);
    EXPECT_STREQ (lua_tostring (L, -1), "caller's value");
}

TEST (BuilderTypeOpenerTest, OpenedTypeConstructsBuildersByCallAndByNew)
{
    LuaTestState L;
    ASSERT_TRUE (LuaComponentBuilder::open (L));

    EXPECT_EQ (L.eval ("local called, made = qlbuilder(), qlbuilder.new()\n"
                       "return type (called) .. ' ' .. type (made) .. ' '\n"
                       "    .. tostring (getmetatable (called) == qlbuilder) .. ' '\n"
                       "    .. type (called.createView) .. ' ' .. tostring (called):match ('^qlbuilder %(')"),
               "userdata userdata true function qlbuilder (");
    // Collecting the builders runs the type's __gc without touching a view they never made.
    EXPECT_EQ (L.run ("collectgarbage ('collect')"), "");
}

TEST (BuilderTypeOpenerTest, OpeningAgainKeepsBuildersMadeBefore)
{
    LuaTestState L;
    ASSERT_TRUE (LuaComponentBuilder::open (L));
    // A global, because a local would end with this script and be out of reach of the eval below.
    ASSERT_EQ (L.run ("earlier = qlbuilder()"), "");

    ASSERT_TRUE (LuaComponentBuilder::open (L));

    EXPECT_EQ (L.eval ("return type (earlier.register) .. ' ' .. type (qlbuilder().createView)"),
               "function function");
}
} // namespace
