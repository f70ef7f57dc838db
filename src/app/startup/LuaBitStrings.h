#pragma once

/** The program's own Lua chunk of bit-string and hex-string helpers (Hex2Bin, Bin2Hex, ZeroPad,
    Rotate, And/Or/Xor/Not and their Hex and Multi forms, BinAdd, BinMultiply, RandomBin, the
    number and string converters), which start-up runs in the main Lua state. Scripts use them
    for bitwise work on values of any length; the program's own code never calls them. Bad input
    is answered with an error text, not raised, except by Hex2String and Bin2String. */
const char* getLuaBitStringChunk();
