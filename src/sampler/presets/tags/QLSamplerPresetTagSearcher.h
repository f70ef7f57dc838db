#pragma once

#include "sampler/presets/tags/PresetInfo.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLSQLite;
class QLMultiTagsDB;
class SQLiteStatement;

/**
    The tag index of the sampler's preset library: a private in-memory SQLite database with one
    row per preset (`presets`), per distinct tag name and type (`tags`) and per tag a preset
    carries (`tagshash`), fed through the "multitags" virtual table into a multi-tag store that
    answers the browser's searches and builds its tag menu. Preset ids restart at 1 with every
    rebuild and grow along the scanner map's iteration order.

    Tag types come from shared preset files and become the store's table names. The store quotes
    them; a type that would name one of this index's own tables or indexes (or SQLite's) is left
    out of the index, so that no file can overwrite the index's tables.

    Owned by the preset browser, replaced on every rescan; message thread only. No error reaches
    the caller: an index that lost rows finds fewer presets.
*/
class QLSamplerPresetTagSearcher
{
public:
    QLSamplerPresetTagSearcher();
    ~QLSamplerPresetTagSearcher();

    /** Replaces the whole index with the map's records and writes each preset's new id into the
        map (under the map's lock, held for the whole rebuild). */
    void rebuildIndex (PresetInfoMap& presets);

    /** The ids of the presets that carry the selection (an array of {"key": tag type, "value":
        key path, or a root followed by "*" for its whole branch}); null when none do. */
    boost::shared_ptr<juce::BigInteger> search (const juce::var& selection);

    /** The tag tree: one object per type ("type", "items"), each tag with "tag_name", "id",
        "recordcount", "keypath" and its own "items"; for a non-empty selection only the presets
        it matches count. Void without a tag store. */
    juce::var getTagMenu (const juce::var& selection);

    /** The index's connection (null when it could not be built), for inspection. */
    boost::shared_ptr<QLSQLite> getDatabase() const noexcept  { return database; }

    /** Whether a tag type may become a table of the index's database. */
    static bool isIndexableTagType (const juce::String& type);

private:
    boost::shared_ptr<SQLiteStatement> statement (const char* name);

    juce::HashMap<juce::String, boost::shared_ptr<SQLiteStatement>> statements { 101 };
    boost::shared_ptr<QLSQLite> database;
    std::unique_ptr<QLMultiTagsDB> tagStore;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerPresetTagSearcher)
};
