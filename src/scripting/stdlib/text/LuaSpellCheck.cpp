/*
 * Lets Lua scripts spell-check text. The check method splits the text into words, asks the
 * object's lookup handle for a better spelling where the word qualifies, and calls the script's
 * function back within the same call. The suggest method goes straight to the handle for one word.
 */
#include "scripting/stdlib/text/LuaSpellCheck.h"

#include "foundation/text/QLICUConverter.h"
#include "scripting/binding/LuaUtils.h"
#include "tags/spelling/SSCELookupWord.h"

#include <lua.hpp>

namespace
{
bool spellIsText (lua_State* L, int i)
{
    const int t = lua_type (L, i);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

// A range of the word iterator that holds a letter or a digit; blanks and punctuation between
// words are not reported.
bool spellIsWord (const juce::String& range)
{
    for (auto p = range.getCharPointer(); ! p.isEmpty();)
        if (juce::CharacterFunctions::isLetterOrDigit (p.getAndAdvance()))
            return true;
    return false;
}
}

const char* const LuaSpellCheck::luaTypeName = "qlspellcheck";

const LuaMethodEntry<LuaSpellCheck> LuaSpellCheck::luaMethods[] = {
    { "check",   &LuaSpellCheck::check },
    { "suggest", &LuaSpellCheck::suggest },
    { nullptr, nullptr },
};

LuaSpellCheck::LuaSpellCheck() : lookup (std::make_unique<SSCELookupWord>()) {}
// Defined here, where SSCELookupWord is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
LuaSpellCheck::~LuaSpellCheck() = default;

LuaSpellCheck* LuaSpellCheck::constructFromLua (lua_State*, const char*&)
{
    return new LuaSpellCheck();
}

int LuaSpellCheck::check (lua_State* L)
{
    const int n = lua_gettop (L);
    // The text and the callback are the last two arguments, whatever comes before them.
    if (n < 2 || ! spellIsText (L, n - 1) || ! lua_isfunction (L, n))
        return raiseLuaError (L, "invalid parameters");

    {
        const auto text = luaStringToText (L, n - 1);
        QLICUConverter::forEachWord (text, [&] (int start, int end)
        {
            const auto word = text.substring (start, end);
            if (! spellIsWord (word))
                return;

            // lua_pcall removes the function it calls, so a fresh copy is pushed for each word and
            // the original stays at index n.
            lua_pushvalue (L, n);
            lua_pushstring (L, word.toRawUTF8());
            int arguments = 1;

            // Shorter words and those with digits or underscores, such as "cat2", are still
            // reported, but without a lookup.
            if (word.length() >= 3 && ! word.containsAnyOf ("0123456789_"))
            {
                const auto replacement = lookup->getBestSuggestion (word);
                // A suggestion that differs only in case is not treated as a correction, and a
                // word with an apostrophe is passed on without one.
                if (replacement.isNotEmpty() && ! replacement.equalsIgnoreCase (word) && ! word.containsChar ('\''))
                {
                    lua_pushstring (L, QLICUConverter::applyCaseStyle (word, replacement).toRawUTF8());
                    arguments = 2;
                }
            }

            if (lua_pcall (L, arguments, 0, 0) != 0)
            {
                // The script's own error: the walk goes on with the next word.
                jassertfalse;
                // A failed call leaves its error message on the stack; popping it keeps the stack
                // level across a long text.
                lua_pop (L, 1);
            }
        });
    }
    // A full collection on each call, whose cost depends on the whole Lua heap and not just on
    // this text.
    lua_gc (L, LUA_GCCOLLECT, 0);
    return 0;
}

int LuaSpellCheck::suggest (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 1 || ! spellIsText (L, n))
        return raiseLuaError (L, "invalid parameters");

    // Stays 0 when there are no suggestions, so the script receives no value instead of an empty
    // table.
    int results = 0;
    {
        const auto word = luaStringToText (L, n);
        const auto suggestions = word.isEmpty() ? juce::StringArray() : lookup->getSuggestions (word);
        if (! suggestions.isEmpty())
            results = pushStringArrayAsLuaTable (L, suggestions);
    }
    return results;
}

int registerSpellCheck (lua_State* L)
{
    LuaClassBinder<LuaSpellCheck>::registerClass (L);
    return 1;
}
