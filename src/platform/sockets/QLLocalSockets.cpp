#include "platform/sockets/QLLocalSockets.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <chrono>
#include <ctime>
#include <mutex>

namespace qlsock
{
bool makePrivateFolder (const std::string& folder)
{
    if (mkdir (folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;

    // Another user could have made the folder first; only one that is ours, a real folder and
    // closed to others is used, so no one else can plant or read our files.
    struct stat info {};
    if (lstat (folder.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != getuid())
        return false;

    return (info.st_mode & 077) == 0 || chmod (folder.c_str(), 0700) == 0;
}

namespace
{
std::string hashedLeaf (const std::string& name)
{
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[24];
    std::snprintf (text, sizeof (text), "h%016llx", (unsigned long long) hash);
    return text;
}

/** Where sockets go when the user folder is too deep for a socket address: a private folder
    of the user's directly under /tmp ("qlsock-<uid>", or a numbered one after it when that name
    is someone else's), with a trailing "/"; empty when none can be had safely. */
std::string shortUserFolder()
{
    const auto uid = std::to_string (getuid());
    for (int n = 0; n < 16; ++n)
    {
        const auto folder = "/tmp/qlsock-" + uid + (n == 0 ? std::string() : "-" + std::to_string (n));
        if (makePrivateFolder (folder))
        {
            // The folder outlives every process that put a socket in it: the first use in each
            // process clears what killed ones left, so that the hashes do not pile up.
            static std::once_flag swept;
            std::call_once (swept, [&folder] { removeStaleSockets (folder); });
            return folder + "/";
        }
    }
    return {};
}

bool isHashedLeaf (const char* name)
{
    if (std::strlen (name) != 17 || name[0] != 'h')
        return false;
    for (int i = 1; i < 17; ++i)
        if (! ((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return false;
    return true;
}

int remainingMs (std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : (int) left;
}
}

int removeStaleSockets (const std::string& folder)
{
    // Only a folder that is this user's own and closed to others: then no one else can have
    // put a socket there, or swap one in while it is looked at.
    struct stat info {};
    if (folder.empty() || lstat (folder.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != getuid()
        || (info.st_mode & 077) != 0)
        return 0;

    DIR* dir = opendir (folder.c_str());
    if (dir == nullptr)
        return 0;

    const auto base = folder.back() == '/' ? folder : folder + "/";
    const auto now = std::time (nullptr);
    int removed = 0;
    while (const auto* entry = readdir (dir))
    {
        if (! isHashedLeaf (entry->d_name))
            continue;

        const auto path = base + entry->d_name;
        struct stat before {};
        // A socket bound a moment ago may not listen yet: only one older than that is judged.
        if (lstat (path.c_str(), &before) != 0 || ! S_ISSOCK (before.st_mode) || before.st_uid != getuid()
            || now - before.st_mtime < staleSocketSeconds)
            continue;

        sockaddr_un address {};
        if (! fillAddress (path, address))
            continue;
        const int probe = socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (probe < 0)
            break;
        int result;
        do
            result = connect (probe, (const sockaddr*) &address, sizeof (address));
        while (result != 0 && errno == EINTR);
        const bool refused = result != 0 && errno == ECONNREFUSED;
        ::close (probe);

        // Refused: nobody listens. The same file still, not one bound in its place meanwhile.
        struct stat after {};
        if (refused && lstat (path.c_str(), &after) == 0 && after.st_ino == before.st_ino && after.st_dev == before.st_dev
            && unlink (path.c_str()) == 0)
            ++removed;
    }
    closedir (dir);
    return removed;
}

bool fillAddress (const std::string& path, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string fitSocketPath (const std::string& folder, const std::string& leaf)
{
    if (folder.empty() || leaf.empty())
        return {};
    const auto base = folder.back() == '/' ? folder : folder + "/";

    constexpr auto addressLimit = sizeof (sockaddr_un::sun_path);   // with the closing zero
    if (base.size() + leaf.size() < addressLimit)
        return base + leaf;

    // A hash of the whole path, so that a name under one folder ($TMPDIR) never meets the same
    // name under another in the short folder.
    const auto hashed = hashedLeaf (base + leaf);
    if (base.size() + hashed.size() < addressLimit)
        return base + hashed;

    const auto shortFolder = shortUserFolder();
    return shortFolder.empty() ? std::string() : shortFolder + hashed;
}

std::string userTempFolder()
{
    std::string base;
    if (const char* tmp = std::getenv ("TMPDIR"); tmp != nullptr && tmp[0] == '/')
        base = tmp;
    else
        base = "/tmp";

    while (base.size() > 1 && base.back() == '/')
        base.pop_back();

    // A name someone else took first is passed over for the next numbered one, as the short
    // socket folders are: every process of the user walks the names in the same order, so the
    // plug-in bridge, the DAW connections and the pipes all meet in the first that is the user's.
    const std::string folder = base + "/qlshm-" + std::to_string (getuid());
    for (int n = 0; n < 16; ++n)
    {
        const auto candidate = n == 0 ? folder : folder + "-" + std::to_string (n);
        if (makePrivateFolder (candidate))
            return candidate + "/";
    }
    return {};
}

std::string socketPath (const std::string& name)
{
    auto folder = userTempFolder();
    if (folder.empty() || name.empty())
        return {};

    std::string leaf = name;
    const auto slash = name.rfind ('/');
    if (slash != std::string::npos)
    {
        // Every level of the name's folders is made private as the top one is.
        std::size_t start = 0;
        while (start <= slash)
        {
            const auto next = name.find ('/', start);
            const auto part = name.substr (start, next - start);
            if (part.empty() || part == "." || part == "..")
                return {};
            folder += part + "/";
            if (! makePrivateFolder (folder.substr (0, folder.size() - 1)))
                return {};
            start = next + 1;
        }
        leaf = name.substr (slash + 1);
    }

    if (leaf.empty() || leaf == "." || leaf == "..")
        return {};

    return fitSocketPath (folder, leaf);
}

bool peerIsSameUser (int socket)
{
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    if (getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

int listenOn (const std::string& name)
{
    const auto path = socketPath (name);
    sockaddr_un address {};
    if (! fillAddress (path, address))
    {
        errno = ENAMETOOLONG;
        return -1;
    }

    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;

    // A socket file that nobody answers on is left by a server that ended without removing it.
    if (bind (fd, (const sockaddr*) &address, sizeof (address)) != 0)
    {
        if (errno != EADDRINUSE)
        {
            const int error = errno;
            ::close (fd);
            errno = error;
            return -1;
        }

        const int probe = connectTo (name);
        if (probe >= 0)
        {
            ::close (probe);
            ::close (fd);
            errno = EADDRINUSE;
            return -1;
        }

        struct stat info {};
        if (lstat (path.c_str(), &info) == 0 && S_ISSOCK (info.st_mode))
            unlink (path.c_str());

        if (bind (fd, (const sockaddr*) &address, sizeof (address)) != 0)
        {
            const int error = errno;
            ::close (fd);
            errno = error;
            return -1;
        }
    }

    if (chmod (path.c_str(), 0600) != 0 || listen (fd, 16) != 0)
    {
        const int error = errno;
        ::close (fd);
        unlink (path.c_str());
        errno = error;
        return -1;
    }

    return fd;
}

int acceptPeer (int listeningSocket, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs < 0 ? 0 : timeoutMs);

    for (;;)
    {
        if (! waitReadable (listeningSocket, timeoutMs < 0 ? -1 : remainingMs (deadline)))
            return -1;

        const int peer = accept4 (listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
                continue;
            return -1;
        }

        if (peerIsSameUser (peer))
            return peer;

        ::close (peer);
    }
}

int connectTo (const std::string& name)
{
    const auto path = socketPath (name);
    sockaddr_un address {};
    if (! fillAddress (path, address))
    {
        errno = path.empty() ? ENOENT : ENAMETOOLONG;
        return -1;
    }

    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;

    while (connect (fd, (const sockaddr*) &address, sizeof (address)) != 0)
    {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close (fd);
        errno = error;
        return -1;
    }

    if (! peerIsSameUser (fd))
    {
        ::close (fd);
        errno = EPERM;
        return -1;
    }

    return fd;
}

void removeSocketFile (const std::string& name)
{
    const auto path = socketPath (name);
    struct stat info {};
    if (! path.empty() && lstat (path.c_str(), &info) == 0 && S_ISSOCK (info.st_mode))
        unlink (path.c_str());
}

void closeSocket (int socket)
{
    if (socket >= 0)
        ::close (socket);
}

bool writeAll (int socket, const void* data, std::size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = send (socket, bytes, size, MSG_NOSIGNAL);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
            {
                pollfd entry { socket, POLLOUT, 0 };
                poll (&entry, 1, 1000);
                continue;
            }
            return false;
        }
        if (written == 0)
            return false;
        bytes += written;
        size -= (std::size_t) written;
    }
    return true;
}

bool waitReadable (int socket, int timeoutMs)
{
    pollfd entry { socket, POLLIN, 0 };
    for (;;)
    {
        const int ready = poll (&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

ReadResult readExactly (int socket, void* data, std::size_t size, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs < 0 ? 0 : timeoutMs);
    auto* bytes = static_cast<char*> (data);

    while (size > 0)
    {
        if (! waitReadable (socket, timeoutMs < 0 ? -1 : remainingMs (deadline)))
            return ReadResult::timedOut;

        const auto got = recv (socket, bytes, size, 0);
        if (got < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return ReadResult::closed;
        }
        if (got == 0)
            return ReadResult::closed;
        bytes += got;
        size -= (std::size_t) got;
    }
    return ReadResult::ok;
}

void putU32 (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

std::uint32_t getU32 (const std::uint8_t* bytes)
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16)
           | ((std::uint32_t) bytes[3] << 24);
}

bool writeExtensionFrame (int socket, const void* payload, std::size_t size)
{
    if (size > maxFramePayload)
        return false;

    std::vector<std::uint8_t> frame;
    frame.reserve (8 + size);
    putU32 (frame, extensionFrameMagic);
    putU32 (frame, (std::uint32_t) size);
    frame.insert (frame.end(), static_cast<const std::uint8_t*> (payload), static_cast<const std::uint8_t*> (payload) + size);
    return writeAll (socket, frame.data(), frame.size());
}

ReadResult readExtensionFrame (int socket, std::vector<std::uint8_t>& payload, int headerTimeoutMs, int bodyTimeoutMs)
{
    std::uint8_t header[8];
    const auto headerRead = readExactly (socket, header, sizeof (header), headerTimeoutMs);
    if (headerRead != ReadResult::ok)
        return headerRead;

    const auto size = getU32 (header + 4);
    if (getU32 (header) != extensionFrameMagic || size > maxFramePayload)
        return ReadResult::closed;

    payload.assign (size, 0);
    if (size == 0)
        return ReadResult::ok;

    const auto bodyRead = readExactly (socket, payload.data(), size, bodyTimeoutMs);
    // A body that does not follow its header leaves the stream out of step.
    return bodyRead == ReadResult::ok ? ReadResult::ok : ReadResult::closed;
}
}
