#pragma once

#include <cstdint>
#include <string>
#include <vector>

/*  The volumes that files live on, as the program names them in stored records.

    Records name a file's folder in a portable form so that one library shared by Mac, Windows and
    Linux machines names a drive alike on all of them: "/Volumes/" + the volume's label (or its
    serial number as signed decimal text when the label is empty) + the folders below the volume's
    root. On Linux a volume is what a mount point in /proc/self/mountinfo holds; removable and
    extra drives (mounted under /media/<user>/, /run/media/<user>/ or /mnt/) are written in the
    portable form, everything else (the root file system, /home, network mounts elsewhere) as the
    path stands, the way the Mac writes its start-up volume.

    The override table names folders that count as such volumes with a given label and serial.
    Stored paths are record keys, so tests (and machines whose drives mount elsewhere) use it to
    make the names the same everywhere. The table is process-wide and guarded by a mutex; every
    other call only reads the system's tables and may run on any thread. */
class QLVolumeTable
{
public:
    /** One line of /proc/self/mountinfo, unescaped. */
    struct MountEntry
    {
        unsigned int major = 0, minor = 0;
        std::string mountPoint;
        std::string fileSystem;
        std::string source;
    };

    /** The volume that holds a path. */
    struct Volume
    {
        bool found = false;          // false only when no mount point matched (no /proc)
        bool portable = false;       // written as "/Volumes/..." in records
        std::string mountPoint;      // without a trailing "/" except for the root "/"
        std::string label;
        std::int32_t serial = 0;
    };

    /** The volume whose mount point (or override folder) is the longest prefix of the absolute
        path, compared component by component. */
    static Volume volumeForPath (const std::string& absolutePath);

    /** The folder (an absolute path) in the portable form: "/Volumes/<label or serial>/<folders>"
        on a portable volume, the folder as it stands otherwise. */
    static std::string portableFolderPath (const std::string& folder);

    /** The local path of a "/Volumes/<label>/..." path: the mounted volume with that label (or,
        for a number, that serial) followed by the rest; empty when the path is in no portable form
        or no such volume is mounted. */
    static std::string localPathForPortable (const std::string& portablePath);

    /** Makes a folder count as a portable volume with this label and serial (replacing an
        override of the same folder). */
    static void setOverride (const std::string& folder, const std::string& label, std::int32_t serial);
    static void removeOverride (const std::string& folder);
    static void clearOverrides();
    /** The override folders with their labels and serials, in the order they were set. */
    static std::vector<Volume> overrideVolumes();

    /** The entries of a mountinfo text, in order; malformed lines are skipped. */
    static std::vector<MountEntry> parseMountInfo (const std::string& text);

    /** Undoes the escapes of mountinfo fields (\040 for a blank: three octal digits). */
    static std::string unescapeOctal (const std::string& text);

    /** Undoes the escapes of udev's /dev/disk names (\x20 for a blank: two hex digits). */
    static std::string unescapeHex (const std::string& text);

    /** A stable signed 32-bit serial from a file-system UUID: the eight hex digits of a FAT or
        exFAT id (as Windows shows them), the low 32 bits of a 16-digit NTFS id, the first eight
        hex digits of any longer id; 0 when there are no hex digits. */
    static std::int32_t serialFromUuid (const std::string& uuid);

    /** True for mount points of removable and extra drives: below /media/, /run/media/ or /mnt/. */
    static bool isPortableMountPoint (const std::string& mountPoint);
};
