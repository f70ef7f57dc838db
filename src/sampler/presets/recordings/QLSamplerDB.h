#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;
class QLSQLite;

/**
    The sampler's recordings: the table `transfers` of "ferrite.sqlite" in the folder it is given,
    mirrored in a tree of type "1" whose children (type "0") are the 100 newest rows, newest
    first ("recid", "file_path", "exists", "dragged", "date", and "metadata" when settings are
    stored). The store follows the tree: a child added without "recid" is inserted, a changed
    "file_path" is written back and a removed child is deleted.

    Message thread only. Without a database (a file that cannot be opened) the tree stays empty
    and every operation does nothing, returning -1 or null. Nothing throws.
*/
class QLSamplerDB : private juce::ValueTree::Listener
{
public:
    explicit QLSamplerDB (const juce::File& folder);
    ~QLSamplerDB() override;

    /** The recordings tree, filled and followed; call once, right after construction. */
    juce::ValueTree getRecordingsTree();

    /** Inserts the row's "file_path"; the new row id, or -1. */
    int addRecording (const juce::ValueTree& row);
    /** Appends one child per listed row (the 100 newest, newest first). */
    void refreshRecordings (juce::ValueTree parent);
    void renameRecording (int id, const juce::String& path);
    void deleteRecording (int id);
    void storeRecordingSettings (int id, boost::shared_ptr<QLCFDictionary> settings);
    boost::shared_ptr<QLCFDictionary> loadRecordingSettings (int id);
    /** One DELETE for the whole table; the tree is emptied without per-row deletes. */
    void clearRecordings();

    bool isOpen() const noexcept  { return database != nullptr; }
    /** The open database, or null. */
    QLSQLite* getDatabase() const noexcept  { return database.get(); }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    std::unique_ptr<QLSQLite> database;
    juce::ValueTree recordings;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerDB)
};
