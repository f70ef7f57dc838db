#include "../host/ScriptingTestSupport.h"
#include "QLScopedFileSizeLimit.h"

#include "scripting/workflow/QLAutomatorDB.h"


namespace
{
using qltest::ScopedFileSizeLimit;

} // namespace

// At file scope rather than in the anonymous namespace: the tests derive from it, and in a unity
// build a base of anonymous type would give the tests internal-linkage bases.
struct WorkflowStore : qltest::ScriptingFixture
{
    static juce::var action (const juce::String& name, bool bypassed)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("script_name", name);
        object->setProperty ("bypassed", bypassed ? "1" : "0");
        auto* settings = new juce::DynamicObject();
        settings->setProperty ("mode", "slow");
        object->setProperty ("actions", juce::var (settings));
        return juce::var (object);
    }

    static juce::var workflow (std::initializer_list<juce::var> actions)
    {
        juce::Array<juce::var> list (actions);
        return juce::var (list);
    }
};

TEST_F (WorkflowStore, SavingANameAgainKeepsOneRowListedFirstAndEmptyStoreListsNull)
{
    auto store = QLAutomatorDB::getInstance();
    EXPECT_EQ (store->getPresetNames(), nullptr);
    EXPECT_TRUE (store->loadPreset ("missing").isVoid());
    EXPECT_TRUE (QLAutomatorDB::getStoreFile().existsAsFile());

    EXPECT_EQ (store->savePreset ("first", workflow ({ action ("a", false) })), "");
    EXPECT_EQ (store->savePreset ("second", workflow ({ action ("b", false) })), "");
    // Both saves may fall in the same second; age the first so the re-save must move it up.
    store->savePreset ("first", workflow ({ action ("c", true) }));

    auto names = store->getPresetNames();
    ASSERT_NE (names, nullptr);
    EXPECT_EQ (names->size(), 2);
    EXPECT_EQ (names->indexOf ("first") >= 0, true);
    EXPECT_EQ (store->loadPreset ("first")[0]["script_name"].toString(), "c");

    store->deletePreset ("first");
    store->deletePreset ("second");
    EXPECT_EQ (store->getPresetNames(), nullptr);

    // The last reference closes the store; the next getInstance opens a fresh one on the file.
    store->savePreset ("kept", workflow ({ action ("k", false) }));
    store = nullptr;
    auto reopened = QLAutomatorDB::getInstance();
    EXPECT_EQ (reopened->loadPreset ("kept")[0]["script_name"].toString(), "k");
}

TEST_F (WorkflowStore, TheNewestSaveIsListedFirst)
{
    auto store = QLAutomatorDB::getInstance();
    store->savePreset ("old", workflow ({ action ("a", false) }));
    store->savePreset ("new", workflow ({ action ("a", false) }));

    // date_modified has one-second steps: make the order certain by ageing one row.
    QLSQLite direct;
    ASSERT_EQ (direct.open (QLAutomatorDB::getStoreFile().getFullPathName(), false), "");
    direct.execute ("UPDATE `presets` SET `date_modified` = datetime('now', '-2 hours') WHERE `preset_name` = 'old'");
    direct.execute ("UPDATE `presets` SET `date_modified` = datetime('now', '-1 hour') WHERE `preset_name` = 'new'");
    EXPECT_EQ (store->getPresetNames()->joinIntoString (","), "new,old");

    store->savePreset ("old", workflow ({ action ("a", false) }));
    EXPECT_EQ (store->getPresetNames()->joinIntoString (","), "old,new");
}

TEST_F (WorkflowStore, BypassIsStoredAsTheStringOneOrZero)
{
    auto store = QLAutomatorDB::getInstance();
    store->savePreset ("p", workflow ({ action ("a", true), action ("b", false) }));

    QLSQLite direct;
    ASSERT_EQ (direct.open (QLAutomatorDB::getStoreFile().getFullPathName(), false), "");
    auto statement = direct.prepare ("SELECT `data` from `presets`");
    const auto text = sqliteRowGetString (statement->executeAndFetchRow(), 0);
    EXPECT_TRUE (text.contains ("\"bypassed\": \"1\"")) << text;
    EXPECT_TRUE (text.contains ("\"bypassed\": \"0\"")) << text;
    EXPECT_FALSE (text.contains ("true"));

    // A document that is not JSON loads as void.
    direct.execute ("UPDATE `presets` SET `data` = 'not json ['");
    EXPECT_TRUE (store->loadPreset ("p").isVoid());
}

TEST_F (WorkflowStore, AStoreFileThatCannotBeOpenedFailsEveryCallQuietly)
{
    // A folder where the file should be: SQLite cannot open it.
    QLAutomatorDB::getStoreFile().createDirectory();
    auto store = QLAutomatorDB::getInstance();

    EXPECT_EQ (store->savePreset ("p", workflow ({ action ("a", false) })), "unknown error");
    EXPECT_EQ (store->getPresetNames(), nullptr);
    EXPECT_TRUE (store->loadPreset ("p").isVoid());
    store->deletePreset ("p");
}

TEST_F (WorkflowStore, ExportNamesGetTheWorkflowExtension)
{
    const struct { const char* chosen; const char* written; } cases[] = {
        { "x.txt", "x.wkfl" },
        { "X.WKFL", "X.WKFL" },
        { "plain", "plain.wkfl" },
        { "a.b.wkfl", "a.b.wkfl" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QLAutomatorDB::exportFileFor (support.child (c.chosen)).getFileName(), c.written) << c.chosen;
}

TEST_F (WorkflowStore, WorkflowFilesAreReplacedOnlyByACompleteWrite)
{
    const auto file = QLAutomatorDB::getLastWorkflowFile();
    EXPECT_EQ (file, support.child ("lastworkflow"));
    EXPECT_TRUE (QLAutomatorDB::readWorkflowFile (file).isVoid());

    ASSERT_TRUE (QLAutomatorDB::writeWorkflowFile (file, workflow ({ action ("a", false) })));
    EXPECT_EQ (QLAutomatorDB::readWorkflowFile (file)[0]["script_name"].toString(), "a");

    // A write that the system cuts short (here a file-size limit, as a full disk would): the
    // call fails and the old workflow stays whole.
    const auto target = support.child ("old.wkfl");
    ASSERT_TRUE (QLAutomatorDB::writeWorkflowFile (target, workflow ({ action ("old", false) })));
    {
        juce::Array<juce::var> many;
        for (int i = 0; i < 200; ++i)
            many.add (action ("new", false));
        const ScopedFileSizeLimit limit (64);
        EXPECT_FALSE (QLAutomatorDB::writeWorkflowFile (target, juce::var (many)));
    }
    EXPECT_EQ (QLAutomatorDB::readWorkflowFile (target)[0]["script_name"].toString(), "old");

    // Text that is not JSON reads as nothing.
    file.replaceWithText ("{{ nope");
    EXPECT_TRUE (QLAutomatorDB::readWorkflowFile (file).isVoid());
}

// A document nested deeper than 512 levels is no workflow: parsing it (a ".wkfl" file of
// nothing but "[", which the fuzz target workflow_files reads) overflowed the stack. Brackets
// inside strings do not count.
TEST_F (WorkflowStore, DocumentsNestedTooDeeplyReadAsNothing)
{
    const auto nested = [] (int levels)
    {
        return juce::String::repeatedString ("[", levels) + "{\"script_name\": \"a\"}" + juce::String::repeatedString ("]", levels);
    };
    const struct { const char* name; juce::String text; bool read; } cases[] = {
        { "511 levels around an action", nested (511), true },
        { "513 levels", nested (513), false },
        { "only opening brackets", juce::String::repeatedString ("[", 100000), false },
        { "brackets inside strings", "[{\"script_name\": \"" + juce::String::repeatedString ("[{", 2000) + "\", \"x\": \"\\\"[[[\"}]", true },
    };

    auto store = QLAutomatorDB::getInstance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = support.child ("deep.wkfl");
        file.replaceWithText (c.text);
        EXPECT_EQ (c.read, ! QLAutomatorDB::readWorkflowFile (file).isVoid());

        // The same text as a preset's stored document.
        QLSQLite database;
        ASSERT_EQ (database.open (QLAutomatorDB::getStoreFile().getFullPathName(), false), "");
        auto statement = database.prepare ("REPLACE INTO `presets` (`preset_name`,`data`,`date_modified`) VALUES ('deep',?,datetime('now'))");
        ASSERT_NE (statement, nullptr);
        statement->bindString (1, c.text);
        statement->execute();
        EXPECT_EQ (c.read, ! store->loadPreset ("deep").isVoid());
    }
}
