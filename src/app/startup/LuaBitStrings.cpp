#include "app/startup/LuaBitStrings.h"

namespace
{
// BinAdd, MultiBinAdd and RandomBin keep their working values in globals (bits, sum, bit2, carry,
// i, temp_sum, temp_str) that scripts have always been able to read after a call. The random
// generator is seeded once, when the chunk runs: seeding on every call with the time made two
// calls within one second return the same bits.
const char* const luaBitStringChunk = R"LUA(
bin2hex = {
  ["0000"] = "0", ["0001"] = "1", ["0010"] = "2", ["0011"] = "3",
  ["0100"] = "4", ["0101"] = "5", ["0110"] = "6", ["0111"] = "7",
  ["1000"] = "8", ["1001"] = "9", ["1010"] = "a", ["1011"] = "b",
  ["1100"] = "c", ["1101"] = "d", ["1110"] = "e", ["1111"] = "f" }

hex2bin = {}
for b, h in pairs(bin2hex) do hex2bin[h] = b end

Direction = { LEFT = 0, RIGHT = 1 }
Carry = { NO_CARRY = 0, ZERO_CARRY = 1, ONE_CARRY = 2 }

math.randomseed(os.time() + math.floor((os.clock() * 1000000) % 1000000))

local function nextEight(n)
  return (math.floor(n / 8) + 1) * 8
end

function CouldBeBinString(s)
  return type(s) == "string" and not string.find(s, "[^01]")
end

function CouldBeHexString(s)
  return type(s) == "string" and not string.find(s, "[^0-9a-fA-F]")
end

function Hex2Bin(s)
  local out = {}
  for c in string.gmatch(string.lower(tostring(s or "")), "[0-9a-f]") do
    out[#out + 1] = hex2bin[c]
  end
  return table.concat(out)
end

function Bin2Hex(s)
  local out = {}
  s = tostring(s or "")
  for k = 1, #s - 3, 4 do
    local digit = bin2hex[string.sub(s, k, k + 3)]
    if digit then out[#out + 1] = digit end
  end
  return table.concat(out)
end

function ZeroPad(b, length, direction)
  b = b or ""
  direction = direction or Direction.LEFT
  length = length or nextEight(#b)
  if #b > length then return "Error, bitstring is longer than desired bitlength." end
  if direction ~= Direction.LEFT and direction ~= Direction.RIGHT then
    return "Error, you must specify a valid direction."
  end
  local pad = string.rep("0", length - #b)
  if direction == Direction.LEFT then return pad .. b end
  return b .. pad
end

function Rotate(b, amount, direction, carry)
  if b == nil then return "Error, received a null bitstring" end
  if #b <= 1 then return "Error, the bitstring must be longer than 1 character." end
  amount = amount or 1
  direction = direction or Direction.LEFT
  carry = carry or Carry.NO_CARRY
  if type(amount) ~= "number" or amount <= 0 then return "Amount must be a positive, nonzero integer." end
  if (direction ~= Direction.LEFT and direction ~= Direction.RIGHT)
     or (carry ~= Carry.NO_CARRY and carry ~= Carry.ZERO_CARRY and carry ~= Carry.ONE_CARRY) then
    return "You need to specify a valid direction and carry."
  end
  for n = 1, amount do
    if direction == Direction.LEFT then
      local enter = string.sub(b, 1, 1)
      if carry == Carry.ZERO_CARRY then enter = "0" elseif carry == Carry.ONE_CARRY then enter = "1" end
      b = string.sub(b, 2) .. enter
    else
      local enter = string.sub(b, -1)
      if carry == Carry.ZERO_CARRY then enter = "0" elseif carry == Carry.ONE_CARRY then enter = "1" end
      b = enter .. string.sub(b, 1, -2)
    end
  end
  return b
end

function MatchBitLengths(b1, b2, direction)
  direction = direction or Direction.LEFT
  if b1 == nil or b2 == nil or b1 == "" or b2 == "" then
    return "Error, one or more of the bitstrings are blank."
  end
  b1 = string.gsub(tostring(b1), "[^01]", "")
  b2 = string.gsub(tostring(b2), "[^01]", "")
  if b1 == "" or b2 == "" then
    return "Error, malformed bitstring(s) had anything but 0's and 1's in it, good job."
  end
  local longest = math.max(#b1, #b2)
  if longest % 8 ~= 0 then longest = nextEight(longest) end
  return { ZeroPad(b1, longest, direction), ZeroPad(b2, longest, direction) }
end

local function bitwise(b1, b2, direction, op)
  local matched = MatchBitLengths(b1, b2, direction)
  if type(matched) == "string" then return matched end
  local out = {}
  for k = 1, #matched[1] do
    out[k] = op(string.sub(matched[1], k, k), string.sub(matched[2], k, k))
  end
  return table.concat(out)
end

function And(b1, b2, direction)
  return bitwise(b1, b2, direction, function(x, y) if x == "1" and y == "1" then return "1" end return "0" end)
end

function Or(b1, b2, direction)
  return bitwise(b1, b2, direction, function(x, y) if x == "1" or y == "1" then return "1" end return "0" end)
end

function Xor(b1, b2, direction)
  return bitwise(b1, b2, direction, function(x, y) if x ~= y then return "1" end return "0" end)
end

local function fold(op, first, ...)
  local result = first
  for k = 1, select("#", ...) do result = op(result, (select(k, ...))) end
  return result
end

function MultiAnd(...) return fold(And, ...) end
function MultiOr(...) return fold(Or, ...) end
function MultiXor(...) return fold(Xor, ...) end

function Not(b)
  if b == nil then return "Error, You must specify a bitstring." end
  local flipped = string.gsub(string.gsub(tostring(b), "[^01]", ""), "[01]", { ["0"] = "1", ["1"] = "0" })
  return flipped
end

function HexZeroPad(h, length, direction) return Bin2Hex(ZeroPad(Hex2Bin(h), length, direction)) end

function HexRotate(h, amount, direction, carry)
  amount = amount or nextEight(4 * #tostring(h or ""))
  return Bin2Hex(Rotate(Hex2Bin(h), amount, direction, carry))
end

function HexAnd(h1, h2, direction) return Bin2Hex(And(Hex2Bin(h1), Hex2Bin(h2), direction)) end
function HexOr(h1, h2, direction) return Bin2Hex(Or(Hex2Bin(h1), Hex2Bin(h2), direction)) end
function HexXor(h1, h2, direction) return Bin2Hex(Xor(Hex2Bin(h1), Hex2Bin(h2), direction)) end
function MultiHexAnd(...) return fold(HexAnd, ...) end
function MultiHexOr(...) return fold(HexOr, ...) end
function MultiHexXor(...) return fold(HexXor, ...) end
function HexNot(h) return Bin2Hex(Not(Hex2Bin(h))) end

function Number2Hex(n)
  local h = string.format("%x", tonumber(n))
  if #h % 2 == 1 then h = "0" .. h end
  return h
end

function Number2Bin(n) return Hex2Bin(Number2Hex(n)) end
function Hex2Number(h) return tonumber("0x" .. h) end
function Bin2Number(b) return Hex2Number(Bin2Hex(b)) end

function String2Hex(s)
  return (string.gsub(s, ".", function(c) return string.format("%02x", string.byte(c)) end))
end

function String2Bin(s) return Hex2Bin(String2Hex(s)) end

function Hex2String(h)
  if not CouldBeHexString(h) then error("hexstring must be a string consisting of 0-9, A-F, or a-f only.") end
  return (string.gsub(h, "%x%x", function(pair) return string.char(tonumber(pair, 16)) end))
end

function Bin2String(b)
  if not CouldBeBinString(b) then error("bitstring must be a string consisting of 1's and 0's only.") end
  return (string.gsub(b, "[01][01][01][01][01][01][01][01]", function(byte) return string.char(tonumber(byte, 2)) end))
end

function BinAdd(b1, b2)
  bits = MatchBitLengths(b1, b2, Direction.LEFT)
  if type(bits) == "string" then return bits end
  local r1, r2 = string.reverse(bits[1]), string.reverse(bits[2])
  sum = ""
  carry = 0
  i = 1
  while i <= #r1 do
    temp_sum = tonumber(string.sub(r1, i, i)) + tonumber(string.sub(r2, i, i)) + carry
    bit2 = temp_sum % 2
    carry = math.floor(temp_sum / 2)
    temp_str = tostring(bit2)
    sum = temp_str .. sum
    i = i + 1
  end
  if carry == 1 then sum = "1" .. sum end
  return sum
end

function MultiBinAdd(...) return fold(BinAdd, ...) end

function BinMultiply(b1, b2)
  local times = tonumber(string.gsub(tostring(b2 or ""), "[^01]", ""), 2) or 0
  if times <= 1 then return b1 end
  local result = b1
  for n = 2, times do result = BinAdd(result, b1) end
  return result
end

function RandomBin(count)
  temp_str = {}
  i = 1
  while i <= (count or 0) do
    temp_str[i] = tostring(math.random(0, 1))
    i = i + 1
  end
  bits = table.concat(temp_str)
  return bits
end

function RandomHex(count) return Bin2Hex(RandomBin(4 * (count or 0))) end
)LUA";
}

const char* getLuaBitStringChunk()
{
    return luaBitStringChunk;
}
