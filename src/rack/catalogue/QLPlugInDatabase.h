#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;
class QLSQLite;

/**
    A handle on the catalogue of installed plug-ins, "winplugins.sqlite" in the support folder,
    with the tag file "plugintags.json" and the tag vocabulary "plugincats.json" beside it.

    Every handle shares one store per process: the first handle opens (or creates and upgrades)
    the file and prepares the statements, the last one closes it. The application keeps one
    handle for the whole run, so the store's caches (the plug-in menu tree, the editor pictures,
    the tag tree) outlive the short-lived handles that callers make on the spot.

    The plug-in scanner fills the catalogue from the bridge's descriptions (one row per plug-in)
    and records files that gave nothing as dead files; the rack, the tagging panel and the menus
    read it. Statements are serialised by the SQLite layer; the caches are replaced under a lock
    of the store, so a scan may write while the message thread reads.
*/
class QLPlugInDatabase
{
public:
    /** Opens the store in the support folder, or in the given folder (tools, tests); the folder
        counts only for the handle that opens the store. */
    explicit QLPlugInDatabase (const juce::File& folder = {});
    ~QLPlugInDatabase();

    /** The support folder's "winplugins.sqlite". */
    static juce::File getDatabasePath();

    /** The store's connection; null when the file could not be opened. */
    std::shared_ptr<QLSQLite> getConnection() const;
    juce::File getFile() const;
    juce::File getTagFile() const;
    juce::File getCategoryFile() const;

    //==============================================================================
    /** Stores one description of the bridge as a row of `plugins`. */
    void addPlugInDescription (const boost::shared_ptr<QLCFDictionary>& description);
    /** Records a file that gave no description. */
    void addDeadPlugIn (const juce::String& path);
    /** True when a plug-in row, else a dead file, has exactly this path. */
    bool isKnownPlugIn (const juce::String& path);
    /** Forgets the dead shell files and the Waves rows, so that the next scan examines them again. */
    void removeWavesShellEntries();
    /** Empties `plugins` and `deadman`; pictures stay. */
    void clearAll();

    /** True when a 64-bit plug-in row has exactly this path (a VST 3 plug-in's bundle). */
    bool isCataloguedPlugIn (const juce::String& path);
    /** The row of a unique ID (above 0) as an object of its columns, or void. */
    juce::var findPlugInByIdentifier (int uniqueId);
    /** The installed plug-in of the description's maker, unique ID and format (path, format and
        ID alone), or a copy of the description when none is. */
    juce::PluginDescription findPlugIn (const juce::PluginDescription& description);
    /** Stores the picture of a plug-in's editor as JPEG, when it is larger than 50 × 20. */
    void addPlugIn (const juce::String& identifier, const juce::Image& picture);

    /** The plug-in menu tree (root "vst"); without instruments a copy, with them the cache itself. */
    juce::ValueTree listPlugIns (int includeInstruments);
    /** The pictures of installed plug-ins (root "images"); the cache itself. */
    juce::ValueTree getPlugInImages();
    /** The tags with their plug-ins (root "tags"); the cache itself, invalid without tags. */
    juce::ValueTree getPlugInTags();
    /** "plugintags.json" parsed, or void when there is no such file. */
    juce::var readPlugInTags();
    /** Replaces "plugintags.json" with the array as multi-line JSON (through a temporary file;
        a failed write is logged) and drops the tag tree. A void var writes nothing. */
    void savePlugInTags (const juce::var& tags);
    /** The tag vocabulary: "plugincats.json" when it holds a non-empty array, else the built-in
        list ("Favorite" and 26 tags). */
    juce::var getPlugInCategories();

    static juce::StringArray getBuiltInCategories();

    //==============================================================================
    /** The folders below the "VST" node that a plug-in path lands in, and whether the path
        gives a place at all. Backslash paths are cut after "Vstplugins\" or "VST2\", '/' paths
        after "/.vst/", "/vst/", "/.vst3/" or "/vst3/" (case ignored); without a marker after
        the first separator at or after the fourth character. A leading "Waveshell" adds "Waves". */
    static bool getTreeFolders (const juce::String& path, juce::StringArray& folders);

    /** A folder name reduced to the characters a node type may hold. */
    static juce::String folderNodeName (const juce::String& piece);

    /** Builds the tag tree from a parsed tag file and the image tree (the store's step, open for
        the fuzz target); invalid when nothing is tagged. */
    static juce::ValueTree buildTagTree (const juce::var& tagFile, const juce::ValueTree& images);

    /** The shared store behind every handle. */
    struct Store;

private:
    std::shared_ptr<Store> store;

    JUCE_DECLARE_NON_COPYABLE (QLPlugInDatabase)
};
