#pragma once

#include "platform/sockets/QLLocalSockets.h"

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qltest
{
/** The user's short socket folder under /tmp, for one test at a time: the tests run as
    processes of their own, side by side, and each that uses the folder holds it from start to
    end (made when missing). At the end it goes when nothing is left in it, so that no run leaves
    it behind, whoever made it; a test that waited finds the folder anew. A minute's wait at most. */
class ShortSocketFolderTurn
{
public:
    ShortSocketFolderTurn() : path ("/tmp/qlsock-" + std::to_string (::getuid()))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
        for (;;)
        {
            if (! qlsock::makePrivateFolder (path))
                return;   // another user's: the tests that need it skip
            const int opened = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The folder locked may be one the test before took away at its end.
            struct stat held {}, there {};
            if (opened >= 0 && ::flock (opened, LOCK_EX | LOCK_NB) == 0 && ::fstat (opened, &held) == 0
                && ::lstat (path.c_str(), &there) == 0 && held.st_ino == there.st_ino && held.st_dev == there.st_dev)
            {
                handle = opened;
                return;
            }
            if (opened >= 0)
                ::close (opened);
            if (std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    ~ShortSocketFolderTurn()
    {
        if (handle < 0)
            return;
        ::rmdir (path.c_str());   // only an empty one
        ::close (handle);
    }

    bool held() const noexcept { return handle >= 0; }

    const std::string path;

private:
    int handle = -1;
};
}
