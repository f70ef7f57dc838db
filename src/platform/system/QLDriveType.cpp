/*
 * Answers from the first source that yields a known name: the process-wide override, then the
 * environment variable, then the mount table. For the last, the mount holding the path is found
 * and its file system name classified; a local result is then checked against the device's
 * removable flag in sysfs.
 */
#include "platform/system/QLDriveType.h"

#include "platform/volumes/QLVolumeTable.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
std::string& driveTypeOverride()
{
    static std::string name;
    return name;
}

// Writes type only on a match, so an empty or unknown name returns false and the caller moves on
// to its next source.
bool driveTypeFromName (const std::string& name, QLDriveType::Type& type)
{
    if (name == "remote")    { type = QLDriveType::Type::remote; return true; }
    if (name == "removable") { type = QLDriveType::Type::removable; return true; }
    if (name == "cdrom")     { type = QLDriveType::Type::cdrom; return true; }
    if (name == "local")     { type = QLDriveType::Type::local; return true; }
    return false;
}

std::string readWholeFile (const char* path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isRemovableDevice (unsigned int major, unsigned int minor)
{
    // /sys/dev/block/<major>:<minor> links to the device; a partition's removable flag sits on
    // its parent disk.
    auto base = "/sys/dev/block/" + std::to_string (major) + ":" + std::to_string (minor);

    // A partition has no flag of its own, so the first open fails; ".." is applied after the link
    // is followed and reaches the parent disk.
    for (auto* relative : { "/removable", "/../removable" })
    {
        std::ifstream flag (base + relative);
        char value = 0;

        if (flag >> value)
            return value == '1';
    }

    return false;
}
}

void QLDriveType::setOverride (const std::string& typeName)
{
    driveTypeOverride() = typeName;
}

QLDriveType::Type QLDriveType::forFileSystem (const std::string& fileSystem)
{
    static const std::set<std::string> remote { "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph",
                                                "glusterfs", "lustre", "fuse.sshfs", "fuse.davfs" };

    if (remote.count (fileSystem) != 0)
        return Type::remote;

    if (fileSystem == "iso9660" || fileSystem == "udf")
        return Type::cdrom;

    return Type::local;
}

QLDriveType::Type QLDriveType::forPath (const std::string& absolutePath)
{
    Type forced {};

    if (driveTypeFromName (driveTypeOverride(), forced))
        return forced;

    if (const char* configured = std::getenv ("QL_DRIVE_TYPE"))
        if (driveTypeFromName (configured, forced))
            return forced;

    // The mount whose point is the longest prefix of the path, component by component.
    const QLVolumeTable::MountEntry* best = nullptr;
    auto entries = QLVolumeTable::parseMountInfo (readWholeFile ("/proc/self/mountinfo"));

    for (auto& entry : entries)
    {
        auto& point = entry.mountPoint;
        // The character after the prefix must be a slash: "/home" holds "/home/a" but not
        // "/homework". The root is tested apart because its own slash is already the last
        // character of the prefix.
        bool contains = point == "/"
                        || (absolutePath.compare (0, point.size(), point) == 0
                            && (absolutePath.size() == point.size() || absolutePath[point.size()] == '/'));

        // On equal length the later entry wins, as a later mount on the same point covers the
        // earlier one.
        if (contains && (best == nullptr || point.size() >= best->mountPoint.size()))
            best = &entry;
    }

    if (best == nullptr)
        return Type::local;

    auto type = forFileSystem (best->fileSystem);

    // Major number 0 marks mounts without a block device, such as tmpfs, which have no flag to
    // read.
    if (type == Type::local && best->major != 0 && isRemovableDevice (best->major, best->minor))
        return Type::removable;

    return type;
}
