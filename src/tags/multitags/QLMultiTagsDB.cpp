/*
 * Keeps, for each tag family, a map from tag key to the set of record ids that carry the tag, and
 * answers queries, counts and browser trees from it. A load reads the rows of an SQLite file but
 * leaves the sets compressed; a set is inflated when asked for, held within a memory budget, and
 * kept for good once a tag is added to it. Queries combine these sets in memory, except
 * lookupTags, which reads the tables themselves. Both tree builders take their counts from
 * countedFamilies, where sets still compressed are counted on several threads. Nothing is written
 * without a connection, and writing is what gives a tag the row id that queries look for.
 */
#include "tags/multitags/QLMultiTagsDB.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "platform/threads/QLProcessorCount.h"
#include "tags/multitags/TagSetInflater.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Family names become table names, so a backtick inside one is doubled to stay part of the
// identifier: a`b turns into `a``b`.
juce::String quoted (const juce::String& name)
{
    return "`" + name.replace ("`", "``") + "`";
}

/** "tag_name", made once: an identifier made from text looks the text up in the shared pool. */
const juce::Identifier& tagNameProperty()
{
    static const juce::Identifier name ("tag_name");
    return name;
}

/** Inserts a tag node by natural order of "tag_name" (digit runs by value, case ignored), after
    any node of an equal name. */
void insertTagNodeNaturally (juce::Array<juce::var>& items, const juce::var& node)
{
    // An upper-bound search over items already in this order. With "Track 2" and "Track 10"
    // present, "Track 9" is below the item at mid 1, so high becomes 1; it is not below the item
    // at mid 0, so low becomes 1, and it goes in between them.
    const auto name = node[tagNameProperty()].toString();
    int low = 0, high = items.size();

    while (low < high)
    {
        const int mid = (low + high) / 2;
        // Strictly less, so that equal names send the search to the right and the new node lands
        // after them.
        if (name.compareNatural (items.getReference (mid)[tagNameProperty()].toString(), false) < 0)
            high = mid;
        else
            low = mid + 1;
    }

    items.insert (low, node);
}

// True once the JUCE thread that runs the build has been asked to exit. getCurrentThread gives
// null on a thread JUCE did not start, so a build there runs to its end.
bool tagTreeBuildShouldStop()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->threadShouldExit();
}

/** The node of items (searched from the last) whose "tag_name" is name, or void. */
juce::var findNodeNamed (juce::Array<juce::var>& items, const juce::String& name)
{
    for (int i = items.size(); --i >= 0;)
        if (items.getReference (i)[tagNameProperty()].toString() == name)
            return items.getReference (i);
    return {};
}

/** findNodeNamed over one family's items, answered from an index of the nodes put into them
    while a name has only one: parents are appended and other nodes inserted in natural order, so
    which of several nodes of one name is the last only a search of the items tells. */
class TagNodesByName
{
public:
    explicit TagNodesByName (juce::Array<juce::var>& familyItems) : items (familyItems) {}

    juce::var find (const juce::String& name)
    {
        const auto found = nodes.find (name);

        if (found == nodes.end())
            return {};

        return found->second.count == 1 ? found->second.node : findNodeNamed (items, name);
    }

    /** Called for every node put into the items. */
    void added (const juce::String& name, const juce::var& node)
    {
        // Counts the nodes of this name and remembers the newest. From the second one on find
        // ignores the remembered node, since the newest need not be the last in the items.
        auto& entry = nodes[name];
        ++entry.count;
        entry.node = node;
    }

private:
    struct Entry
    {
        int count = 0;
        juce::var node;
    };

    // The array inside the family's "items" property, not a copy; the family object has to outlive
    // this index.
    juce::Array<juce::var>& items;
    std::map<juce::String, Entry> nodes;
};

// Splits a key path at ">" and trims the parts: "Rock > Indie" gives "Rock" and "Indie". A key
// that contains ">" gives at least two parts, though a part may be empty.
juce::StringArray keyTokens (const juce::String& key)
{
    auto tokens = juce::StringArray::fromTokens (key, ">", {});
    tokens.trim();
    return tokens;
}

// Gives the array held by the object's "items" property, first making an empty one when the
// property is missing or of another type. The reference points into the object, so what callers
// add through it shows up in the tree; it ends when the property is replaced.
juce::Array<juce::var>& itemsOf (juce::DynamicObject& object)
{
    if (! object.getProperty ("items").isArray())
        object.setProperty ("items", juce::Array<juce::var>());
    return *object.getProperty ("items").getArray();
}

/** The family's table with its unique key index and its rootkey index, each only when missing. */
void createFamilyTable (QLSQLite& connection, const juce::String& name)
{
    const auto table = quoted (name);
    connection.execute ("CREATE TABLE if not exists " + table + " (`id` integer primary key, `key` TEXT, `rootkey` TEXT, `value` BLOB)");
    // The unique key is what lets the REPLACE in storeTag take the place of a tag's earlier row
    // instead of adding a second one.
    connection.execute ("CREATE UNIQUE INDEX if not exists " + quoted (name + "keyindex") + " ON " + table + " (`key`)");
    connection.execute ("CREATE INDEX if not exists " + quoted (name + "rootindex") + " ON " + table + " (`rootkey`)");
}

/** Runs work (i) for every i below count, on the calling thread and, for enough items, up to
    three more: a tag's set is coded or decoded on its own, and that is nearly all of a save or
    a load (each set is as long as its highest id). */
template <typename Work>
void forEachTagSet (size_t count, const Work& work)
{
    // A shared counter hands out the indexes, so each i goes to exactly one thread, in no fixed
    // order across threads. Work therefore has to write to nothing but what belongs to its own i.
    std::atomic<size_t> next { 0 };
    const auto run = [&]
    {
        for (size_t i = next++; i < count; i = next++)
            work (i);
    };

    // Under 64 items starting threads is not worth it. Otherwise there is one helper fewer than
    // the usable processors, at most three: 2 processors give 1 helper, 8 give 3, and 1 gives
    // none.
    const size_t helpers = count < 64 ? 0 : (size_t) juce::jlimit (0, 3, qlUsableProcessorCount() - 1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back (run);
    // The calling thread takes its share too, and the joins below must come before returning
    // because the helpers use next and work by reference.
    run();
    for (auto& thread : threads)
        thread.join();
}

// True when the statement ran, which execute shows by an empty answer. A throw is turned into
// false, so that callers can skip one table or query element and carry on.
bool runStatement (SQLiteStatement& statement)
{
    try
    {
        return statement.execute().isEmpty();
    }
    catch (...)
    {
        return false;   // logged by the wrapper
    }
}
}

// Without a connection the store works in memory alone: tags can be added and counted, while loads
// find nothing and saves return at once.
QLMultiTagsDB::QLMultiTagsDB() = default;

QLMultiTagsDB::QLMultiTagsDB (boost::shared_ptr<QLSQLite> connectionToUse)
    : connection (std::move (connectionToUse))
{
    jassert (connection != nullptr);
}

// Does not save: tags added since the last saveTables or storeTag are gone with the store.
QLMultiTagsDB::~QLMultiTagsDB() = default;

// The "MultiTags" subfolder of the given folder, or that of the application's support folder when
// the given one is empty or is no existing directory. It only builds the path; open and loadFile
// create the folder.
juce::File QLMultiTagsDB::resolveTagFolder (const juce::File& folder)
{
    if (folder != juce::File() && folder.isDirectory())
        return folder.getChildFile ("MultiTags");

    return QLApplication::getInstance()->getSupportFolder().getChildFile ("MultiTags");
}

// The part of a key before its first ">", trimmed: "Rock > Indie" gives "Rock". A key without ">"
// is its own root, so a search by rootkey finds the tag "Rock" together with its children.
juce::String QLMultiTagsDB::rootKeyOf (const juce::String& key)
{
    if (! key.containsChar ('>'))
        return key;

    return key.upToFirstOccurrenceOf (">", false, false).trim();
}

// Accepts a single path component: "a/b", "a\b", "." and ".." are refused, while a name such as
// "..x" passes.
bool QLMultiTagsDB::isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && ! name.containsAnyOf ("/\\") && name != "." && name != ".."
        && ! name.containsChar (0);
}

// Starts a new, empty file, deleting an existing one of that name. Tags already in memory are left
// alone and go into the new file at the next saveTables. After a refused name there is no
// connection, so later saves do nothing.
void QLMultiTagsDB::open (const juce::File& folder, const juce::String& name)
{
    // The file is deleted before the build: a name must not reach outside the tag folder.
    if (! isPlainFileName (name))
    {
        juce::Logger::writeToLog ("MultiTags: refused the file name \"" + name + "\"");
        connection.reset();
        file = juce::File();
        return;
    }

    auto tagFolder = resolveTagFolder (folder);
    tagFolder.createDirectory();

    file = tagFolder.getChildFile (name);
    file.deleteFile();

    connection = boost::make_shared<QLSQLite>();
    connection->open (file.getFullPathName(), false);
    configureTagConnection();
}

// Like open, but with a database that has no file; the empty file member says so.
void QLMultiTagsDB::openInMemory()
{
    file = juce::File();
    connection = boost::make_shared<QLSQLite>();
    connection->openInMemory();
    configureTagConnection();
}

void QLMultiTagsDB::configureTagConnection()
{
    // Speed is put before recovery, as suits a file that can be rebuilt: with the journal off
    // SQLite cannot roll a change back, and exclusive locking keeps the file lock between
    // transactions, shutting out other connections.
    connection->execute ("PRAGMA synchronous = OFF;PRAGMA journal_mode = OFF;PRAGMA locking_mode = EXCLUSIVE;"
                         "PRAGMA temp_store = MEMORY;PRAGMA count_changes = OFF;PRAGMA cache_size=5000;");
}

// Opens an existing tag file and reads its families, without deleting it as open does. The result
// fails when the file is missing or yields no tags; in the second case the new connection stays
// open.
juce::Result QLMultiTagsDB::loadFile (const juce::File& folder, const juce::String& name)
{
    auto tagFolder = resolveTagFolder (folder);
    tagFolder.createDirectory();
    file = tagFolder.getChildFile (name);

    // Tested before the connection is replaced, so after a refused or missing file the former
    // connection and tags are still in use, although the file member already names the new path.
    if (! isPlainFileName (name) || ! file.existsAsFile())
        return juce::Result::fail ("File not found:" + file.getFullPathName());

    connection = boost::make_shared<QLSQLite>();
    connection->open (file.getFullPathName(), false);
    configureTagConnection();
    loadAll();

    return hasTags() ? juce::Result::ok() : juce::Result::fail ("no entries");
}

// Drops what is in memory and reads the tables again. Without a connection the store simply ends
// up empty. Additions that were not saved are lost.
void QLMultiTagsDB::loadAll()
{
    treeCache = juce::var();
    families.clear();
    // The budget's list and its byte count belong to the entries just cleared, so both start from
    // zero, and storedLoaded is summed afresh by loadTable.
    forgetInflatedSets();
    storedLoaded = 0;

    if (connection == nullptr)
        return;

    // Counted ahead of the reading, since loadTable reports its progress as a share of this total.
    rowsCounted = countRows();
    rowsLoaded = 0;

    for (auto& table : connection->getTableNames())
        if (! table.startsWith ("_"))
            loadTable (table);
}

// The rows of the tables that loadAll reads, those whose name does not start with "_". A table
// that cannot be queried adds nothing.
int QLMultiTagsDB::countRows()
{
    if (connection == nullptr)
        return 0;

    int rows = 0;
    for (auto& table : connection->getTableNames())
    {
        if (table.startsWith ("_"))
            continue;

        // `id` is the rowid, never null: count(*) counts the same rows, from the table's smallest
        // index rather than from every page of the blobs.
        auto count = connection->prepare ("SELECT count(*) FROM " + quoted (table));
        if (count == nullptr || ! runStatement (*count))
            continue;

        const auto row = count->fetchRow();
        if (! row.empty())
            rows += sqliteRowGetString (row, 0).getIntValue();
    }
    return rows;
}

// Puts an empty family in place first and then fills it from the table, so a table that cannot be
// read leaves an empty family and not the former one.
void QLMultiTagsDB::loadTable (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    auto family = boost::make_shared<TagFamily>();
    families[name] = family;
    trimInflatedSets();   // the sets of a family replaced here are gone

    if (connection == nullptr)
        return;

    auto select = connection->prepare ("SELECT `id`, `key`, `value` FROM " + quoted (name));
    if (select == nullptr || ! runStatement (*select))
        return;   // a table of another shape: the family stays empty

    // Each tag keeps its stored bytes; its set is inflated when first asked for (idsOf), so a
    // load costs the read of the rows, and a store holds about what its file holds.
    for (auto row = select->fetchRow(); ! row.empty(); row = select->fetchRow())
    {
        // A row without a blob makes no tag, yet it is counted below so that the progress still
        // reaches its total.
        if (auto packed = sqliteRowGetBlob (row, 2))
        {
            auto entry = boost::make_shared<TagEntry>();
            entry->id = sqliteRowGetString (row, 0).getIntValue();
            // Feeds the budget in trimInflatedSets; the size has to be read before the next line
            // moves the block away.
            storedLoaded += packed->getSize();
            entry->stored = std::move (packed);
            (*family)[sqliteRowGetString (row, 1)] = entry;
        }

        ++rowsLoaded;
        // With 200 rows counted, the 50th reports 0.25. A total of zero reports 1.0 and avoids the
        // division.
        loadProgress (rowsCounted > 0 ? (double) rowsLoaded / (double) rowsCounted : 1.0);
    }
}

// Turns a compressed value into a set of ids, or gives null when it cannot be inflated. Callers
// own the result.
std::unique_ptr<juce::BigInteger> QLMultiTagsDB::decodeIds (const juce::MemoryBlock& value)
{
    const auto bytes = TagSetInflater::inflate (value.getData(), value.getSize());
    if (! bytes.ok)
        return {};

    // Loading grows a set by half again as much as it needs; a copy holds just its words, and a
    // file's sets are most of what a loaded store keeps.
    thread_local juce::MemoryBlock block;
    // One working set per thread, reused from call to call so that its storage need not grow
    // again; each thread having its own means concurrent calls do not meet.
    thread_local juce::BigInteger loading;
    block.replaceAll (bytes.data, bytes.size);
    loading.loadFromMemoryBlock (block);
    auto ids = std::make_unique<juce::BigInteger>();
    *ids = loading;
    return ids;
}

// The set of an entry, inflated on first use. Null means that there are neither ids nor stored
// bytes, or that the bytes give no set. Each new inflation also records the length and bit count
// that countStoredSets uses later.
QLMultiTagsDB::IdSet QLMultiTagsDB::idsOf (const TagEntry& entry)
{
    if (entry.ids != nullptr || entry.stored == nullptr)
        return entry.ids;

    auto decoded = decodeIds (*entry.stored);
    if (decoded == nullptr)
    {
        // Zero marks a value that gives no set, which lets countStoredSets skip it without trying
        // again.
        entry.inflatedBytes = 0;
        return {};
    }

    // Bytes up to the highest id: 20 gives 20 / 8 + 1 = 3. For an empty set getHighestBit is -1
    // and the sum is still 1, so an empty set is never mistaken for the zero that marks an
    // undecodable value.
    const auto bytes = (size_t) (decoded->getHighestBit() / 8 + 1);
    entry.inflatedBytes = (long long) bytes;
    entry.storedCount = decoded->countNumberOfSetBits();
    IdSet set (decoded.release());

    // Held only for an entry of a family (one on the caller's stack is handed its set, as the
    // file's row would be); the oldest held sets go when the budget is passed.
    auto owner = entry.weak_from_this();
    if (! owner.expired())
    {
        entry.ids = set;
        inflatedOrder.emplace_back (std::move (owner), bytes);
        inflatedHeld += bytes;
        trimInflatedSets();
    }
    // When this set alone passes the budget, the trim above has already released it from the
    // entry. The local reference keeps it alive for the caller.
    return set;
}

// Releases inflated sets, oldest first, until they fit the budget; the stored bytes remain, so
// idsOf can inflate them again. An entry that no longer exists is dropped whenever it reaches the
// front, even within the budget.
void QLMultiTagsDB::trimInflatedSets()
{
    // An explicit inflatedBudget wins. Otherwise it is four times the compressed bytes loaded, but
    // at least 16 MiB: 1 MiB loaded allows 16 MiB, 10 MiB allows 40 MiB.
    const size_t budget = inflatedBudget > 0 ? inflatedBudget : juce::jmax ((size_t) 16 << 20, 4 * storedLoaded);

    // Sets that have changed since they were inflated are the store's own now and stay; their
    // bytes leave the count with their turn.
    while (! inflatedOrder.empty() && (inflatedHeld > budget || inflatedOrder.front().first.expired()))
    {
        auto [owner, bytes] = std::move (inflatedOrder.front());
        inflatedOrder.pop_front();
        // The smaller of the two is taken off because the count is unsigned and would wrap below
        // zero.
        inflatedHeld -= juce::jmin (bytes, inflatedHeld);
        if (auto entry = owner.lock(); entry != nullptr && entry->stored != nullptr)
            entry->ids.reset();
    }
}

// Empties the list without touching any entry's ids, so it goes together with clearing the
// families that own them.
void QLMultiTagsDB::forgetInflatedSets()
{
    inflatedOrder.clear();
    inflatedHeld = 0;
}

// Counts the ids of sets that are only stored, without building a BigInteger for each. counts[i]
// belongs to entries[i] and stays -1 when the value gives no set. With a filter the ids inside the
// filter are counted. Every entry must be non-null and have stored bytes.
void QLMultiTagsDB::countStoredSets (const std::vector<const TagEntry*>& entries, const juce::BigInteger* filter,
                                     std::vector<int>& counts)
{
    counts.assign (entries.size(), -1);
    // The filter as plain bytes, lowest first, so that id 20 is bit 4 of byte 2, laid out as
    // BigInteger stores its blocks. It is made once, before the workers start, and they only read
    // it.
    const auto mask = filter != nullptr ? filter->toMemoryBlock() : juce::MemoryBlock();
    const auto* maskBytes = static_cast<const std::uint8_t*> (mask.getData());

    forEachTagSet (entries.size(), [&] (size_t i)
    {
        const auto& entry = *entries[i];
        // The full count is remembered from an earlier pass. A filtered count depends on the
        // filter, so it is worked out each time and not remembered.
        if (filter == nullptr && entry.storedCount >= 0)
        {
            counts[i] = entry.storedCount;
            return;
        }
        if (entry.inflatedBytes == 0)
            return;   // a value that gives no set

        const auto bytes = TagSetInflater::inflate (entry.stored->getData(), entry.stored->getSize(),
                                                    entry.inflatedBytes > 0 ? (size_t) entry.inflatedBytes : 0);
        if (! bytes.ok)
        {
            entry.inflatedBytes = 0;
            return;
        }

        // Each worker writes only its own entries' figures.
        entry.inflatedBytes = (long long) bytes.size;
        if (filter == nullptr)
            counts[i] = entry.storedCount = TagSetInflater::countBits (bytes.data, bytes.size);
        else
            counts[i] = TagSetInflater::countBits (bytes.data, bytes.size, maskBytes, mask.getSize());
    });
}

std::unique_ptr<juce::MemoryBlock> QLMultiTagsDB::encodeIds (const juce::BigInteger& ids)
{
    return zlibCompressBigInteger (ids);
}

// Finds the family and makes sure that both it and the key exist, creating an empty set for a new
// key. That is why addTag can call at (key) on the result without a test.
QLMultiTagsDB::Family QLMultiTagsDB::getFamily (const juce::String& name, const juce::String& key)
{
    auto& family = families[name];
    if (family == nullptr)
        family = boost::make_shared<TagFamily>();

    auto& entry = (*family)[key];
    if (entry == nullptr)
    {
        entry = boost::make_shared<TagEntry>();
        entry->ids = boost::make_shared<juce::BigInteger>();
    }
    return family;
}

// Adds a record to a tag, creating family and tag as needed. A negative record id creates the tag
// without adding a record. The change stays in memory until saveTables or storeTag.
void QLMultiTagsDB::addTag (const juce::String& name, const juce::String& key, int recordId)
{
    auto& entry = getFamily (name, key)->at (key);

    if (entry->ids == nullptr)
    {
        // Assigned again even though idsOf may already have set it: the trim in there can have
        // released the entry's own reference.
        entry->ids = fetchIds (*entry, name);
        if (entry->ids == nullptr)
            entry->ids = boost::make_shared<juce::BigInteger>();
    }

    // From here the set is no longer the stored one: it stays in memory.
    if (entry->stored != nullptr)
    {
        entry->stored.reset();
        // Both figures described the stored bytes, which no longer match the set; -1 makes them
        // unknown.
        entry->inflatedBytes = -1;
        entry->storedCount = -1;
    }

    if (recordId >= 0)
        entry->ids->setBit (recordId);
}

// The row id of a tag in memory, or -1 when the family or key is unknown. The database is not
// asked.
int QLMultiTagsDB::findTagId (const juce::String& name, const juce::String& key) const
{
    const auto family = families.find (name);
    if (family == families.end() || family->second == nullptr)
        return -1;

    const auto entry = family->second->find (key);
    return entry != family->second->end() && entry->second != nullptr ? entry->second->id : -1;
}

// Looks for a tag's set in three places: a non-empty set in memory, then the stored bytes, then
// the file's row by its id. Null means that none of them gave a set. What is read from the file is
// handed to the caller and not kept in the entry.
QLMultiTagsDB::IdSet QLMultiTagsDB::fetchIds (const TagEntry& entry, const juce::String& name)
{
    // An empty set in memory does not settle the answer: an entry with a row id goes on to the
    // file.
    if (entry.ids != nullptr && ! entry.ids->isZero())
        return entry.ids;

    // The stored bytes are the file's row as it was read.
    if (entry.ids == nullptr && entry.stored != nullptr)
        return idsOf (entry);

    if (connection == nullptr || entry.id < 1)
        return {};

    const juce::ScopedLock sl (lock);
    auto select = connection->prepare ("SELECT `value` FROM " + quoted (name) + " WHERE `id`=?");
    if (select == nullptr)
        return {};

    select->bindInt (1, entry.id);
    if (! runStatement (*select))
        return {};

    const auto row = select->fetchRow();
    if (row.empty())
        return {};

    auto packed = sqliteRowGetBlob (row, 0);
    return packed != nullptr ? IdSet (decodeIds (*packed).release()) : IdSet();
}

// Forgets the tags but keeps the connection; the tables stay as they are until the next
// saveTables.
void QLMultiTagsDB::clear()
{
    families.clear();
    forgetInflatedSets();
    storedLoaded = 0;
    treeCache = juce::var();
}

// The compressed value of each tag, at the position the tag has when the family is walked. The
// sets are coded side by side, each worker filling its own slot. A null entry gets a coded empty
// set, so positions still match.
std::vector<std::unique_ptr<juce::MemoryBlock>> QLMultiTagsDB::encodeFamily (const TagFamily& family)
{
    std::vector<const TagEntry*> entries;
    entries.reserve (family.size());
    for (const auto& [key, entry] : family)
        entries.push_back (entry.get());

    // The rows are written in order once every set is coded. A set that is only stored is
    // written as it was read, once it is known to give a set (one that gives none is saved empty,
    // as it would be from memory).
    std::vector<std::unique_ptr<juce::MemoryBlock>> packed (entries.size());
    forEachTagSet (entries.size(), [&] (size_t i)
    {
        static const juce::BigInteger none;
        const auto* entry = entries[i];
        if (entry != nullptr && entry->ids == nullptr && entry->stored != nullptr
            && TagSetInflater::inflate (entry->stored->getData(), entry->stored->getSize()).ok)
        {
            packed[i] = std::make_unique<juce::MemoryBlock> (*entry->stored);
            return;
        }
        packed[i] = encodeIds (entry != nullptr && entry->ids != nullptr ? *entry->ids : none);
    });
    return packed;
}

// Writes all families anew, replacing the tables in the file: a family no longer in memory
// disappears with its table. Tables whose names begin with "_", "tags" or "presets" are not
// dropped. Does nothing without an open connection.
void QLMultiTagsDB::saveTables()
{
    if (connection == nullptr || ! connection->isOpen())
        return;

    const juce::ScopedLock sl (lock);

    for (auto& table : connection->getTableNames())
        if (! table.startsWith ("_") && ! table.startsWith ("tags") && ! table.startsWith ("presets"))
            connection->execute ("DROP TABLE " + quoted (table));

    for (auto& [name, family] : families)
    {
        const auto table = quoted (name);
        createFamilyTable (*connection, name);
        // A table spared by the drop above, such as that of a family whose name begins with
        // "tags", still has its old rows. They would clash with the new ones on the unique key.
        connection->execute ("DELETE FROM " + table);

        auto insert = connection->prepare ("INSERT into " + table + " (`key`,`rootkey`,`value`) VALUES (?,?,?)");

        if (insert == nullptr || family == nullptr)
            continue;

        auto packed = encodeFamily (*family);
        // Steps through packed in the order encodeFamily filled it, so the family must not change
        // between the two walks and a null entry has to use up its slot as well.
        size_t index = 0;

        for (auto& [key, entry] : *family)
        {
            insert->bindString (1, key);
            insert->bindString (2, rootKeyOf (key));
            insert->bindMemoryBlock (3, boost::shared_ptr<juce::MemoryBlock> (packed[index++].release()));
            insert->run();

            // Every row is new, so former ids are void; findTagId and evaluate work with the ones
            // set here.
            if (entry != nullptr)
                entry->id = (int) connection->getLastInsertRowId();
        }
    }
}

// Writes one tag without touching the other rows. A tag whose bytes give no set is written with an
// empty one.
void QLMultiTagsDB::storeTag (const juce::String& name, const juce::String& key, const Entry& entry)
{
    if (connection == nullptr || entry == nullptr)
        return;

    const auto set = idsOf (*entry);
    auto packed = encodeIds (set != nullptr ? *set : juce::BigInteger());

    const juce::ScopedLock sl (lock);
    const auto table = quoted (name);

    // An id below 1 means the tag has no row yet, and so possibly no table for its family either.
    if (entry->id < 1)
        createFamilyTable (*connection, name);

    auto replace = connection->prepare ("REPLACE into " + table + " (`key`,`rootkey`,`value`) VALUES (?,?,?)");
    if (replace == nullptr)
        return;

    replace->bindString (1, key);
    replace->bindString (2, rootKeyOf (key));
    replace->bindMemoryBlock (3, boost::shared_ptr<juce::MemoryBlock> (packed.release()));
    replace->run();
    // REPLACE deletes the old row and inserts another, whose id can differ, so it is read back
    // even for a tag that had one.
    entry->id = (int) connection->getLastInsertRowId();
}

// Answers a list of key and value pairs straight from the tables, so additions not yet saved are
// not seen. "key" names the family and "value" the tag; a trailing "*" takes the root with all its
// children. Null stands for no match as well as for a query that is no array.
std::unique_ptr<juce::BigInteger> QLMultiTagsDB::lookupTags (const juce::var& query)
{
    const auto* elements = query.getArray();
    if (elements == nullptr || connection == nullptr)
        return {};

    // Every element ANDs: one that matches nothing empties the result for good.
    juce::BigInteger result;
    // Tells the first set from the later ones: ANDing into the still empty result would leave it
    // empty whatever matched.
    bool started = false;

    for (const auto& element : *elements)
    {
        const auto table = element["key"].toString();
        auto value = element["value"].toString();
        const bool wholeRoot = value.endsWithChar ('*');
        if (wholeRoot)
            value = value.dropLastCharacters (1);

        auto select = connection->prepare ("SELECT `id`, `rootkey`, `key`, `value` FROM " + quoted (table) + " WHERE "
                                           + (wholeRoot ? "rootkey=? COLLATE NOCASE" : "key=? COLLATE NOCASE limit 1"));
        // An element whose table cannot be read is passed over and does not narrow the result,
        // unlike one that is read and matches nothing.
        if (select == nullptr)
            continue;

        select->bindString (1, value);
        if (! runStatement (*select))
            continue;

        // The rows of one element are ORed: "Rock*" with "Rock" {1, 2} and "Rock > Indie" {5}
        // gives {1, 2, 5}. A following element with {2, 5} then leaves {2, 5}.
        juce::BigInteger matched;
        for (auto row = select->fetchRow(); ! row.empty(); row = select->fetchRow())
            if (auto packed = sqliteRowGetBlob (row, 3))
                if (auto ids = decodeIds (*packed))
                    matched |= *ids;

        if (started)
            result &= matched;
        else
            result = matched;
        started = true;
    }

    if (result.isZero())
        return {};
    return std::make_unique<juce::BigInteger> (result);
}

// Folds the elements into ids from left to right, started telling whether ids already holds an
// operand. False means that an element named a tag missing from memory; the rest are then not
// evaluated and ids keeps what was combined so far. A query that is no array changes nothing.
bool QLMultiTagsDB::evaluate (const juce::var& query, juce::BigInteger& ids, bool& started)
{
    const auto* elements = query.getArray();
    if (elements == nullptr)
        return true;

    auto combine = [&] (const juce::BigInteger& set, bool intersect)
    {
        if (! started)
            ids = set;
        else if (intersect)
            ids &= set;
        else
            ids |= set;
        started = true;
    };

    auto group = [this] (const juce::var& items)
    {
        // Nested items are folded from a fresh start, so they combine among themselves before the
        // outer result sees them.
        juce::BigInteger set;
        bool groupStarted = false;
        evaluate (items, set, groupStarted);
        return set;
    };

    for (const auto& element : *elements)
    {
        const int tableId = element.getProperty ("tableid", -1);
        const auto familyName = element.getProperty ("tag_type", {}).toString();
        const auto keypath = element.getProperty ("keypath", {}).toString();
        const auto items = element.getProperty ("items", {});
        const bool hasItems = items.isArray() && items.size() > 0;

        // The id only decides whether the element names a saved tag. The set is found by family
        // and key below, so a tableid taken before a save, which renumbers the rows, still leads
        // to the right tag.
        const int id = tableId == -1 ? findTagId (familyName, keypath) : tableId;

        if (id > 0)
        {
            const auto family = families.find (familyName);
            if (family == families.end() || family->second == nullptr)
                return false;

            const auto entry = family->second->find (keypath);
            if (entry == family->second->end() || entry->second == nullptr || entry->second->id == -1)
                return false;

            // A copy, because the OR below must not alter the store's own set.
            juce::BigInteger own;
            if (auto set = fetchIds (*entry->second, familyName))
                own = *set;

            // With items, the tag's own records and those of the group are ORed and the whole is
            // ANDed. Without them "root" decides: after {1, 2}, a set {2, 3} gives {2} when root
            // is 1 and {1, 2, 3} otherwise. The first set is taken as it is in either case.
            if (hasItems)
                combine (own | group (items), true);
            else
                combine (own, (int) element.getProperty ("root", 0) == 1);
        }
        else if (hasItems)
        {
            combine (group (items), true);
        }
    }

    return true;
}

void QLMultiTagsDB::evaluateQuery (const juce::var& query, juce::BigInteger& ids)
{
    // Ids passed in count as the first operand, so the first element is combined with them; an
    // empty set counts as none.
    bool started = ! ids.isZero();
    evaluate (query, ids, started);
}

int QLMultiTagsDB::countMatches (const juce::var& query)
{
    // Needed because matchQuery answers an empty query with the restriction, whose records would
    // otherwise be counted here.
    if (query.size() == 0)
        return 0;

    return matchQuery (query, true)->countNumberOfSetBits();
}

// The records a query selects, in a set of the caller's own, never null. An empty query gives the
// restriction when it is wanted and present, and otherwise an empty set.
QLMultiTagsDB::IdSet QLMultiTagsDB::matchQuery (const juce::var& query, bool useRestriction)
{
    auto ids = boost::make_shared<juce::BigInteger>();

    if (query.size() == 0)
    {
        if (useRestriction && restriction != nullptr)
            *ids = *restriction;
        return ids;
    }

    // The restriction is a final AND: an element that ORs cannot widen it.
    bool started = false;
    evaluate (query, *ids, started);

    if (useRestriction && restriction != nullptr)
        *ids &= *restriction;

    return ids;
}

// The figures both tree builders start from. Without a filter every family and tag is listed, a
// tag without a set with -1; with one, only tags with a record inside it, and families that keep
// such a tag. A zero filter means no filter. The results point into the families, which must not
// change while they are used.
std::vector<QLMultiTagsDB::CountedFamily> QLMultiTagsDB::countedFamilies (const juce::BigInteger& filter)
{
    std::vector<CountedFamily> counted;
    counted.reserve (families.size());

    // Sets that are only stored are counted all together first, side by side; the walk below
    // then takes their counts in the same order.
    const bool filtered = ! filter.isZero();
    std::vector<const TagEntry*> onlyStored;
    for (const auto& [name, family] : families)
        if (family != nullptr)
            for (const auto& [key, entry] : *family)
                if (entry != nullptr && entry->ids == nullptr && entry->stored != nullptr)
                    onlyStored.push_back (entry.get());

    std::vector<int> storedCounts;
    countStoredSets (onlyStored, filtered ? &filter : nullptr, storedCounts);
    // The walks below take the next count whenever isOnlyStored holds, so they must meet the same
    // entries in the same order. Inflating or changing an entry on the way would shift all later
    // counts.
    size_t nextStored = 0;
    const auto isOnlyStored = [] (const TagEntry& entry) { return entry.ids == nullptr && entry.stored != nullptr; };

    if (! filtered)
    {
        for (const auto& [name, family] : families)
        {
            counted.push_back ({ &name, {}, family != nullptr });

            if (family == nullptr)
                continue;

            auto& tags = counted.back().tags;
            tags.reserve (family->size());

            for (const auto& [key, entry] : *family)
                if (entry != nullptr)
                    tags.push_back ({ &key, entry.get(),
                                      isOnlyStored (*entry) ? storedCounts[nextStored++]
                                                            : entry->ids != nullptr ? entry->ids->countNumberOfSetBits() : -1 });
        }

        return counted;
    }

    // Only the count of each tag's records inside the filter is wanted: one set ANDed and counted
    // at a time, in storage reused from tag to tag, rather than a narrowed copy of every set.
    juce::BigInteger common;

    for (const auto& [name, family] : families)
    {
        if (family == nullptr)
            continue;

        CountedFamily kept { &name, {}, true };

        for (const auto& [key, entry] : *family)
        {
            // Skipping this entry uses up no count, since null entries were left out of onlyStored
            // too.
            if (entry == nullptr)
                continue;

            if (isOnlyStored (*entry))
            {
                if (const auto count = storedCounts[nextStored++]; count > 0)
                    kept.tags.push_back ({ &key, entry.get(), count });
                continue;
            }

            // An entry with an empty set in memory may still be answered from its row in the file.
            const auto set = fetchIds (*entry, name);
            if (set == nullptr)
                continue;

            common = *set;
            common &= filter;

            if (const auto count = common.countNumberOfSetBits(); count > 0)
                kept.tags.push_back ({ &key, entry.get(), count });
        }

        if (! kept.tags.empty())
            counted.push_back (std::move (kept));
    }

    return counted;
}

// Builds an array of family objects, each with its "type" and its tags as "items". A key with ">"
// goes one level down, below a node for its root. Root and children may come in either order:
// whichever is first creates the node and the other completes it.
juce::var QLMultiTagsDB::getTagTree (const juce::BigInteger& filter)
{
    juce::var out (juce::Array<juce::var>{});

    for (const auto& counted : countedFamilies (filter))
    {
        const auto& name = *counted.name;
        auto* familyObject = new juce::DynamicObject();
        familyObject->setProperty ("type", name);
        familyObject->setProperty ("items", juce::Array<juce::var>());
        // From here the tree owns the family object; the plain pointer stays usable because the
        // tree holds a reference.
        out.append (juce::var (familyObject));
        auto& items = itemsOf (*familyObject);
        TagNodesByName named (items);

        if (! counted.present)
            continue;

        for (const auto& tag : counted.tags)
        {
            const auto& key = *tag.key;
            const auto* entry = tag.entry;

            if (key.containsChar ('>'))
            {
                const auto tokens = keyTokens (key);
                const auto root = tokens[0];
                auto node = named.find (root);

                if (! node.isObject())
                {
                    auto* created = new juce::DynamicObject();
                    // A node made for the sake of its child has no id and no count; it gets them
                    // if the root turns up as a tag of its own.
                    created->setProperty ("tag_name", root);
                    created->setProperty ("keypath", root);
                    node = juce::var (created);
                    insertTagNodeNaturally (items, node);
                    named.added (root, node);
                }

                auto& children = itemsOf (*node.getDynamicObject());

                if (tokens.size() >= 2)
                {
                    auto* child = new juce::DynamicObject();
                    child->setProperty ("keypath", key);
                    // A count of -1 means that the tag has no set, and the property is then left
                    // out rather than shown as a number.
                    if (tag.count >= 0)
                        child->setProperty ("recordcount", tag.count);
                    // The second part is what is shown: "Rock > Indie > Live" appears as "Indie"
                    // directly below "Rock", with the whole key as its keypath.
                    child->setProperty ("tag_name", tokens[1]);
                    child->setProperty ("id", entry->id);
                    insertTagNodeNaturally (children, juce::var (child));
                }
            }
            else if (key.isNotEmpty())
            {
                auto node = named.find (key);

                if (node.isObject())
                {
                    node.getDynamicObject()->setProperty ("id", entry->id);
                    if (tag.count >= 0)
                        node.getDynamicObject()->setProperty ("recordcount", tag.count);
                }
                else
                {
                    auto* created = new juce::DynamicObject();
                    if (tag.count >= 0)
                        created->setProperty ("recordcount", tag.count);
                    created->setProperty ("tag_name", key);
                    created->setProperty ("id", entry->id);
                    node = juce::var (created);

                    if (name == "Tempo")
                        items.add (node);
                    else
                        insertTagNodeNaturally (items, node);

                    named.added (key, node);
                }

                node.getDynamicObject()->setProperty ("keypath", key);
            }

            // Tested after each tag, so a cancelled build returns the tree as far as it got, and
            // the caller has to expect a partial one.
            if (tagTreeBuildShouldStop())
                break;
        }
    }

    return out;
}

// Replaces out with the tree for the browser. With ids, families carry "type" and nodes "id";
// without them both carry "tag_type". Unlike getTagTree, a root made for its children is appended,
// not sorted in, and has a record count summed from them.
void QLMultiTagsDB::buildFacetTree (juce::var& out, const juce::BigInteger& filter, bool withIds)
{
    // Only the unfiltered tree with ids is kept. It is cloned on the way in and out, so that a
    // caller changing its tree does not change the kept one.
    const bool cacheable = filter.isZero() && withIds;

    if (cacheable && treeCache.isArray())
    {
        out = treeCache.clone();
        return;
    }

    out = juce::var (juce::Array<juce::var>());

    for (const auto& counted : countedFamilies (filter))
    {
        const auto& name = *counted.name;
        auto* familyObject = new juce::DynamicObject();
        familyObject->setProperty (withIds ? "type" : "tag_type", name);
        familyObject->setProperty ("items", juce::Array<juce::var>());
        out.append (juce::var (familyObject));
        auto& items = itemsOf (*familyObject);
        TagNodesByName named (items);

        if (! counted.present)
            continue;

        auto identify = [&] (juce::DynamicObject& node, const TagEntry& entry)
        {
            if (withIds)
                node.setProperty ("id", entry.id);
            else
                node.setProperty ("tag_type", name);
        };

        auto makeNode = [&] (const juce::String& tagName, const CountedTag& tag)
        {
            const auto& entry = *tag.entry;
            auto* node = new juce::DynamicObject();
            if (tag.count >= 0)
                node->setProperty ("recordcount", tag.count);
            node->setProperty ("tag_name", tagName);
            identify (*node, entry);
            return node;
        };

        for (const auto& tag : counted.tags)
        {
            const auto& key = *tag.key;
            const auto* entry = tag.entry;

            if (key.containsChar ('>'))
            {
                const auto tokens = keyTokens (key);
                const auto root = tokens[0];
                auto parent = named.find (root);

                if (! parent.isObject())
                {
                    auto* node = new juce::DynamicObject();
                    // Starts at zero so that the children's counts can be added to it below.
                    node->setProperty ("recordcount", 0);
                    // A root made here takes its id from the child that brought it about.
                    identify (*node, *entry);
                    node->setProperty ("tag_name", root);
                    node->setProperty ("keypath", root);
                    parent = juce::var (node);
                    items.add (parent);
                    named.added (root, parent);
                }

                auto* parentObject = parent.getDynamicObject();
                auto& children = itemsOf (*parentObject);

                if (tokens.size() >= 2)
                {
                    juce::var child (makeNode (tokens[1], tag));
                    child.getDynamicObject()->setProperty ("keypath", key);
                    // A plain sum: children with 3 and 4 records give 7 even when they share a
                    // record. A root that is a tag itself starts from its own count, so 5 becomes
                    // 12.
                    parentObject->setProperty ("recordcount", (int) parentObject->getProperty ("recordcount")
                                                                  + (int) child.getProperty ("recordcount", 0));
                    insertTagNodeNaturally (children, child);
                }
            }
            else
            {
                // No look-up here: a plain key gets its own node even when its children have
                // already made a root of that name. This is the case in which TagNodesByName has
                // to search the items.
                juce::var node (makeNode (key, tag));
                // Tempo values keep the order they came in.
                if (name == "Tempo")
                    items.add (node);
                else
                    insertTagNodeNaturally (items, node);
                named.added (key, node);
                node.getDynamicObject()->setProperty ("keypath", key);
            }

            // Returns instead of leaving the loop, so a tree cut short never reaches the cache
            // below.
            if (tagTreeBuildShouldStop())
                return;
        }
    }

    if (cacheable)
        treeCache = out.clone();
}

// Builds the tree of tags that still occur together with the query, within the restriction. An
// empty query gives the tree of the restriction, or the whole tree when there is none. Callers
// pass out as an empty array.
void QLMultiTagsDB::getFacetTree (const juce::var& query, juce::var& out, bool withIds)
{
    jassert (out.isArray() && out.size() == 0);

    if (query.size() == 0)
    {
        buildFacetTree (out, restriction != nullptr ? *restriction : juce::BigInteger(), withIds);
        return;
    }

    const auto ids = matchQuery (query, true);

    // Nothing matches: an empty tree, not the unfiltered one.
    if (ids->isZero())
    {
        out = juce::var (juce::Array<juce::var>());
        return;
    }

    buildFacetTree (out, *ids, withIds);
}

// Collects the nodes whose name starts with the prefix, ignoring case, from the top level and one
// level below. The nodes found are those of the tree itself, not copies. Void when nothing
// matches.
juce::var QLMultiTagsDB::findTagsByPrefix (const juce::var& tree, const juce::String& prefix)
{
    const auto* elements = tree.getArray();
    if (elements == nullptr)
        return {};

    juce::Array<juce::var> found;
    auto offer = [&] (const juce::var& node)
    {
        // Inserting at the front reverses the order of the tree: for "ro", the nodes "Rock" and
        // "Rockabilly" come out as "Rockabilly", "Rock", and children come before their parent.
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
            if (const auto* children = node["items"].getArray())
                for (const auto& child : *children)
                    offer (child);
        }
    }

    return found.isEmpty() ? juce::var() : juce::var (found);
}
