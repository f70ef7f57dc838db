/*
 * Exercises the regex, hash, memory block and big integer bindings from Lua, then checks that the
 * standard library has filled its global names. Each test builds its own StdlibTestState, so
 * globals set with run live until that test ends. Where a test calls run and then value, the later
 * lines depend on what the earlier ones left in the state.
 */
#include "StdlibTestState.h"

namespace
{
TEST (LuaRegex, GrepKeysRunOnAcrossMatchesAndSkipEmptyGroups)
{
    StdlibTestState lua;
    // Flattens a result table into sorted "key=value" text, because pairs visits keys in no fixed
    // order. Nil becomes 'nil' while an empty table becomes '', which keeps "no result" apart from
    // "matched without groups".
    lua.run ("function keys(t) if t == nil then return 'nil' end local r = {} for k, v in pairs(t) do r[#r + 1] = k .. '=' .. v end table.sort(r) return table.concat(r, ' ') end");
    // The four backslashes shrink twice: C++ leaves two, the Lua string leaves one, and the regex
    // sees \d.
    EXPECT_EQ (lua.value ("keys(qlregex.grep('a1 b2 c3', '([a-z])\\\\d'))"), "1=a");
    EXPECT_EQ (lua.value ("keys(qlregex.grep('a1 b2 c3', '([a-z])\\\\d', false, true))"), "1=a 2=b 3=c");
    // Two groups per match reserve two keys per match. The optional (x) is empty in 'a1', so key 2
    // is left out but still counted, and 'b' from the second match lands on key 3.
    EXPECT_EQ (lua.value ("keys(qlregex.grep('a1 b2', '([a-z])(x)?\\\\d', false, true))"), "1=a 3=b");
    EXPECT_EQ (lua.value ("keys(qlregex.grep('A1', '([a-z])\\\\d', true))"), "nil");
    // A pattern without groups that matches gives an empty table; an empty or malformed pattern
    // gives nil.
    EXPECT_EQ (lua.value ("keys(qlregex.grep('abc', 'b'))"), "");
    EXPECT_EQ (lua.value ("keys(qlregex.grep('abc', ''))"), "nil");
    EXPECT_EQ (lua.value ("keys(qlregex.grep('abc', '(unclosed'))"), "nil");
}

TEST (LuaRegex, MatchGrepsAndReplaceFollowTheirResultRules)
{
    StdlibTestState lua;
    // select('#') counts returned values, so the greps row shows that no match returns nothing at
    // all, not a nil. In replace, a false fifth argument stops after the first match ("a+b-c"),
    // and an empty result comes back as nil. The string.rep row grows 1000 characters to 2000, so
    // the output must not be bound to the input's length.
    const std::pair<const char*, const char*> cases[] = {
        { "qlregex.match('DOOR slam', 'door')",                 "true" },
        { "qlregex.match('DOOR slam', 'door', true)",           "false" },
        { "qlregex.match('abc', '')",                           "false" },
        { "select('#', qlregex.greps('abc', '(x)'))",           "0" },
        { "table.concat({qlregex.greps('k=v', '(\\\\w)=(\\\\w)')}, ',')", "k,v" },
        { "qlregex.replace('abc', 'abc', '')",                  "nil" },
        { "qlregex.replace('a-b-c', '-', '+')",                 "a+b+c" },
        { "qlregex.replace('a-b-c', '-', '+', false, false)",   "a+b-c" },
        { "qlregex.replace('a-b-c', '-', '+', false, false, 1)", "a+b+c" },
        { "qlregex.replace('door 12', '(\\\\d+)', '<$1>')",     "door <12>" },
        { "qlregex.replace('abc', '', 'x')",                    "abc" },
        { "qlregex.replace('abc', '(b', 'x')",                  "abc" },
        { "qlregex.replace('abc', 'b', '$3')",                  "nil" },
        { "qlregex.replace(string.rep('ab', 500), 'a', 'xyz') == string.rep('xyzb', 500)", "true" },
        { "qlregex.match('abc')",                               "raised: Invalid Parameters" },
        { "qlregex.grep('a', 'b', 1, 2, 3)",                    "raised: Invalid Parameters" },
        { "qlregex.replace('a', 'b')",                          "raised: Invalid Parameters" },
        { "qlregex.match({}, 'a')",                             "raised: not a valid string" },
        { "qlregex.replace('a', 'b', {})",                      "raised: not a valid string" },
        { "qlregex.match(12345, '3')",                          "true" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;
}

TEST (LuaSha, HashesBytesAndFilesAsLowerCaseHex)
{
    qltest::TempFolder folder;
    const auto file = folder.get().getChildFile ("data.bin");
    // Plain ASCII without line breaks reaches the disk as the same 3000 bytes that string.rep
    // builds in Lua, so the two hashes can be compared directly.
    file.replaceWithText (juce::String::repeatedString ("abc", 1000));

    StdlibTestState lua;
    // Long brackets keep Lua from reading backslashes in the path as escapes.
    lua.run (("path = [[" + file.getFullPathName().toStdString() + "]]").c_str());
    EXPECT_EQ (lua.value ("qlsha.hash('abc')"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A number ahead of the text is accepted and leaves the digest unchanged; the reverse order
    // raises.
    EXPECT_EQ (lua.value ("qlsha.hash(1, 'abc')"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ (lua.value ("qlsha.hash('')"), "nil");
    EXPECT_EQ (lua.value ("qlsha.hashfile(path) == qlsha.hash(string.rep('abc', 1000))"), "true");
    EXPECT_EQ (lua.value ("qlsha.hashfile(path .. '.missing')"), "nil");
    EXPECT_EQ (lua.value ("qlsha.hash()"), "raised: Invalid Parameters");
    EXPECT_EQ (lua.value ("qlsha.hash('abc', 1)"), "raised: Invalid Parameters");
    EXPECT_EQ (lua.value ("qlsha.hashfile(path, 1)"), "raised: Invalid Parameters");
}
}

namespace
{
TEST (LuaMemoryBlockMethods, CarryBytesAndJucesBase64FormBothWays)
{
    StdlibTestState lua;
    // The zero byte in the middle shows that the length travels with the data: read as a C string
    // this would have size 1, not 3.
    lua.run ("b = qlmemoryblock('a\\0b')");
    EXPECT_EQ (lua.value ("b:getSize()"), "3");
    EXPECT_EQ (lua.value ("b:getData() == 'a\\0b'"), "true");
    // JUCE's own Base64 form starts with the byte count and a dot, so it can't be swapped for
    // standard Base64.
    EXPECT_EQ (lua.value ("b:getBase64():sub(1, 2)"), "3.");
    lua.run ("c = qlmemoryblock()");
    EXPECT_EQ (lua.value ("c:fromBase64(b:getBase64()) and c:getData() == 'a\\0b'"), "true");
    // Without the count and dot the text is refused, and c is left empty instead of keeping the
    // three bytes from the call before.
    EXPECT_EQ (lua.value ("c:fromBase64('abc')"), "false");
    EXPECT_EQ (lua.value ("c:getSize()"), "0");
    EXPECT_EQ (lua.value ("c:fromBase64(1)"), "raised: invalid parameters");
    EXPECT_EQ (lua.value ("qlmemoryblock('x', 'y'):getSize()"), "0");
}
}

namespace
{
TEST (LuaBigIntegerMethods, SetAndClearBitsAndReadBackHex)
{
    StdlibTestState lua;
    lua.run ("n = qlbigint()");
    EXPECT_EQ (lua.value ("n:toHexString()"), "0");
    EXPECT_EQ (lua.value ("n:toInteger()"), "0");
    // Bit 40 is a 1 followed by 40 / 4 = 10 hex zeros. It lies above the bits toInteger returns,
    // which therefore reads 0, and the negative index changes nothing.
    lua.run ("n:setBit(40) n:setBit(-3)");
    EXPECT_EQ (lua.value ("n:toHexString()"), "10000000000");
    EXPECT_EQ (lua.value ("n:toInteger()"), "0");
    // The dash is skipped, so 'f-f' reads as ff (255), and clearing bit 0 leaves fe (254).
    lua.run ("n:fromHexString('f-f') n:clearBit(0)");
    EXPECT_EQ (lua.value ("n:toHexString()"), "fe");
    // A number is not taken as hex text, and the value from before the error must survive it, as
    // the next line checks.
    EXPECT_EQ (lua.value ("n:fromHexString(12)"), "raised: invalid parameters");
    EXPECT_EQ (lua.value ("n:toHexString()"), "fe");
    lua.run ("n:clear()");
    EXPECT_EQ (lua.value ("n:toHexString()"), "0");
}
}

namespace
{
TEST (LuaStandardLibrary, FillsItsPlacesOfTheCommonSet)
{
    StdlibTestState lua;
    for (const char* name : { "qlregex", "qlspellcheck", "qlstring", "qlstringarray", "qltime", "qlname", "qlsha",
                              "qlfilereader", "qlfilewriter", "qldiriterator", "qlfile", "qlfilechooser", "qllogger",
                              "strutil", "qlbigint", "qlvariant" })
    {
        lua_getglobal (lua, name);
        EXPECT_FALSE (lua_isnil (lua, -1)) << name;
        // lua_getglobal pushes a value even for an unknown name (nil), so each round pops one to
        // keep the stack level.
        lua_pop (lua, 1);
    }
    EXPECT_FALSE (setLuaModuleRegistrar ("nosuchmodule", nullptr));
}
}
