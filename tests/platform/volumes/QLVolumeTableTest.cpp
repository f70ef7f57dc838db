/*
 * Covers the parsing of mount tables, the mapping between local paths and portable paths under
 * /Volumes, and the reading of file times. Parsing works on text given by the test, while the
 * mapping tests use override folders or the running system. Overrides outlive the call that sets
 * them, so the test that adds them also removes them.
 */
#include "QLTestSupport.h"

#include "platform/volumes/QLFileTimes.h"
#include "platform/volumes/QLVolumeTable.h"

#include <sys/stat.h>

TEST (QLVolumeTable, MountInfoLinesAreParsedAndUnescaped)
{
    // The lines differ in their optional fields before the lone dash: none, shared:5 and master:1.
    // The file system and the source are therefore found from the dash, not by a fixed column.
    const std::string text =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "36 28 8:17 / /media/ann/SFX\\040Drive rw,nosuid shared:5 - exfat /dev/sdb1 rw\n"
        "garbage line\n"
        "40 28 8:33 / /mnt/backup/ rw master:1 - ext4 /dev/sdc1 rw\n";

    const auto mounts = QLVolumeTable::parseMountInfo (text);

    // The line that is no mount entry is skipped without ending the parse, so the entry after it
    // is still read.
    ASSERT_EQ (3u, mounts.size());
    EXPECT_EQ ("/proc", mounts[0].mountPoint);
    EXPECT_EQ ("/media/ann/SFX Drive", mounts[1].mountPoint);
    EXPECT_EQ (8u, mounts[1].major);
    EXPECT_EQ (17u, mounts[1].minor);
    EXPECT_EQ ("exfat", mounts[1].fileSystem);
    EXPECT_EQ ("/dev/sdb1", mounts[1].source);
    // The trailing slash of the table's /mnt/backup/ is dropped.
    EXPECT_EQ ("/mnt/backup", mounts[2].mountPoint);
}

TEST (QLVolumeTable, LabelsSerialsAndPortableMountPoints)
{
    EXPECT_EQ ("SFX Drive", QLVolumeTable::unescapeHex ("SFX\\x20Drive"));
    // ZZ are no hex digits, so the sequence stays as it stands.
    EXPECT_EQ ("a\\xZZ", QLVolumeTable::unescapeHex ("a\\xZZ"));

    // Short ids lose their dash and are read as hex; ABCD-EF01 exceeds the largest int32 and wraps
    // to a negative serial. Sixteen digits keep the low half, 89ABCDEF, while a full UUID keeps
    // its first eight digits. An empty id gives 0.
    const struct { const char* uuid; std::int32_t serial; } serials[] = {
        { "1A2B-3C4D", 0x1A2B3C4D },
        { "ABCD-EF01", (std::int32_t) 0xABCDEF01u },
        { "0123456789ABCDEF", (std::int32_t) 0x89ABCDEFu },
        { "5d3b7e2a-0c1f-4b1e-9a3c-2f4e6d8b0a1c", 0x5d3b7e2a },
        { "", 0 },
    };
    for (const auto& s : serials)
        EXPECT_EQ (s.serial, QLVolumeTable::serialFromUuid (s.uuid)) << s.uuid;

    for (auto* point : { "/media/ann/SFX", "/run/media/ann/SFX", "/mnt/sfx" })
        EXPECT_TRUE (QLVolumeTable::isPortableMountPoint (point)) << point;
    // The parent folders /media and /mnt are not portable themselves, only mounts below them are.
    for (auto* point : { "/", "/home", "/media", "/mnt/", "/srv/nfs" })
        EXPECT_FALSE (QLVolumeTable::isPortableMountPoint (point)) << point;
}

TEST (QLVolumeTable, OverrideFoldersAreVolumesThatMapBothWays)
{
    qltest::TempFolder temp;
    const auto root = temp.get().getFullPathName().toStdString();
    // The second override lies inside the first and has no label, so its number has to stand in
    // for the name.
    QLVolumeTable::setOverride (root, "Library A", 42);
    QLVolumeTable::setOverride (root + "/nested", "", -7);

    EXPECT_EQ ("/Volumes/Library A", QLVolumeTable::portableFolderPath (root));
    EXPECT_EQ ("/Volumes/Library A/Doors/Wood", QLVolumeTable::portableFolderPath (root + "/Doors/Wood"));
    // The innermost volume wins over the one around it, and -7 serves as its name.
    EXPECT_EQ ("/Volumes/-7/x", QLVolumeTable::portableFolderPath (root + "/nested/x"));
    // The match ends at a folder boundary: "nestedness" begins with "nested" but belongs to the
    // outer volume.
    EXPECT_EQ ("/Volumes/Library A/nestedness", QLVolumeTable::portableFolderPath (root + "/nestedness"));

    EXPECT_EQ (root + "/Doors/door.wav", QLVolumeTable::localPathForPortable ("/Volumes/Library A/Doors/door.wav"));
    EXPECT_EQ (root + "/nested/x.wav", QLVolumeTable::localPathForPortable ("/Volumes/-7/x.wav"));
    // An unknown volume name and a path outside /Volumes both give an empty string, not the path
    // itself.
    EXPECT_EQ ("", QLVolumeTable::localPathForPortable ("/Volumes/Not Mounted/x.wav"));
    EXPECT_EQ ("", QLVolumeTable::localPathForPortable ("/home/x.wav"));

    QLVolumeTable::removeOverride (root + "/nested");
    QLVolumeTable::removeOverride (root);
    // With the overrides gone the same folder is no longer portable, and its path comes back
    // unchanged.
    EXPECT_EQ (root + "/Doors", QLVolumeTable::portableFolderPath (root + "/Doors"));
}

TEST (QLVolumeTable, StartUpVolumePathsStandAsTheyAre)
{
    const auto volume = QLVolumeTable::volumeForPath ("/usr/share");
    EXPECT_TRUE (volume.found);
    EXPECT_FALSE (volume.portable);
    // Only the trailing slash goes; the path gets no /Volumes prefix.
    EXPECT_EQ ("/usr/share", QLVolumeTable::portableFolderPath ("/usr/share/"));
}

TEST (QLFileTimes, CreationTimeIgnoresMetadataChanges)
{
    qltest::TempFolder temp;
    const auto file = temp.child ("born.wav");
    file.replaceWithText ("x");
    const auto path = file.getFullPathName().toStdString();

    const auto created = QLFileTimes::creationTimeMs (path);
    EXPECT_GT (created, 0);
    // chmod updates the status change time. The pause puts that update well past the creation time
    // in milliseconds, so a reader that took the wrong time would show a difference.
    juce::Thread::sleep (20);
    ASSERT_EQ (0, chmod (path.c_str(), 0600));
    EXPECT_EQ (created, QLFileTimes::creationTimeMs (path));
    EXPECT_EQ (0, QLFileTimes::creationTimeMs (path + ".missing"));

    // Both from one look: the same two times, and nothing for a file that is not there.
    std::int64_t born = -1, modified = -1;
    EXPECT_TRUE (QLFileTimes::bothTimesMs (path, born, modified));
    EXPECT_EQ (created, born);
    EXPECT_EQ (QLFileTimes::modificationTimeMs (path), modified);
    // Both variables still hold the times read above, so the zeros below prove that a failure
    // clears them.
    EXPECT_FALSE (QLFileTimes::bothTimesMs (path + ".missing", born, modified));
    EXPECT_EQ (0, born);
    EXPECT_EQ (0, modified);

    // A reader's first look: the same times, the size, and a folder told from a file.
    QLFileTimes::Look look;
    ASSERT_TRUE (QLFileTimes::look (path, look));
    EXPECT_EQ (created, look.creationMs);
    EXPECT_EQ (QLFileTimes::modificationTimeMs (path), look.modificationMs);
    EXPECT_EQ (1, look.size);
    EXPECT_FALSE (look.isDirectory);
    // The same struct is filled again, so its flag has to change from false to true.
    ASSERT_TRUE (QLFileTimes::look (temp.get().getFullPathName().toStdString(), look));
    EXPECT_TRUE (look.isDirectory);
    EXPECT_FALSE (QLFileTimes::look (path + ".missing", look));

    EXPECT_TRUE (QLFileTimes::isHiddenName (".DS_Store"));
    EXPECT_FALSE (QLFileTimes::isHiddenName ("door.wav"));
}
