#pragma once

#include <cstdint>
#include <string>

/*  File times the way the program's records need them.

    A record's CreationDate is when the file was made. Linux keeps that as the birth time that
    statx reports on file systems that record one (ext4, btrfs, xfs, tmpfs ...); st_ctime, which
    JUCE reports as the creation time, changes on every chmod and metadata write, so it would give
    a file a new "creation" each time its metadata is embedded. Where no birth time is kept, the
    modification time stands in. */
class QLFileTimes
{
public:
    /** Milliseconds since 1970 (UTC); 0 when the file cannot be examined. */
    static std::int64_t creationTimeMs (const std::string& path);
    static std::int64_t modificationTimeMs (const std::string& path);
    /** Both, from one look at the file; false (and both 0) when it cannot be examined. */
    static bool bothTimesMs (const std::string& path, std::int64_t& creationMs, std::int64_t& modificationMs);

    /** What a reader of a file asks first, from one look at it (the link followed). */
    struct Look
    {
        bool isDirectory = false;
        std::int64_t size = 0;
        std::int64_t creationMs = 0, modificationMs = 0;   // as bothTimesMs gives them
    };
    /** False when the file cannot be examined. */
    static bool look (const std::string& path, Look& look);

    /** A file whose name starts with "." (the platform's hidden files). */
    static bool isHiddenName (const std::string& fileName)  { return ! fileName.empty() && fileName[0] == '.'; }
};
