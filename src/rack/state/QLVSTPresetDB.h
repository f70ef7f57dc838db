#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFArray;
class QLSQLite;

/**
    The rack's named presets, "pluginpresets.sqlite" in the support folder: whole rack states
    sorted into folders, one of them marked to load when the rack opens, and the names of the
    latest saves.

    The folder and preset hierarchy is handed out as a tree (folders have the node type "1",
    presets "0"; "name", "type" and "recid" on each) and the database listens to every tree it
    handed out: renames, new nodes, moves, reordering and the autoload mark are written straight
    to the file. Moves are collected and written after the current event, in one transaction
    with the new order of the folder that received them.

    When the file cannot be opened or upgraded the database is dropped: every operation then does
    nothing and answers empty. The rack controller owns the one instance; message thread only.
*/
class QLVSTPresetDB : public juce::ValueTree::Listener, public juce::AsyncUpdater
{
public:
    static constexpr int currentSchemaVersion = 4;

    explicit QLVSTPresetDB (const juce::File& supportFolder);
    ~QLVSTPresetDB() override;

    static juce::File getDatabaseFile (const juce::File& supportFolder);

    bool isOpen() const noexcept  { return database != nullptr; }
    /** The connection (tests and tools); null when the database was dropped. */
    QLSQLite* getConnection() const noexcept  { return database.get(); }

    //==============================================================================
    /** A new root folder ("1", "recid" 0) with the whole hierarchy; the database listens to it. */
    juce::ValueTree getPresetTree();

    /** Stores the rack state in the preset (its BSON and its property-list form). A failure (no
        database, no such preset, the statement refused: a full disk, a read-only file) is
        logged and returned with words that name the preset and the file; nothing else is told. */
    juce::Result savePresetData (int presetId, boost::shared_ptr<QLCFArray> state);
    /** The preset's rack state; null when there is none. */
    boost::shared_ptr<QLCFArray> loadPresetByName (const juce::String& name);
    boost::shared_ptr<QLCFArray> loadPresetArrayById (int presetId);
    /** {"name", "data" (the state as property-list text)}, or void. */
    juce::var loadPresetById (int presetId);
    /** Every preset name, the latest save first; null when there is no preset. */
    boost::shared_ptr<juce::StringArray> listRecentPresets();

    void deletePreset (int presetId);
    /** Moves the folder's presets and folders to the root, then deletes the folder. */
    void deleteFolder (int folderId);

    /** Imports another preset database, when the file is named exactly "pluginpresets.sqlite". */
    void importPresetDatabase (const juce::File& file);
    /** Copies every preset of another preset database into a new root folder "Imported Presets". */
    void importOldPresets (const juce::File& file);

    //==============================================================================
    // The tree's side: called by the listener and the tree builder.

    /** Inserts the node as a new folder or preset under the folder; the new row id, or -1. */
    int addPreset (const juce::ValueTree& node, int folderId);
    void moveItem (const juce::ValueTree& node, int folderId);
    void renameItem (const juce::ValueTree& node);
    void reorderItem (const juce::ValueTree& node, int index);
    /** Makes the preset the autoload preset (0 or less: none). */
    void setAutoload (int presetId);
    void setAutoloadState (int state);
    void listFolder (juce::ValueTree& folder);
    juce::ValueTree makeFolderNode (int folderId);

    static bool isFolder (const juce::ValueTree& node)  { return node.hasType (folderType); }

    static const juce::Identifier folderType, presetType;

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void handleAsyncUpdate() override;

private:
    void open (const juce::File& file);
    void upgradeSchema();
    bool run (const juce::String& sql, std::initializer_list<juce::var> values);
    boost::shared_ptr<QLCFArray> loadPreset (const juce::String& sql, const juce::var& key);
    void storePresetFile (juce::ValueTree& node);

    std::unique_ptr<QLSQLite> database;
    juce::File databaseFile;
    juce::Array<juce::ValueTree> roots;
    juce::Array<juce::ValueTree> pendingMoves;
    juce::ValueTree lastParent;

    JUCE_DECLARE_NON_COPYABLE (QLVSTPresetDB)
};
