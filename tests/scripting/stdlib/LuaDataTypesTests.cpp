/*
 * Checks the script data types for strings, string arrays, variants, time, imported text and
 * encryption. Most cases go through a table of expression and expected text, where an error
 * appears as "raised: " followed by its message. Globals set by run stay in the state, so later
 * expressions work on the object as the earlier steps left it.
 */
#include "StdlibTestState.h"

#include "foundation/crypto/QLLuaCipherFunctions.h"
#include "scripting/stdlib/files/LuaImportText.h"

namespace
{
TEST (LuaDataTypes, StringsCountCharactersAndListsKeepTheirRules)
{
    StdlibTestState lua;
    // The euro sign is three UTF-8 bytes but counts as one character. Splitting leaves a quoted
    // comma alone and keeps the quotes, and a table's number entry is skipped, so {'x', 5, 'y'}
    // has size 2.
    const std::pair<const char*, const char*> cases[] = {
        { "qlstring('\\226\\130\\172'):getLength()",                  "1" },
        { "qlstring(12):getString()",                                 "12" },
        { "qlstring({})",                                             "raised: invalid parameters" },
        { "qlstringarray('a,\"b,c\",d', ','):size()",                 "3" },
        { "qlstringarray('a,\"b,c\",d', ','):getString(2)",           "\"b,c\"" },
        { "qlstringarray({'x', 5, 'y'}):size()",                      "2" },
        { "qlstringarray('a', 1)",                                    "raised: invalid parameters" },
        { "qlstringarray(1)",                                         "raised: invalid parameters" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;

    // Flipping a, b, a would give the same list back, but b, a, a is expected: reverse leaves the
    // list in descending order, as it also does with 1, 2, 3 below.
    lua.run ("a = qlstringarray() a:add('a') a:add('b') a:add('a') a:reverse()");
    EXPECT_EQ (lua.value ("a:joinIntoString()"), "b,a,a");
    EXPECT_EQ (lua.value ("a:joinIntoString('-')"), "b-a-a");
    // A second argument makes the call fall back to the plain comma.
    EXPECT_EQ (lua.value ("a:joinIntoString('-', '+')"), "b,a,a");
    // Indexes start at 1, so 0 and 4 both miss a list of three. Reading outside gives nil, while
    // writing to 0 raises.
    EXPECT_EQ (lua.value ("a:getString(0)"), "nil");
    EXPECT_EQ (lua.value ("a:getString(4)"), "nil");
    EXPECT_EQ (lua.value ("a:setString(0, 'z')"), "raised: out of bounds");
    // Writing past the end appends one entry instead of padding up to index 8.
    lua.run ("a:setString(8, 'z') a:setString(1, 'B')");
    EXPECT_EQ (lua.value ("a:joinIntoString()"), "B,a,a,z");
    // Case is ignored throughout: 'A' is not added because 'a' is there, and B sorts between a and
    // z.
    lua.run ("a:removeDuplicates() a:addIfNotAlreadyThere('A') a:sort()");
    EXPECT_EQ (lua.value ("a:joinIntoString()"), "a,B,z");
    EXPECT_EQ (lua.value ("a:contains('Z')"), "true");
    // The entry holding just a space counts as empty and goes; ' q ' stays and is then trimmed.
    lua.run ("a:add(' ') a:add(' q ') a:removeEmptyStrings() a:trim()");
    EXPECT_EQ (lua.value ("table.concat(a:getTable(), '|')"), "a|B|z|q");
    lua.run ("p = qlstringarray({'c', 'b', 'a'}) p:clear() p:add('1') p:add('2') p:add('3') p:reverse()");
    EXPECT_EQ (lua.value ("p:joinIntoString()"), "3,2,1");
}

TEST (LuaDataTypes, VariantsBuildObjectsAndArraysAndRefuseMixingThem)
{
    StdlibTestState lua;
    // A number has no type name, so getType gives nil, whereas an empty variant says "void". Two
    // arguments also give a void variant instead of an error.
    const std::pair<const char*, const char*> cases[] = {
        { "qlvariant(3):getType()",                                   "nil" },
        { "qlvariant(3):toJSON()",                                    "3" },
        { "qlvariant():getType()",                                    "void" },
        { "qlvariant({ name = 'x' }):append(1)",                      "raised: already an object" },
        { "qlvariant({ 1, 2 }):setProperty('a', 1)",                  "raised: already an array" },
        { "qlvariant({ name = 'x' }):getProperty('name'):getType()",  "string" },
        { "qlvariant({ name = 'x' }):getProperty('other')",           "nil" },
        { "qlvariant({ { a = 1 }, { b = 'y' } }):findProperty('b'):toJSON()", "\"y\"" },
        { "qlvariant({ name = 'x' }):getProperty(1, 2)",              "raised: invalid parameters" },
        { "qlvariant(1, 2):getType()",                                "void" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;

    // The first append turns a void variant into an array; plain values and wrapped variants are
    // both accepted.
    lua.run ("v = qlvariant() v:append(1) v:append(qlvariant('two'))");
    EXPECT_EQ (lua.value ("v:getType()"), "array");
    // Whitespace is stripped so that the JSON layout does not matter, and the outer parentheses
    // drop gsub's second result, the count.
    EXPECT_EQ (lua.value ("(v:toJSON():gsub('%s', ''))"), "[1,\"two\"]");

    // Setting a property on a text variant replaces the text with an object.
    lua.run ("s = qlvariant('text') s:setProperty('k', { 1 })");
    EXPECT_EQ (lua.value ("s:getType()"), "object");
    EXPECT_EQ (lua.value ("(s:toJSON():gsub('%s', ''))"), "{\"k\":[1]}");
    EXPECT_EQ (lua.value ("s:getVar() == s"), "true");
    // getProperty returns a copy, so appending to it leaves the parent at [1].
    lua.run ("copy = s:getProperty('k') copy:append(2)");
    EXPECT_EQ (lua.value ("(s:toJSON():gsub('%s', ''))"), "{\"k\":[1]}");
    EXPECT_TRUE (lua.value ("s:setProperty('k', qlmemoryblock())").find ("qlvariant expected") != std::string::npos);
}

TEST (LuaDataTypes, TimeUsesHyphensAndNeverChanges)
{
    StdlibTestState lua;
    lua.run ("t = qltime()");
    const auto time = lua.value ("t:getTime()");
    const auto date = lua.value ("t:getDate()");
    EXPECT_EQ (time.size(), 8u);
    EXPECT_EQ (time[2], '-');
    EXPECT_EQ (time[5], '-');
    EXPECT_EQ (date.size(), 10u);
    EXPECT_EQ (date.substr (0, 4), juce::String (juce::Time::getCurrentTime().getYear()).toStdString());
    // The wait is longer than a second, so a clock read again at the call would give a different
    // text.
    juce::Thread::sleep (1100);
    EXPECT_EQ (lua.value ("t:getTime()"), time);
}

TEST (LuaDataTypes, ImportTextReadsAUtf16FileByHeaderAndFailsWithoutAReader)
{
    qltest::TempFolder folder;
    const auto file = folder.get().getChildFile ("rows.txt");
    {
        // The inner block closes the stream, so the whole file is on disk before the import reads
        // it.
        juce::FileOutputStream out (file);
        // FF FE marks little-endian UTF-16, the byte order in which writeShort writes the units
        // that follow.
        out.writeByte ((char) 0xFF);
        out.writeByte ((char) 0xFE);
        // The literal is split after \xa9 because the next letter, a, is a hex digit and would be
        // read as part of the escape.
        const juce::String text = juce::CharPointer_UTF8 ("Name\tNotes\n\"Door\"\tcr\xc3\xa9" "ak\textra\n");
        const auto* utf16 = text.toUTF16().getAddress();
        for (int i = 0; utf16[i] != 0; ++i)
            out.writeShort ((short) utf16[i]);
    }

    StdlibTestState lua;
    LuaImportText::registerType (lua);
    // Long brackets keep a path's backslashes from being read as escapes.
    lua.run (("t = qlimporttext([[" + file.getFullPathName().toStdString() + "]])").c_str());
    EXPECT_EQ (lua.value ("table.concat(t:rowHeaders(), ',')"), "Name,Notes");
    lua.run ("row = t:readline(true)");
    // The row has three fields but the header names two, so the extra one is stored under the
    // empty key.
    EXPECT_EQ (lua.value ("row.Name .. '|' .. row.Notes .. '|' .. row['']"), "Door|cr\xc3\xa9" "ak|extra");
    EXPECT_EQ (lua.value ("t:readline()"), "nil");

    lua.run ("t:setText('a,b\\n1,2\\n', true)");
    // The header flag takes a,b out of the rows, so the first line read is 1,2. Without an
    // argument readline numbers the fields.
    EXPECT_EQ (lua.value ("t:readline()[2]"), "2");

    // Construction succeeds even for a missing file; the error comes at the first read.
    lua.run ("missing = qlimporttext('/no/such/file.csv')");
    EXPECT_EQ (lua.value ("missing:readline()"), "raised: invalid importText");
    EXPECT_EQ (lua.value ("missing:rowHeaders()"), "raised: invalid importText");
}

TEST (LuaDataTypes, EncryptTakesTextOrNumbersAndDecryptRoundTrips)
{
    StdlibTestState lua;
    registerLuaCipherFunctions (lua);
    // A missing key raises, but data of the wrong type gives nil. Numbers are encrypted as their
    // text, so 1234 comes back as "1234". The block is larger than its input: 5 characters give 12
    // bytes.
    const std::pair<const char*, const char*> cases[] = {
        { "qlencrypt('secret')",                                      "raised: invalid parameters" },
        { "qlencrypt({}, 'key')",                                     "nil" },
        { "qldecrypt(qlencrypt('door slam', 'key'), 'key')",          "door slam" },
        { "qldecrypt(qlencrypt(1234, 'key'), 'key')",                 "1234" },
        { "qlencrypt('abcde', 'key'):getSize()",                      "12" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;
    EXPECT_TRUE (lua.value ("qldecrypt('x', 'key')").find ("qlmemoryblock expected") != std::string::npos);
}
}
