/*
 * Fills the global table strutil with text functions for Lua scripts, and provides the checksum
 * behind its crc entry. A typical function checks its arguments, converts them with suText or
 * suInt, calls a juce::String operation and pushes the result; families that differ in one
 * operation are templates instantiated in the function table. Functions that work on raw bytes,
 * such as gzip, toHex and escapeURL, bypass juce::String. Only split carries state between calls,
 * in a userdata object held by the iterator it returns.
 */
#include "scripting/stdlib/text/LuaStringUtilities.h"

#include "QLJuce.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/text/QLICUConverter.h"
#include "foundation/values/QLCFString.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>

#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

// Every function reads its arguments and raises before it makes any JUCE object: a Lua error
// unwinds by long jump, which would skip the destructors of anything alive in the frame.
namespace
{
const char* const strutilInvalid = "invalid parameters";
const char* const strutilSplitMeta = "ql.strutil.split";

bool suIsText (lua_State* L, int i)
{
    const int t = lua_type (L, i);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

// Text of an argument; any value that is not text counts as empty.
juce::String suText (lua_State* L, int i)
{
    return suIsText (L, i) ? luaStringToText (L, i) : juce::String();
}

// A number argument; anything else counts as 0.
int suInt (lua_State* L, int i)
{
    // The cast drops the fraction, so 2.9 becomes 2. A numeric string such as "3" is not of number
    // type and gives 0.
    return lua_type (L, i) == LUA_TNUMBER ? (int) lua_tonumber (L, i) : 0;
}

// An ignoreCase argument: a Lua truth value, true when absent.
bool suIgnoreCase (lua_State* L, int i)
{
    return lua_gettop (L) < i || lua_toboolean (L, i) != 0;
}

void suPush (lua_State* L, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    // The length comes from strlen, so the value ends at the first NUL; binary results are pushed
    // with their own size instead.
    lua_pushlstring (L, utf8, std::strlen (utf8));
}

bool suCheckedTexts (lua_State* L, int count)
{
    for (int i = 1; i <= count; ++i)
        if (! suIsText (L, i))
            return false;
    return true;
}

// Has an int result so that callers can write return suRaise (L) and leave the function in one
// statement.
int suRaise (lua_State* L)  { return raiseLuaError (L, strutilInvalid); }

// The functions of exactly one checked text argument that give text.
template <juce::String (*transform) (const juce::String&)>
int suOneText (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! suIsText (L, 1))
        return suRaise (L);
    // The transform is a template parameter because Lua stores a plain function pointer; each
    // instantiation is a separate function with its operation built in.
    suPush (L, transform (suText (L, 1)));
    return 1;
}

// Free functions with one common signature, as suOneText needs; the juce::String members cannot be
// passed to it directly.
juce::String suLower (const juce::String& s)    { return s.toLowerCase(); }
juce::String suUpper (const juce::String& s)    { return s.toUpperCase(); }
juce::String suTrim (const juce::String& s)     { return s.trim(); }
juce::String suTitle (const juce::String& s)    { return QLCFString::capitalized (s); }
juce::String suUnquoted (const juce::String& s) { return s.unquoted(); }
juce::String suQuoted (const juce::String& s)   { return s.quoted(); }

// Walks the text with one flag that says a capital is due. It is set at the start and after a full
// stop, survives spaces and further stops, and is cleared by any other character. "one. two.3 x"
// becomes "One. Two.3 x": the digit uses up the flag, so x stays small.
juce::String suCapSentences (const juce::String& s)
{
    juce::String result;
    // Only a to z are changed, and their capitals take one byte as well, so the result needs
    // exactly as many bytes as the source.
    result.preallocateBytes (s.getNumBytesAsUTF8());
    bool capitaliseNext = true;

    for (auto p = s.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (capitaliseNext)
        {
            if (c >= 'a' && c <= 'z')
            {
                c = (juce::juce_wchar) (c - 'a' + 'A');
                capitaliseNext = false;
            }
            else if (c != '.' && c != ' ')
            {
                capitaliseNext = false;
            }
        }
        else if (c == '.')
        {
            capitaliseNext = true;
        }
        result += juce::String::charToString (c);
    }
    return result;
}

int suCount (lua_State* L)
{
    if (lua_gettop (L) < 2)
        return suRaise (L);
    // The temporary string is destroyed at the end of the condition, so nothing is alive when the
    // error is raised. The search text must be one character, not one byte.
    if (suText (L, 2).length() != 1)
        return raiseLuaError (L, "invalid character to search");

    const auto wanted = suText (L, 2)[0];
    const auto text = suText (L, 1);   // kept alive for the walk below
    int count = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() == wanted)
            ++count;
    lua_pushinteger (L, count);
    return 1;
}

// The state of one split iteration: the text as UTF-8, the separator and a byte position. Both
// are valid UTF-8, so a byte match of the separator always starts on a character, and each step
// costs only the piece it returns.
struct SplitState
{
    std::string text, separator;
    size_t position = 0;
};

int suSplitGc (lua_State* L)
{
    // Runs only the destructor, which frees the two strings; the block holding the object belongs
    // to Lua.
    static_cast<SplitState*> (lua_touserdata (L, 1))->~SplitState();
    return 0;
}

int suSplitStep (lua_State* L)
{
    auto* state = static_cast<SplitState*> (lua_touserdata (L, lua_upvalueindex (1)));
    const auto& text = state->text;
    const auto& sep = state->separator;

    // The position can lie beyond the end after the last piece, so it is compared with the size
    // first. An empty separator is never searched for, which returns the whole text as a single
    // piece.
    const auto found = sep.empty() || state->position > text.size() ? std::string::npos
                                                                      : text.find (sep, state->position);
    if (found != std::string::npos)
    {
        lua_pushlstring (L, text.data() + state->position, found - state->position);
        // Continues behind the separator. "a,,b" gives "a", "" and "b", while "a," gives only "a",
        // because nothing is left after the last separator.
        state->position = found + sep.size();
        return 1;
    }
    if (state->position < text.size())
    {
        lua_pushlstring (L, text.data() + state->position, text.size() - state->position);
        // Places the position at or beyond the end, so the next call falls through to nil and a
        // for loop stops. For "a,b" it goes from 2 to 4.
        state->position = text.size() + sep.size();
        return 1;
    }
    lua_pushnil (L);
    return 1;
}

int suSplit (lua_State* L)
{
    if (lua_gettop (L) < 2)
        return suRaise (L);

    // Builds the C++ object inside memory that Lua owns, so it must not be deleted from C++.
    auto* state = new (lua_newuserdata (L, sizeof (SplitState))) SplitState();
    // Leaves the metatable on the stack whether it is new or already known, and returns non-zero
    // only the first time in a state, when __gc still has to be set.
    if (luaL_newmetatable (L, strutilSplitMeta) != 0)
    {
        lua_pushcfunction (L, suSplitGc);
        lua_setfield (L, -2, "__gc");
    }
    // Attached before the strings are filled, so the collector already knows how to destroy the
    // state once it owns memory.
    lua_setmetatable (L, -2);
    state->text = suText (L, 1).toStdString();
    state->separator = suText (L, 2).toStdString();
    // The closure takes the userdata as its upvalue and so keeps it alive as long as the iterator.
    // Each split has its own state, and nested loops do not disturb one another.
    lua_pushcclosure (L, suSplitStep, 1);
    return 1;
}

// upToFirstOccurrenceOf and its kin: text, sub [, include [, ignoreCase]], include false and
// ignoreCase true by default.
template <juce::String (juce::String::*cut) (juce::StringRef, bool, bool) const>
int suOccurrence (lua_State* L)
{
    const int n = lua_gettop (L);
    // The two flags must be real booleans when given; a number or nil raises here, unlike in
    // functions that use suIgnoreCase.
    if (n < 2 || n > 4 || ! suCheckedTexts (L, 2)
        || (n >= 3 && ! lua_isboolean (L, 3)) || (n >= 4 && ! lua_isboolean (L, 4)))
        return suRaise (L);

    const bool include = n >= 3 && lua_toboolean (L, 3);
    const bool ignoreCase = n < 4 || lua_toboolean (L, 4);
    // The member pointer selects the cut. For "a.b" and ".", upToFirstOccurrenceOf gives "a", or
    // "a." when include is true.
    suPush (L, (suText (L, 1).*cut) (suText (L, 2), include, ignoreCase));
    return 1;
}

int suUpToOccurrenceOf (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 3 || n > 4 || ! suCheckedTexts (L, 2) || lua_type (L, 3) != LUA_TNUMBER
        || (n == 4 && ! lua_isboolean (L, 4)))
        return suRaise (L);
    const int wanted = (int) lua_tonumber (L, 3);
    // Occurrences count from 1, so zero has no meaning and raises. A negative count gives the
    // empty text below.
    if (wanted == 0)
        return suRaise (L);

    bool found = true;
    {
        const auto text = suText (L, 1);
        const auto sub = suText (L, 2);
        if (wanted < 0)
        {
            lua_pushliteral (L, "");
        }
        else
        {
            int index = -1;
            for (int i = 0; i < wanted && found; ++i)
            {
                // The search resumes one character after the last hit, not after its end, so
                // overlapping hits count. In "aaa" the second "aa" is at index 1, and the result
                // is "a".
                index = text.indexOf (index + 1, sub);
                // An empty search text never counts as found, so it leads to nil, as does a text
                // with too few occurrences.
                found = index >= 0 && sub.isNotEmpty();
            }
            if (found)
                suPush (L, text.substring (0, index));
        }
    }
    if (! found)
        lua_pushnil (L);
    return 1;
}

int suSubstring (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2 || n > 3 || ! suIsText (L, 1) || lua_type (L, 2) != LUA_TNUMBER
        || (n == 3 && lua_type (L, 3) != LUA_TNUMBER))
        return suRaise (L);

    // Script positions are 1-based, and the end position is not included. substring ("hello", 2,
    // 4) uses start 1 and end 3 and gives "el". A start below 1 is treated as 1.
    const int start = juce::jmax (0, suInt (L, 2) - 1);
    const int end = n == 3 ? suInt (L, 3) : 0;
    const auto text = suText (L, 1);
    // An end of 0 means the same as no end: the rest of the text. An end before the start is
    // raised to it and gives the empty text.
    suPush (L, end == 0 ? text.substring (start) : text.substring (start, juce::jmax (start, end - 1)));
    return 1;
}

// startsWith, endsWith and contains: text, other [, ignoreCase] where a given ignoreCase must be
// a boolean.
enum class SuTest { starts, ends, contains };

template <SuTest test>
int suTextTest (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2 || ! suCheckedTexts (L, 2) || (n >= 3 && n <= 3 && ! lua_isboolean (L, 3)))
        return suRaise (L);
    if (n > 3)
    {
        lua_pushboolean (L, 1);
        return 1;
    }

    const bool ignoreCase = n < 3 || lua_toboolean (L, 3);
    bool result = false;
    {
        const auto text = suText (L, 1);
        const auto other = suText (L, 2);
        switch (test)
        {
            case SuTest::starts:   result = ignoreCase ? text.startsWithIgnoreCase (other) : text.startsWith (other); break;
            case SuTest::ends:     result = ignoreCase ? text.endsWithIgnoreCase (other) : text.endsWith (other); break;
            // The empty text is declared contained in any text here, without asking juce::String.
            case SuTest::contains: result = other.isEmpty() || (ignoreCase ? text.containsIgnoreCase (other) : text.contains (other)); break;
        }
    }
    lua_pushboolean (L, result ? 1 : 0);
    return 1;
}

int suCharAtIndex (lua_State* L)
{
    if (lua_gettop (L) < 2)
        return suRaise (L);

    // Zero-based, unlike substring and indexOf. For "abc", 0 gives "a", 3 gives the empty text,
    // and 4 or a negative index gives nil.
    const int index = suInt (L, 2);
    bool inRange = false;
    {
        const auto text = suText (L, 1);
        inRange = index >= 0 && index <= text.length();
        if (inRange)
            suPush (L, text.substring (index, index + 1));
    }
    if (! inRange)
        lua_pushnil (L);
    return 1;
}

int suIndexOf (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2)
        return suRaise (L);
    // More than four arguments give 1 without a search.
    if (n > 4)
    {
        lua_pushinteger (L, 1);
        return 1;
    }

    const bool startGiven = n >= 3;
    // Turns the 1-based start into a zero-based one. An absent start reads as 0 and becomes 0
    // here, the beginning. indexOf ("banana", "an", 3) searches from index 2, hits index 3 and
    // returns 4.
    const int start = juce::jmax (0, suInt (L, 3) - 1);
    const bool ignoreCase = suIgnoreCase (L, 4);
    int index = -1;
    {
        const auto text = suText (L, 1);
        const auto sub = suText (L, 2);
        // An empty search text is found at position 1 when no start is given, and gives nil when
        // one is.
        if (sub.isEmpty())
            index = startGiven ? -1 : 0;
        else
            index = ignoreCase ? text.indexOfIgnoreCase (start, sub) : text.indexOf (start, sub);
    }
    if (index < 0)
        lua_pushnil (L);
    else
        lua_pushinteger (L, index + 1);
    // One value is returned in either case, so nil stands for not found.
    return 1;
}

int suLastIndexOf (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2)
        return suRaise (L);

    int index = -1;
    // With more than three arguments the search is skipped and the answer is nil, as it is for an
    // empty search text.
    if (n <= 3)
    {
        const bool ignoreCase = suIgnoreCase (L, 3);
        const auto text = suText (L, 1);
        const auto sub = suText (L, 2);
        if (sub.isNotEmpty())
            index = ignoreCase ? text.lastIndexOfIgnoreCase (sub) : text.lastIndexOf (sub);
    }
    if (index < 0)
        lua_pushnil (L);
    else
        lua_pushinteger (L, index + 1);
    return 1;
}

int suLength (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! suIsText (L, 1))
        return suRaise (L);
    // Counts characters, not bytes, which makes the result agree with the positions used by
    // substring and indexOf.
    lua_pushinteger (L, suText (L, 1).length());
    return 1;
}

int suReplace (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 3)
        return suRaise (L);
    if (n > 4)
    {
        lua_pushliteral (L, "");
        return 1;
    }
    const bool ignoreCase = suIgnoreCase (L, 4);
    const auto find = suText (L, 2);
    // An empty search text returns the subject as it is. A replacement that is not text counts as
    // empty, so replace ("a-b", "-", nil) gives "ab".
    suPush (L, find.isEmpty() ? suText (L, 1) : suText (L, 1).replace (find, suText (L, 3), ignoreCase));
    return 1;
}

int suEquals (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2)
        return suRaise (L);
    bool equal = true;
    if (n <= 3)
    {
        // Case is ignored unless the third argument is given and false, so "Yes" equals "yes" by
        // default.
        const bool ignoreCase = suIgnoreCase (L, 3);
        const auto a = suText (L, 1);
        const auto b = suText (L, 2);
        equal = ignoreCase ? a.equalsIgnoreCase (b) : a == b;
    }
    lua_pushboolean (L, equal ? 1 : 0);
    return 1;
}

template <bool only>
int suContainsCharacters (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2 || ! suCheckedTexts (L, 2))
        return suRaise (L);
    // Starts from the answer used when there are more than two arguments: true for containsOnly,
    // false for containsAnyOf.
    bool result = only;
    if (n == 2)
    {
        const auto text = suText (L, 1);
        const auto chars = suText (L, 2);
        result = only ? text.containsOnly (chars) : text.containsAnyOf (chars);
    }
    lua_pushboolean (L, result ? 1 : 0);
    return 1;
}

template <bool retain>
int suFilterCharacters (lua_State* L)
{
    if (lua_gettop (L) != 2)
        return suRaise (L);
    const auto text = suText (L, 1);
    const auto chars = suText (L, 2);
    // With "a1b2" and "12", retainCharacters gives "12" and removeCharacters gives "ab".
    suPush (L, retain ? text.retainCharacters (chars) : text.removeCharacters (chars));
    return 1;
}

int suHashCode (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! suIsText (L, 1))
        return suRaise (L);
    lua_pushinteger (L, (lua_Integer) suText (L, 1).hashCode());
    return 1;
}

template <bool drop>
int suLastCharacters (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2 || ! suIsText (L, 1))
        return suRaise (L);
    if (n > 2)
    {
        lua_pushliteral (L, "");
        return 1;
    }
    const int count = suInt (L, 2);
    const auto text = suText (L, 1);
    const int length = text.length();
    // For "hello" and 2, dropping gives "hel" and keeping gives "lo". The start or end is held at
    // 0, so a count beyond the length gives the empty text or the whole text. A count of zero or
    // less drops nothing and keeps nothing.
    if (drop)
        suPush (L, count <= 0 ? text : text.substring (0, juce::jmax (0, length - count)));
    else
        suPush (L, count <= 0 ? juce::String() : text.substring (juce::jmax (0, length - count)));
    return 1;
}

int suReplaceSection (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 4 || ! suIsText (L, 1))
        return suRaise (L);
    if (n > 4)
    {
        lua_pushliteral (L, "");
        return 1;
    }
    const auto text = suText (L, 1);
    // The 1-based start is confined to the text, so one past the end appends. ("hello", 2, 3, "u")
    // replaces three characters from index 1 and gives "huo"; a count of 0 inserts.
    const int start = juce::jlimit (0, text.length(), suInt (L, 2) - 1);
    const int count = juce::jmax (0, suInt (L, 3));
    suPush (L, text.replaceSection (start, count, suText (L, 4)));
    return 1;
}

int suEscapeURL (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n >= 1 && ! suIsText (L, 1))
        return suRaise (L);
    if (n == 0 || n > 2)
    {
        lua_pushliteral (L, "");
        return 1;
    }

    // An absent second argument selects parameter mode, and so does a non-zero number. A boolean
    // is not a number, so even true selects the other set of characters.
    const bool parameterMode = n < 2 || (lua_type (L, 2) == LUA_TNUMBER && lua_tonumber (L, 2) != 0);
    const char* legal = parameterMode ? "_-.~()" : ",$_-.*!'()";
    size_t length = 0;
    const char* bytes = lua_tolstring (L, 1, &length);

    // The buffer may keep partial results on the Lua stack, so nothing else may be pushed or
    // popped until luaL_pushresult.
    luaL_Buffer out;
    luaL_buffinit (L, &out);
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        // Bytes of 128 and above never reach isalnum, so the locale cannot make them legal. Zero
        // is excluded because strchr would find the terminator of the list and accept it.
        if ((c < 128 && std::isalnum (c)) || (c != 0 && std::strchr (legal, c) != nullptr))
        {
            luaL_addchar (&out, (char) c);
        }
        else
        {
            static const char* const digits = "0123456789ABCDEF";
            // Escapes byte by byte, so a character of several UTF-8 bytes yields several groups:
            // "é" becomes %C3%A9, and a space becomes %20.
            luaL_addchar (&out, '%');
            luaL_addchar (&out, digits[c >> 4]);
            luaL_addchar (&out, digits[c & 15]);
        }
    }
    luaL_pushresult (&out);
    return 1;
}

// removeAccents and splitApartString: a checked text, the empty text without one or with more.
template <juce::String (*transform) (const juce::String&)>
int suOptionalText (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n >= 1 && ! suIsText (L, 1))
        return suRaise (L);
    if (n != 1)
    {
        lua_pushliteral (L, "");
        return 1;
    }
    suPush (L, transform (suText (L, 1)));
    return 1;
}

int suGetClipboard (lua_State* L)
{
    suPush (L, juce::SystemClipboard::getTextFromClipboard());
    return 1;
}

int suToInteger (lua_State* L)
{
    if (lua_gettop (L) < 1)
        return suRaise (L);
    // Reads the leading digits and ignores the rest: "12abc" gives 12, and text without a leading
    // number gives 0.
    lua_pushinteger (L, suText (L, 1).getIntValue());
    return 1;
}

int suRemoveControlChars (lua_State* L)
{
    if (lua_gettop (L) < 1)
        return suRaise (L);
    suPush (L, stripControlCharacters (suText (L, 1)));
    return 1;
}

// Each character found in from becomes the one at the same position in to; one whose position
// has no counterpart in to (from longer than to) stays as it is.
int suReplaceCharacters (lua_State* L)
{
    if (lua_gettop (L) < 3)
        return suRaise (L);
    const auto text = suText (L, 1);
    const auto from = suText (L, 2);
    const auto to = suText (L, 3);
    const int toLength = to.length();

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // The first position counts when a character appears twice in from. With from "ab" and to
        // "x", "abc" becomes "xbc", because b has no partner.
        const int index = from.indexOfChar (c);
        result += juce::String::charToString (index >= 0 && index < toLength ? to[index] : c);
    }
    suPush (L, result);
    return 1;
}

int suGzip (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! suIsText (L, 1))
        return suRaise (L);
    size_t length = 0;
    const char* bytes = lua_tolstring (L, 1, &length);

    juce::MemoryOutputStream memory (256);
    {
        // The inner block ends the compressor's life before the memory stream is read, so all its
        // output has arrived there by then.
        juce::GZIPCompressorOutputStream zipper (memory, 9);
        zipper.write (bytes, length);
        zipper.flush();
    }
    // Compressed data may contain zero bytes, so the size is passed explicitly.
    lua_pushlstring (L, static_cast<const char*> (memory.getData()), memory.getDataSize());
    return 1;
}

int suUnzip (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! suIsText (L, 1))
        return suRaise (L);
    size_t length = 0;
    const char* bytes = lua_tolstring (L, 1, &length);

    // A few hundred bytes of zeros can claim gigabytes: past the bound the script is told.
    bool tooLarge = false;
    const auto inflated = zlibDecompressBytes (bytes, length, zlibMaxInflatedSize, &tooLarge);
    if (tooLarge)
        return raiseLuaError (L, "unzip: the text inflates to more than 256 MB");
    // Input that cannot be inflated gives the empty string, not an error; only the size limit
    // raises.
    if (inflated == nullptr)
        lua_pushlstring (L, "", 0);
    else
        lua_pushlstring (L, static_cast<const char*> (inflated->getData()), inflated->getSize());
    return 1;
}

int suCrc (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! suIsText (L, 1))
        return suRaise (L);
    size_t length = 0;
    const char* bytes = lua_tolstring (L, 1, &length);
    // Pushed as a floating-point number, which holds all 32 bits exactly and keeps values above
    // 2147483647 positive.
    lua_pushnumber (L, (lua_Number) qlStringChecksum (bytes, length));
    return 1;
}

int suToHex (lua_State* L)
{
    if (lua_gettop (L) != 1 || ! suIsText (L, 1))
        return suRaise (L);
    size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*> (lua_tolstring (L, 1, &length));

    luaL_Buffer out;
    luaL_buffinit (L, &out);
    static const char* const digits = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i)
    {
        // High half of the byte first: "Hi" becomes "4869". The digits are lower-case, unlike
        // those of escapeURL.
        luaL_addchar (&out, digits[bytes[i] >> 4]);
        luaL_addchar (&out, digits[bytes[i] & 15]);
    }
    luaL_pushresult (&out);
    return 1;
}

// Maps script names to functions. registerLuaStringUtilities stops at the null name, so new
// entries go above it.
const luaL_Reg strutilFunctions[] = {
    { "toTitleCase",            suOneText<suTitle> },
    { "toLowerCase",            suOneText<suLower> },
    { "toUpperCase",            suOneText<suUpper> },
    { "trim",                   suOneText<suTrim> },
    { "count",                  suCount },
    { "split",                  suSplit },
    { "upToFirstOccurrenceOf",  suOccurrence<&juce::String::upToFirstOccurrenceOf> },
    { "upToLastOccurrenceOf",   suOccurrence<&juce::String::upToLastOccurrenceOf> },
    { "fromFirstOccurrenceOf",  suOccurrence<&juce::String::fromFirstOccurrenceOf> },
    { "fromLastOccurrenceOf",   suOccurrence<&juce::String::fromLastOccurrenceOf> },
    { "upToOccurrenceOf",       suUpToOccurrenceOf },
    { "substring",              suSubstring },
    { "startsWith",             suTextTest<SuTest::starts> },
    { "charAtIndex",            suCharAtIndex },
    { "endsWith",               suTextTest<SuTest::ends> },
    { "contains",               suTextTest<SuTest::contains> },
    { "indexOf",                suIndexOf },
    { "length",                 suLength },
    { "lastIndexOf",            suLastIndexOf },
    { "replace",                suReplace },
    { "equals",                 suEquals },
    { "containsAnyOf",          suContainsCharacters<false> },
    { "containsOnly",           suContainsCharacters<true> },
    { "retainCharacters",       suFilterCharacters<true> },
    { "removeCharacters",       suFilterCharacters<false> },
    { "hashCode",               suHashCode },
    { "dropLastCharacters",     suLastCharacters<true> },
    { "getLastCharacters",      suLastCharacters<false> },
    { "replaceSection",         suReplaceSection },
    { "escapeURL",              suEscapeURL },
    { "splitApartString",       suOptionalText<makeReadableName> },
    { "getClipboard",           suGetClipboard },
    { "toInteger",              suToInteger },
    { "removeControlChars",     suRemoveControlChars },
    { "replaceCharacters",      suReplaceCharacters },
    { "capSentences",           suOneText<suCapSentences> },
    { "gzip",                   suGzip },
    { "unzip",                  suUnzip },
    { "crc",                    suCrc },
    { "toHex",                  suToHex },
    { "unquoted",               suOneText<suUnquoted> },
    { "quoted",                 suOneText<suQuoted> },
    { "removeAccents",          suOptionalText<removeDiacritics> },
    { nullptr, nullptr },
};
}

unsigned int qlStringChecksum (const void* data, size_t numBytes)
{
    // Built on the first call and kept for the life of the program. C++ runs the initialiser of a
    // local static only once, even when several threads arrive together.
    static const auto table = []
    {
        std::array<juce::uint32, 256> entries {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
        return entries;
    }();

    juce::uint32 c = 0xFFFFFFFFu;
    const auto* bytes = static_cast<const unsigned char*> (data);
    // The low byte of the register, mixed with the next data byte, picks the table entry. The
    // shifted register is complemented at each step and nothing is inverted afterwards, so a stock
    // CRC-32 routine cannot take its place. Empty data gives 4294967295.
    for (size_t i = 0; i < numBytes; ++i)
        c = table[(c ^ bytes[i]) & 0xFF] ^ ~(c >> 8);
    return c;
}

int registerLuaStringUtilities (lua_State* L)
{
    lua_getglobal (L, "strutil");
    // An existing table is extended, not replaced, so functions put there by others survive unless
    // they share a name with one above.
    if (! lua_istable (L, -1))
    {
        lua_pop (L, 1);
        lua_newtable (L);
        // lua_setglobal pops what it stores; the copy leaves the table on the stack for the loop
        // below.
        lua_pushvalue (L, -1);
        lua_setglobal (L, "strutil");
    }
    for (auto* f = strutilFunctions; f->name != nullptr; ++f)
    {
        lua_pushcfunction (L, f->func);
        lua_setfield (L, -2, f->name);
    }
    lua_pop (L, 1);
    return 1;
}
