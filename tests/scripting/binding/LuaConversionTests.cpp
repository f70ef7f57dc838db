#include "LuaTestState.h"

#include "scripting/binding/LuaUtils.h"

TEST (LuaConversions, StringPairArrayIsNullWithoutStringKeysAndTextsAsLuaPrintsThem)
{
    LuaTestState lua;
    ASSERT_EQ (lua.run ("return {}"), "");
    EXPECT_EQ (luaTableToStringPairArray (lua), nullptr);
    lua_settop (lua.L, 0);

    ASSERT_EQ (lua.run ("return {'skipped', Name = 'n', Rate = 1.5, Flag = true}"), "");
    auto pairs = luaTableToStringPairArray (lua);
    ASSERT_NE (pairs, nullptr);
    EXPECT_EQ (pairs->size(), 3);
    EXPECT_EQ ((*pairs)["name"], "n");
    EXPECT_EQ ((*pairs)["Rate"], "1.5");
    EXPECT_EQ ((*pairs)["Flag"], "");
    lua_settop (lua.L, 0);
}

TEST (LuaConversions, StringArrayWritesNumbersAsLuaDoesAndOtherValuesEmpty)
{
    LuaTestState lua;
    ASSERT_EQ (lua.run ("return {'a', 2, 0.5, true, {}}"), "");
    juce::StringArray strings { "old" };
    luaTableToStringArray (lua, strings);
    EXPECT_EQ (strings, juce::StringArray ({ "a", "2", "0.5", "", "" }));
    // The numbers were converted on copies: the table still holds numbers.
    EXPECT_EQ (lua.eval ("return 'x'"), "x");
    lua_rawgeti (lua.L, 1, 2);
    EXPECT_EQ (lua_type (lua.L, -1), LUA_TNUMBER);
    lua_settop (lua.L, 0);
}

TEST (LuaConversions, VarsAndTreesPushOneValueEach)
{
    LuaTestState lua;
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("k", juce::Array<juce::var> { 1, "two", 2.5 });
    pushVarAsLua (lua, juce::var (object.get()));
    pushVarAsLua (lua, juce::var());
    EXPECT_EQ (lua_gettop (lua.L), 2);
    EXPECT_TRUE (lua_isnil (lua.L, 2));
    lua_pop (lua.L, 1);
    lua_setglobal (lua.L, "o");
    EXPECT_EQ (lua.eval ("return o.k[1] .. o.k[2] .. o.k[3] .. #o.k"), "1two2.53");

    juce::ValueTree tree ("LIST");
    tree.setProperty ("name", "list", nullptr);
    tree.appendChild (juce::ValueTree ("ITEM").setProperty ("n", 1, nullptr), nullptr);
    tree.appendChild (juce::ValueTree ("ITEM").setProperty ("n", 2, nullptr), nullptr);
    pushValueTreeAsLuaTable (lua, tree);
    EXPECT_EQ (lua_gettop (lua.L), 1);
    lua_setglobal (lua.L, "t");
    EXPECT_EQ (lua.eval ("local fields = 0 for k in pairs(t[1]) do fields = fields + 1 end "
                         "return t.name .. #t .. fields .. t[1].ITEM.n .. t[2].ITEM.n .. tostring(t.LIST)"),
               "list2112nil");

    pushStringArrayAsLuaTable (lua, { "a", "b" });
    lua_setglobal (lua.L, "s");
    EXPECT_EQ (lua.eval ("return s[1] .. s[2] .. #s"), "ab2");
}

TEST (LuaConversions, XmlChildrenBecomeFieldsAndRepeatedTagsWrappersAtTheNextCount)
{
    LuaTestState lua;
    auto xml = juce::parseXML ("<ALBUM id='x'><NAME>Rain</NAME><EMPTY/>"
                               "<TRACK><TITLE>One</TITLE></TRACK><TRACK><TITLE>Two</TITLE></TRACK>"
                               "<INFO><YEAR>1999</YEAR></INFO></ALBUM>");
    ASSERT_NE (xml, nullptr);

    lua_newtable (lua.L);
    pushXmlChildrenAsLuaFields (lua, *xml);
    EXPECT_EQ (lua_gettop (lua.L), 1);
    lua_setglobal (lua.L, "album");
    // Named entries count too: NAME is entry one, so the TRACK wrappers go to [2] and [3].
    EXPECT_EQ (lua.eval ("return album.NAME .. album[2].TRACK.TITLE .. album[3].TRACK.TITLE .. album.INFO.YEAR "
                         ".. tostring(album.EMPTY) .. tostring(album.id) .. tostring(album[4])"),
               "RainOneTwo1999nilnilnil");
}

// Lua strings as text: well-formed UTF-8 as it is; bytes that are not (a five-byte form JUCE's
// own check lets through among them, a surrogate half, a zero byte) one Latin-1 character a byte.
TEST (LuaConversions, StringsAreTheirUTF8OnlyWhenWellFormedElseTheirBytesAsLatin1)
{
    struct Case { std::string bytes; bool valid; juce::String text; };
    const Case cases[] = {
        { "Door \xe2\x80\x93 Hinge \xe9\x9b\xa8 \xf0\x9f\x94\x94", true, juce::String::fromUTF8 ("Door \xe2\x80\x93 Hinge \xe9\x9b\xa8 \xf0\x9f\x94\x94") },
        { "a\xfb\xb4\xa7\xb2\xbc" "b", false, juce::String::fromUTF8 ("a\xc3\xbb\xc2\xb4\xc2\xa7\xc2\xb2\xc2\xbc" "b") },
        { "\xed\xa0\x80", false, juce::String::fromUTF8 ("\xc3\xad\xc2\xa0\xc2\x80") },
        { std::string ("ok\0\xe9", 4), false, juce::String::fromUTF8 ("ok\xc3\xa9") },
    };
    LuaTestState lua;
    for (const auto& c : cases)
    {
        lua_pushlstring (lua.L, c.bytes.data(), c.bytes.size());
        bool valid = ! c.valid;
        EXPECT_EQ (luaStringToText (lua.L, -1, &valid), c.text) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (valid, c.valid);
        lua_pop (lua.L, 1);
    }
}

// A document of many repeated elements (an iXML track list of tens of thousands) is read whole,
// each wrapper at its count; tags that differ only in letter case are one tag, as the framework
// compares them, and a text field set twice is one entry.
TEST (LuaConversions, ManyRepeatedTagsAreAllReadEachAtItsCount)
{
    constexpr int tracks = 64000;
    juce::MemoryOutputStream text;
    text << "<LIST><NAME>first</NAME><NAME>second</NAME>";
    for (int i = 1; i <= tracks; ++i)
        text << (i == 2 ? "<track>" : "<TRACK>") << "<N>" << i << "</N>" << (i == 2 ? "</track>" : "</TRACK>");
    text << "</LIST>";
    auto xml = juce::parseXML (text.toString());
    ASSERT_NE (xml, nullptr);

    LuaTestState lua;
    lua_newtable (lua.L);
    pushXmlChildrenAsLuaFields (lua, *xml);
    lua_setglobal (lua.L, "list");
    const auto chunk = "local entries = 0 for _ in pairs(list) do entries = entries + 1 end "
                       "return list.NAME .. ' ' .. entries .. ' ' .. list[2].TRACK.N .. ' ' .. list[3].track.N .. ' ' "
                       ".. list[" + juce::String (tracks + 1) + "].TRACK.N .. ' ' .. tostring(list.TRACK)";
    EXPECT_EQ (lua.eval (chunk.toRawUTF8()), "second " + std::to_string (tracks + 1) + " 1 2 " + std::to_string (tracks) + " nil");
}
