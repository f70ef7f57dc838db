/*
 * Runs the Lua spell checker against a five-word dictionary and checks what it reports and
 * suggests. The fixture writes the dictionary files, points the application at them and only then
 * creates the Lua state. The script function record collects the callback's words in the global
 * calls, which the tests join into one string.
 */
#include "StdlibTestState.h"

#include "../host/ScriptingTestSupport.h"

namespace
{
/** A program folder whose Resources hold a tiny dictionary and the main lexicon naming it,
    which the spell checker of every state opens. */
struct SpellCheckFixture : public qltest::ScriptingFixture
{
    qltest::TempFolder program;

    SpellCheckFixture()
    {
        const auto resources = program.get().getChildFile ("Resources");
        resources.createDirectory();
        resources.getChildFile ("tiny.aff").replaceWithText ("SET UTF-8\nTRY esiantrolcdugmfphbyvkw\n");
        // The first line of a .dic file is its word count, so it has to change when words are
        // added here.
        resources.getChildFile ("tiny.dic").replaceWithText ("5\ncat\nthe\ndon't\nab\ndoor\n");
        resources.getChildFile ("qllex.clx").replaceWithText ("tiny\n");
        QLApplication::setProgramFolderOverride (program.get());
        // Created through a pointer, not as a plain member, because the program folder must be
        // overridden before the state exists.
        lua = std::make_unique<StdlibTestState>();
        // Logs "word>replacement" when a replacement is passed and the bare word otherwise.
        lua->run ("calls = {} function record(w, r) calls[#calls + 1] = r and (w .. '>' .. r) or w end");
    }

    ~SpellCheckFixture() override
    {
        // Closes the state while its program folder is still in force; the folder itself is
        // deleted later, with the members.
        lua = nullptr;
        QLApplication::setProgramFolderOverride ({});
    }

    std::unique_ptr<StdlibTestState> lua;
};

TEST_F (SpellCheckFixture, CheckReportsEveryWordWithAReplacementForMisspeltOnes)
{
    // The replacement takes over the case of the word: 'TEH' yields 'THE', though the dictionary
    // holds 'the'.
    lua->run ("qlspellcheck():check('Cat TEH', record)");
    EXPECT_EQ (lua->value ("table.concat(calls, ',')"), "Cat,TEH>THE");

    lua->run ("calls = {} qlspellcheck():check('teh tehe_ teh2 xz dont\\'s', record)");
    EXPECT_EQ (lua->value ("table.concat(calls, ',')"), "teh>the,tehe_,teh2,xz,dont's");

    // The word is logged before the error is raised, so seeing both words proves that a failing
    // callback doesn't end the check.
    lua->run ("calls = {} function failing(w) calls[#calls + 1] = w error('boom') end qlspellcheck():check('cat door', failing)");
    EXPECT_EQ (lua->value ("table.concat(calls, ',')"), "cat,door");

    EXPECT_EQ (lua->value ("qlspellcheck():check('text')"), "raised: invalid parameters");
    EXPECT_EQ (lua->value ("qlspellcheck():check({}, record)"), "raised: invalid parameters");
    EXPECT_EQ (lua->value ("select('#', qlspellcheck():check('', record))"), "0");
}

TEST_F (SpellCheckFixture, SuggestGivesAListOrNothing)
{
    EXPECT_EQ (lua->value ("qlspellcheck():suggest('teh')[1]"), "the");
    EXPECT_EQ (lua->value ("select('#', qlspellcheck():suggest(''))"), "0");
    EXPECT_EQ (lua->value ("select('#', qlspellcheck():suggest('cat'))"), "0");
    EXPECT_EQ (lua->value ("qlspellcheck():suggest()"), "raised: invalid parameters");
}
}
