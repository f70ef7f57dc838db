/*
 * Keeps a bit set of record ids for each tag, where bit n stands for record n, and moves these
 * sets to and from SQLite as zlib blobs. Queries, counts and facet trees read only the maps in
 * memory; the database serves opening, loading and saving. A connection must therefore be opened
 * before tables are saved, but not before tags are added or queried. A facet tree request
 * evaluates its query first and passes the resulting set on as the filter, and an empty filter
 * shows all families.
 */
#include "tags/services/QLMultiTagsDB.h"

#include "app/services/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/compression/QLGZIPHelpers.h"

namespace
{
// Doubling a backtick keeps it inside the identifier, so a family name with odd characters still
// names one table.
juce::String quoted (const juce::String& name)
{
    return "`" + name.replace ("`", "``") + "`";
}

/** Inserts a tag node by natural order of "tag_name" (digit runs by value, case ignored), after
    any node of an equal name. */
void insertTagNodeNaturally (juce::Array<juce::var>& items, const juce::var& node)
{
    const auto name = node["tag_name"].toString();
    // The items must already be in this order. Everything before low sorts at or before the name,
    // everything from high on after it. For "Take 10" among "Take 2" and "Take 11", high drops to
    // 1, low rises to 1, and the node goes between them.
    int low = 0, high = items.size();

    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (name.compareNatural (items.getReference (mid)["tag_name"].toString(), false) < 0)
            high = mid;
        else
            low = mid + 1;
    }

    items.insert (low, node);
}

bool tagTreeBuildShouldStop()
{
    // Null on a thread that was not started through juce::Thread; a build there is not stopped
    // early.
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->threadShouldExit();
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

    // Tags already in memory stay, and saveTables would write them to the new file; call clear
    // first for a fresh start.
    connection = boost::make_shared<QLSQLite>();
    connection->open (file.getFullPathName(), false);
    configureConnection();
}

juce::Result QLMultiTagsDB::loadFile (const juce::File& folder, const juce::String& name)
{
    auto tagFolder = resolveTagFolder (folder);
    tagFolder.createDirectory();
    file = tagFolder.getChildFile (name);

    // At this point file already names the missing path, while the connection and the tags in
    // memory are still the previous ones.
    if (! file.existsAsFile())
        return juce::Result::fail ("File not found:" + file.getFullPathName());

    connection = boost::make_shared<QLSQLite>();
    connection->open (file.getFullPathName(), false);
    configureConnection();

    families.clear();
    tagIds.clear();
    for (auto& table : connection->getTableNames())
        if (! table.startsWith ("_"))
            loadTable (table);

    // loadTable adds its family before it reads any row, so a single table without rows is enough
    // for success.
    return hasTags() ? juce::Result::ok() : juce::Result::fail ("no entries");
}

void QLMultiTagsDB::loadTable (const juce::String& name)
{
    auto& family = families[name];
    family.clear();
    auto& ids = tagIds[name];
    ids.clear();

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

        // An empty blob, or one that unpacks to nothing, leaves this set empty. The tag is still
        // stored and shows a count of 0.
        auto ids = boost::make_shared<juce::BigInteger>();
        if (packed->getSize() > 0)
            if (auto bytes = zlibDecompressBytes (packed->getData(), packed->getSize()))
                ids->loadFromMemoryBlock (*bytes);

        const auto key = sqliteRowGetString (row, 1);
        family[key] = ids;
        tagIds[name][key] = sqliteRowGetInt (row, 0);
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

        // An element without "tableid" reads as -1 and is taken as a tag. With 0, it is only a
        // bracket around its "items".
        if (tableId == -1 || tableId > 0)
        {
            const auto familyIt = families.find (element.getProperty ("tag_type", {}).toString());
            // Ends this level only: a nested call hands back the group it has so far, and the
            // caller goes on with it.
            if (familyIt == families.end())
                return;

            const auto entry = familyIt->second.find (element.getProperty ("keypath", {}).toString());
            if (entry == familyIt->second.end())
                return;

            // A copy, because the group is merged into it below and the stored set must not
            // change.
            juce::BigInteger own;
            if (entry->second != nullptr)
                own = *entry->second;

            if (hasItems)
            {
                // The nested items start from an empty set of their own, so the outer ids do not
                // affect them. With a tag on {1,2}, a group of {5} and ids {2,5,9}, own becomes
                // {1,2,5} and ids {2,5}.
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
                // Elements are applied from left to right without precedence: A, then B without
                // "root", then C with "root" 1 gives (A or B) and C.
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
    // size() is also 0 for a value that is not an array. Returning here keeps an empty query from
    // counting the whole restriction.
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
    // Copies the contents, not the pointer, since the evaluation changes the set in place and the
    // restriction is shared with its owner.
    if (useRestriction && restriction != nullptr)
        *ids = *restriction;

    if (query.size() > 0)
        evaluateQuery (query, *ids);

    return ids;
}

void QLMultiTagsDB::buildFacetTree (juce::var& out, const juce::BigInteger& filter, bool withIds) const
{
    out = juce::var (juce::Array<juce::var>());

    // With a filter, only the tags whose records meet it, counted within it.
    std::map<juce::String, TagFamily> filtered;
    if (! filter.isZero())
    {
        for (const auto& [name, tags] : families)
        {
            TagFamily kept;
            for (const auto& [key, ids] : tags)
            {
                if (ids == nullptr)
                    continue;
                // The stored sets are held by shared pointers, so the intersection needs its own
                // copy. A tag on {1,2,3} with a filter of {2,3,9} is kept with a count of 2.
                auto common = boost::make_shared<juce::BigInteger> (*ids);
                *common &= filter;
                if (! common->isZero())
                    kept[key] = common;
            }
            if (! kept.empty())
                filtered[name] = std::move (kept);
        }
    }

    const auto& source = filter.isZero() ? families : filtered;

    // Not a structured binding: the lambda below captures the name, which C++17 (clang) refuses.
    for (const auto& family : source)
    {
        const auto& name = family.first;
        const auto& tags = family.second;
        auto* familyObject = new juce::DynamicObject();
        familyObject->setProperty (withIds ? "type" : "tag_type", name);
        familyObject->setProperty ("items", juce::Array<juce::var>());
        // The var shares the object, so nodes added later through the items pointer appear in out
        // too. That pointer holds only while the "items" property is not replaced.
        out.append (juce::var (familyObject));
        auto* items = familyObject->getProperty ("items").getArray();

        const auto idsOfFamily = tagIds.find (name);
        const auto& familyName = name;   // C++17 lambdas cannot capture a structured binding
        auto tagIdOf = [&] (const juce::String& key)
        {
            // Row ids are known only for tags read by loadTable; one that addTag created gets -1.
            if (idsOfFamily == tagIds.end())
                return -1;
            const auto found = idsOfFamily->second.find (key);
            return found != idsOfFamily->second.end() ? found->second : -1;
        };

        auto makeNode = [&] (const juce::String& tagName, const juce::String& key, const IdSet& ids)
        {
            auto* node = new juce::DynamicObject();
            if (ids != nullptr)
                node->setProperty ("recordcount", ids->countNumberOfSetBits());
            node->setProperty ("tag_name", tagName);
            if (withIds)
                node->setProperty ("id", tagIdOf (key));
            else
                node->setProperty ("tag_type", familyName);
            return node;
        };

        for (const auto& [key, ids] : tags)
        {
            if (key.containsChar ('>'))
            {
                auto tokens = juce::StringArray::fromTokens (key, ">", {});
                tokens.trim();
                const auto root = tokens[0];

                // The map visits keys in sorted order, so a root with a tag of its own, such as
                // "Animals", already has its node when "Animals>Dog" is reached.
                juce::var parent;
                for (int i = items->size(); --i >= 0;)
                    if (items->getReference (i)["tag_name"].toString() == root)
                    {
                        parent = items->getReference (i);
                        break;
                    }

                if (! parent.isObject())
                {
                    auto* node = new juce::DynamicObject();
                    // A root without a tag of its own starts at 0 and gets its count from its
                    // sub-tags alone.
                    node->setProperty ("recordcount", 0);
                    if (withIds)
                        node->setProperty ("id", tagIdOf (key));
                    else
                        node->setProperty ("tag_type", name);
                    node->setProperty ("tag_name", root);
                    node->setProperty ("keypath", root);
                    parent = juce::var (node);
                    items->add (parent);
                }

                auto* parentObject = parent.getDynamicObject();
                if (! parentObject->getProperty ("items").isArray())
                    parentObject->setProperty ("items", juce::Array<juce::var>());

                if (tokens.size() >= 2)
                {
                    // Only the second part becomes the name, while "keypath" keeps the whole key
                    // for queries: "A>B>C" appears as "B" under "A".
                    juce::var child (makeNode (tokens[1], key, ids));
                    child.getDynamicObject()->setProperty ("keypath", key);
                    // This is a sum, not a union: a root on 3 records with a sub-tag on 2 shows 5,
                    // even when some records carry both.
                    parentObject->setProperty ("recordcount", (int) parentObject->getProperty ("recordcount")
                                                                  + (int) child.getProperty ("recordcount", 0));
                    insertTagNodeNaturally (*parentObject->getProperty ("items").getArray(), child);
                }
            }
            else
            {
                juce::var node (makeNode (key, key, ids));
                // Tempo values keep the order they came in.
                if (name == "Tempo")
                    items->add (node);
                else
                    insertTagNodeNaturally (*items, node);
                // The array holds the same object, so a property set after the insertion is seen
                // there as well.
                node.getDynamicObject()->setProperty ("keypath", key);
            }

            // Checked after each tag. A stopped build leaves the part made so far in out and gives
            // the caller no other sign.
            if (tagTreeBuildShouldStop())
                return;
        }
    }
}

void QLMultiTagsDB::getFacetTree (const juce::var& query, juce::var& out, bool withIds) const
{
    juce::BigInteger ids;
    if (restriction != nullptr)
        ids = *restriction;

    if (query.size() > 0)
        evaluateQuery (query, ids);

    buildFacetTree (out, ids, withIds);
}

juce::var QLMultiTagsDB::findTagsByPrefix (const juce::var& tree, const juce::String& prefix)
{
    const auto* elements = tree.getArray();
    if (elements == nullptr)
        return {};

    juce::Array<juce::var> found;
    auto offer = [&] (const juce::var& node)
    {
        if (node["tag_name"].toString().startsWithIgnoreCase (prefix))
            found.insert (0, node);
    };

    for (const auto& element : *elements)
    {
        // The browser's tree holds family objects; their "items" are the node arrays.
        const auto* nodes = element.isArray() ? element.getArray() : element["items"].getArray();
        if (nodes == nullptr)
            continue;

        for (const auto& node : *nodes)
        {
            offer (node);
            // A node without sub-tags has no "items", which gives a null array here. Two levels
            // are enough because buildFacetTree nests no deeper.
            if (const auto* children = node["items"].getArray())
                for (const auto& child : *children)
                    offer (child);
        }
    }

    return found.isEmpty() ? juce::var() : juce::var (found);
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
    // These settings favour speed over durability: without a journal SQLite cannot roll back, and
    // a crash during a write can damage the file. Exclusive locking keeps the file lock between
    // statements, so other connections may be shut out while this one is open.
    connection->execute ("PRAGMA synchronous = OFF;PRAGMA journal_mode = OFF;PRAGMA locking_mode = EXCLUSIVE;"
                         "PRAGMA temp_store = MEMORY;PRAGMA count_changes = OFF;PRAGMA cache_size=5000;");
}

void QLMultiTagsDB::addTag (const juce::String& family, const juce::String& key, int recordId)
{
    // Indexing creates a missing family and tag, so a negative record id still registers the tag,
    // with an empty set.
    auto& ids = families[family][key];

    if (ids == nullptr)
        ids = boost::make_shared<juce::BigInteger>();

    if (recordId >= 0)
        ids->setBit (recordId);
}

void QLMultiTagsDB::clear()
{
    // The connection, the file and the restriction stay, so the store can be filled and saved
    // again.
    families.clear();
    tagIds.clear();
}

void QLMultiTagsDB::saveTables()
{
    if (connection == nullptr || ! connection->isOpen())
        return;

    // Dropping first also removes the tables of families that are no longer in memory. Tables with
    // these three prefixes are left in place.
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
        // Matters for a family whose table the loop above spared because of its prefix: its old
        // rows would otherwise collide with the unique index on the key.
        connection->execute ("DELETE FROM " + table);

        auto insert = connection->prepare ("INSERT into " + table + " (`key`,`rootkey`,`value`) VALUES (?,?,?)");

        if (insert == nullptr)
            continue;

        for (auto& [key, ids] : tags)
        {
            juce::MemoryBlock bytes;

            // The highest bit is -1 for an empty set. Such a tag is saved from zero bytes, and
            // loading it gives an empty set again.
            if (ids != nullptr && ids->getHighestBit() >= 0)
                bytes = ids->toMemoryBlock();

            auto packed = zlibCompressBytes (bytes.getData(), bytes.getSize());
            insert->bindString (1, key);
            insert->bindString (2, rootKeyOf (key));
            // release gives up the ownership of the packed block, so the shared pointer is the
            // only one to free it.
            insert->bindMemoryBlock (3, boost::shared_ptr<juce::MemoryBlock> (packed.release()));
            insert->run();
        }
    }
}
