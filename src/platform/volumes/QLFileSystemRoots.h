#pragma once

#include <cstdint>
#include <string>
#include <vector>

/*  The drives of the machine as the importers list them: every mount point of a real file system
    (pseudo file systems such as proc, sysfs or cgroup are left out), with the volume's label and
    serial as the volume table gives them.

    Network shares are named "\\server\share\..." (or "//server/share/...") in the lists users
    import; such a path is mapped to the mount point of the share when one is mounted: a cifs,
    smb3 or nfs mount whose source is //server/share (letter case ignored), else any root whose
    label equals the share name. */
struct QLFileSystemRoot
{
    std::string mountPoint;
    std::string fileSystem;
    std::string source;
    std::string label;
    std::int32_t serial = 0;
};

class QLFileSystemRoots
{
public:
    /** The roots of the running system, from /proc/self/mountinfo, in mount order. */
    static std::vector<QLFileSystemRoot> list();

    /** The roots of a mountinfo text; labels and serials are looked up only when asked. */
    static std::vector<QLFileSystemRoot> fromMountInfo (const std::string& mountInfo, bool withVolumeDetails);

    static bool isNetworkPath (const std::string& path);

    /** "//server/share" of a network-share path (with "/" separators); empty when the path names
        no share. */
    static std::string networkShareRoot (const std::string& path);

    /** The local path of a network-share path: the matching root's mount point followed by the
        rest of the path below the share, with "/" separators; empty when no root matches (the last
        matching root wins when several do). */
    static std::string mapNetworkPath (const std::string& path, const std::vector<QLFileSystemRoot>& roots);
};
