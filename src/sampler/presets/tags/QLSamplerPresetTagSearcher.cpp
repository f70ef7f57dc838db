/*
 * Builds an in-memory SQLite index of preset tags and answers selections from it. The constructor
 * sets up the tables, four prepared statements and the store behind the `multitags` virtual table,
 * all on one connection. rebuildIndex first copies the scanner's map into plain tables, then
 * pushes their join through the virtual table into the store. search and getTagMenu read only from
 * the store and the tables on that connection, so they reflect the last rebuild. A null database
 * marks a failed construction: rebuildIndex then leaves the map alone and search returns null.
 */
#include "sampler/presets/tags/QLSamplerPresetTagSearcher.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteLock.h"
#include "tags/multitags/MultiTagsModule.h"
#include "tags/multitags/QLMultiTagsDB.h"

#include <boost/make_shared.hpp>

#include <sqlite3.h>

namespace
{
// Turns an exception into error text, so one failing row does not end a rebuild in the middle of
// its transaction. Empty text means success.
juce::String searcherRun (SQLiteStatement& statement)
{
    try
    {
        return statement.execute();
    }
    catch (...)
    {
        return "sqlite error";
    }
}

// Gives the id of the connection's latest successful insert, so it has to be called before another
// insert runs there; -1 without a handle.
juce::int64 searcherLastRowId (QLSQLite& database)
{
    const SQLiteLock::ScopedLockType sl (getSQLiteLock());
    auto* handle = database.getHandle();
    return handle != nullptr ? (juce::int64) sqlite3_last_insert_rowid (handle) : -1;
}
}

QLSamplerPresetTagSearcher::QLSamplerPresetTagSearcher()
{
    try
    {
        database = boost::make_shared<QLSQLite>();
        if (database->openInMemory().isNotEmpty())
            throw std::runtime_error ("no in-memory database");

        for (const char* sql : { "CREATE TABLE `presets` (`id` INTEGER PRIMARY KEY, `path` text, `uuid` text)",
                                 "CREATE UNIQUE INDEX `presetpath` on `presets` (`path`)",
                                 "CREATE INDEX `presetuuid` on `presets` (`uuid`)",
                                 "CREATE TABLE `tags` (`recid` integer primary key,`tag_name` text, `tag_type` TEXT )",
                                 "CREATE INDEX `tagsindex` ON `tags` (`tag_name`,`tag_type`)",
                                 "CREATE TABLE `tagshash` (`id` integer, `ids` integer)",
                                 "CREATE INDEX `hashidindex` ON `tagshash` (`id`)",
                                 "CREATE INDEX `hashidsindex` ON `tagshash` (`ids`)" })
            database->execute (sql);

        // Prepared once and rebound for every row; rebuildIndex empties the tables rather than
        // recreating them and looks these up by name.
        statements.set ("insert", database->prepare ("INSERT into `presets` (`path`,`uuid`) VALUES (?,?)"));
        statements.set ("tagquery", database->prepare ("SELECT `recid` from `tags` where `tag_name` = ? and `tag_type` = ?"));
        statements.set ("taginsert", database->prepare ("INSERT into `tags` (`tag_name`,`tag_type`) VALUES (?,?)"));
        statements.set ("hashinsert", database->prepare ("INSERT into `tagshash` (`id`,`ids`) VALUES (?,?)"));

        tagStore = std::make_unique<QLMultiTagsDB> (database);

        // The module is handed a raw pointer to the store, so the store has to outlive the
        // module's use on this connection.
        const SQLiteLock::ScopedLockType sl (getSQLiteLock());
        registerMultiTagsModule (database->getHandle(), tagStore.get());
    }
    catch (...)
    {
        jassertfalse;
        database.reset();
    }
}

QLSamplerPresetTagSearcher::~QLSamplerPresetTagSearcher()
{
    // Order matters: the statements belong to the connection and go first, and the store, which
    // the registered module points to, goes last.
    statements.clear();
    database.reset();
    tagStore.reset();
}

boost::shared_ptr<SQLiteStatement> QLSamplerPresetTagSearcher::statement (const char* name)
{
    // An unknown name yields a null pointer, the map's default value, which rebuildIndex checks
    // for.
    return statements[name];
}

// Compares without case because SQLite does so for table names: "Tags" is refused, "tag" passes.
// Both the rebuild and search ask here, so a type left out of the index is not searched for
// either.
bool QLSamplerPresetTagSearcher::isIndexableTagType (const juce::String& type)
{
    if (type.isEmpty() || type.startsWithIgnoreCase ("sqlite_"))
        return false;

    // The index's own tables and indexes, and the virtual table that feeds the store. A family
    // table of one of these names would replace or fail on the object of that name.
    for (const char* reserved : { "presets", "presetpath", "presetuuid", "tags", "tagsindex", "tagshash",
                                  "hashidindex", "hashidsindex", "multitags" })
        if (type.equalsIgnoreCase (reserved))
            return false;

    return true;
}

void QLSamplerPresetTagSearcher::rebuildIndex (PresetInfoMap& presets)
{
    if (database == nullptr)
    {
        jassertfalse;
        return;
    }

    // With no AUTOINCREMENT, SQLite numbers an emptied table from 1 again, which restarts the
    // preset and tag ids.
    database->execute ("DELETE from `presets`");
    database->execute ("DELETE from `tags`");
    database->execute ("DELETE from `tagshash`");

    auto insert = statement ("insert");
    auto tagQuery = statement ("tagquery");
    auto tagInsert = statement ("taginsert");
    auto hashInsert = statement ("hashinsert");

    if (insert == nullptr || tagQuery == nullptr || tagInsert == nullptr || hashInsert == nullptr)
    {
        jassertfalse;
        return;
    }

    {
        // Held until the commit below; the store is fed after it is released. The lock is
        // re-entrant, so the map calls in the loop can take it again.
        const juce::ScopedLock sl (presets.getLock());
        // One transaction for all the rows: each statement then skips its own.
        database->execute ("BEGIN TRANSACTION");

        for (PresetInfoMap::Iterator entry (presets); entry.next();)
        {
            const auto path = entry.getKey();
            auto info = entry.getValue();

            insert->bindString (1, path);
            insert->bindString (2, info.uuid);
            searcherRun (*insert);

            const auto presetId = searcherLastRowId (*database);
            info.id = (int) presetId;
            // info is a copy, so the id reaches the map only through this call. The key is already
            // present, so its value is replaced and no entry is added during the iteration. Done
            // before the tags are looked at, so that presets without tags get their id too.
            presets.set (path, info);

            auto* object = info.tags.getDynamicObject();
            if (object == nullptr)
                continue;

            for (const auto& property : object->getProperties())
            {
                const auto type = property.name.toString();
                const auto& value = property.value;

                // Only single values name a tag; lists and objects are not tags.
                if (value.isArray() || value.isObject() || value.isVoid() || value.isUndefined() || ! isIndexableTagType (type))
                {
                    DBG ("preset tag index: left out the tag type \"" + type + "\" of " + path);
                    continue;
                }

                // Tags are compared as text: a number 5 and a string "5" of the same type share
                // one tag row.
                const auto name = value.toString();

                tagQuery->bindString (1, name);
                tagQuery->bindString (2, type);
                if (searcherRun (*tagQuery).isNotEmpty())
                {
                    jassertfalse;
                    continue;
                }

                juce::int64 tagId = 0;
                const auto row = tagQuery->fetchRow();
                // Ends the select before the insert into the same table, and leaves the statement
                // ready for the next tag.
                tagQuery->reset();

                if (row.empty())
                {
                    tagInsert->bindString (1, name);
                    tagInsert->bindString (2, type);
                    searcherRun (*tagInsert);
                    tagId = searcherLastRowId (*database);
                }
                else
                {
                    tagId = sqliteRowGetString (row, 0).getLargeIntValue();
                }

                // Catches the -1 of a missing handle and the 0 of an id that does not read as a
                // number.
                if (tagId <= 0)
                {
                    jassertfalse;
                    continue;
                }

                // `id` is the tag, `ids` the preset. If presets 1 and 2 both carry "Pad" of type
                // "Style", the first adds tag 1 and the pair (1, 1); the second finds tag 1 and
                // adds (1, 2).
                hashInsert->bind (1, tagId);
                hashInsert->bind (2, presetId);
                searcherRun (*hashInsert);
            }
        }

        database->execute ("COMMIT TRANSACTION");
    }

    // Made afresh in each rebuild, since the drop at the end removes it.
    database->execute ("CREATE VIRTUAL TABLE if not exists `multitags` USING multitags()");
    database->execute ("BEGIN TRANSACTION");
    // One row per tag carried by a preset: the pairs (1, 1) and (1, 2) arrive as ("Pad", "Style",
    // 1) and ("Pad", "Style", 2).
    database->execute ("INSERT into `multitags` (`tag_name`,`tag_type`,`ids`) "
                       "select tag_name,tag_type,ids from `tagshash` left join `tags` on `tags`.recID=`tagshash`.id");
    database->execute ("COMMIT TRANSACTION");
    // Dropping the table waits for the store's queue and writes its family tables.
    database->execute ("drop table `multitags`");
}

// An element without a "key" reads as an empty type and so matches nothing. An empty array passes
// the loop and goes to the store as it is; getTagMenu handles that case before calling here.
boost::shared_ptr<juce::BigInteger> QLSamplerPresetTagSearcher::search (const juce::var& selection)
{
    if (tagStore == nullptr || database == nullptr || ! selection.isArray())
        return {};

    // Every element must match: a type the index has no table for matches nothing.
    for (const auto& element : *selection.getArray())
        if (! isIndexableTagType (element["key"].toString()) || ! database->hasTable (element["key"].toString()))
            return {};

    auto found = tagStore->lookupTags (selection);
    if (found == nullptr)
        return {};
    return boost::shared_ptr<juce::BigInteger> (found.release());
}

juce::var QLSamplerPresetTagSearcher::getTagMenu (const juce::var& selection)
{
    if (tagStore == nullptr)
        return {};

    if (! selection.isArray() || selection.size() == 0)
        return tagStore->getTagTree ({});

    // A selection that matches no preset leaves no tag to offer.
    const auto ids = search (selection);
    // An empty array rather than void, which stands for a missing store.
    if (ids == nullptr)
        return juce::var (juce::Array<juce::var>());
    return tagStore->getTagTree (*ids);
}
