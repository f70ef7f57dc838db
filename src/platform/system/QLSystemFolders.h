#pragma once

#include "QLJuce.h"

#include <cstdint>

/** The system's shared folders and the checks the start-up makes on them.

    The common application-data folder is where an administrator puts files for every user of
    the machine (facility preferences, shared Lua modules). It is JUCE's common folder unless the
    environment variable QL_COMMON_APPDATA names another one (sites that keep it elsewhere, and
    tests). Everything here only reads the file system and may run on any thread. */
class QLSystemFolders
{
public:
    static juce::File commonApplicationData();

    /** The user's roaming application-data folder, where other programs keep their per-user
        files (JUCE's user application-data folder: $XDG_CONFIG_HOME, else ~/.config), unless an
        override names another one (tests). */
    static juce::File roamingApplicationData();
    /** Replaces the answer of roamingApplicationData; an invalid file removes the override. */
    static void setRoamingApplicationDataOverride (const juce::File& folder);

    /** A user folder to start a chooser in or to write to by default (documents, desktop): the
        user's folder of that kind (the XDG user folder when it is set and exists, else JUCE's
        usual name for it) when it is a folder, else the home folder, which every user has. A
        fresh account often lacks ~/Documents and ~/Desktop. */
    static juce::File existingUserFolder (juce::File::SpecialLocationType type);

    /** The user's folder of a kind as JUCE names it (juce::File::getSpecialLocation), with the
        XDG user folders (documents, music, videos, pictures, desktop and the application-data
        folder) read as JUCE reads them from ~/.config/user-dirs.dirs ("XDG_..._DIR=" lines,
        "$HOME" replaced, the first that names an existing folder), but through the bounded
        regular-file reader: JUCE reads that file whole, whatever it is. One that is refused
        gives the usual names, and is logged once. */
    static juce::File userFolder (juce::File::SpecialLocationType type);

    /** True when Lua modules in the folder may be loaded into every user's scripts: the folder
        is owned by root or by the running user, and neither its group nor others may write it.
        A folder anyone could write would let one user run code in another user's program. */
    static bool isTrustedModuleFolder (const juce::File& folder, juce::String* reason = nullptr);

    /** Makes, writes, syncs and deletes a small probe file in the folder: 0 when that works,
        else the system's error for what failed (EACCES or EROFS for a folder that takes no
        files, ENOSPC or EDQUOT for a full disk, ENOTDIR for no folder). A directory's permission
        bits alone do not say it (read-only mounts, ACLs, a full disk). */
    static int writeProbe (const juce::File& folder);

    /** The user's folder of files kept between runs that are not preferences ($XDG_CACHE_HOME,
        else ~/.cache, then "REVedoDuru"), made with mode 0700 when missing. An invalid file when it
        cannot be had safely: a symbolic link, a folder of someone else's, or one open to others
        that cannot be closed. */
    static juce::File userCacheFolder();

    /** Makes the folder (and the folders above it) with mode 0700 when missing, and closes an
        existing one of the user's to everyone else: the folders that hold the user's logs,
        stores and lists. False for a symbolic link, a folder of someone else's, or one that
        cannot be closed. */
    static bool makePrivateFolder (const juce::File& folder);

    /** A random 64-bit value from the kernel's generator (getrandom); false when it gave none. */
    static bool secureRandom64 (std::uint64_t& value);
};
