/*
 * Turns a record into a dictionary of "|"-joined tag strings, either through a Lua script or
 * through fixed rules. createMakeTagsLuaState prepares the interpreter, buildMultiTagsForRecord
 * calls the script's maketags on it and falls back to deriveBuiltInTags when no table comes back,
 * and closeMakeTagsLuaState ends it. The fixed rules and the script-side buildTag share
 * cleanWordList, each with its own WordRules. The interpreter carries no stack contents from one
 * record to the next.
 */
#include "tags/multitags/QLTagDerivation.h"
#include "scripting/modules/LuaSearchPaths.h"

#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/modules/LuaMemoryBlock.h"
#include "scripting/modules/LuaModules.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <lua.hpp>
#include "platform/system/QLProgramFiles.h"

namespace
{
struct WordRules
{
    juce::juce_wchar separator = ',';
    // When false, separator is ignored and the whole text counts as one word.
    bool hasSeparator = true;
    bool singular = false;      // "Guitars" -> "Guitar", "Bass" stays
    bool dropTrailingDot = false;
};

/** Words with their first character upper-cased and the rest lower-cased, at least two
    characters long, each once (ignoring case), sorted ignoring case. */
juce::StringArray cleanWordList (const juce::String& text, const WordRules& rules)
{
    juce::StringArray words;
    juce::String word;
    bool atStart = true;

    // Closes the word collected so far. Trimming comes first so that trailing blanks hide neither
    // the length nor a final "s" or dot, and the duplicate test comes last so that "Guitar,
    // Guitars" with singular set yields one "Guitar".
    auto endWord = [&]
    {
        auto taken = word.trim();
        word.clear();
        atStart = true;

        if (taken.length() < 2)
            return;
        if (rules.singular && taken.endsWithChar ('s') && ! taken.endsWith ("ss"))
            taken = taken.dropLastCharacters (1);
        if (rules.dropTrailingDot && taken.endsWithChar ('.'))
            taken = taken.dropLastCharacters (1);
        if (! words.contains (taken, true))
            words.add (taken);
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // The separator is tested before white space, so a blank can itself serve as the
        // separator. Blanks inside a word are kept: "ACOUSTIC guitar" becomes "Acoustic guitar".
        if (rules.hasSeparator && c == rules.separator)
            endWord();
        else if (atStart && juce::CharacterFunctions::isWhitespace (c))
            continue;
        else if (atStart)
        {
            word += juce::CharacterFunctions::toUpperCase (c);
            atStart = false;
        }
        else
            word += juce::CharacterFunctions::toLowerCase (c);
    }
    // The last word has no separator after it, so it is closed here.
    endWord();

    words.sort (true);
    return words;
}

// 12.5 gives 12 and 13.5 gives 14.
int roundedToEven (double value)
{
    return (int) std::nearbyint (value);    // the default rounding mode breaks ties to even
}

juce::String lengthBand (const QLCFDictionary& record)
{
    const double rate = record.getFloat ("SampleRate");
    const int length = rate != 0.0 ? roundedToEven (record.getFloat ("TotalFrames") / rate) : 0;
    // Integer division floors to a multiple of 5 before the bands are compared: 33 seconds becomes
    // 30 and falls in ":16 - :30", while 35 stays 35 and falls in ":31 - 1:00". A zero sample rate
    // counts as length 0.
    const int t = length / 5 * 5;

    if (t <= 15)   return ":01 - :15";
    if (t <= 30)   return ":16 - :30";
    if (t <= 60)   return ":31 - 1:00";
    if (t <= 180)  return "1:01 - 2:59";
    return "3:00";
}

juce::String tempoBand (const QLCFDictionary& record)
{
    // Units and other text are stripped first, so "128 bpm" reads as 128, floors to 125 and lands
    // in "Fast". From 210 up the result is empty, and the caller then writes no tempo tag.
    const auto digits = record.getString ("BPM").retainCharacters ("0123456789.");
    const int t = roundedToEven (digits.getFloatValue()) / 5 * 5;

    if (t < 40)    return "Very, Very Slow (Less than 40 bpm)";
    if (t <= 60)   return "Very Slow (41-60 bpm)";
    if (t <= 75)   return "Slow (61-75 bpm)";
    if (t <= 110)  return "Medium (76-110 bpm)";
    if (t <= 130)  return "Fast (111-130 bpm)";
    if (t <= 160)  return "Very Fast (131-160 bpm)";
    if (t < 210)   return "Very, Very Fast (More than 160 bpm)";
    return {};
}

juce::String releaseYear (const QLCFDictionary& record, juce::Time now)
{
    const auto date = record.getString ("ReleaseDate");
    // A bare year of four characters is not enough; "2024-03-01" passes and gives "2024".
    if (date.length() <= 4 || date.startsWith ("0000"))
        return {};

    // An unreadable date gives the year alone: only a known release date can be new.
    const QLCFDate parsed (date);
    // A release date still in the future gives a negative age, so it counts as new too. The "|"
    // below makes "New Releases" a second tag beside the year.
    const bool isNew = parsed.isValid() && now - parsed.toTime (false) < juce::RelativeTime::weeks (24);
    return date.substring (0, 4) + (isNew ? "|New Releases" : "");
}

juce::String luaText (lua_State* L, int index)
{
    // A value that is neither string nor number gives an empty text. Lua may free its string once
    // the value is popped, so callers take this copy before popping.
    size_t length = 0;
    const char* text = lua_tolstring (L, index, &length);
    return text != nullptr ? QLUTF8Text::toString (text, (int) length) : juce::String();
}

juce::File defaultModuleFolder()
{
    return QLProgramFiles::programFolder().getChildFile ("Resources").getChildFile ("Helpers");
}
}

boost::shared_ptr<QLCFDictionary> deriveBuiltInTags (const QLCFDictionary& record, juce::Time now)
{
    auto tags = boost::make_shared<QLCFDictionary>();

    const auto category = record.getString ("Category");
    // A comma inside double quotes does not split. "Drums, Bass" under "Music" becomes
    // "Music>Drums|Music>Bass"; an empty field gives no tokens, so the category stands alone.
    auto subCategories = juce::StringArray::fromTokens (record.getString ("SubCategory"), ",", "\"");
    subCategories.trim();

    juce::StringArray paths;
    for (auto& sub : subCategories)
        paths.add (category + ">" + sub);
    tags->setString (paths.isEmpty() ? category : paths.joinIntoString ("|"), "_TagsCategory");

    for (auto* field : { "FeaturedInstrument", "Mood", "Usage", "Show" })
    {
        const auto value = record.getString (field);
        if (value.isEmpty())
            continue;

        WordRules rules;
        // Only instruments are made singular, and the same flag picks the "_TagsInstrumentation"
        // name below, so the two must change together.
        rules.singular = juce::String (field) == "FeaturedInstrument";
        const auto words = cleanWordList (value, rules);

        if (! words.isEmpty())
            tags->setString (words.joinIntoString ("|"), "_Tags" + juce::String (rules.singular ? "Instrumentation" : field));
    }

    tags->setString (lengthBand (record), "_TagsTime");

    const auto tempo = tempoBand (record);
    if (tempo.isNotEmpty())
        tags->setString (tempo, "_TagsTempo");

    const auto year = releaseYear (record, now);
    if (year.isNotEmpty())
        tags->setString (year, "_TagsReleaseYear");

    const auto key = record.getString ("Key");
    // "Maj" is looked for first, ignoring case. A key that contains neither word, such as "Am",
    // gets no key tag.
    if (key.containsIgnoreCase ("Maj"))
        tags->setString ("Major>" + key, "_TagsKey");
    else if (key.containsIgnoreCase ("min"))
        tags->setString ("minor>" + key, "_TagsKey");

    const auto library = record.getString ("Library");
    if (library.isNotEmpty())
        tags->setString (library, "_TagsLibrary");

    return tags->count() > 0 ? tags : nullptr;
}

// Called as buildTag ("drums., bass", ","), it returns "Bass|Drums". Returning 0 hands the script
// no value, which it sees as nil in an assignment.
int luaBuildTag (lua_State* L)
{
    int top = lua_gettop (L);
    // Only the last argument is checked, and numbers pass because Lua converts them to text. The
    // error is raised before any local object with a destructor exists, since luaL_error does not
    // return.
    if (top == 0 || (lua_type (L, top) != LUA_TSTRING && lua_type (L, top) != LUA_TNUMBER))
        return luaL_error (L, "invalid parameters");

    WordRules rules;
    rules.dropTrailingDot = true;

    if (top >= 2)
    {
        const auto separatorText = luaText (L, top);
        rules.hasSeparator = separatorText.isNotEmpty();
        // Only the last character of the separator text is used. An empty text turns splitting
        // off.
        rules.separator = separatorText.getLastCharacter();
        lua_pop (L, 1);
        --top;
    }

    const auto text = luaText (L, top);
    if (text.isEmpty())
        return 0;

    const auto words = cleanWordList (text, rules);
    if (words.isEmpty())
        return 0;

    lua_pushstring (L, words.joinIntoString ("|").toRawUTF8());
    return 1;
}

void createMakeTagsLuaState (lua_State*& state, const juce::File& moduleFolder)
{
    state = luaL_newstate();
    if (state == nullptr)
        return;

    // The libraries must be open before the path is edited, because they create the "package"
    // table.
    openLuaLibraries (state);
    registerLuaModules (state);
    LuaMemoryBlock::registerClass (state);
    lua_settop (state, 0);

    const auto folder = moduleFolder == juce::File() ? defaultModuleFolder() : moduleFolder;
    lua_getglobal (state, "package");
    lua_getfield (state, -1, "path");
    // The module folder goes in front of the existing search path, so its maketags.lua wins over
    // one found elsewhere.
    const auto path = folder.getChildFile ("?.lua").getFullPathName() + ";" + luaText (state, -1);
    lua_pop (state, 1);
    lua_pushstring (state, path.toRawUTF8());
    lua_setfield (state, -2, "path");
    lua_pop (state, 1);

    if (luaL_dostring (state, "require 'maketags'") != 0)
    {
        juce::Logger::writeToLog (luaText (state, -1));
        // The state stays open after a failure, so it still has to be closed.
        lua_settop (state, 0);
        return;
    }

    lua_settop (state, 0);
    // Registered after the module has loaded: maketags can call buildTag when it runs, but the
    // module's top-level code cannot.
    lua_register (state, "buildTag", luaBuildTag);
}

void closeMakeTagsLuaState (lua_State*& state)
{
    // The null test covers a state that could not be created, and clearing the pointer makes a
    // second call harmless.
    if (state != nullptr)
        lua_close (state);
    state = nullptr;
}

boost::shared_ptr<QLCFDictionary> buildMultiTagsForRecord (lua_State* state, boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        return {};

    boost::shared_ptr<QLCFDictionary> scripted;

    if (state != nullptr)
    {
        lua_getglobal (state, "maketags");

        if (lua_isfunction (state, -1))
        {
            // Must leave exactly one value on the stack, the single argument that lua_pcall is
            // told to expect.
            record->pushToLua (state, true);

            // The protected call turns a script error into a status and a message, so one bad
            // record does not end the run.
            if (lua_pcall (state, 1, 1, 0) != 0)
                juce::Logger::writeToLog (luaText (state, -1));
            else if (lua_istable (state, -1))
                scripted = boost::make_shared<QLCFDictionary> (state);
            else
                juce::Logger::writeToLog ("maketags did not return a table");
        }

        // Drops whatever is left, be it a result, an error message or a non-function, so the stack
        // cannot grow from record to record.
        lua_settop (state, 0);
        lua_gc (state, LUA_GCCOLLECT, 0);
    }

    // Any table the script returned replaces the built-in tags entirely; the two are never merged.
    return scripted != nullptr ? scripted : deriveBuiltInTags (*record, juce::Time::getCurrentTime());
}
