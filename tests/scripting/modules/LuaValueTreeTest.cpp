/*
 * Checks the Lua class that wraps a juce::ValueTree: its constructor forms, its argument errors,
 * its methods and who deletes the wrapper. Scripts build trees, and the tests inspect them either
 * through a C++ handle taken from the Lua stack or as XML text parsed again.
 */
#include "LuaTestState.h"

#include "scripting/modules/LuaValueTree.h"

namespace
{
// Runs the chunk and returns the tree it leaves on top. Another type of value gives an invalid
// tree, so the caller's expectations fail instead of a null pointer being read.
juce::ValueTree treeOf (LuaTestState& lua, const char* chunk)
{
    EXPECT_EQ (lua.run (chunk), "");
    auto* object = LuaClassBinder<LuaValueTree>::test (lua, -1);
    // ValueTree is a counted handle to a shared node, so this copy stays usable after the stack is
    // cleared and the wrapper is collected.
    juce::ValueTree result = object != nullptr ? object->tree : juce::ValueTree();
    lua_settop (lua.L, 0);
    return result;
}
}

TEST (LuaValueTree, ConstructorTakesTypeAndOptionalProperties)
{
    LuaTestState lua;

    auto preset = treeOf (lua, "return qlvaluetree('preset', {a = 1, [2] = 'b'})");
    EXPECT_EQ (preset.getType().toString(), "preset");
    EXPECT_EQ ((int) preset["a"], 1);
    EXPECT_EQ (preset["2"].toString(), "b");

    EXPECT_EQ (treeOf (lua, "return qlvaluetree:new('item')").getType().toString(), "item");
    EXPECT_EQ (treeOf (lua, "return qlvaluetree(42)").getType().toString(), "42");
    // With a third argument the property table is not applied.
    EXPECT_EQ (treeOf (lua, "return qlvaluetree('x', {a = 1}, 3)").getNumProperties(), 0);
}

TEST (LuaValueTree, WrongArgumentsRaiseInvalidParameters)
{
    LuaTestState lua;
    const char* const chunks[] = {
        "qlvaluetree()",
        "qlvaluetree({})",
        "qlvaluetree('')",
        "qlvaluetree('t'):setProperties(5)",
        "qlvaluetree('t'):setProperty('only')",
    };
    for (auto* chunk : chunks)
        EXPECT_EQ (lua.run (chunk), "invalid parameters") << chunk;

    // A wrong object type is caught by the binder's own check, which names the expected class
    // instead of saying "invalid parameters".
    EXPECT_NE (lua.run ("qlvaluetree('t'):addChild({})").find ("qlvaluetree expected, got table"), std::string::npos);
    EXPECT_NE (lua.run ("qlvaluetree.toXML()").find ("qlvaluetree expected, got no value"), std::string::npos);
}

TEST (LuaValueTree, MethodsSetPropertiesAddSharedChildrenAndWriteXml)
{
    LuaTestState lua;
    const auto xml = lua.eval (R"(
        local root = qlvaluetree('root')
        local child = qlvaluetree('child')
        root:setProperty('gain', 0.5)
        root:setProperties({name = 'n', list = {1, 2}})
        root:addChild(child)
        child:setProperty('late', 'yes')      -- the child shares its node with the tree
        return root:toXML())");

    // Parsing the text keeps the test independent of attribute order and layout.
    auto parsed = juce::parseXML (juce::String (xml));
    ASSERT_NE (parsed, nullptr) << xml;
    EXPECT_EQ (parsed->getTagName(), "root");
    EXPECT_EQ (parsed->getStringAttribute ("gain"), "0.5");
    EXPECT_EQ (parsed->getStringAttribute ("name"), "n");
    ASSERT_EQ (parsed->getNumChildElements(), 1);
    EXPECT_EQ (parsed->getChildElement (0)->getStringAttribute ("late"), "yes");

    EXPECT_EQ (lua.eval ("return type(qlvaluetree('t'):getValueTree())"), "userdata");
    EXPECT_EQ (lua.eval ("return tostring(qlvaluetree('t'))").rfind ("qlvaluetree (", 0), 0u);
}

TEST (LuaValueTree, ProgramOwnedTreeSurvivesGarbageCollection)
{
    LuaTestState lua;
    auto* kept = new LuaValueTree (juce::ValueTree ("native"));
    LuaClassBinder<LuaValueTree>::push (lua, kept, false);
    lua_setglobal (lua.L, "t");

    EXPECT_EQ (lua.run ("t:setProperty('x', 1) t = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ ((int) kept->tree["x"], 1);
    // Pushed with false, the wrapper was left alone by the collector, so the test deletes it.
    delete kept;
}
