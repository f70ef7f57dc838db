/*
 * Checks the yajl module from Lua, first the whole-value calls to_string and to_value, then the
 * streaming parser and generator. Scripts reduce their results to one string, so a single
 * comparison covers content and order.
 */
#include "LuaTestState.h"

TEST (LuaYajl, ValuesRoundTripThroughJsonText)
{
    LuaTestState lua;
    // A Lua table cannot hold nil, so yajl.null stands in for JSON null and keeps its place in the
    // list.
    EXPECT_EQ (lua.eval ("return yajl.to_string({1, 'two', true, yajl.null})"), "[1,\"two\",true,null]");
    // An empty table could be a list or an object; it is written as a list.
    EXPECT_EQ (lua.eval ("return yajl.to_string({})"), "[]");
    EXPECT_EQ (lua.eval ("return yajl.to_string({name = 'a\"b'})"), "{\"name\":\"a\\\"b\"}");
    // The gap at index 2 is filled with null, so 3 keeps its position.
    EXPECT_EQ (lua.eval ("return yajl.to_string({[1] = 1, [3] = 3})"), "[1,null,3]");
    EXPECT_EQ (lua.eval ("return yajl.to_string(0.5)"), "0.5");

    // The pieces join as 1, 2.5, x, true, false, 5 and v. The length is 5 because the null element
    // is stored as yajl.null and leaves no hole.
    EXPECT_EQ (lua.eval ("local v = yajl.to_value('{\"list\":[1,2.5,\"x\",null,false],\"o\":{\"k\":\"v\"}}') "
                         "return v.list[1] .. v.list[2] .. v.list[3] .. tostring(v.list[4] == yajl.null) "
                         ".. tostring(v.list[5]) .. #v.list .. v.o.k"),
               "12.5xtruefalse5v");
    EXPECT_EQ (lua.eval ("return tostring(yajl.null) .. tostring(getmetatable(yajl.null) == debug.getregistry()['yajl.null.meta'])"),
               "nulltrue");
}

TEST (LuaYajl, BadTextAndUnwritableValuesRaiseErrors)
{
    LuaTestState lua;
    EXPECT_EQ (lua.eval ("return tostring(pcall(yajl.to_value, '{\"a\":'))"), "false");
    EXPECT_EQ (lua.eval ("return tostring(pcall(yajl.to_value, '[1,]'))"), "false");
    EXPECT_EQ (lua.eval ("return tostring(pcall(yajl.to_string, 0/0))"), "false");
    // tostring uses just pcall's first result, so the test checks that a table holding itself
    // raises, not what the message says.
    EXPECT_EQ (lua.eval ("local t = {} t.self = t return tostring(pcall(yajl.to_string, t))"), "false");
}

TEST (LuaYajl, ParserReportsEventsAndGeneratorPrintsAsItGoes)
{
    LuaTestState lua;
    // The text is split inside the word null, so the parser must carry the half token "nu" into
    // the next call. The last call, without text, ends the input. Closing events arrive innermost
    // first: array, then object.
    EXPECT_EQ (lua.eval ("local seen = {} "
                         "local events = { "
                         "  open_object = function(self) seen[#seen + 1] = '{' end, "
                         "  object_key = function(self, k) seen[#seen + 1] = k end, "
                         "  value = function(self, v, kind) seen[#seen + 1] = kind end, "
                         "  open_array = function(self) seen[#seen + 1] = '[' end, "
                         "  close = function(self, kind) seen[#seen + 1] = kind end } "
                         "local parse = yajl.parser { events = events } "
                         "parse('{\"a\": [1, \"s\", nu') parse('ll]}') parse() "
                         "return table.concat(seen, ' ')"),
               "{ a [ number string null array object");

    // Close takes no kind: the generator closes the innermost open container, here the array and
    // then the object.
    EXPECT_EQ (lua.eval ("local out = {} "
                         "local g = yajl.generator { printer = function(s) out[#out + 1] = s end } "
                         "g:open_object() g:string('k') g:open_array() g:integer(1) g:boolean(false) g:null() "
                         "g:value({x = 1}) g:close() g:close() "
                         "return table.concat(out)"),
               "{\"k\":[1,false,null,{\"x\":1}]}");
}
