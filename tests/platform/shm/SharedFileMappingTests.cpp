/*
 * Checks the files and events that processes share memory and signals through: access rights,
 * removal by the last holder, refusal of symbolic links and the single pending signal. The mapping
 * tests work in the real per-user folder, so each takes a path of its own.
 */
#include "QLTestSupport.h"

#include "platform/shm/SharedFileMapping.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The folder must end in a slash, as nothing is put between it and the name. The process id
// separates parallel runs, the counter the calls within one.
std::string uniquePath (const std::string& folder, const char* tag)
{
    static int counter = 0;
    return folder + "mapping-test-" + std::to_string (getpid()) + "-" + tag + "-" + std::to_string (++counter);
}

// lstat reports on a link itself, not its target. If the path is missing, info stays zeroed and
// the mode reads 0, which matches no expected value.
mode_t modeOf (const std::string& path)
{
    struct stat info {};
    lstat (path.c_str(), &info);
    return info.st_mode & 0777;
}
}

TEST (SharedFileMapping, UserTempFolderAndChannelFilesAreClosedToOtherUsers)
{
    const auto folder = qlshm::userTempFolder();
    ASSERT_FALSE (folder.empty());
    EXPECT_EQ (folder.back(), '/');
    EXPECT_EQ (modeOf (folder.substr (0, folder.size() - 1)), 0700u);

    const auto path = uniquePath (folder, "mode");
    qlshm::SharedFileMapping file;
    ASSERT_TRUE (file.openFile (path));
    EXPECT_EQ (modeOf (path), 0600u);
    EXPECT_TRUE (file.close (path + ".mutex"));
    EXPECT_NE (access ((path + ".mutex").c_str(), F_OK), 0);   // the last holder removes the lock file too
}

TEST (SharedFileMapping, FileIsRemovedOnlyWhenNoEndpointHoldsIt)
{
    const auto folder = qlshm::userTempFolder();
    const auto path = uniquePath (folder, "holders");
    const auto lock = path + ".mutex";

    qlshm::SharedFileMapping first, second;
    ASSERT_TRUE (first.openFile (path));
    ASSERT_TRUE (second.openFile (path));

    qlshm::SharedFileMapping::removeIfUnused (path);
    EXPECT_EQ (access (path.c_str(), F_OK), 0);

    // close returns whether this holder was the last: false here, as second still has the file
    // open.
    EXPECT_FALSE (first.close (lock));
    EXPECT_EQ (access (path.c_str(), F_OK), 0);

    EXPECT_TRUE (second.close (lock));
    EXPECT_NE (access (path.c_str(), F_OK), 0);
}

TEST (SharedFileMapping, RefusesToOpenThroughASymbolicLink)
{
    const auto folder = qlshm::userTempFolder();
    const auto path = uniquePath (folder, "link");
    qltest::TempFolder target;
    const auto victim = target.child ("victim").getFullPathName().toStdString();
    // The link's target does not exist, so an open that followed the link and created the file
    // would leave victim behind.
    ASSERT_EQ (symlink (victim.c_str(), path.c_str()), 0);

    qlshm::SharedFileMapping file;
    EXPECT_FALSE (file.openFile (path));
    EXPECT_NE (access (victim.c_str(), F_OK), 0);
    unlink (path.c_str());
}

TEST (SharedFileMapping, EventHoldsOneSignalLikeAnAutoResetEvent)
{
    qlshm::NamedEvent event;
    ASSERT_TRUE (event.open ("/qlshm-event-test-" + std::to_string (getpid())));

    EXPECT_FALSE (event.wait (1));
    event.signal();
    // Signals do not add up: two before a wait release one wait, and the next times out.
    event.signal();
    EXPECT_TRUE (event.wait (1));
    EXPECT_FALSE (event.wait (1));
    event.close (true);
}
