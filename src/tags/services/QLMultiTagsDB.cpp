#include "tags/services/QLMultiTagsDB.h"

#include "app/services/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "foundation/compression/QLGZIPHelpers.h"

namespace
{
juce::String quoted (const juce::String& name)
{
    return "`" + name.replace ("`", "``") + "`";
}
}

QLMultiTagsDB::QLMultiTagsDB() = default;
QLMultiTagsDB::~QLMultiTagsDB() = default;

juce::File QLMultiTagsDB::resolveTagFolder (const juce::File& folder)
{
    if (folder != juce::File() && folder.isDirectory())
        return folder.getChildFile ("MultiTags");

    return QLApplication::getInstance()->getSupportFolder().getChildFile ("MultiTags");
}

juce::String QLMultiTagsDB::rootKeyOf (const juce::String& key)
{
    if (! key.containsChar ('>'))
        return key;

    return key.upToFirstOccurrenceOf (">", false, false).trim();
}

void QLMultiTagsDB::open (const juce::File& folder, const juce::String& name)
{
    auto tagFolder = resolveTagFolder (folder);
    tagFolder.createDirectory();

    file = tagFolder.getChildFile (name);
    file.deleteFile();

    connection = boost::make_shared<QLSQLite>();
    connection->open (file.getFullPathName(), false);
    configureConnection();
}

void QLMultiTagsDB::openInMemory()
{
    file = juce::File();
    connection = boost::make_shared<QLSQLite>();
    connection->openInMemory();
    configureConnection();
}

void QLMultiTagsDB::configureConnection()
{
    connection->execute ("PRAGMA synchronous = OFF;PRAGMA journal_mode = OFF;PRAGMA locking_mode = EXCLUSIVE;"
                         "PRAGMA temp_store = MEMORY;PRAGMA count_changes = OFF;PRAGMA cache_size=5000;");
}

void QLMultiTagsDB::addTag (const juce::String& family, const juce::String& key, int recordId)
{
    auto& ids = families[family][key];

    if (ids == nullptr)
        ids = boost::make_shared<juce::BigInteger>();

    if (recordId >= 0)
        ids->setBit (recordId);
}

void QLMultiTagsDB::clear()
{
    families.clear();
}

void QLMultiTagsDB::saveTables()
{
    if (connection == nullptr || ! connection->isOpen())
        return;

    for (auto& table : connection->getTableNames())
        if (! table.startsWith ("_") && ! table.startsWith ("tags") && ! table.startsWith ("presets"))
            connection->execute ("DROP TABLE " + quoted (table));

    for (auto& [family, tags] : families)
    {
        const auto table = quoted (family);
        connection->execute ("CREATE TABLE if not exists " + table
                             + " (`id` integer primary key, `key` TEXT, `rootkey` TEXT, `value` BLOB)");
        connection->execute ("CREATE UNIQUE INDEX if not exists " + quoted (family + "keyindex") + " ON " + table + " (`key`)");
        connection->execute ("CREATE INDEX if not exists " + quoted (family + "rootindex") + " ON " + table + " (`rootkey`)");
        connection->execute ("DELETE FROM " + table);

        auto insert = connection->prepare ("INSERT into " + table + " (`key`,`rootkey`,`value`) VALUES (?,?,?)");

        if (insert == nullptr)
            continue;

        for (auto& [key, ids] : tags)
        {
            juce::MemoryBlock bytes;

            if (ids != nullptr && ids->getHighestBit() >= 0)
                bytes = ids->toMemoryBlock();

            auto packed = zlibCompressBytes (bytes.getData(), bytes.getSize());
            insert->bindString (1, key);
            insert->bindString (2, rootKeyOf (key));
            insert->bindMemoryBlock (3, boost::shared_ptr<juce::MemoryBlock> (packed.release()));
            insert->run();
        }
    }
}
