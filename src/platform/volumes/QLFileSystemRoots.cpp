/*
 * Turns the mount table into a list of drives and finds the local place of a network-share path on
 * them. The text of the mount table is parsed by QLVolumeTable, pseudo file systems are dropped,
 * and what is left becomes one root for each mount, in the table's order. Mapping a share path
 * needs no system call: it compares strings with the roots the caller hands in, so their age is
 * the caller's concern.
 */
#include "platform/volumes/QLFileSystemRoots.h"

#include "platform/volumes/QLVolumeTable.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace
{
bool rootsIsPseudoFileSystem (const std::string& type)
{
    // A list of what to leave out, so a file system type not named here counts as a real drive.
    static const std::set<std::string> pseudo {
        "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "mqueue", "securityfs",
        "debugfs", "tracefs", "pstore", "bpf", "autofs", "hugetlbfs", "configfs", "fusectl",
        "binfmt_misc", "nsfs", "rpc_pipefs", "efivarfs", "ramfs", "selinuxfs"
    };
    return pseudo.count (type) > 0;
}

std::string lowerRootText (std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

bool rootsIsShareFileSystem (const std::string& type)
{
    return type == "cifs" || type == "smb3" || type == "smbfs" || type == "nfs" || type == "nfs4";
}
}

std::vector<QLFileSystemRoot> QLFileSystemRoots::fromMountInfo (const std::string& mountInfo, bool withVolumeDetails)
{
    std::vector<QLFileSystemRoot> roots;
    for (auto& entry : QLVolumeTable::parseMountInfo (mountInfo))
    {
        if (rootsIsPseudoFileSystem (entry.fileSystem))
            continue;

        QLFileSystemRoot root;
        root.mountPoint = entry.mountPoint;
        root.fileSystem = entry.fileSystem;
        root.source = entry.source;
        if (withVolumeDetails)
        {
            // Looked up by path, not by entry: when two mounts share one mount point, both roots
            // get the label and serial of the later one, and an override of that folder replaces
            // both.
            const auto volume = QLVolumeTable::volumeForPath (entry.mountPoint);
            root.label = volume.label;
            root.serial = volume.serial;
        }
        roots.push_back (root);
    }
    return roots;
}

std::vector<QLFileSystemRoot> QLFileSystemRoots::list()
{
    // If the file cannot be opened the text stays empty, and so does the list.
    std::ifstream in ("/proc/self/mountinfo");
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    return fromMountInfo (text, true);
}

bool QLFileSystemRoots::isNetworkPath (const std::string& path)
{
    return path.rfind ("\\\\", 0) == 0 || path.rfind ("//", 0) == 0;
}

std::string QLFileSystemRoots::networkShareRoot (const std::string& path)
{
    if (! isNetworkPath (path))
        return {};
    std::string unified = path;
    std::replace (unified.begin(), unified.end(), '\\', '/');
    const auto serverEnd = unified.find ('/', 2);
    // Turns away "//nas" (no share), "///x" (no server), "//nas/" (nothing after the slash) and
    // "//nas//x" (empty share name).
    if (serverEnd == std::string::npos || serverEnd == 2 || serverEnd + 1 >= unified.size() || unified[serverEnd + 1] == '/')
        return {};
    // "\\nas\music\a.mp3" gives "//nas/music"; without a slash after the share, find returns npos
    // and the whole text is taken.
    return unified.substr (0, unified.find ('/', serverEnd + 1));
}

std::string QLFileSystemRoots::mapNetworkPath (const std::string& path, const std::vector<QLFileSystemRoot>& roots)
{
    if (! isNetworkPath (path))
        return {};

    std::string unified = path;
    std::replace (unified.begin(), unified.end(), '\\', '/');

    // "//server/share/rest": the server root ends after the share.
    const auto serverEnd = unified.find ('/', 2);
    if (serverEnd == std::string::npos || serverEnd == 2)
        return {};
    // For "//nas/music/a/b.mp3" serverEnd is 5 and shareEnd 11, so serverRoot is "//nas/music",
    // share is "music" and rest is "/a/b.mp3", its leading slash kept for the join below.
    const auto shareEnd = unified.find ('/', serverEnd + 1);
    const std::string serverRoot = unified.substr (0, shareEnd);
    const std::string share = unified.substr (serverEnd + 1, shareEnd == std::string::npos ? std::string::npos : shareEnd - serverEnd - 1);
    const std::string rest = shareEnd == std::string::npos ? std::string() : unified.substr (shareEnd);
    if (share.empty())
        return {};

    const QLFileSystemRoot* bySource = nullptr;
    const QLFileSystemRoot* byLabel = nullptr;
    // The loop runs to the end without a break, which is what lets a later match replace an
    // earlier one.
    for (auto& root : roots)
    {
        if (rootsIsShareFileSystem (root.fileSystem) && lowerRootText (root.source) == lowerRootText (serverRoot))
            bySource = &root;
        if (! root.label.empty() && lowerRootText (root.label) == lowerRootText (share))
            byLabel = &root;
    }

    const auto* chosen = bySource != nullptr ? bySource : byLabel;
    if (chosen == nullptr)
        return {};

    // A root mounted at "/" becomes empty here, so that the joined path does not start with two
    // slashes.
    std::string mount = chosen->mountPoint;
    if (! mount.empty() && mount.back() == '/')
        mount.pop_back();
    return mount + (rest.empty() ? std::string ("/") : rest);
}
