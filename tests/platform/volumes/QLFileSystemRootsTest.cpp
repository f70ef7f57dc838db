/*
 * Parses a sample mount table into roots, maps network paths onto them and reduces such paths to
 * server and share. The table is passed in as text, so the results do not depend on the machine's
 * own mounts.
 */
#include "QLTestSupport.h"

#include "platform/volumes/QLFileSystemRoots.h"

namespace
{
// The doubled backslash leaves \040 in the text, the octal escape for a space in mount tables.
const char* const sampleMountInfo =
    "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "23 22 0:5 / /proc rw - proc proc rw\n"
    "24 22 0:20 / /sys rw - sysfs sysfs rw\n"
    "40 22 0:44 / /mnt/nas rw - cifs //Nas/SFX rw\n"
    "41 22 8:17 / /media/me/Library\\040Drive rw - exfat /dev/sdb1 rw\n";
}

TEST (QLFileSystemRootsTest, RootsAreTheMountsOfRealFileSystems)
{
    const auto roots = QLFileSystemRoots::fromMountInfo (sampleMountInfo, false);
    // Five lines give three roots: proc and sysfs drop out and the others keep their order, which
    // the indices below rely on.
    ASSERT_EQ (roots.size(), 3u);
    EXPECT_EQ (roots[0].mountPoint, "/");
    EXPECT_EQ (roots[1].mountPoint, "/mnt/nas");
    EXPECT_EQ (roots[1].source, "//Nas/SFX");
    EXPECT_EQ (roots[2].mountPoint, "/media/me/Library Drive");
}

TEST (QLFileSystemRootsTest, NetworkPathsMapToTheMountOfTheirShare)
{
    auto roots = QLFileSystemRoots::fromMountInfo (sampleMountInfo, false);
    roots[2].label = "Archive";

    struct Case { const char* path; const char* local; };
    // In the first row //nas/sfx matches the source //Nas/SFX, and the remainder is put behind
    // /mnt/nas with its case kept. An empty result means no root matched or the path names no
    // share.
    const Case cases[] = {
        { "\\\\nas\\sfx\\Rain\\drops.wav", "/mnt/nas/Rain/drops.wav" },   // source, case ignored
        { "//NAS/SFX/drops.wav", "/mnt/nas/drops.wav" },
        { "\\\\other\\archive\\x.wav", "/media/me/Library Drive/x.wav" }, // by label
        { "\\\\other\\missing\\x.wav", "" },
        { "\\\\server", "" },
        { "/local/path.wav", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (QLFileSystemRoots::mapNetworkPath (c.path, roots), std::string (c.local)) << c.path;
}

TEST (QLFileSystemRootsTest, TheShareRootIsServerAndShare)
{
    // Either kind of slash comes out as a forward one, and the case is kept. A server without a
    // share gives an empty string, even with a trailing backslash.
    EXPECT_EQ (QLFileSystemRoots::networkShareRoot ("\\\\nas\\sfx\\a\\b.wav"), "//nas/sfx");
    EXPECT_EQ (QLFileSystemRoots::networkShareRoot ("//nas/sfx"), "//nas/sfx");
    EXPECT_EQ (QLFileSystemRoots::networkShareRoot ("\\\\nas"), "");
    EXPECT_EQ (QLFileSystemRoots::networkShareRoot ("\\\\nas\\"), "");
    EXPECT_EQ (QLFileSystemRoots::networkShareRoot ("/local"), "");
}
