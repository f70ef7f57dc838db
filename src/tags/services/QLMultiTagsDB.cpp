#include "tags/services/QLMultiTagsDB.h"

#include "app/services/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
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

juce::Result QLMultiTagsDB::loadFile (const juce::File& folder, const juce::String& name)
{
    auto tagFolder = resolveTagFolder (folder);
    tagFolder.createDirectory();
    file = tagFolder.getChildFile (name);

    if (! file.existsAsFile())
        return juce::Result::fail ("File not found:" + file.getFullPathName());

    connection = boost::make_shared<QLSQLite>();
    connection->open (file.getFullPathName(), false);
    configureConnection();

    families.clear();
    for (auto& table : connection->getTableNames())
        if (! table.startsWith ("_"))
            loadTable (table);

    return hasTags() ? juce::Result::ok() : juce::Result::fail ("no entries");
}

void QLMultiTagsDB::loadTable (const juce::String& name)
{
    auto& family = families[name];
    family.clear();

    auto select = connection->prepare ("SELECT `id`, `key`, `value` FROM " + quoted (name));
    if (select == nullptr)
        return;

    try
    {
        select->execute();
    }
    catch (...)
    {
        return;   // a table of another shape: the family stays empty
    }

    for (auto row = select->fetchRow(); ! row.empty(); row = select->fetchRow())
    {
        auto packed = sqliteRowGetBlob (row, 2);
        if (packed == nullptr)
            continue;

        auto ids = boost::make_shared<juce::BigInteger>();
        if (packed->getSize() > 0)
            if (auto bytes = zlibDecompressBytes (packed->getData(), packed->getSize()))
                ids->loadFromMemoryBlock (*bytes);

        family[sqliteRowGetString (row, 1)] = ids;
    }
}

void QLMultiTagsDB::evaluateQuery (const juce::var& query, juce::BigInteger& ids) const
{
    const auto* elements = query.getArray();
    if (elements == nullptr)
        return;

    for (const auto& element : *elements)
    {
        const int tableId = element.getProperty ("tableid", -1);
        const auto* items = element.getProperty ("items", {}).getArray();
        const bool hasItems = items != nullptr && ! items->isEmpty();

        if (tableId == -1 || tableId > 0)
        {
            const auto familyIt = families.find (element.getProperty ("tag_type", {}).toString());
            if (familyIt == families.end())
                return;

            const auto entry = familyIt->second.find (element.getProperty ("keypath", {}).toString());
            if (entry == familyIt->second.end())
                return;

            juce::BigInteger own;
            if (entry->second != nullptr)
                own = *entry->second;

            if (hasItems)
            {
                juce::BigInteger group;
                evaluateQuery (element.getProperty ("items", {}), group);
                own |= group;

                if (ids.isZero())
                    ids = own;
                else
                    ids &= own;
            }
            else if (ids.isZero())
            {
                ids = own;
            }
            else if ((int) element.getProperty ("root", 0) == 1)
            {
                ids &= own;
            }
            else
            {
                ids |= own;
            }
        }
        else if (hasItems)
        {
            juce::BigInteger group;
            evaluateQuery (element.getProperty ("items", {}), group);

            if (ids.isZero())
                ids = group;
            else
                ids &= group;
        }
    }
}

int QLMultiTagsDB::countMatches (const juce::var& query) const
{
    if (query.size() == 0)
        return 0;

    juce::BigInteger ids;
    if (restriction != nullptr)
        ids = *restriction;

    evaluateQuery (query, ids);
    return ids.countNumberOfSetBits();
}

QLMultiTagsDB::IdSet QLMultiTagsDB::matchQuery (const juce::var& query, bool useRestriction) const
{
    auto ids = boost::make_shared<juce::BigInteger>();
    if (useRestriction && restriction != nullptr)
        *ids = *restriction;

    if (query.size() > 0)
        evaluateQuery (query, *ids);

    return ids;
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
