/*
 * Finds the volume that holds a path and translates between local paths and the "/Volumes/..."
 * form. Two sources are weighed against each other: the override table, kept in this process, and
 * the system's mount table, joined with the links under /dev/disk for labels and UUIDs. The
 * longest matching folder decides, and the volume's label or serial then becomes its name in the
 * portable path. Mount entries and volume details are each kept for about a second behind their
 * own locks, separate from the lock of the overrides. The way back compares names made by the same
 * function, so both directions agree.
 */
#include "platform/volumes/QLVolumeTable.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace
{
// The folder is stored without trailing slashes, the form that the prefix test and the replace and
// remove calls compare with.
struct VolumeTableOverride
{
    std::string folder;
    std::string label;
    std::int32_t serial = 0;
};

// Created at first use, so an override can be set even while other static objects are still being
// built. Each access to the table below happens with this lock held.
std::mutex& volumeOverrideLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<VolumeTableOverride>& volumeOverrideTable()
{
    static std::vector<VolumeTableOverride> table;
    return table;
}

std::string volumePathWithoutTrailingSlash (std::string path)
{
    // Stops at one character so that the root "/" survives.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

/** True when prefix is the path itself or one of its parent folders. */
bool isVolumeFolderPrefix (const std::string& prefix, const std::string& path)
{
    // The root needs its own case: the test at the end looks for a slash after the prefix, and
    // here the prefix is itself that slash.
    if (prefix == "/")
        return ! path.empty() && path[0] == '/';
    if (path.compare (0, prefix.size(), prefix) != 0)
        return false;
    // The next character must be a slash, so "/mnt/disk" holds "/mnt/disk/a" but not "/mnt/disk2".
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

// A file that cannot be opened reads as empty text, which the parser turns into an empty table.
std::string readVolumeTableFile (const char* path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string lastVolumePathComponent (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

/** The name of the /dev/disk/<folder> link that points at the device, unescaped; empty if none. */
std::string volumeDiskLinkNameFor (const char* folder, unsigned int major, unsigned int minor)
{
    std::string found;
    if (major == 0)
        return found;   // virtual file systems have no block device

    if (auto* dir = opendir (folder))
    {
        while (auto* entry = readdir (dir))
        {
            const std::string name (entry->d_name);
            if (name == "." || name == "..")
                continue;

            struct stat info {};
            const auto path = std::string (folder) + "/" + name;
            // stat follows the link, so st_rdev is the number of the device it points at.
            // Comparing numbers instead of names finds the device whatever its node is called.
            if (stat (path.c_str(), &info) == 0 && S_ISBLK (info.st_mode)
                 && ::major (info.st_rdev) == major && ::minor (info.st_rdev) == minor)
            {
                found = QLVolumeTable::unescapeHex (name);
                break;
            }
        }
        closedir (dir);
    }
    return found;
}

// The UUID comes first because it belongs to the file system itself. The file system id is used
// when there is no UUID link or when the UUID gives 0, and 0 is returned when statvfs fails as
// well.
std::int32_t serialOfMount (const QLVolumeTable::MountEntry& mount)
{
    const auto uuid = volumeDiskLinkNameFor ("/dev/disk/by-uuid", mount.major, mount.minor);
    if (! uuid.empty())
        if (auto serial = QLVolumeTable::serialFromUuid (uuid))
            return serial;

    struct statvfs info {};
    if (statvfs (mount.mountPoint.c_str(), &info) == 0)
    {
        const auto fsid = (std::uint64_t) info.f_fsid;
        // Folds both halves into 32 bits, so an id that differs only in its upper half still gives
        // another serial: 0x0000000100000002 becomes 3.
        return (std::int32_t) (std::uint32_t) (fsid ^ (fsid >> 32));
    }
    return 0;
}

QLVolumeTable::Volume volumeOfMount (const QLVolumeTable::MountEntry& mount)
{
    QLVolumeTable::Volume volume;
    volume.found = true;
    volume.mountPoint = mount.mountPoint;
    volume.portable = QLVolumeTable::isPortableMountPoint (mount.mountPoint);
    volume.label = volumeDiskLinkNameFor ("/dev/disk/by-label", mount.major, mount.minor);
    // An unlabelled drive at "/mnt/disk" is called "disk". The root has no last component to
    // borrow, so its label stays empty.
    if (volume.label.empty() && mount.mountPoint != "/")
        volume.label = lastVolumePathComponent (mount.mountPoint);
    volume.serial = serialOfMount (mount);
    return volume;
}

/** The mount table, read again when it is older than a second: every record a scan makes asks
    for its volume, and mounts change far less often than that. */
std::shared_ptr<const std::vector<QLVolumeTable::MountEntry>> currentVolumeMounts()
{
    // Handed out shared, not copied: threads reading files at once would otherwise queue on the
    // lock while the whole table is copied for each of them.
    static std::mutex lock;
    static std::shared_ptr<const std::vector<QLVolumeTable::MountEntry>> cached;
    static std::chrono::steady_clock::time_point readAt;

    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> guard (lock);
    // An empty table is never kept, so a failed read is tried again on the next call and not a
    // second later.
    if (cached == nullptr || cached->empty() || now - readAt > std::chrono::seconds (1))
    {
        cached = std::make_shared<const std::vector<QLVolumeTable::MountEntry>> (
            QLVolumeTable::parseMountInfo (readVolumeTableFile ("/proc/self/mountinfo")));
        readAt = now;
    }
    return cached;
}

/** The volume of the mount, found again when what was found is older than a second: its label
    and serial take a listing of /dev/disk's folders and a status of each link and of the file
    system, and every record a scan makes asks for its volume. */
QLVolumeTable::Volume knownVolumeOfMount (const QLVolumeTable::MountEntry& mount)
{
    struct Known
    {
        QLVolumeTable::Volume volume;
        std::chrono::steady_clock::time_point foundAt;
    };
    static std::mutex lock;
    static std::map<std::string, Known> known;

    // The device number is part of the key so that another drive mounted at the same point within
    // the second is not given the details of the one before. The zero character cannot occur in a
    // path and so parts the two fields clearly.
    const auto key = mount.mountPoint + '\0' + std::to_string (mount.major) + ':' + std::to_string (mount.minor);
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (const auto found = known.find (key); found != known.end() && now - found->second.foundAt <= std::chrono::seconds (1))
            return found->second.volume;
    }

    // Found outside the lock: a slow /dev/disk holds up no other thread's answer.
    auto volume = volumeOfMount (mount);
    const std::lock_guard<std::mutex> guard (lock);
    if (known.size() > 256)
        known.clear();   // mounts come and go; the table never grows with them
    // Two threads that miss at the same moment both do the search, and the later one to store
    // replaces the other's entry.
    known[key] = { volume, now };
    return volume;
}

// Used for writing portable paths and for finding them again; a change here must suit names
// already stored in records. The result is never empty, so a path such as "/Volumes//a" matches no
// volume.
std::string portableVolumeName (const std::string& label, std::int32_t serial)
{
    return label.empty() ? std::to_string (serial) : label;
}
}

//==============================================================================
std::string QLVolumeTable::unescapeOctal (const std::string& text)
{
    std::string out;
    out.reserve (text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // An escape cut short by the end of the text is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size()
             && std::isdigit ((unsigned char) text[i + 1]) && std::isdigit ((unsigned char) text[i + 2])
             && std::isdigit ((unsigned char) text[i + 3]))
        {
            // "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a blank.
            out += (char) (((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

std::string QLVolumeTable::unescapeHex (const std::string& text)
{
    std::string out;
    out.reserve (text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x'
             && std::isxdigit ((unsigned char) text[i + 2]) && std::isxdigit ((unsigned char) text[i + 3]))
        {
            // Both digits were checked above, so stoi cannot throw; "\x20" gives 32.
            out += (char) std::stoi (text.substr (i + 2, 2), nullptr, 16);
            i += 3;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

std::vector<QLVolumeTable::MountEntry> QLVolumeTable::parseMountInfo (const std::string& text)
{
    std::vector<MountEntry> entries;
    std::istringstream lines (text);
    std::string line;

    while (std::getline (lines, line))
    {
        // id parent major:minor root mount-point options [optional fields...] - type source super
        std::istringstream fields (line);
        std::string id, parent, device, root, mountPoint, options, field;
        if (! (fields >> id >> parent >> device >> root >> mountPoint >> options))
            continue;

        MountEntry entry;
        if (std::sscanf (device.c_str(), "%u:%u", &entry.major, &entry.minor) != 2)
            continue;

        // The number of optional fields varies from line to line, so the lone "-" is the only mark
        // of where the type begins. The loop also ends when the line runs out, and then field
        // holds something else and the line is skipped.
        while (fields >> field && field != "-") {}
        if (field != "-")
            continue;

        fields >> entry.fileSystem >> entry.source;
        // Unescaping has to come after the split: a mount point with a blank in it would otherwise
        // fall apart into two fields. The trailing slash goes so that lengths and prefixes compare
        // alike with the overrides.
        entry.mountPoint = volumePathWithoutTrailingSlash (unescapeOctal (mountPoint));
        entry.source = unescapeOctal (entry.source);
        entries.push_back (std::move (entry));
    }
    return entries;
}

std::int32_t QLVolumeTable::serialFromUuid (const std::string& uuid)
{
    // Only hex digits are kept, so the dashes drop out and "1A2B-3C4D" becomes "1A2B3C4D", serial
    // 439041101.
    std::string hex;
    for (auto c : uuid)
        if (std::isxdigit ((unsigned char) c))
            hex += c;

    if (hex.empty())
        return 0;

    std::string digits;
    if (hex.size() <= 8)
        digits = hex;
    else if (hex.size() == 16)
        digits = hex.substr (8);
    else
        digits = hex.substr (0, 8);

    // At most eight digits are left, which fit 32 bits. The upper half of the range comes out
    // negative: "FFFFFFFE" gives -2.
    return (std::int32_t) (std::uint32_t) std::stoul (digits, nullptr, 16);
}

bool QLVolumeTable::isPortableMountPoint (const std::string& mountPoint)
{
    for (const char* base : { "/media/", "/run/media/", "/mnt/" })
    {
        const std::string prefix (base);
        // The size test asks for something below the base folder, so "/mnt" is not portable while
        // "/mnt/disk" is.
        if (mountPoint.size() > prefix.size() && mountPoint.compare (0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

//==============================================================================
void QLVolumeTable::setOverride (const std::string& folder, const std::string& label, std::int32_t serial)
{
    const auto key = volumePathWithoutTrailingSlash (folder);
    const std::lock_guard<std::mutex> guard (volumeOverrideLock());
    auto& table = volumeOverrideTable();
    // The old entry is erased before the new one is added, so a folder occurs at most once, and
    // setting it again moves it to the end of the order.
    table.erase (std::remove_if (table.begin(), table.end(), [&] (const VolumeTableOverride& o) { return o.folder == key; }),
                 table.end());
    table.push_back ({ key, label, serial });
}

void QLVolumeTable::removeOverride (const std::string& folder)
{
    const auto key = volumePathWithoutTrailingSlash (folder);
    const std::lock_guard<std::mutex> guard (volumeOverrideLock());
    auto& table = volumeOverrideTable();
    table.erase (std::remove_if (table.begin(), table.end(), [&] (const VolumeTableOverride& o) { return o.folder == key; }),
                 table.end());
}

std::vector<QLVolumeTable::Volume> QLVolumeTable::overrideVolumes()
{
    const std::lock_guard<std::mutex> guard (volumeOverrideLock());
    std::vector<Volume> volumes;
    // The two leading flags are found and portable: an override counts as both, wherever its
    // folder lies.
    for (const auto& o : volumeOverrideTable())
        volumes.push_back ({ true, true, o.folder, o.label, o.serial });
    return volumes;
}

void QLVolumeTable::clearOverrides()
{
    const std::lock_guard<std::mutex> guard (volumeOverrideLock());
    volumeOverrideTable().clear();
}

QLVolumeTable::Volume QLVolumeTable::volumeForPath (const std::string& absolutePath)
{
    const auto path = volumePathWithoutTrailingSlash (absolutePath);
    Volume best;

    {
        const std::lock_guard<std::mutex> guard (volumeOverrideLock());
        for (const auto& o : volumeOverrideTable())
        {
            // Before anything is found the first match is taken; after that only a longer folder
            // replaces it, so nested overrides give the innermost.
            if (isVolumeFolderPrefix (o.folder, path) && (! best.found || o.folder.size() > best.mountPoint.size()))
            {
                best.found = true;
                best.portable = true;
                best.mountPoint = o.folder;
                best.label = o.label;
                best.serial = o.serial;
            }
        }
    }

    const MountEntry* bestMount = nullptr;
    // bestMount points into this table. Holding the shared pointer keeps the entries alive while
    // another thread replaces the cached table.
    const auto mounts = currentVolumeMounts();
    for (const auto& m : *mounts)
        if (isVolumeFolderPrefix (m.mountPoint, path)
             && (bestMount == nullptr || m.mountPoint.size() >= bestMount->mountPoint.size()))
            bestMount = &m;   // a later mount over the same point hides the earlier one

    // An override wins over a mount point of the same length or shorter.
    if (bestMount != nullptr && (! best.found || bestMount->mountPoint.size() > best.mountPoint.size()))
        return knownVolumeOfMount (*bestMount);

    // Reached with an override that won, or with found still false when nothing matched.
    return best;
}

std::string QLVolumeTable::portableFolderPath (const std::string& folder)
{
    const auto path = volumePathWithoutTrailingSlash (folder);
    const auto volume = volumeForPath (path);

    if (! volume.portable)
        return path;

    // With label "MUSIC" on "/mnt/disk", the folder "/mnt/disk/a/b" becomes "/Volumes/MUSIC/a/b",
    // and "/mnt/disk" itself becomes "/Volumes/MUSIC".
    auto result = "/Volumes/" + portableVolumeName (volume.label, volume.serial);
    if (path.size() > volume.mountPoint.size())
        result += path.substr (volume.mountPoint == "/" ? 0 : volume.mountPoint.size());
    return result;
}

std::string QLVolumeTable::localPathForPortable (const std::string& portablePath)
{
    const std::string prefix ("/Volumes/");
    if (portablePath.compare (0, prefix.size(), prefix) != 0 || portablePath.size() == prefix.size())
        return {};

    const auto end = portablePath.find ('/', prefix.size());
    // "/Volumes/MUSIC/a" has a prefix of 9 characters and its next slash at 14: name is "MUSIC"
    // and rest is "/a". Without folders rest is empty and the answer is the mount point alone.
    const auto name = portablePath.substr (prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
    const auto rest = end == std::string::npos ? std::string() : portablePath.substr (end);

    {
        const std::lock_guard<std::mutex> guard (volumeOverrideLock());
        // Overrides are asked before the mounts, and among several volumes of one name the first
        // in the table's order answers.
        for (const auto& o : volumeOverrideTable())
            if (portableVolumeName (o.label, o.serial) == name)
                return o.folder + rest;
    }

    const auto mounts = currentVolumeMounts();
    for (const auto& m : *mounts)
    {
        // Volumes that are not portable are never written under "/Volumes/", so they cannot be
        // meant here. Skipping them also saves the /dev/disk search.
        if (! isPortableMountPoint (m.mountPoint))
            continue;
        const auto volume = volumeOfMount (m);
        if (portableVolumeName (volume.label, volume.serial) == name)
            return volume.mountPoint + rest;
    }
    return {};
}
