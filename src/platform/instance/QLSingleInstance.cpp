#include "platform/instance/QLSingleInstance.h"
#include "platform/instance/QLInstanceMessage.h"
#include "platform/sockets/QLLocalSockets.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using InstanceClock = std::chrono::steady_clock;

/** How long a later launch waits for the running instance to take its connection, and then
    its command line. */
const int singleInstanceClientMilliseconds = 2000;
/** The folders under /tmp tried in turn when the ones before are someone else's. */
const int singleInstanceFolderNames = 16;

bool singleInstanceAddress (const juce::String& path, sockaddr_un& address)
{
    return qlsock::fillAddress (path.toStdString(), address);
}

/** Connects to the socket; sameUser tells whether the one serving it runs as this user. A
    listener whose queue stays full (one that never accepts) is given up after
    singleInstanceClientMilliseconds with EAGAIN: a connect that blocked would wait for good. */
int singleInstanceConnect (const juce::String& path, bool& sameUser)
{
    sameUser = false;
    sockaddr_un address;

    if (! singleInstanceAddress (path, address))
        return -1;

    const auto deadline = InstanceClock::now() + std::chrono::milliseconds (singleInstanceClientMilliseconds);

    for (;;)
    {
        int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;

        if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
        {
            ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
            sameUser = qlsock::peerIsSameUser (fd);
            const timeval timeout { singleInstanceClientMilliseconds / 1000, 0 };
            ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
            ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
            return fd;
        }

        const int error = errno;
        ::close (fd);

        if (error != EAGAIN || InstanceClock::now() >= deadline)
        {
            errno = error;
            return -1;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

/** The folder for the socket when none is given: the user's runtime folder, else one of our
    own under /tmp; empty when neither can be had safely. A runtime folder too deep for a socket
    address is still the session's own: the socket's short form of the path (fitSocketPath) is
    made from it, so two sessions never meet in one shared folder. */
juce::String singleInstanceFolder (const juce::String& slug, const juce::String& uid)
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
    {
        // The session's folder is made for the user by the system; one that is not the user's
        // is no place for the socket.
        struct stat info {};
        if (::stat (runtime, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid())
            return QLUTF8Text::toString (runtime);
    }

    for (int n = 0; n < singleInstanceFolderNames; ++n)
    {
        const auto candidate = "/tmp/" + slug + "-" + uid + (n == 0 ? juce::String() : "-" + juce::String (n));
        if (qlsock::makePrivateFolder (candidate.toStdString()))
            return candidate;
    }

    return {};
}

/** A connected peer of the listening thread and what it has sent so far. */
struct SingleInstancePeer
{
    int fd = -1;
    QLInstanceMessage message;
    InstanceClock::time_point deadline;
};

/** Reads what the peer has sent, never more than its one message. */
QLInstanceMessage::State singleInstanceReadPeer (SingleInstancePeer& peer)
{
    while (peer.message.bytesWanted() > 0)
    {
        char chunk[4096];
        const auto n = ::recv (peer.fd, chunk, std::min (sizeof (chunk), peer.message.bytesWanted()), MSG_DONTWAIT);

        if (n > 0)
        {
            peer.message.append (chunk, (size_t) n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return QLInstanceMessage::State::waiting;
        return QLInstanceMessage::State::failed;
    }
    return peer.message.getState();
}
}

QLSingleInstance::QLSingleInstance (const juce::String& slug, const juce::String& folder)
{
    auto uid = juce::String ((int) ::getuid());
    const auto leaf = slug + "-" + uid + ".sock";
    const auto base = folder.isNotEmpty() ? folder : singleInstanceFolder (slug, uid);

    // A folder too deep for a socket address (a long runtime or temporary folder) gets the
    // sockets' own short form of the path, the same in every launch: a socket path cut short
    // would leave each launch the primary of its own.
    if (base.isNotEmpty())
        socketPath = QLUTF8Text::toString (qlsock::fitSocketPath (base.toStdString(), leaf.toStdString()).c_str());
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
        int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

        if (fd < 0)
            return true;

        if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && ::listen (fd, 16) == 0)
        {
            ::chmod (socketPath.toRawUTF8(), 0600);

            // Without its wake-up the listening thread could not be stopped: run alone.
            if (::pipe2 (wakePipe, O_CLOEXEC) != 0)
            {
                ::close (fd);
                ::unlink (socketPath.toRawUTF8());
                return true;
            }

            listener = fd;
            receiver = std::move (newReceiver);
            thread = std::thread ([this] { listen(); });
            return true;
        }

        ::close (fd);

        if (errno != EADDRINUSE)
            return true;

        bool sameUser = false;
        if (int probe = singleInstanceConnect (socketPath, sameUser); probe >= 0)
        {
            ::close (probe);
            // Someone of ours answers: that is the running instance. A server of another user is
            // nobody to hand a command line to, nor a reason not to start.
            return ! sameUser;
        }

        // A listener that never takes its connections is alive, only stuck: not ours to replace.
        if (errno == EAGAIN)
            return false;

        // A socket file that refuses connections was left by an instance that died.
        ::unlink (socketPath.toRawUTF8());
    }

    return true;
}

bool QLSingleInstance::forward (const juce::String& commandLine)
{
    bool sameUser = false;
    int fd = singleInstanceConnect (socketPath, sameUser);

    if (fd < 0)
        return false;

    if (! sameUser)
    {
        ::close (fd);
        return false;
    }

    // A command line too long to carry is refused here, not sent to be refused there.
    const auto message = QLInstanceMessage::encode (commandLine);
    bool sent = ! message.empty() && qlsock::writeAll (fd, message.data(), message.size());
    char reply = 0;
    sent = sent && qlsock::readExactly (fd, &reply, 1, singleInstanceClientMilliseconds) == qlsock::ReadResult::ok
           && reply == 1;
    ::close (fd);
    return sent;
}

void QLSingleInstance::listen()
{
    std::vector<SingleInstancePeer> peers;
    std::vector<pollfd> fds;

    const auto closeAll = [&peers]
    {
        for (auto& peer : peers)
            ::close (peer.fd);
        peers.clear();
    };

    for (;;)
    {
        fds.assign ({ { listener, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } });
        int wait = -1;
        const auto now = InstanceClock::now();

        for (auto& peer : peers)
        {
            fds.push_back ({ peer.fd, POLLIN, 0 });
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (peer.deadline - now).count();
            wait = std::max (0, wait < 0 ? (int) left : std::min (wait, (int) left));
        }

        if (::poll (fds.data(), (nfds_t) fds.size(), wait) < 0)
        {
            if (errno == EINTR)
                continue;
            closeAll();
            return;
        }

        if ((fds[1].revents & POLLIN) != 0)
        {
            closeAll();
            return;
        }

        const auto after = InstanceClock::now();
        std::vector<SingleInstancePeer> still;

        for (size_t i = 0; i < peers.size(); ++i)
        {
            auto& peer = peers[i];
            auto state = QLInstanceMessage::State::waiting;

            if (fds[i + 2].revents != 0)
                state = singleInstanceReadPeer (peer);

            if (state == QLInstanceMessage::State::whole)
            {
                char reply = 1;
                [[maybe_unused]] const auto n = ::send (peer.fd, &reply, 1, MSG_NOSIGNAL | MSG_DONTWAIT);

                auto commandLine = peer.message.getCommandLine();
                auto handler = receiver;
                juce::MessageManager::callAsync ([handler, commandLine] { if (handler) handler (commandLine); });
            }

            if (state == QLInstanceMessage::State::waiting && after < peer.deadline)
                still.push_back (std::move (peer));
            else
                ::close (peer.fd);
        }

        peers.swap (still);

        if ((fds[0].revents & POLLIN) == 0)
            continue;

        for (;;)
        {
            int connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

            if (connection < 0)
            {
                if (errno == EINTR)
                    continue;
                break;
            }

            // Another user's peer is closed before a byte of it is read.
            if (! qlsock::peerIsSameUser (connection))
            {
                ::close (connection);
                continue;
            }

            if (peers.size() >= (size_t) maxPeers)
            {
                ::close (peers.front().fd);
                peers.erase (peers.begin());
            }

            peers.push_back ({ connection, QLInstanceMessage(), after + std::chrono::milliseconds (messageMilliseconds) });
        }
    }
}
