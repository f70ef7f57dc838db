/*
 * Keeps named workflows as JSON text in one SQLite table and writes the same text to plain
 * workflow files. Presets and files are both read back through automatorParseWorkflow, which
 * checks nesting depth before the recursive reader sees the text, and both are written through
 * workflowToText. The store is one counted object found through automatorDBInstance;
 * automatorDBLock guards that pointer, not the queries. The constructor creates the folder, table
 * and index that the preset methods rely on. Failures reach callers as void, null, false or a
 * fixed text.
 */
#include "scripting/workflow/QLAutomatorDB.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/WholeFileCopy.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "platform/text/QLJSONReader.h"

#include <boost/make_shared.hpp>

namespace
{
// A function-local static is built at its first use, so the lock exists even for a caller that
// runs during static initialisation.
juce::CriticalSection& automatorDBLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// The live store, cleared by its destructor so that the next getInstance opens a fresh one.
QLAutomatorDB* automatorDBInstance = nullptr;

// Deeper documents are no workflow (one is a few levels deep): JUCE's JSON parser, the var that
// holds what it read and the var's writer all recurse once a level, and a file of nothing but
// "[" overflowed the stack.
constexpr int automatorMaxNesting = 512;

// Scans the text once with a counter instead of recursion, so the check itself cannot exhaust the
// stack. Brackets inside quoted strings are not counted: {"a":"[["} reaches depth 1. 512 nested
// openings pass, the 513th returns false.
bool automatorNestingFits (const juce::String& text)
{
    int depth = 0;
    juce::juce_wchar quote = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            // The character after a backslash is skipped with it, so an escaped quote does not end
            // the string.
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            // Either quote mark opens a string and only the same mark closes it, so an apostrophe
            // inside a double-quoted name changes nothing.
            quote = c;
        }
        else if ((c == '[' || c == '{') && ++depth > automatorMaxNesting)
        {
            // The increment sits in the condition above, so an opening bracket within the limit is
            // counted even though this branch is not taken.
            return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }
    return true;
}

juce::var automatorParseWorkflow (const juce::String& text)
{
    if (! automatorNestingFits (text))
    {
        juce::Logger::writeToLog ("A workflow nested deeper than " + juce::String (automatorMaxNesting) + " levels is not read");
        return {};
    }
    return QLJSONReader::read (text, QLJSONReader::Escapes::frameworkWriter);
}
}

QLAutomatorDB::Ptr QLAutomatorDB::getInstance()
{
    // Held over both the test and the creation, so two threads that ask first at the same time
    // cannot each open a store.
    const juce::ScopedLock sl (automatorDBLock());

    if (automatorDBInstance == nullptr)
        automatorDBInstance = new QLAutomatorDB();

    return Ptr (automatorDBInstance);
}

QLAutomatorDB::QLAutomatorDB()
    : database (std::make_unique<QLSQLite>())
{
    const auto file = getStoreFile();
    // SQLite creates a missing database file but not its folder, so the folder has to come first.
    file.getParentDirectory().createDirectory();

    const auto error = database->open (file.getFullPathName(), false);
    jassert (error.isEmpty());
    juce::ignoreUnused (error);

    database->execute ("CREATE TABLE IF NOT EXISTS `presets` (`id` integer primary key autoincrement, "
                       "`preset_name` TEXT, `data` TEXT, `date_modified` DATETIME)");
    // REPLACE in savePreset finds the old row through this unique index. Without it, saving "A"
    // twice would leave two rows, because the automatic id never collides.
    database->execute ("CREATE UNIQUE INDEX IF NOT EXISTS `presetindex` on `presets` (`preset_name`)");
}

QLAutomatorDB::~QLAutomatorDB()
{
    const juce::ScopedLock sl (automatorDBLock());
    if (automatorDBInstance == this)
        automatorDBInstance = nullptr;
}

// REPLACE deletes the row of the same name and inserts a new one, so a preset saved again gets a
// new id as well as a new date.
juce::String QLAutomatorDB::savePreset (const juce::String& name, const juce::var& workflow)
{
    // datetime('now') gives UTC text with the year first, which sorts by time when compared as
    // text; getPresetNames orders by it.
    auto statement = database->prepare ("REPLACE into `presets` (`preset_name`,`data`,`date_modified`) VALUES (?,?,datetime('now'))");
    if (statement == nullptr)
    {
        jassertfalse;
        return "unknown error";
    }

    // Parameters count from 1, while the columns read by sqliteRowGetString count from 0.
    statement->bindString (1, name);
    statement->bindString (2, workflowToText (workflow));

    // The SQLite message is not passed on: callers show nothing more specific than this.
    try
    {
        // An empty answer means the row is stored. An error text and an exception both fall
        // through to the same reply below.
        if (statement->execute().isEmpty())
            return {};
    }
    catch (...) {}

    return "unknown error";
}

juce::var QLAutomatorDB::loadPreset (const juce::String& name)
{
    auto statement = database->prepare ("SELECT `data` from `presets` where `preset_name`=?");
    if (statement == nullptr)
    {
        jassertfalse;
        return {};
    }

    statement->bindString (1, name);

    try
    {
        const auto row = statement->executeAndFetchRow();
        // No row means there is no preset of that name; it ends in the same void as a failed
        // query.
        if (! row.empty())
            return automatorParseWorkflow (sqliteRowGetString (row, 0));
    }
    catch (...) {}

    return {};
}

// A name that is not stored matches no row and changes nothing. Callers get no sign of a failure.
void QLAutomatorDB::deletePreset (const juce::String& name)
{
    auto statement = database->prepare ("DELETE from `presets` where `preset_name`=?");
    if (statement == nullptr)
    {
        jassertfalse;
        return;
    }

    statement->bindString (1, name);
    try { statement->execute(); }
    catch (...) {}
}

boost::shared_ptr<juce::StringArray> QLAutomatorDB::getPresetNames()
{
    auto statement = database->prepare ("SELECT `preset_name` from `presets` order by `date_modified` desc");
    if (statement == nullptr)
    {
        jassertfalse;
        return {};
    }

    auto names = boost::make_shared<juce::StringArray>();

    try
    {
        if (statement->execute().isNotEmpty())
            return {};

        // An empty row marks the end of the result.
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            names->add (sqliteRowGetString (row, 0));
    }
    catch (...)
    {
        // Names collected before the exception are dropped, so callers do not get a partial list.
        return {};
    }

    if (names->isEmpty())
        return {};

    return names;
}

juce::String QLAutomatorDB::workflowToText (const juce::var& workflow)
{
    // The false spreads the text over several lines; 15 is the largest number of decimal places
    // written for a floating-point value.
    return juce::JSON::toString (workflow, false, 15);
}

juce::var QLAutomatorDB::readWorkflowFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return automatorParseWorkflow (file.loadFileAsString());
}

bool QLAutomatorDB::writeWorkflowFile (const juce::File& file, const juce::var& workflow)
{
    // The old file is replaced only once the whole new text is on disk, so a full disk or a
    // refused write leaves the last good workflow in place.
    const auto text = workflowToText (workflow).toStdString();
    // The size counts UTF-8 bytes without a terminating zero. The lambda borrows the text by
    // reference, so the text must outlive this call.
    return writeFileWhole (file, [&text] (juce::OutputStream& out) { return out.write (text.data(), text.size()); }).wasOk();
}

bool QLAutomatorDB::writeLastWorkflow (const juce::var& workflow)
{
    const auto file = getLastWorkflowFile();

    // What is there is the user's last work even when it cannot be read now (a damaged disk, a
    // hand edit): it is kept rather than written over with what this session holds.
    if (file.existsAsFile())
    {
        const auto text = file.loadFileAsString();
        juce::String error;
        // Depth is tested before parsing because the reader recurses once a level. The parsed
        // value is dropped, as only the error text matters here.
        if (! automatorNestingFits (text))
            error = "nested deeper than " + juce::String (automatorMaxNesting) + " levels";
        else
            QLJSONReader::read (text, error);

        if (error.isNotEmpty())
        {
            // Earlier damaged copies are kept: with "lastworkflow.damaged" present, the next one
            // becomes "lastworkflow2.damaged".
            const auto aside = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (false);
            if (moveFileWhole (file, aside, QLTargetInTheWay::keep).failed())
            {
                juce::Logger::writeToLog ("The last workflow " + file.getFullPathName() + " cannot be read (" + error
                                          + ") nor moved aside: it is left as it was and the workflow is not saved");
                return false;
            }
            juce::Logger::writeToLog ("The last workflow " + file.getFullPathName() + " could not be read (" + error
                                      + "): it is kept as " + aside.getFullPathName());
        }
    }

    // Reached when there was no file, when the old one could be read, or when it has been moved
    // aside.
    return writeWorkflowFile (file, workflow);
}

juce::File QLAutomatorDB::getLastWorkflowFile()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("lastworkflow");
}

juce::File QLAutomatorDB::exportFileFor (const juce::File& chosen)
{
    // Only the last extension is replaced below: "set.v2" becomes "set.wkfl", while "set.WKFL" is
    // returned here unchanged.
    if (chosen.getFileExtension().equalsIgnoreCase (".wkfl"))
        return chosen;

    return chosen.withFileExtension (".wkfl");
}

// Gives the path only; the constructor creates the folder.
juce::File QLAutomatorDB::getStoreFile()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("Workflows").getChildFile ("workflows.sqlite");
}
