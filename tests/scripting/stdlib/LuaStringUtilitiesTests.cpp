/*
 * Pins the behaviour of the strutil functions that scripts call, mostly as tables of Lua
 * expressions with their expected text. expectCases runs one table on a fresh state; tests that
 * need Lua helpers, binary data or the clipboard build their own. The rows also fix edge cases
 * such as empty text, positions out of range and wrong argument counts, which scripts may depend
 * on.
 */
#include "StdlibTestState.h"

#include "scripting/stdlib/text/LuaStringUtilities.h"

namespace
{
struct StrutilCase
{
    const char* expression;
    const char* expected;
};

// Rows of one call share a state, so a row that changed a global would affect those after it.
void expectCases (std::initializer_list<StrutilCase> cases)
{
    StdlibTestState lua;
    for (const auto& c : cases)
        EXPECT_EQ (lua.value (c.expression), c.expected) << c.expression;
}

TEST (LuaStringUtilities, SearchesCountCharactersFromOneAndIgnoreCaseUnlessTold)
{
    // Positions count from one and stay relative to the whole text: searching 'abcabc' for 'c'
    // from 4 gives 6, not 3. An empty search text is found at 1, but not once a start is given.
    // Length counts characters: the accented sample is 5 bytes and 3 characters.
    expectCases ({
        { "strutil.indexOf('abcabc', 'c', 4)",          "6" },
        { "strutil.indexOf('abcabc', 'C')",             "3" },
        { "strutil.indexOf('abcabc', 'C', 1, false)",   "nil" },
        { "strutil.indexOf('abc', '')",                 "1" },
        { "strutil.indexOf('abc', '', 1)",              "nil" },
        { "strutil.lastIndexOf('abcabc', 'b')",         "5" },
        { "strutil.lastIndexOf('abcabc', 'x')",         "nil" },
        { "strutil.lastIndexOf('abcabc', '')",          "nil" },
        { "strutil.equals('ABC', 'abc')",               "true" },
        { "strutil.equals('ABC', 'abc', false)",        "false" },
        { "strutil.contains('Door Slam', 'slam')",      "true" },
        { "strutil.startsWith('Door', 'do', false)",    "false" },
        { "strutil.startsWith('Door', 'do', 1)",        "raised: invalid parameters" },
        { "strutil.startsWith('a', 'b', true, 1)",      "true" },
        { "strutil.count('banana', 'a')",               "3" },
        { "strutil.count('x', 'ab')",                   "raised: invalid character to search" },
        { "strutil.length('\\195\\169t\\195\\169')",          "3" },
        { "strutil.length({})",                         "raised: invalid parameters" },
        { "strutil.toUpperCase()",                      "raised: invalid parameters" },
    });
}

// Indexing differs between functions. substring counts from one and excludes its end, so 2 to 4 of
// 'abcdef' is 'bc', while charAtIndex counts from zero. There the index equal to the length gives
// an empty string and anything beyond gives nil: 3 and 4 for 'abc', 1 and 2 for the single
// two-byte character.
TEST (LuaStringUtilities, SlicesByCharacterPositionAndRefusesAZeroOccurrence)
{
    // Occurrences may overlap: in 'aaa' the second 'aa' starts at the second character, leaving
    // 'a' before it. replaceSection takes a start and a length, so 2, 3 on 'abcdef' replaces
    // 'bcd'. A start outside the text is pulled to the nearest end: -4 replaces the first
    // character and 9 appends.
    expectCases ({
        { "strutil.substring('abcdef', 2, 4)",              "bc" },
        { "strutil.substring('abcdef', 3)",                 "cdef" },
        { "strutil.substring('abcdef', '3')",               "raised: invalid parameters" },
        { "strutil.charAtIndex('abc', 0)",                  "a" },
        { "strutil.charAtIndex('abc', 3)",                  "" },
        { "strutil.charAtIndex('abc', 4)",                  "nil" },
        { "strutil.charAtIndex('abc', -1)",                 "nil" },
        { "strutil.charAtIndex('\\195\\169', 1)",           "" },
        { "strutil.charAtIndex('\\195\\169', 2)",           "nil" },
        { "strutil.upToOccurrenceOf('a-b-c', '-', 2)",      "a-b" },
        { "strutil.upToOccurrenceOf('a-b-c', '-', 3)",      "nil" },
        { "strutil.upToOccurrenceOf('a-b-c', '-', -1)",     "" },
        { "strutil.upToOccurrenceOf('a-b-c', '-', 0)",      "raised: invalid parameters" },
        { "strutil.upToOccurrenceOf('aaa', 'aa', 2)",       "a" },
        { "strutil.upToFirstOccurrenceOf('a-b-c', '-')",    "a" },
        { "strutil.fromLastOccurrenceOf('a-b-c', '-', true)", "-c" },
        { "strutil.fromFirstOccurrenceOf('a-b', 'x')",      "" },
        { "strutil.upToLastOccurrenceOf('a-b', '-', 1)",    "raised: invalid parameters" },
        { "strutil.replaceSection('abcdef', 2, 3, 'X')",    "aXef" },
        { "strutil.replaceSection('abc', -4, 1, 'X')",      "Xbc" },
        { "strutil.replaceSection('abc', 9, 1, 'X')",       "abcX" },
        { "strutil.replaceSection('abc', 1, 1, 'X', 1)",    "" },
        { "strutil.dropLastCharacters('abcdef', 2)",        "abcd" },
        { "strutil.dropLastCharacters('abc', 9)",           "" },
        { "strutil.getLastCharacters('abcdef', 2)",         "ef" },
        { "strutil.getLastCharacters('abc', 0)",            "" },
    });
}

TEST (LuaStringUtilities, SplitGivesEmptyPiecesButNoEmptyLastOne)
{
    StdlibTestState lua;
    // split is used as a for-loop iterator. The brackets make empty pieces visible: 'a,,b,' gives
    // [a][][b], with the middle gap kept and nothing after the last comma.
    lua.run ("function pieces(t, s) local r = {} for p in strutil.split(t, s) do r[#r + 1] = '[' .. p .. ']' end return table.concat(r) end");
    EXPECT_EQ (lua.value ("pieces('a,,b,', ',')"), "[a][][b]");
    EXPECT_EQ (lua.value ("pieces(',a', ',')"), "[][a]");
    // An empty separator gives the whole text as one piece instead of looping without progress.
    EXPECT_EQ (lua.value ("pieces('a,b', '')"), "[a,b]");
    EXPECT_EQ (lua.value ("pieces('', ',')"), "");
    EXPECT_EQ (lua.value ("pieces('\\195\\169,', ',')"), "[\xc3\xa9]");
    EXPECT_EQ (lua.value ("pieces('a--b', '--')"), "[a][b]");
}

TEST (LuaStringUtilities, RewritesTextAsTheProgramDoes)
{
    // replaceCharacters maps by position, so with 'ab' to 'x' the b has no partner and stays.
    // removeControlChars drops the tab and character 127 but keeps the line break. In capSentences
    // a digit after the full stop uses up the capital, so 'x.3y' keeps its small y. hashCode is
    // only compared with itself, so its number is not fixed here.
    expectCases ({
        { "strutil.capSentences('one. two.three')",       "One. Two.Three" },
        { "strutil.capSentences('x.3y')",                 "X.3y" },
        { "strutil.escapeURL('a b&c')",                   "a%20b%26c" },
        { "strutil.escapeURL('a,b')",                     "a%2Cb" },
        { "strutil.escapeURL('a,b~', 0)",                 "a,b%7E" },
        { "strutil.escapeURL('(\\195\\169)')",            "(%C3%A9)" },
        { "strutil.escapeURL()",                          "" },
        { "strutil.replaceCharacters('abcabc', 'ab', 'x')", "xbcxbc" },
        { "strutil.replaceCharacters('abc', 'abc', 'xyz')", "xyz" },
        { "strutil.replace('Door door', 'DOOR', 'Gate')", "Gate Gate" },
        { "strutil.replace('Door door', 'DOOR', 'Gate', false)", "Door door" },
        { "strutil.replace('abc', '', 'x')",              "abc" },
        { "strutil.toTitleCase('dOOR sLAM')",             "Door Slam" },
        { "strutil.trim('\\t a b \\n')",                  "a b" },
        { "strutil.removeControlChars('a\\tb\\nc\\127')", "ab\nc" },
        { "strutil.retainCharacters('a1b2', '0123456789')", "12" },
        { "strutil.removeCharacters('a1b2', '0123456789')", "ab" },
        { "strutil.containsOnly('', 'x')",                "true" },
        { "strutil.containsAnyOf('abc', 'xc')",           "true" },
        { "strutil.quoted('')",                           "\"\"" },
        { "strutil.unquoted('\"a\"')",                    "a" },
        { "strutil.toInteger('  -42x')",                  "-42" },
        { "strutil.toHex('\\0\\255a')",                   "00ff61" },
        { "strutil.removeAccents('caf\\195\\169')",       "cafe" },
        { "strutil.hashCode('abc') == strutil.hashCode('abc')", "true" },
    });
}

TEST (LuaStringUtilities, ChecksumIsTheProgramsOwnAndZipRoundTripsBinaryData)
{
    // Beyond one byte the checksum departs from standard CRC-32, which gives 0 for empty text and
    // 891568578 for 'abc', so a library routine can't replace it without changing the values
    // scripts get.
    expectCases ({
        { "strutil.crc('abc')",  "2801777840" },
        { "strutil.crc('')",     "4294967295" },
        { "strutil.crc('a')",    "3904355907" },   // one byte: the standard CRC-32 value
        { "strutil.unzip(strutil.gzip('a\\0b\\0\\0c' .. string.rep('xyz', 1000))) == 'a\\0b\\0\\0c' .. string.rep('xyz', 1000)", "true" },
        { "strutil.unzip(strutil.gzip(''))",     "" },
        { "strutil.unzip('not a stream')",       "" },
        { "#strutil.gzip(string.rep('a', 10000)) < 100", "true" },
    });
}

TEST (LuaStringUtilities, UnzipOfAStreamThatInflatesPast256MBTellsTheScript)
{
    // About 260 kB that inflate to 257 MB of zeros.
    juce::MemoryOutputStream bomb;
    {
        // Scoped on its own because the compressor writes the rest of its stream when destroyed;
        // reading bomb earlier would get a truncated one.
        juce::GZIPCompressorOutputStream zip (bomb, 9);
        const juce::HeapBlock<char> zeros (1024 * 1024, true);
        // One block past the limit: 257 writes of 1 MB against 256 MB, with a single zeroed block
        // reused to keep the test's own memory small.
        for (int i = 0; i < 257; ++i)
            zip.write (zeros.get(), 1024 * 1024);
    }

    StdlibTestState lua;
    // Pushed with its length, since compressed data can hold zero bytes that would end a C string.
    lua_pushlstring (lua, static_cast<const char*> (bomb.getData()), bomb.getDataSize());
    lua_setglobal (lua, "bomb");
    // pcall returns false and then the message. Getting both shows that a script can catch the
    // refusal and carry on.
    EXPECT_EQ (lua.value ("tostring(pcall(strutil.unzip, bomb))"), "false");
    EXPECT_NE (lua.value ("select(2, pcall(strutil.unzip, bomb))").find ("more than 256 MB"), std::string::npos);
    EXPECT_EQ (lua.value ("#strutil.unzip(string.sub(bomb, 1, 2000)) > 0"), "true") << "a stream cut short gives what it holds";
}

TEST (LuaStringUtilities, RegisteringAddsToAnExistingTableAndLeavesTheStack)
{
    StdlibTestState lua;
    // Replaces the table with one holding a script's own field, so the registration below has
    // something it could wrongly overwrite.
    lua.run ("strutil = { mine = 1 }");
    // Empties the stack, so that a top of 0 after registering means nothing was left behind.
    lua_settop (lua, 0);
    EXPECT_EQ (registerLuaStringUtilities (lua), 1);
    EXPECT_EQ (lua_gettop (lua), 0);
    // 1 from the kept field plus 2 from the added function: losing either would raise an error or
    // change the sum.
    EXPECT_EQ (lua.value ("strutil.mine + strutil.length('ab')"), "3");
}
}

namespace
{
TEST (LuaStringUtilities, ClipboardTextReachesScripts)
{
    // On Linux the clipboard belongs to the X server, so this comes before the message manager and
    // the clipboard are used.
    qltest::prepareXServer();
    juce::MessageManager::getInstance();
    // The text is marked as UTF-8 because a JUCE String built from a plain char pointer expects
    // ASCII.
    juce::SystemClipboard::copyTextToClipboard (juce::CharPointer_UTF8 ("Door \xc3\xa9"));
    StdlibTestState lua;
    EXPECT_EQ (lua.value ("strutil.getClipboard()"), "Door \xc3\xa9");
    EXPECT_EQ (lua.value ("strutil.getClipboard(1, 2)"), "Door \xc3\xa9");   // arguments are ignored
}
}
