#pragma once

#include "QLJuce.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class QLSQLite;

/** Tags of records grouped in families (Category, Mood, Library...): for every tag key the set of
    record ids that carry it, in memory, written to an SQLite file with one table per family
    (`id`, `key`, `rootkey`, `value` = the id set's little-endian bytes as one zlib stream).

    Building: a store is opened on a fresh file, filled with addTag and written with saveTables.
    Reading: loadFile loads an existing file; the tag queries (evaluateQuery, countMatches,
    matchQuery) and trees (getTagTree, buildFacetTree, getFacetTree) then answer from memory,
    within the restriction set the owner gives (the ids of the current results). A loaded store
    keeps each tag's stored bytes and inflates a set when it is first asked for, so loading costs
    the read of the blobs and memory stays near the file's size; what needs every set at once (the
    trees) inflates them side by side into scratch without keeping them. One thread uses a store's
    maps at a time (the held sets included); the lock guards only its own SQL. */
class QLMultiTagsDB
{
public:
    using IdSet = boost::shared_ptr<juce::BigInteger>;

    /** One tag of a family: its row id (-1 until stored) and its records. A tag read from a file
        keeps its stored bytes and is inflated when first used (idsOf), and dropped again when the
        store holds more inflated sets than its budget; a set made or changed here stays in `ids`
        (addTag and fetchIds start from the stored one). */
    struct TagEntry : public boost::enable_shared_from_this<TagEntry>
    {
        int id = -1;
        /** The set in memory: built or changed here, or inflated from `stored` and held while the
            budget allows (null in between, and when the stored value could not be read). */
        mutable IdSet ids;
        /** The stored value of a set read from the file and not changed since; null otherwise. */
        boost::shared_ptr<const juce::MemoryBlock> stored;
        /** For a stored set: its inflated size in bytes and its number of records, once known
            (-1 until then; 0 bytes for a value that gives no set). */
        mutable long long inflatedBytes = -1;
        mutable int storedCount = -1;
    };
    using Entry = boost::shared_ptr<TagEntry>;
    using TagFamily = std::map<juce::String, Entry>;
    using Family = boost::shared_ptr<TagFamily>;
    using Families = std::map<juce::String, Family>;

    QLMultiTagsDB();
    /** A store over the caller's open connection, used as it is (no settings applied). */
    explicit QLMultiTagsDB (boost::shared_ptr<QLSQLite> connection);
    virtual ~QLMultiTagsDB();

    /** A fresh file <folder>/MultiTags/<name>, or in the support folder's MultiTags folder when
        the folder does not exist; an existing file of that name is deleted first. A name that is
        not a plain file name is refused (logged) and leaves the store without a connection. */
    void open (const juce::File& folder, const juce::String& name);
    /** A store that keeps its tags in memory only. */
    void openInMemory();

    /** Opens the existing file <tag folder>/name and loads all its families: fails with
        "File not found:" + path when there is no such file, "no entries" when it holds none. */
    juce::Result loadFile (const juce::File& folder, const juce::String& name);
    /** Reloads every family of the connection (tables not beginning with '_'). */
    void loadAll();
    /** (Re)loads one family; a failing select leaves it empty. */
    void loadTable (const juce::String& name);
    /** The rows of every loadable table. */
    int countRows();

    /** Emitted on the loading thread after each row with rows loaded / rows counted. */
    boost::signals2::signal<void (double)> loadProgress;

    /** Evaluates a tag query (an array of elements with "tableid", "tag_type", "keypath", "root"
        and "items") into ids: the first element starts the set (a non-empty ids counts as
        started already), then "root" 1 ANDs and other
        elements OR; an element with items ANDs its group in. An unknown family or tag of an
        element that names its tag ends the evaluation with the set as it was. */
    void evaluateQuery (const juce::var& query, juce::BigInteger& ids);
    /** The number of records matching the query within the restriction; 0 for an empty query. */
    int countMatches (const juce::var& query);
    /** The ids matching the query, within the restriction when asked (never null); for an
        empty query the restriction's copy when asked, else an empty set. */
    IdSet matchQuery (const juce::var& query, bool useRestriction);
    /** The tag tree of the families (all for an empty filter, else the tags whose records meet
        it, counted within it): one object per family ("type", "items"), a root's sub-tags under
        its node, which carries the root tag's own id and count. */
    juce::var getTagTree (const juce::BigInteger& filter);
    /** The facet tree ("type" with ids, else "tag_type") in natural order of "tag_name", parents
        appended and counting their children; Tempo keeps its visiting order. Unfiltered trees
        with ids come from the cache as deep copies. Stops early when the calling thread is
        asked to exit (nothing is cached then). */
    void buildFacetTree (juce::var& out, const juce::BigInteger& filter, bool withIds);
    /** The facet tree of the records that match the query within the restriction; the whole
        restricted tree for an empty query, an empty tree for a query that matches nothing. */
    void getFacetTree (const juce::var& query, juce::var& out, bool withIds);
    /** The tag nodes of a facet tree (its families' "items" arrays, or arrays of nodes) whose
        "tag_name" begins with the prefix, ignoring case, sub-tags included; the last visited
        first. Void when none matched. */
    static juce::var findTagsByPrefix (const juce::var& tree, const juce::String& prefix);

    /** The set queries are restricted to (shared, not copied); null removes the restriction. */
    void setRestriction (IdSet ids)  { restriction = std::move (ids); }

    void addTag (const juce::String& family, const juce::String& key, int recordId);
    /** The family, created (with the entry for key) when missing. */
    Family getFamily (const juce::String& family, const juce::String& key);
    /** The entry's row id, or -1 for an unknown family or key (or an entry never stored). */
    int findTagId (const juce::String& family, const juce::String& key) const;
    /** The entry's set when it holds a non-empty one, else the stored row's set (not kept). */
    IdSet fetchIds (const TagEntry& entry, const juce::String& family);
    /** The entry's set, inflated from its stored bytes when it is not in memory (and held while
        the budget allows); null for a stored value that gives no set. Never reads the file. */
    IdSet idsOf (const TagEntry& entry);

    /** The most bytes of inflated stored sets held at once (0: the default, four times the
        stored bytes loaded, at least 16 MB); the oldest are dropped first. */
    void setInflatedSetBudget (size_t bytes)  { inflatedBudget = bytes; trimInflatedSets(); }
    /** Bytes of inflated stored sets held now. */
    size_t getInflatedSetBytes() const noexcept  { return inflatedHeld; }

    /** Replaces the file's family tables with the families held in memory (tables beginning
        with '_', "tags" or "presets" stay). */
    void saveTables();
    /** Writes one entry at once (REPLACE, so the entry gets a new row id). */
    void storeTag (const juce::String& family, const juce::String& key, const Entry& entry);
    /** The records of an array of {"key": family, "value": tag key, or root followed by '*'}
        elements, ANDed, read straight from the file; null when none. */
    std::unique_ptr<juce::BigInteger> lookupTags (const juce::var& query);
    /** One stored `value`: null for an empty or unreadable value. */
    static std::unique_ptr<juce::BigInteger> decodeIds (const juce::MemoryBlock& value);
    /** The stored form of a set: its little-endian bytes as one zlib stream. */
    static std::unique_ptr<juce::MemoryBlock> encodeIds (const juce::BigInteger& ids);

    void clear();

    bool hasTags() const noexcept  { return ! families.empty(); }
    const Families& getFamilies() const noexcept  { return families; }
    const juce::File& getFile() const noexcept  { return file; }
    boost::shared_ptr<QLSQLite> getConnection() const noexcept  { return connection; }

    /** The tag folder for a folder argument: its MultiTags child, else the support folder's. */
    static juce::File resolveTagFolder (const juce::File& folder);
    /** The first '>'-separated token of the key, trimmed; the key itself without '>'. */
    static juce::String rootKeyOf (const juce::String& key);
    /** A name that stays inside the tag folder: not empty, no separator, not "." or "..". */
    static bool isPlainFileName (const juce::String& name);

private:
    void configureTagConnection();
    /** encodeIds of every entry of the family, in the family's order. */
    static std::vector<std::unique_ptr<juce::MemoryBlock>> encodeFamily (const TagFamily& family);
    bool evaluate (const juce::var& query, juce::BigInteger& ids, bool& started);
    /** A tag as the trees show it: its key, its entry and its number of records (-1 when its set
        is missing). */
    struct CountedTag
    {
        const juce::String* key;
        const TagEntry* entry;
        int count;
    };
    struct CountedFamily
    {
        const juce::String* name;
        std::vector<CountedTag> tags;
        bool present;   // false for a family whose tags are missing altogether
    };
    /** Every family with its tags counted (all for an empty filter), else the tags whose records
        meet the filter, counted within it, leaving out families of which none does. The keys
        and entries are the store's own. */
    std::vector<CountedFamily> countedFamilies (const juce::BigInteger& filter);

    /** The counts that countedFamilies gives, for sets that are only stored: inflated side by
        side, counted (ANDed with the filter when it is given) and not kept. */
    static void countStoredSets (const std::vector<const TagEntry*>& entries, const juce::BigInteger* filter,
                                 std::vector<int>& counts);
    void trimInflatedSets();
    void forgetInflatedSets();

    Families families;
    /** Entries whose stored set is held inflated, oldest first, with the bytes each holds. */
    std::deque<std::pair<boost::weak_ptr<const TagEntry>, size_t>> inflatedOrder;
    size_t inflatedHeld = 0, inflatedBudget = 0, storedLoaded = 0;
    boost::shared_ptr<QLSQLite> connection;
    int rowsCounted = 0, rowsLoaded = 0;
    juce::File file;
    IdSet restriction;
    juce::CriticalSection lock;
    juce::var treeCache;

    JUCE_DECLARE_NON_COPYABLE (QLMultiTagsDB)
};
