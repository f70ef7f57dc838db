#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <map>

class QLSQLite;

/** Tags of records grouped in families (Category, Mood, Library...): for every tag key the set of
    record ids that carry it, in memory, written to an SQLite file with one table per family
    (`id`, `key`, `rootkey`, `value` = the id set's little-endian bytes as one zlib stream).

    Building: a store is opened on a fresh file, filled with addTag and written with saveTables.
    Reading: loadFile loads an existing file; the tag queries (evaluateQuery, countMatches,
    matchQuery) then answer from memory, within the restriction set the owner gives (the ids
    of the current results). One thread uses a store at a time. */
class QLMultiTagsDB
{
public:
    using IdSet = boost::shared_ptr<juce::BigInteger>;
    using TagFamily = std::map<juce::String, IdSet>;

    QLMultiTagsDB();
    virtual ~QLMultiTagsDB();

    /** A fresh file <folder>/MultiTags/<name>, or in the support folder's MultiTags folder when
        the folder does not exist; an existing file of that name is deleted first. */
    void open (const juce::File& folder, const juce::String& name);
    /** A store that keeps its tags in memory only. */
    void openInMemory();

    /** Opens the existing file <tag folder>/name and loads all its families: fails with
        "File not found:" + path when there is no such file, "no entries" when it holds none. */
    juce::Result loadFile (const juce::File& folder, const juce::String& name);

    /** Evaluates a tag query (an array of elements with "tableid", "tag_type", "keypath", "root"
        and "items") into the running set: the first tag starts it, then "root" 1 ANDs, other
        elements OR; an unknown family or tag ends the evaluation with the set as it was. */
    void evaluateQuery (const juce::var& query, juce::BigInteger& ids) const;
    /** The number of records matching the query within the restriction; 0 for an empty query. */
    int countMatches (const juce::var& query) const;
    /** The ids matching the query, within the restriction when asked (never null). */
    IdSet matchQuery (const juce::var& query, bool useRestriction) const;
    /** The facet tree of the families (all of them for an empty filter, else only the tags whose
        records meet the filter, counted within it): one object per family ("type" with ids,
        else "tag_type") with its tag nodes in natural order of "tag_name", sub-tags (keys
        "root>tag") under their root's node, whose count adds theirs. Stops early when the
        calling thread is asked to exit. */
    void buildFacetTree (juce::var& out, const juce::BigInteger& filter, bool withIds) const;
    /** The facet tree of the records that match the query within the restriction; the whole
        restricted tree for an empty query or one that matches nothing. */
    void getFacetTree (const juce::var& query, juce::var& out, bool withIds) const;
    /** The tag nodes of a facet tree (its families' "items" arrays, or arrays of nodes) whose
        "tag_name" begins with the prefix, ignoring case, sub-tags included; the last visited
        first. Void when none matched. */
    static juce::var findTagsByPrefix (const juce::var& tree, const juce::String& prefix);

    /** The set queries are restricted to (shared, not copied); null removes the restriction. */
    void setRestriction (IdSet ids)  { restriction = std::move (ids); }

    void addTag (const juce::String& family, const juce::String& key, int recordId);
    /** Replaces the file's family tables with the families held in memory. */
    void saveTables();
    void clear();

    bool hasTags() const noexcept  { return ! families.empty(); }
    const std::map<juce::String, TagFamily>& getFamilies() const noexcept  { return families; }
    const juce::File& getFile() const noexcept  { return file; }

    /** The tag folder for a folder argument: its MultiTags child, else the support folder's. */
    static juce::File resolveTagFolder (const juce::File& folder);
    /** The first '>'-separated token of the key, trimmed; the key itself without '>'. */
    static juce::String rootKeyOf (const juce::String& key);

private:
    void configureConnection();
    void loadTable (const juce::String& name);

    std::map<juce::String, TagFamily> families;
    boost::shared_ptr<QLSQLite> connection;
    juce::File file;
    IdSet restriction;
    // The row id of each loaded tag (family -> key -> id), for trees with ids.
    std::map<juce::String, std::map<juce::String, int>> tagIds;

    JUCE_DECLARE_NON_COPYABLE (QLMultiTagsDB)
};
