#include "sampler/presets/recordings/QLSamplerDB.h"

#include "app/identity/QLApplicationName.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFDictionary.h"

#include <exception>

namespace
{
// Runs a statement; false (logged as an assertion) when SQLite throws through it.
template <class Function>
bool samplerDBGuarded (Function&& function)
{
    try
    {
        function();
        return true;
    }
    catch (...)
    {
        jassertfalse;
        return false;
    }
}
}

QLSamplerDB::QLSamplerDB (const juce::File& folder)
{
    const bool made = samplerDBGuarded ([&]
    {
        database = std::make_unique<QLSQLite>();
        const auto error = database->open (folder.getChildFile ("ferrite.sqlite").getFullPathName(), false);
        if (error.isNotEmpty())
        {
            jassertfalse;
            database.reset();
            return;
        }

        database->execute ("CREATE TABLE IF NOT EXISTS `transfers` (`id` integer primary key autoincrement, `file_path` TEXT, "
                           "`dragged` INTEGER default 0, `data` BLOB, `date_modified` DATETIME)");
        database->execute ("CREATE INDEX IF NOT EXISTS `timestamp` on `transfers` (`date_modified`)");
        database->execute ("CREATE TABLE IF NOT EXISTS `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)");

        auto select = database->prepare ("select `version` from `schema`");
        const auto row = select != nullptr ? select->executeAndFetchRow() : SQLiteRow();
        select.reset();
        if (row.empty())
        {
            // The name is bound: a double-quoted SQL string would be read as an identifier first.
            if (auto insert = database->prepare ("INSERT into `schema` (`schema`,`version`) VALUES (?,0)"))
            {
                insert->bind (1, getQLApplicationName());
                insert->execute();
            }
        }
        else if (sqliteRowGetInt (row, 0) != 0)
        {
            database->execute ("UPDATE `schema` SET `version` =" + juce::String (0));
        }
    });

    if (! made)
        database.reset();
}

QLSamplerDB::~QLSamplerDB()
{
    recordings.removeListener (this);
    database.reset();
}

juce::ValueTree QLSamplerDB::getRecordingsTree()
{
    recordings = juce::ValueTree ("1");
    recordings.setProperty ("recid", 0, nullptr);
    refreshRecordings (recordings);
    recordings.addListener (this);
    return recordings;
}

void QLSamplerDB::refreshRecordings (juce::ValueTree parent)
{
    if (database == nullptr)
        return;

    samplerDBGuarded ([&]
    {
        auto statement = database->prepare ("SELECT `id`,`file_path`,`dragged`,`date_modified`, coalesce(length(`data`),0) "
                                            "from `transfers` order by `date_modified` desc, `id` desc limit 100");
        if (statement == nullptr)
        {
            jassertfalse;
            return;
        }
        if (statement->execute().isNotEmpty())
            return;

        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        {
            juce::ValueTree child ("0");
            child.setProperty ("recid", sqliteRowGetInt (row, 0), nullptr);
            const auto path = sqliteRowGetString (row, 1);
            child.setProperty ("file_path", path, nullptr);
            child.setProperty ("exists", juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile() ? 1 : 0, nullptr);
            child.setProperty ("dragged", sqliteRowGetInt (row, 2), nullptr);
            child.setProperty ("date", sqliteRowGetString (row, 3), nullptr);
            if (sqliteRowGetInt (row, 4) > 0)
                child.setProperty ("metadata", true, nullptr);
            parent.appendChild (child, nullptr);
        }
    });
}

int QLSamplerDB::addRecording (const juce::ValueTree& row)
{
    if (database == nullptr)
        return -1;

    int id = -1;
    samplerDBGuarded ([&]
    {
        auto statement = database->prepare ("INSERT into `transfers` (`file_path`,`date_modified`) VALUES (?,datetime('now'))");
        if (statement == nullptr)
            return;
        statement->bind (1, row["file_path"].toString());
        if (statement->execute().isEmpty())
            id = (int) database->getLastInsertRowId();
    });
    return id;
}

void QLSamplerDB::renameRecording (int id, const juce::String& path)
{
    if (database == nullptr)
        return;

    samplerDBGuarded ([&]
    {
        auto statement = database->prepare ("UPDATE `transfers` SET `file_path` =? where `id`=?");
        if (statement == nullptr)
        {
            jassertfalse;
            return;
        }
        statement->bind (1, path);
        statement->bind (2, id);
        statement->execute();
    });
}

void QLSamplerDB::deleteRecording (int id)
{
    if (database == nullptr)
        return;

    samplerDBGuarded ([&]
    {
        auto statement = database->prepare ("DELETE from `transfers` where `id`=?");
        if (statement == nullptr)
        {
            jassertfalse;
            return;
        }
        statement->bind (1, id);
        statement->execute();
    });
}

void QLSamplerDB::storeRecordingSettings (int id, boost::shared_ptr<QLCFDictionary> settings)
{
    if (database == nullptr || settings == nullptr)
        return;

    samplerDBGuarded ([&]
    {
        std::unique_ptr<juce::MemoryBlock> compressed (cfDictionaryToGzippedBson (*settings));
        if (compressed == nullptr || compressed->getSize() == 0)
            return;

        auto statement = database->prepare ("UPDATE `transfers` SET `data` =? where `id`=?");
        if (statement == nullptr)
        {
            jassertfalse;
            return;
        }
        statement->bind (1, boost::shared_ptr<juce::MemoryBlock> (compressed.release()));
        statement->bind (2, id);
        statement->execute();
    });
}

boost::shared_ptr<QLCFDictionary> QLSamplerDB::loadRecordingSettings (int id)
{
    if (database == nullptr)
        return {};

    boost::shared_ptr<QLCFDictionary> settings;
    samplerDBGuarded ([&]
    {
        auto statement = database->prepare ("select `data` from  `transfers` where `id`=?");
        if (statement == nullptr)
        {
            jassertfalse;
            return;
        }
        statement->bind (1, id);
        const auto row = statement->executeAndFetchRow();
        if (row.empty())
            return;
        if (const auto blob = sqliteRowGetBlob (row, 0))
            if (auto dictionary = dictionaryFromGzippedBson (blob->getData(), blob->getSize()))
                settings.reset (dictionary.release());
    });
    return settings;
}

void QLSamplerDB::clearRecordings()
{
    if (database == nullptr)
        return;

    samplerDBGuarded ([&] { database->execute ("DELETE from `transfers`"); });
    recordings.removeListener (this);
    recordings.removeAllChildren (nullptr);
    recordings.addListener (this);
}

//==============================================================================
void QLSamplerDB::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (database == nullptr || ! child["recid"].isVoid())
        return;

    child.setProperty ("recid", addRecording (child), nullptr);
}

void QLSamplerDB::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != juce::Identifier ("file_path"))
        return;

    const int id = (int) tree["recid"];
    jassert (id > 0);
    renameRecording (id, tree["file_path"].toString());
}

void QLSamplerDB::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    const int id = (int) child["recid"];
    if (id > 0)
        deleteRecording (id);
    else
        jassertfalse;
}
