#pragma once

#include "QLJuce.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

/**
    What the linker knows of this machine's drives: every file-system root (the real mounts,
    "/" included, and the folders the volume table's overrides declare as volumes) by its volume
    name, the label in lower case or, without a label, the serial number as signed decimal.

    volumeMap and driveTable are read by lookups on worker threads (caches, scanning jobs) while
    searchAllDrives registers names it meets; a shared/exclusive lock guards both, and no lock
    is held while the file system is asked. One object is shared by every QLFileLinker.
*/
class QLFileLinkerImpl
{
public:
    struct Root
    {
        juce::String path;       // a mount point or override folder, no trailing "/" except "/"
        juce::String label;
        std::int32_t serial = 0;
    };

    struct DriveEntry
    {
        juce::String root;
        juce::String volumeName;
    };

    explicit QLFileLinkerImpl (bool linkToOtherTypes);

    /** The roots of the machine, sorted by path ignoring case, unique by path (an override of a
        mount point wins). */
    static std::vector<Root> fileSystemRoots();

    /** root + "/" + rest, with no doubled "/" after the root "/". */
    static juce::String joinRoot (const juce::String& root, const juce::String& rest);

    /** Rebuilds driveTable from the roots, registering every name in volumeMap. */
    void mapDrives();

    juce::File findOnVolume (const juce::String& volumeName, const juce::String& rest) const;
    /** Tries rest below every root in order and registers the names it meets. */
    juce::File searchAllDrives (const juce::String& rest);
    /** The root registered for the volume (or the root whose serial reads as the name) + rest,
        whether or not it exists; an empty file when the volume is unknown. */
    juce::File mapVolumePath (const juce::String& volumeName, const juce::String& rest) const;
    /** The user's manual search below a folder; learns a live-relink preset when it finds. */
    juce::File searchFromFolder (const juce::String& storedPath, const juce::File& folder);

    /** The candidate when it exists; with linkToOtherTypes the first file of its folder with the
        same base name and another extension (never ".aaf"). */
    juce::File findFileOrSibling (const juce::String& candidate) const;

    /** The root volumeMap holds for a (lower-case) name; empty when none. */
    juce::String rootForVolume (const juce::String& name) const;
    std::vector<DriveEntry> drives() const;

    std::atomic<bool> linkToOtherTypes { false };

    /** Told of the "Relinking" window of a manual search and its message once it shows. */
    std::function<void (juce::AlertWindow&, const juce::String& message)> onSearchWindowShown;

private:
    void registerVolume (const juce::String& name, const juce::String& root, std::int32_t serial);

    mutable std::shared_mutex lock;
    std::unordered_map<std::string, std::string> volumeMap;
    std::vector<DriveEntry> driveTable;

    JUCE_DECLARE_NON_COPYABLE (QLFileLinkerImpl)
};

/** Learns the live-relink preset a manual search shows: the stored path and the found file lose
    their common trailing folders, and what is left of each becomes the preset's source and dest,
    put first in "relinkpresets" in place of an older item of the same source. A walk that ends at
    a source of "/" or "" stores nothing, since it would rewrite every path. */
void learnRelinkPreset (const juce::String& storedPath, const juce::File& found);

/**
    Turns a stored path (often from another computer) into the file that holds it on this
    machine: by the volume name of a "/Volumes/<name>/..." path, by a search of every root for
    the rest of the path, and, from resolveFile only, by asking the user where to search. A
    drive-letter path ("C:\\...") is foreign here and only the user's search finds it. One
    linker per process (fileLinkOptionsInstance); the drive knowledge is shared.
*/
class QLFileLinker
{
public:
    QLFileLinker();
    ~QLFileLinker();

    /** The stored location of the file, which may not exist: a "/Volumes/..." path mapped
        through the registered volumes (then the mounted volume of that label), any other
        absolute path as it stands; an empty file for a text that is no absolute path. */
    juce::File lookupLinkedPath (const juce::String& storedPath) const;

    /** The path of the existing local file behind a stored path, never asking; empty when none
        was found. details, when given, receives how it was found. */
    juce::String locateFile (const juce::String& storedPath, juce::String* details = nullptr) const;

    /** The existing local file behind a stored path: the path itself when it exists, what
        locateFile finds, else what the user's search finds (message thread only); an empty file
        when there is none. */
    juce::File resolveFile (const juce::String& storedPath);

    /** Reads the drives again (mounts and volume overrides come and go). */
    void mapDrives();

    bool isAskingUser() const noexcept  { return askUser; }

    /** Whether any linker of the process may ask the user at all (true unless turned off):
        suites that drive the controller without answering its prompts turn it off, which
        leaves every linker as the "Suppress until relaunch" answer does. */
    static void setPromptsAllowed (bool allowed) noexcept;
    bool linksToOtherTypes() const noexcept  { return linkToMP3; }
    void setLinkToOtherTypes (bool link);

    QLFileLinkerImpl& getImpl() const noexcept  { return *impl; }

private:
    juce::File askUserToRelink (const juce::String& storedPath);

    bool askUser = true;
    bool linkToMP3 = false;
    std::shared_ptr<QLFileLinkerImpl> impl;

    JUCE_DECLARE_NON_COPYABLE (QLFileLinker)
};

QLFileLinker& fileLinkOptionsInstance();
