#pragma once

#include <cstddef>

struct lua_State;

/** Installs the global table `strutil`: the text operations of scripts (case, trimming, searching
    and slicing by character position, splitting, escaping, compression, the program's checksum and
    the clipboard). Adds to a table of that name when one exists. Positions are 1-based characters
    except for `charAtIndex`; argument errors raise "invalid parameters" (and "invalid character
    to search" for `count`). Leaves the stack as it found it and returns 1. */
int registerLuaStringUtilities (lua_State* L);

/** The program's own 32-bit checksum of `strutil.crc`: the reflected CRC-32 table, but the
    running value is complemented at every step and not at the end, so it is not the standard
    CRC-32 value (empty data gives 0xFFFFFFFF). */
unsigned int qlStringChecksum (const void* data, size_t numBytes);
