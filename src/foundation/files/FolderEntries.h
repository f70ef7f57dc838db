#pragma once

#include "QLJuce.h"

#include <vector>

/** The entries of one folder, read in one pass: each entry's kind from the listing itself where
    the file system gives it, and its times, when asked for, from one status call (which follows
    links, as juce::File does). A walk over many folders costs one call per entry instead of the
    several that juce::File's queries and juce::DirectoryIterator's make. */
struct FolderEntry
{
    juce::String name;               // U+FFFD in place of each malformed sequence of a name that is no UTF-8
    bool nameIsUtf8 = true;          // false: no juce::File can name the entry
    juce::String shownName;          // the name, each byte of a name that is no UTF-8 outside printable ASCII as "\xNN"
    bool isDirectory = false;
    bool isFile = false;
    bool isLink = false;             // a symbolic link (its kind is that of what it points at)
    juce::Time modified, accessed;   // only when listed with times
};

/** Every entry of `folder` but "." and "..", in the order the file system lists them; none when
    it cannot be read. An entry whose kind cannot be told (a broken link) is neither a directory
    nor a file. */
std::vector<FolderEntry> listFolderEntries (const juce::File& folder, bool withTimes);

/** The bytes as shown in a log: printable ASCII as it is, every other byte (and the backslash)
    as "\xNN", so that a name that is no UTF-8 can be told and found. */
juce::String escapedFileNameBytes (const char* bytes);
