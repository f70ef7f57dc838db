/*
 * Gives scripts language-aware text comparison and the program's language code. Registration opens
 * one ICU collator for the preferred language and stores it in a userdata, which is both the
 * global ucol and the upvalue of its compare function. A comparison uses that collator unless the
 * caller names a locale, in which case the locale manager does it. The metatable's __gc closes the
 * collator.
 */
#include "scripting/stdlib/text/LuaCollator.h"

#include "app/preferences/QLApplication.h"
#include "foundation/text/JuceStringToICU.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaUtils.h"
#include "tags/locale/QLLocaleManager.h"

#include <lua.hpp>
#include <unicode/ucol.h>

namespace
{
const char* const collatorMeta = "ql.ucol";

// Returns no value when there is no application or no language set, which a script's assignment
// sees as nil.
int collatorGetLangCode (lua_State* L)
{
    bool has = false;
    {
        auto app = QLApplication::getInstance();
        const auto language = app != nullptr ? app->getLanguage() : juce::String();
        has = language.isNotEmpty();
        if (has)
            lua_pushstring (L, language.toRawUTF8());
    }
    return has ? 1 : 0;
}

int collatorGc (lua_State* L)
{
    auto** slot = static_cast<UCollator**> (luaL_checkudata (L, 1, collatorMeta));
    if (*slot != nullptr)
        ucol_close (*slot);
    *slot = nullptr;
    return 0;
}

int collatorCompare (lua_State* L)
{
    if (lua_gettop (L) < 2)
        return raiseLuaError (L, "invalid parameters");

    // The collator comes from the upvalue and not from an argument, so the call is ucol.compare(a,
    // b) with a dot. The upvalue also keeps the userdata alive for as long as a script holds the
    // function.
    auto** slot = static_cast<UCollator**> (lua_touserdata (L, lua_upvalueindex (1)));
    bool before = false;
    {
        const auto a = luaStringToText (L, 1);
        const auto b = luaStringToText (L, 2);
        const auto locale = lua_gettop (L) >= 3 && lua_isstring (L, 3) ? luaStringToText (L, 3) : juce::String();
        if (locale.isNotEmpty())
        {
            before = QLLocaleManager::getInstance()->collatesBefore (a, b, locale);
        }
        else if (slot != nullptr && *slot != nullptr)
        {
            const JuceStringToICU first (a), second (b);
            // Strictly less: equal texts give false, as table.sort requires of its comparison
            // function.
            before = ucol_strcoll (*slot, first.getBuffer(), first.getLength(), second.getBuffer(), second.getLength()) == UCOL_LESS;
        }
    }
    lua_pushboolean (L, before ? 1 : 0);
    return 1;
}
}

int registerLuaCollator (lua_State* L)
{
    lua_register (L, "getLangCode", collatorGetLangCode);

    UCollator* collator = nullptr;
    {
        auto status = U_ZERO_ERROR;
        // ICU separates locale parts with an underscore, so "en-GB" is passed as "en_GB".
        // U_FAILURE ignores warnings, such as a fallback to a more general locale, and the
        // collator is kept then.
        collator = ucol_open (QLLocaleManager::getPreferredLanguage (false).replaceCharacter ('-', '_').toRawUTF8(), &status);
        if (U_FAILURE (status) && collator != nullptr)
        {
            ucol_close (collator);
            collator = nullptr;
        }
    }
    // Without a collator ucol is not set, but getLangCode is already registered.
    if (collator == nullptr)
        return 1;

    // The slot is filled before the metatable is attached, so __gc cannot meet an uninitialised
    // pointer.
    auto** slot = static_cast<UCollator**> (lua_newuserdata (L, sizeof (UCollator*)));
    *slot = collator;
    luaL_newmetatable (L, collatorMeta);
    // The metatable serves as its own __index, which is how ucol.compare is found.
    lua_pushvalue (L, -1);
    lua_setfield (L, -2, "__index");
    lua_pushcfunction (L, collatorGc);
    lua_setfield (L, -2, "__gc");
    // The userdata lies just below the metatable; its copy becomes the closure's upvalue.
    lua_pushvalue (L, -2);
    lua_pushcclosure (L, collatorCompare, 1);
    lua_setfield (L, -2, "compare");
    lua_setmetatable (L, -2);
    lua_setglobal (L, "ucol");
    return 1;
}
