/*
 * Runs Lua snippets against the sampler's registered functions and checks both directions: a value
 * set from a script arrives as a record in a control queue, a value read by a script comes out of
 * a ValueTree. The fixture registers the functions with pointers to its own tree and queue and
 * with slot 5. A test of the setter runs a script, drains the queue and looks at the records; a
 * test of the getter fills the tree first and compares the text a script returns.
 */
#include "../../SamplerTestSupport.h"
#include "LuaTestState.h"

#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/presets/lua/QLSamplerLua.h"

namespace
{
struct SamplerLuaFixture : public ::testing::Test
{
    LuaTestState lua;
    juce::ValueTree tree { "params" };
    QLSamplerControlQueue queue;
    std::vector<QLSamplerControlQueue::Record> records;

    SamplerLuaFixture()
    {
        registerSamplerLuaFunctions (lua, &tree, &queue, 5);
        // The table makes the colon call possible: sampler:set (key, value) passes the table
        // itself as a hidden first argument, which the setter expects.
        lua.run ("sampler = { set = samplerSetValue }");
    }

    void drain()
    {
        // Replaces the earlier records, so a test sees just what was pushed since the previous
        // drain.
        records.clear();
        queue.drain ([this] (const QLSamplerControlQueue::Record& r) { records.push_back (r); });
    }
};

TEST_F (SamplerLuaFixture, TheSetterPushesTheValueAsANumberWithTheSlotAndTheKeysHash)
{
    struct Case { const char* value; float expected; };
    // Text that reads as a number is converted; a flat table, nil and other text give 0 and still
    // push a record.
    const Case cases[] = { { "true", 1.0f }, { "false", 0.0f }, { "'0.5'", 0.5f }, { "0.25", 0.25f },
                           { "{ a = 1, [2] = 'x' }", 0.0f }, { "nil", 0.0f }, { "'high'", 0.0f } };
    for (const auto& c : cases)
    {
        ASSERT_EQ (lua.run (("sampler:set ('layer_gain', " + std::string (c.value) + ")").c_str()), "") << c.value;
        drain();
        ASSERT_EQ (records.size(), 1u) << c.value;
        EXPECT_EQ (records[0].slot, 5);
        EXPECT_EQ (records[0].idHash, juce::String ("layer_gain").hashCode());
        EXPECT_FLOAT_EQ (records[0].value, c.expected) << c.value;
        EXPECT_TRUE (records[0].notify);
    }
}

TEST_F (SamplerLuaFixture, AWrongCallRaisesInvalidParametersAndUnsupportedValuesAssert)
{
    // Called without the colon the first argument is the key and not the table, so the call is
    // refused and nothing is queued.
    EXPECT_THAT (lua.run ("samplerSetValue ('layer_gain', 1)"), ::testing::HasSubstr ("invalid parameters"));
    EXPECT_THAT (lua.run ("samplerGetTree ()"), ::testing::HasSubstr ("invalid parameters"));
    EXPECT_THAT (lua.run ("samplerGetTree ({})"), ::testing::HasSubstr ("invalid parameters"));
    drain();
    EXPECT_TRUE (records.empty());

    qltest::LogCapture log;
    EXPECT_EQ (lua.run ("sampler:set ('layer_gain', print)"), "");
    EXPECT_EQ (lua.run ("sampler:set ('layer_gain', { nested = {} })"), "");
    // The function and the nested table raise one assertion each, yet each call still pushes a
    // record with the value 0.
    EXPECT_EQ (qlsamplertest::countAssertions (log), 2);
    drain();
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0].value, 0.0f);
}

TEST_F (SamplerLuaFixture, GlobalsCannotRedirectTheSetter)
{
    // The setter's queue and slot are its own: globals of these names change nothing.
    ASSERT_EQ (lua.run ("fifo = io.stdout; layer = 7; sampler:set ('layer_pan', 1)"), "");
    drain();
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].slot, 5);

    // A userdata of another kind is never taken for the sampler's tree.
    EXPECT_THAT (lua.run ("samplerGetTree (io.stdout)"), ::testing::HasSubstr ("invalid parameters"));
}

TEST_F (SamplerLuaFixture, TheGetterGivesPropertiesArraysAsTablesFromOneAndNothingForMissingKeys)
{
    tree.setProperty ("layer_name", "Kick", nullptr);
    tree.setProperty ("layer_gain", 0.75, nullptr);
    tree.setProperty ("layer_on", true, nullptr);
    juce::Array<juce::var> list { 3, juce::var (juce::Array<juce::var> { "a", "b" }), "z" };
    tree.setProperty ("layer_list", list, nullptr);
    tree.setProperty ("layer_object", juce::var (new juce::DynamicObject()), nullptr);

    EXPECT_EQ (lua.eval ("return samplerGetValue ('layer_name')"), "Kick");
    EXPECT_EQ (lua.eval ("return tostring (samplerGetValue ('layer_gain'))"), "0.75");
    EXPECT_EQ (lua.eval ("return tostring (samplerGetValue ('layer_on'))"), "true");
    // The pieces are t[1] = 3, t[2][2] = "b", t[3] = "z" and the length 3, so the nested array
    // also counts from one.
    EXPECT_EQ (lua.eval ("local t = samplerGetValue ('layer_list') return t[1] .. t[2][2] .. t[3] .. #t"), "3bz3");
    EXPECT_EQ (lua.eval ("return tostring (samplerGetValue ('layer_object'))"), "nil");
    // select ('#', ...) counts the returned values, so "0" tells returning nothing from returning
    // nil. The object above does return a nil.
    EXPECT_EQ (lua.eval ("return tostring (select ('#', samplerGetValue ('missing')))"), "0");
    EXPECT_EQ (lua.eval ("return tostring (select ('#', samplerGetValue ('')))"), "0");
}

TEST_F (SamplerLuaFixture, TheTreePrintsAsIndentedXmlAlsoThroughItsToStringMethod)
{
    tree.setProperty ("layer_gain", 0.5, nullptr);
    tree.appendChild (juce::ValueTree ("fxorder"), nullptr);
    pushSamplerTree (lua, &tree);
    lua_setglobal (lua, "state");

    const auto text = lua.eval ("return samplerGetTree (state)");
    EXPECT_EQ (text, tree.toXmlString().toStdString());
    EXPECT_THAT (text, ::testing::StartsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_THAT (text, ::testing::HasSubstr ("\n  <fxorder/>"));
    EXPECT_EQ (lua.eval ("return state:toString ()"), text);
    // Lua's getmetatable gives a metatable's __metatable field when there is one, so false means
    // that scripts do not get the real metatable.
    EXPECT_EQ (lua.eval ("return tostring (getmetatable (state))"), "false");
}
}
