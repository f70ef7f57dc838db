#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "tags/multitags/QLTagDerivation.h"

#include <boost/make_shared.hpp>

#include <lua.hpp>

using namespace qltest;

namespace
{
const juce::Time august2019 (2019, 7, 15, 12, 0, 0, 0, false);

juce::String builtIn (std::initializer_list<std::pair<const char*, const char*>> fields, const char* key,
                      juce::Time now = august2019)
{
    QLCFDictionary record;
    for (auto& f : fields)
        record.setString (f.second, f.first);
    auto tags = deriveBuiltInTags (record, now);
    if (tags == nullptr)
        return "<null>";
    return tags->hasKey (key) ? tags->getString (key) : juce::String ("<none>");
}

/** A state whose maketags module is the given script, in a folder of its own. */
struct ScriptedState
{
    explicit ScriptedState (const char* script)
    {
        folder.child ("maketags.lua").replaceWithText (script);
        createMakeTagsLuaState (state, folder.get());
    }
    ~ScriptedState()  { closeMakeTagsLuaState (state); }

    TempFolder folder;
    lua_State* state = nullptr;
};
}

TEST (QLTagDerivation, BuiltInRules)
{
    ScopedTimeZone utc ("UTC");
    struct Case { std::initializer_list<std::pair<const char*, const char*>> fields; const char* key; const char* expected; };
    const Case cases[] = {
        { { { "Category", "Ambience" }, { "SubCategory", "Room, Hall" } }, "_TagsCategory", "Ambience>Room|Ambience>Hall" },
        { { { "Category", "Ambience" }, { "SubCategory", "Room,,Hall" } }, "_TagsCategory", "Ambience>Room|Ambience>|Ambience>Hall" },
        { { { "Category", "Ambience" } }, "_TagsCategory", "Ambience" },
        { { { "FeaturedInstrument", " electric GUITARS, Bass, drums,x" } }, "_TagsInstrumentation", "Bass|Drum|Electric guitar" },
        { { { "Mood", "calm, Calm , CALM" } }, "_TagsMood", "Calm" },
        { { { "Usage", "x" } }, "_TagsUsage", "<none>" },
        { { { "TotalFrames", "4800000" }, { "SampleRate", "0" } }, "_TagsTime", ":01 - :15" },
        { { { "BPM", "120 bpm" } }, "_TagsTempo", "Fast (111-130 bpm)" },
        { { { "BPM", "62.5" } }, "_TagsTempo", "Very Slow (41-60 bpm)" },
        { { { "BPM", "212" } }, "_TagsTempo", "<none>" },
        { { { "Library", "Foley" } }, "_TagsTempo", "Very, Very Slow (Less than 40 bpm)" },
        { { { "ReleaseDate", "2019-05-01" } }, "_TagsReleaseYear", "2019|New Releases" },
        { { { "ReleaseDate", "2019" } }, "_TagsReleaseYear", "<none>" },
        { { { "ReleaseDate", "0000-00-00" } }, "_TagsReleaseYear", "<none>" },
        { { { "Key", "C Major" } }, "_TagsKey", "Major>C Major" },
        { { { "Key", "a minor" } }, "_TagsKey", "minor>a minor" },
        { { { "Key", "Amaj7" } }, "_TagsKey", "Major>Amaj7" },
        { { { "Key", "F#" } }, "_TagsKey", "<none>" },
        { { { "Library", "Foley" } }, "_TagsLibrary", "Foley" },
    };

    for (auto& c : cases)
        EXPECT_EQ (builtIn (c.fields, c.key), c.expected) << c.key << " " << c.fields.begin()->second;

    EXPECT_EQ (builtIn ({ { "ReleaseDate", "2019-05-01" } }, "_TagsReleaseYear", juce::Time (2020, 6, 1, 0, 0)), "2019");
    // A date that does not read keeps its year but is no new release.
    EXPECT_EQ (builtIn ({ { "ReleaseDate", "2019-xx-yy" } }, "_TagsReleaseYear"), "2019");
}

TEST (QLTagDerivation, LengthBandsCompareTheLengthRoundedDownToFiveSeconds)
{
    struct Case { int seconds; const char* band; };
    const Case cases[] = { { 16, ":01 - :15" }, { 17, ":01 - :15" }, { 34, ":16 - :30" }, { 61, ":31 - 1:00" }, { 182, "1:01 - 2:59" }, { 185, "3:00" } };
    for (auto& c : cases)
    {
        QLCFDictionary record;
        record.setInt (c.seconds * 1000, "TotalFrames");
        record.setInt (1000, "SampleRate");
        EXPECT_EQ (deriveBuiltInTags (record, august2019)->getString ("_TagsTime"), c.band) << c.seconds;
    }
}

TEST (QLTagDerivation, BuildTagCleansWordLists)
{
    ScriptedState lua ("");
    struct Case { const char* chunk; const char* expected; };
    const Case cases[] = {
        { "return buildTag('apples, pears. ,apples')", "Apples|Pears" },
        { "return buildTag('a;bb', ';')", "Bb" },
        { "return select('#', buildTag(''))", "0" },
    };
    for (auto& c : cases)
    {
        ASSERT_EQ (luaL_dostring (lua.state, c.chunk), 0) << c.chunk;
        EXPECT_EQ (juce::String (lua_tostring (lua.state, -1)), c.expected) << c.chunk;
        lua_settop (lua.state, 0);
    }

    ASSERT_NE (luaL_dostring (lua.state, "return buildTag()"), 0);
    EXPECT_TRUE (juce::String (lua_tostring (lua.state, -1)).contains ("invalid parameters"));
}

TEST (QLTagDerivation, ScriptResultReplacesTheBuiltInRules)
{
    ScriptedState lua ("function maketags (record) return { _TagsColour = 'Red|' .. record.Library } end");
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Foley", "Library");
    record->setString ("Ambience", "Category");

    auto tags = buildMultiTagsForRecord (lua.state, record);
    ASSERT_NE (tags, nullptr);
    EXPECT_EQ (tags->getAllKeys(), juce::StringArray ("_TagsColour"));
    EXPECT_EQ (tags->getString ("_TagsColour"), "Red|Foley");
    EXPECT_EQ (lua_gettop (lua.state), 0);
}

TEST (QLTagDerivation, MissingOrFailingScriptFallsBackToTheBuiltInRules)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Foley", "Library");

    struct Case { const char* script; const char* logged; };
    const Case cases[] = {
        { "function maketags (record) error('boom') end", "boom" },
        { "function maketags (record) return 7 end", "maketags did not return a table" },
        { "this is not lua", "maketags" },
    };

    for (auto& c : cases)
    {
        LogCapture log;
        ScriptedState lua (c.script);
        auto tags = buildMultiTagsForRecord (lua.state, record);
        ASSERT_NE (tags, nullptr) << c.script;
        EXPECT_EQ (tags->getString ("_TagsLibrary"), "Foley") << c.script;
        EXPECT_TRUE (log.contains (c.logged)) << c.script;
    }

    // Without the module buildTag is not offered either.
    TempFolder empty;
    lua_State* state = nullptr;
    createMakeTagsLuaState (state, empty.get());
    lua_getglobal (state, "buildTag");
    EXPECT_TRUE (lua_isnil (state, -1));
    closeMakeTagsLuaState (state);
    EXPECT_EQ (state, nullptr);
}

TEST (QLTagDerivation, TheScriptCanUseTheCommonModulesAndAFailingModuleIsLoggedOnce)
{
    ScriptedState lua ("function maketags (record) return { _TagsMood = strutil.toUpperCase (record.Mood) } end");
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("calm", "Mood");
    auto tags = buildMultiTagsForRecord (lua.state, record);
    ASSERT_NE (tags, nullptr);
    EXPECT_EQ (tags->getString ("_TagsMood"), "CALM");

    LogCapture log;
    ScriptedState broken ("error ('no site rules')");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (buildMultiTagsForRecord (broken.state, record)->getString ("_TagsMood"), "Calm");

    int mentions = 0;
    for (auto& line : log.lines())
        mentions += line.contains ("no site rules") ? 1 : 0;
    EXPECT_EQ (mentions, 1);
}
