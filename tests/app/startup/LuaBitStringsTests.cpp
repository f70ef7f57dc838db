#include "LuaTestState.h"

#include "app/startup/LuaBitStrings.h"

namespace
{
std::string evaluate (LuaTestState& lua, const std::string& expression)
{
    auto error = lua.run (("return " + expression).c_str());
    if (! error.empty())
        return "raised: " + error;
    std::string result = lua_isboolean (lua, -1) ? (lua_toboolean (lua, -1) ? "true" : "false")
                                                  : (lua_tostring (lua, -1) != nullptr ? lua_tostring (lua, -1) : "nil");
    lua_settop (lua, 0);
    return result;
}

TEST (LuaBitStrings, FunctionsGiveTheirResultsAndErrorTexts)
{
    LuaTestState lua;
    ASSERT_EQ (lua.run (getLuaBitStringChunk()), "");

    const std::pair<const char*, const char*> cases[] = {
        { "Hex2Bin('A1')", "10100001" },
        { "Bin2Hex('10100001')", "a1" },
        { "Bin2Hex('1010000')", "a" },
        { "ZeroPad('101')", "00000101" },
        { "#ZeroPad('10101010')", "16" },
        { "ZeroPad('101', 4, Direction.RIGHT)", "1010" },
        { "ZeroPad('10101', 4)", "Error, bitstring is longer than desired bitlength." },
        { "ZeroPad('1', 4, 7)", "Error, you must specify a valid direction." },
        { "Rotate('1000', 1, Direction.LEFT)", "0001" },
        { "Rotate('1000', 1, Direction.LEFT, Carry.ZERO_CARRY)", "0000" },
        { "Rotate('1000', 1, Direction.RIGHT, Carry.ONE_CARRY)", "1100" },
        { "Rotate('1', 1)", "Error, the bitstring must be longer than 1 character." },
        { "Rotate('10', 0)", "Amount must be a positive, nonzero integer." },
        { "Rotate(nil)", "Error, received a null bitstring" },
        { "Rotate('10', 1, 0, 9)", "You need to specify a valid direction and carry." },
        { "Xor('1', '11', Direction.LEFT)", "00000010" },
        { "And('', '1')", "Error, one or more of the bitstrings are blank." },
        { "Or('ab', '1')", "Error, malformed bitstring(s) had anything but 0's and 1's in it, good job." },
        { "MultiOr('1', '10', '100')", "00000111" },
        { "Not('0110')", "1001" },
        { "Not(nil)", "Error, You must specify a bitstring." },
        { "HexXor('ff', '0f')", "f0" },
        { "HexNot('0f')", "f0" },
        { "Number2Hex(10)", "0a" },
        { "Number2Hex(255)", "ff" },
        { "Number2Hex('4096')", "1000" },
        { "Hex2Number('ff')", "255" },
        { "Bin2Number('00001010')", "10" },
        { "String2Hex('abc')", "616263" },
        { "Hex2String('616263')", "abc" },
        { "Bin2String('0110000101100010')", "ab" },
        { "Hex2String('zz')", "raised: [string \"...\"]" },
        { "BinAdd('11111111', '00000001')", "100000000" },
        { "MultiBinAdd('1', '1', '1')", "00000011" },
        { "BinMultiply('101', '00000000')", "101" },
        { "BinMultiply('101', '00000001')", "101" },
        { "BinMultiply('101', '11')", "00001111" },
        { "CouldBeBinString('0101')", "true" },
        { "CouldBeHexString('0aG')", "false" },
        { "#RandomHex(3)", "3" },
    };

    for (auto& [expression, expected] : cases)
    {
        auto result = evaluate (lua, expression);
        if (std::string (expected).rfind ("raised: ", 0) == 0)
            EXPECT_EQ (result.rfind ("raised: ", 0), 0u) << expression << " gave " << result;
        else
            EXPECT_EQ (result, expected) << expression;
    }
}

TEST (LuaBitStrings, RandomBitsDifferBetweenCallsWithinOneSecond)
{
    LuaTestState lua;
    ASSERT_EQ (lua.run (getLuaBitStringChunk()), "");

    // Reseeding with the clock on every call made calls within one second agree.
    EXPECT_NE (evaluate (lua, "RandomBin(64)"), evaluate (lua, "RandomBin(64)"));
    EXPECT_EQ (evaluate (lua, "#RandomBin(64)"), "64");
    EXPECT_EQ (evaluate (lua, "CouldBeBinString(bits)"), "true");
}
}
