#include "platform/instance/QLSingleInstance.h"
#include "platform/text/QLUTF8Text.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
const juce::uint32 singleInstanceMaxMessage = 1 << 20;

bool singleInstanceWriteAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        auto written = ::send (fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t) written;
    }

    return true;
}

bool singleInstanceReadAll (int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*> (data);

    while (size > 0)
    {
        auto got = ::recv (fd, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= (size_t) got;
    }

    return true;
}

bool singleInstanceAddress (const juce::String& path, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    auto utf8 = path.toStdString();

    if (utf8.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, utf8.c_str(), utf8.size() + 1);
    return true;
}

int singleInstanceConnect (const juce::String& path)
{
    sockaddr_un address;

    if (! singleInstanceAddress (path, address))
        return -1;

    int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd >= 0 && ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        fd = -1;
    }

    return fd;
}
}

QLSingleInstance::QLSingleInstance (const juce::String& slug, const juce::String& folder)
{
    auto uid = juce::String ((int) ::getuid());
    juce::String base = folder;

    if (base.isEmpty())
    {
        if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
            base = runtime;
        else
        {
            // A folder of our own, so nobody else can put a socket where we look for ours.
            base = "/tmp/" + slug + "-" + uid;
            ::mkdir (base.toRawUTF8(), 0700);
            ::chmod (base.toRawUTF8(), 0700);
        }
    }

    socketPath = base + "/" + slug + "-" + uid + ".sock";
}

QLSingleInstance::~QLSingleInstance()
{
    if (listener >= 0)
    {
        char wake = 1;
        [[maybe_unused]] auto ignored = ::write (wakePipe[1], &wake, 1);

        if (thread.joinable())
            thread.join();

        ::close (listener);
        ::close (wakePipe[0]);
        ::close (wakePipe[1]);
        ::unlink (socketPath.toRawUTF8());
    }
}

bool QLSingleInstance::becomePrimary (Receiver newReceiver)
{
    sockaddr_un address;

    if (! singleInstanceAddress (socketPath, address))
        return true;  // no socket possible: run alone rather than not at all

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (fd < 0)
            return true;

        if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && ::listen (fd, 8) == 0)
        {
            listener = fd;
            receiver = std::move (newReceiver);

            if (::pipe2 (wakePipe, O_CLOEXEC) != 0)
                wakePipe[0] = wakePipe[1] = -1;

            thread = std::thread ([this] { listen(); });
            return true;
        }

        ::close (fd);

        if (errno != EADDRINUSE)
            return true;

        // Someone answers: that is the running instance.
        if (int probe = singleInstanceConnect (socketPath); probe >= 0)
        {
            ::close (probe);
            return false;
        }

        // A socket file that refuses connections was left by an instance that died.
        ::unlink (socketPath.toRawUTF8());
    }

    return true;
}

bool QLSingleInstance::forward (const juce::String& commandLine)
{
    int fd = singleInstanceConnect (socketPath);

    if (fd < 0)
        return false;

    auto utf8 = commandLine.toStdString();
    unsigned char header[4];
    auto size = (juce::uint32) utf8.size();
    for (int i = 0; i < 4; ++i)
        header[i] = (unsigned char) (size >> (8 * i));

    bool sent = singleInstanceWriteAll (fd, header, 4) && singleInstanceWriteAll (fd, utf8.data(), utf8.size());
    char reply = 0;
    sent = sent && singleInstanceReadAll (fd, &reply, 1) && reply == 1;
    ::close (fd);
    return sent;
}

void QLSingleInstance::listen()
{
    for (;;)
    {
        pollfd fds[2] = { { listener, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };

        if (::poll (fds, wakePipe[0] >= 0 ? 2 : 1, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }

        if ((fds[1].revents & POLLIN) != 0)
            return;

        if ((fds[0].revents & POLLIN) != 0)
        {
            int connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

            if (connection >= 0)
            {
                receive (connection);
                ::close (connection);
            }
        }
    }
}

void QLSingleInstance::receive (int connection)
{
    ucred peer {};
    socklen_t length = sizeof (peer);

    if (::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid())
        return;

    timeval timeout { 2, 0 };
    ::setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));

    unsigned char header[4];

    if (! singleInstanceReadAll (connection, header, 4))
        return;

    juce::uint32 size = (juce::uint32) header[0] | ((juce::uint32) header[1] << 8)
                        | ((juce::uint32) header[2] << 16) | ((juce::uint32) header[3] << 24);

    if (size > singleInstanceMaxMessage)
        return;

    std::string text (size, '\0');

    if (size > 0 && ! singleInstanceReadAll (connection, text.data(), size))
        return;

    char reply = 1;
    singleInstanceWriteAll (connection, &reply, 1);

    auto commandLine = QLUTF8Text::toString (text.data(), (int) text.size());
    auto handler = receiver;
    juce::MessageManager::callAsync ([handler, commandLine] { if (handler) handler (commandLine); });
}
