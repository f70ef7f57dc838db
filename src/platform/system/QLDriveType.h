#pragma once

#include <string>

/** What kind of drive holds a file, for the start-up's refusal to run from a network volume.

    Read from the file system type of the mount that holds the path in /proc/self/mountinfo:
    network file systems count as remote, iso9660 and udf as CD-ROM, a block device marked
    removable in /sys/class/block as removable, everything else as local. The override (or the
    environment variable QL_DRIVE_TYPE = "remote", "removable", "cdrom" or "local") forces an
    answer for tests. */
class QLDriveType
{
public:
    enum class Type { local, remote, removable, cdrom };

    static Type forPath (const std::string& absolutePath);

    /** The type a file system type name stands for (devices aside). */
    static Type forFileSystem (const std::string& fileSystem);

    /** True for the types the program may run from. */
    static bool isLocal (Type type)  { return type == Type::local; }

    static void setOverride (const std::string& typeName);  // empty removes it
};
