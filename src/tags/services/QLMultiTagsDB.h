#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <map>

class QLSQLite;

/** Tags of records grouped in families (Category, Mood, Library...): for every tag key the set of
    record ids that carry it, in memory, written to an SQLite file with one table per family
    (`id`, `key`, `rootkey`, `value` = the id set's little-endian bytes as one zlib stream).

    This is the building side only: a store is opened on a fresh file, filled with addTag and
    written with saveTables. One thread uses a store at a time. */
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

    std::map<juce::String, TagFamily> families;
    boost::shared_ptr<QLSQLite> connection;
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (QLMultiTagsDB)
};
