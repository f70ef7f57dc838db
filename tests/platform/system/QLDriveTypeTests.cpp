/*
 * Pins how file systems are sorted into drive kinds, which folders are accepted for shared
 * modules, and where the common data folder is found. The tests change state of the whole process,
 * a drive override and an environment variable, so each puts it back before it ends.
 */
#include "QLTestSupport.h"

#include "platform/system/QLDriveType.h"
#include "platform/system/QLSystemFolders.h"

#include <sys/stat.h>

namespace
{
TEST (QLDriveType, FileSystemTypesNameTheirDriveKind)
{
    using Type = QLDriveType::Type;
    // A type outside the remote and optical groups counts as local. "fuse.other" shows that the
    // part after "fuse." decides, not FUSE itself.
    const std::pair<const char*, Type> cases[] = {
        { "nfs", Type::remote }, { "nfs4", Type::remote }, { "cifs", Type::remote }, { "smb3", Type::remote },
        { "smbfs", Type::remote }, { "ncpfs", Type::remote }, { "afs", Type::remote }, { "ceph", Type::remote },
        { "glusterfs", Type::remote }, { "lustre", Type::remote }, { "fuse.sshfs", Type::remote },
        { "fuse.davfs", Type::remote }, { "iso9660", Type::cdrom }, { "udf", Type::cdrom },
        { "ext4", Type::local }, { "tmpfs", Type::local }, { "overlay", Type::local }, { "fuse.other", Type::local },
    };

    for (auto& [fileSystem, type] : cases)
        EXPECT_EQ (QLDriveType::forFileSystem (fileSystem), type) << fileSystem;
}

TEST (QLDriveType, TheOverrideForcesTheAnswer)
{
    QLDriveType::setOverride ("remote");
    EXPECT_EQ (QLDriveType::forPath ("/"), QLDriveType::Type::remote);
    EXPECT_FALSE (QLDriveType::isLocal (QLDriveType::forPath ("/")));
    // The override holds for the whole process, so it is lifted before the real lookup below and
    // for later tests.
    QLDriveType::setOverride ({});
    // The test's own build folder is on a local disk of the build machine.
    EXPECT_EQ (QLDriveType::forPath (qltest::testPath ("binary").toStdString()), QLDriveType::Type::local);
}

TEST (QLSystemFolders, SharedModuleFoldersMustBeWritableOnlyByTheirOwner)
{
    qltest::TempFolder folder;
    // 0775 lets the group write and 0757 everyone else; either one is enough for a refusal.
    const std::pair<int, bool> cases[] = { { 0755, true }, { 0700, true }, { 0775, false }, { 0757, false } };

    for (auto& [mode, trusted] : cases)
    {
        ::chmod (folder.get().getFullPathName().toRawUTF8(), (mode_t) mode);
        juce::String reason;
        EXPECT_EQ (QLSystemFolders::isTrustedModuleFolder (folder.get(), &reason), trusted) << std::oct << mode;
        // A reason is given exactly when the folder is refused.
        EXPECT_EQ (reason.isEmpty(), trusted);
    }

    EXPECT_FALSE (QLSystemFolders::isTrustedModuleFolder (folder.child ("missing")));
    EXPECT_EQ (QLSystemFolders::writeProbe (folder.get()), 0);
    EXPECT_EQ (QLSystemFolders::writeProbe (folder.child ("missing")), ENOTDIR);
    // The probe has to remove whatever it creates, so the folder is still empty after a successful
    // one.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 0);
}

TEST (QLSystemFolders, TheCommonFolderFollowsTheEnvironment)
{
    // The test main points it into the process's throwaway home; that is put back afterwards.
    const juce::String given = juce::SystemStats::getEnvironmentVariable ("QL_COMMON_APPDATA", {});
    ::setenv ("QL_COMMON_APPDATA", "/srv/shared", 1);
    EXPECT_EQ (QLSystemFolders::commonApplicationData(), juce::File ("/srv/shared"));
    ::unsetenv ("QL_COMMON_APPDATA");
    // A different answer after the variable is gone shows that it is read on each call and not
    // kept from the first.
    EXPECT_EQ (QLSystemFolders::commonApplicationData(),
               juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory));
    if (given.isNotEmpty())
        ::setenv ("QL_COMMON_APPDATA", given.toRawUTF8(), 1);

    std::uint64_t a = 0, b = 0;
    EXPECT_TRUE (QLSystemFolders::secureRandom64 (a));
    EXPECT_TRUE (QLSystemFolders::secureRandom64 (b));
    // Two equal 64-bit values would come up by chance about once in 2^64 runs, so equality means
    // the source repeats itself.
    EXPECT_NE (a, b);
}
}
