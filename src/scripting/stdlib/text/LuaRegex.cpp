/*
 * Gives Lua scripts regular-expression search and replace. The three search functions share one
 * path: check the argument count and types, build a QLRegEx from argument 2, run find on argument
 * 1, and turn the outcome or the captured groups into Lua values. Replacement goes another way,
 * driving ICU's C interface on an expression handle and a UTF-16 buffer that is enlarged and
 * retried until the result fits. The functions keep no state of their own between calls.
 */
#include "scripting/stdlib/text/LuaRegex.h"

#include "QLJuce.h"
#include "foundation/text/JuceStringToICU.h"
#include "foundation/text/QLICUConverter.h"
#include "foundation/text/QLRegEx.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>
#include <unicode/uregex.h>

#include <cstring>
#include <vector>

// Arguments are checked (and errors raised) before any JUCE or ICU object exists in a frame.
namespace
{
const char* const regexCountError = "Invalid Parameters";
const char* const regexTypeError = "not a valid string";

// Numbers pass as text because Lua converts them to strings on request. An index past the top has
// type LUA_TNONE and fails.
bool rxIsText (lua_State* L, int i)
{
    const int t = lua_type (L, i);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

bool rxTexts (lua_State* L, int count)
{
    for (int i = 1; i <= count; ++i)
        if (! rxIsText (L, i))
            return false;
    return true;
}

// An absent flag reads as false. By Lua's truth rule 0 and "" count as true; false and nil do not.
bool rxFlag (lua_State* L, int i)  { return lua_gettop (L) >= i && lua_toboolean (L, i) != 0; }

void rxPush (lua_State* L, const juce::String& text)
{
    // The pointer refers to memory owned by text, which must outlive the push; Lua makes its own
    // copy. Measuring with strlen ends the value at the first NUL.
    const auto utf8 = text.toRawUTF8();
    lua_pushlstring (L, utf8, std::strlen (utf8));
}

int rxMatch (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2 || n > 3)
        return raiseLuaError (L, regexCountError);
    if (! rxTexts (L, 2))
        return raiseLuaError (L, regexTypeError);

    // The result is carried out of the block in a plain bool, so the strings and the expression
    // are destroyed before the value is pushed.
    bool found = false;
    {
        const auto pattern = luaStringToText (L, 2);
        if (pattern.isNotEmpty())
        {
            QLRegEx regex (pattern, rxFlag (L, 3));
            found = regex.isValid() && regex.find (luaStringToText (L, 1));
        }
    }
    lua_pushboolean (L, found ? 1 : 0);
    return 1;
}

int rxGrep (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2 || n > 4)
        return raiseLuaError (L, regexCountError);
    if (! rxTexts (L, 2))
        return raiseLuaError (L, regexTypeError);

    bool found = false;
    {
        const auto pattern = luaStringToText (L, 2);
        const bool all = rxFlag (L, 4);
        if (pattern.isNotEmpty())
        {
            QLRegEx regex (pattern, rxFlag (L, 3));
            found = regex.isValid() && regex.find (luaStringToText (L, 1));
            // The table stays on the stack as the return value. A pattern without groups that
            // matches still gives an empty table, which a script can tell from the nil of no
            // match.
            if (found)
            {
                // Keys run on across matches; an empty or unmatched group leaves its key empty.
                lua_newtable (L);
                const int groups = regex.groupCount();
                int key = 0;
                // The first pass uses the match that find already made; findNext runs only when
                // all matches are wanted. With "(a)(b)?" on "a ab" and all set, the first match
                // fills key 1 and skips key 2, the second fills keys 3 and 4.
                do
                {
                    for (int g = 1; g <= groups; ++g)
                    {
                        ++key;
                        const auto text = regex.group (g);
                        if (text.isNotEmpty())
                        {
                            rxPush (L, text);
                            lua_rawseti (L, -2, key);
                        }
                    }
                }
                while (all && regex.findNext());
            }
        }
    }
    if (! found)
        lua_pushnil (L);
    return 1;
}

// Returns the groups of the first match as separate values. Empty groups are dropped without a
// placeholder, so later ones move up: "(x)?(b)" on "b" returns just "b". No match gives no values
// at all, not nil.
int rxGreps (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 2 || n > 3)
        return raiseLuaError (L, regexCountError);
    if (! rxTexts (L, 2))
        return raiseLuaError (L, regexTypeError);

    int results = 0;
    {
        const auto pattern = luaStringToText (L, 2);
        if (pattern.isNotEmpty())
        {
            QLRegEx regex (pattern, rxFlag (L, 3));
            if (regex.isValid() && regex.find (luaStringToText (L, 1)))
            {
                const int groups = regex.groupCount();
                // Lua guarantees a C function only a limited number of free stack slots, and a
                // pattern may have more groups than that. If the stack cannot grow, nothing is
                // returned.
                if (lua_checkstack (L, groups + 1))
                {
                    for (int g = 1; g <= groups; ++g)
                    {
                        const auto text = regex.group (g);
                        if (text.isNotEmpty())
                        {
                            rxPush (L, text);
                            ++results;
                        }
                    }
                }
            }
        }
    }
    return results;
}

// How a replacement ended, as rxReplace reads it: text pushes the new string, empty pushes nil,
// unchanged pushes the subject.
enum class RxReplaced { text, empty, unchanged };

// Replaces in a growing UTF-16 buffer: twice the text to start, doubled when ICU reports an
// overflow and two more on a not-terminated warning. A group reference past the pattern's groups
// gives the empty result; any other failure leaves the text unchanged.
RxReplaced rxReplaceText (const juce::String& subject, const juce::String& pattern, const juce::String& replacement,
                          bool caseSensitive, bool all, juce::String& result)
{
    auto status = U_ZERO_ERROR;
    auto* expression = QLRegEx::openPattern (pattern, caseSensitive, status);
    if (expression == nullptr)
        return RxReplaced::unchanged;

    // ICU does not copy the subject given to uregex_setText, so this object has to stay alive and
    // unmodified until the expression is closed.
    const JuceStringToICU text (subject);
    const JuceStringToICU icuReplacement (replacement);
    auto outcome = RxReplaced::unchanged;
    uregex_setText (expression, text.getBuffer(), text.getLength(), &status);

    for (int capacity = juce::jmax (2, 2 * subject.length()); U_SUCCESS (status);)
    {
        // One zeroed unit more than ICU is told about, so the contents are terminated even when
        // the result fills the whole capacity.
        std::vector<UChar> buffer ((size_t) capacity + 1, 0);
        status = U_ZERO_ERROR;
        const auto length = all ? uregex_replaceAll (expression, icuReplacement.getBuffer(), -1, buffer.data(), capacity, &status)
                                : uregex_replaceFirst (expression, icuReplacement.getBuffer(), -1, buffer.data(), capacity, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR)
        {
            // On overflow ICU returns the full length needed. With capacity 20 and a result of 50
            // units this picks max (40, 51) = 51, so one retry is enough.
            capacity = juce::jmax (capacity * 2, length + 1);
            status = U_ZERO_ERROR;
            continue;
        }
        // The result fitted exactly but left no room for the terminator. This is a warning, not a
        // failure, so the U_FAILURE test below would let it through.
        if (status == U_STRING_NOT_TERMINATED_WARNING)
        {
            capacity = length + 2;
            status = U_ZERO_ERROR;
            continue;
        }
        // Tested ahead of the general failure branch because this code is a failure too, but has
        // an outcome of its own.
        if (status == U_INDEX_OUTOFBOUNDS_ERROR)
        {
            outcome = RxReplaced::empty;
            break;
        }
        if (U_FAILURE (status))
        {
            juce::Logger::writeToLog ("Error:" + juce::String ((int) status));
            break;
        }

        result = stringFromUTF16 (buffer.data(), length);   // drops a leading byte-order mark
        outcome = result.isEmpty() ? RxReplaced::empty : RxReplaced::text;
        break;
    }

    // The loop is left by break or by its condition, never by return, so an opened expression is
    // closed on all paths.
    uregex_close (expression);
    return outcome;
}

int rxReplace (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 3)
        return raiseLuaError (L, regexCountError);
    if (! rxTexts (L, 3))
        return raiseLuaError (L, regexTypeError);

    bool empty = false;
    {
        const auto subject = luaStringToText (L, 1);
        const auto pattern = luaStringToText (L, 2);
        // Replaces all matches unless exactly five arguments are given and the fifth is false or
        // nil. With three, four or more than five arguments the fifth is not consulted.
        const bool all = n != 5 || lua_toboolean (L, 5) != 0;
        juce::String result;
        const auto outcome = pattern.isEmpty() ? RxReplaced::unchanged
                                               : rxReplaceText (subject, pattern, luaStringToText (L, 3), rxFlag (L, 4), all, result);
        empty = outcome == RxReplaced::empty;
        if (! empty)
            rxPush (L, outcome == RxReplaced::text ? result : subject);
    }
    if (empty)
        lua_pushnil (L);
    return 1;
}

const luaL_Reg regexFunctions[] = {
    { "match",   rxMatch },
    { "grep",    rxGrep },
    { "greps",   rxGreps },
    { "replace", rxReplace },
    { nullptr, nullptr },
};
}

int registerLuaRegex (lua_State* L)
{
    lua_newtable (L);
    for (auto* f = regexFunctions; f->name != nullptr; ++f)
    {
        lua_pushcfunction (L, f->func);
        lua_setfield (L, -2, f->name);
    }
    // Pops the table while naming it, so the stack is back at its earlier height.
    lua_setglobal (L, "qlregex");
    return 1;
}
