#include "QLShortSocketFolderTurn.h"
#include "QLTestSupport.h"

#include "platform/instance/QLSingleInstance.h"
#include "platform/sockets/QLLocalSockets.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr uid_t nobodyId = 65534;

sockaddr_un unixAddress (const juce::String& path)
{
    sockaddr_un address {};
    EXPECT_TRUE (qlsock::fillAddress (path.toStdString(), address)) << path;
    return address;
}

/** A process of another local user (nobody) started by the test: either a server that makes a
    folder open to all and listens in it on the socket path, or a client that sends a message to
    it. What it received or was answered comes back through a pipe. */
class OtherUser
{
public:
    enum class Role { server, client };

    OtherUser (Role role, const juce::String& socketPath, const juce::String& folderToMake = {})
    {
        int ready[2];
        if (::pipe (ready) != 0)
            return;

        const auto path = socketPath.toStdString();
        const auto folder = folderToMake.toStdString();
        const auto address = unixAddress (socketPath);
        pid = ::fork();

        if (pid == 0)
        {
            // Only system calls from here: the parent has threads.
            ::close (ready[0]);
            if (::setgid (nobodyId) != 0 || ::setuid (nobodyId) != 0)
                ::_exit (9);
            ::umask (0);

            int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
            if (role == Role::server)
            {
                if (! folder.empty())
                {
                    ::mkdir (folder.c_str(), 0777);
                    ::chmod (folder.c_str(), 0777);
                }
                if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 8) != 0)
                    ::_exit (8);
                char byte = 'r';
                [[maybe_unused]] auto w = ::write (ready[1], &byte, 1);

                // Every byte any connection brings is reported.
                for (;;)
                {
                    int peer = ::accept (fd, nullptr, nullptr);
                    if (peer < 0)
                        ::_exit (7);
                    char bytes[256];
                    pollfd entry { peer, POLLIN, 0 };
                    while (::poll (&entry, 1, 500) > 0)
                    {
                        const auto n = ::read (peer, bytes, sizeof (bytes));
                        if (n <= 0)
                            break;
                        [[maybe_unused]] auto r = ::write (ready[1], bytes, (size_t) n);
                    }
                    ::close (peer);
                }
            }

            // The client: a whole message, then whatever the server answers.
            if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
                ::_exit (2);
            // A server that closes on seeing another user may do so before the message goes:
            // that is a refusal too, not a signal that ends the client.
            const char message[] = "\x06\0\0\0secret";
            [[maybe_unused]] auto sent = ::send (fd, message, sizeof (message) - 1, MSG_NOSIGNAL);
            char reply = 0;
            pollfd entry { fd, POLLIN, 0 };
            ::_exit (::poll (&entry, 1, 5000) > 0 && ::read (fd, &reply, 1) == 1 ? 1 : 0);
        }

        ::close (ready[1]);
        output = ready[0];
        if (role == Role::server)
        {
            char byte = 0;
            pollfd entry { output, POLLIN, 0 };
            started = ::poll (&entry, 1, 10000) > 0 && ::read (output, &byte, 1) == 1 && byte == 'r';
        }
        else
            started = pid > 0;
    }

    ~OtherUser()
    {
        if (pid > 0 && ! reaped)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        if (output >= 0)
            ::close (output);
    }

    /** The client's exit: 1 when it was answered, 0 when closed unanswered, 2 when it could not
        connect; -1 when it did not end in time. */
    int clientResult()
    {
        // The child waits up to 5 s for an answer; a loaded machine may hold it well past that.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                reaped = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return -1;
    }

    /** What the server has been sent so far. */
    std::string received()
    {
        std::string bytes;
        char chunk[256];
        pollfd entry { output, POLLIN, 0 };
        while (::poll (&entry, 1, 200) > 0)
        {
            const auto n = ::read (output, chunk, sizeof (chunk));
            if (n <= 0)
                break;
            bytes.append (chunk, (size_t) n);
        }
        return bytes;
    }

    bool started = false;

private:
    pid_t pid = -1;
    int output = -1;
    bool reaped = false;
};

/** XDG_RUNTIME_DIR gone for the scope, as in a session without one. */
struct NoRuntimeFolder
{
    NoRuntimeFolder() : previous (std::getenv ("XDG_RUNTIME_DIR") != nullptr ? std::getenv ("XDG_RUNTIME_DIR") : "")
    {
        ::unsetenv ("XDG_RUNTIME_DIR");
    }
    ~NoRuntimeFolder()
    {
        if (! previous.empty())
            ::setenv ("XDG_RUNTIME_DIR", previous.c_str(), 1);
    }
    std::string previous;
};

int connectRaw (const juce::String& path)
{
    int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    const auto address = unixAddress (path);
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

TEST (QLSingleInstance, ASecondLaunchHandsItsCommandLineToTheFirst)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder folder;
    juce::StringArray received;

    QLSingleInstance first ("qltest", folder.get().getFullPathName());
    ASSERT_TRUE (first.becomePrimary ([&] (const juce::String& line) { received.add (line); }));

    QLSingleInstance second ("qltest", folder.get().getFullPathName());
    EXPECT_FALSE (second.becomePrimary ({}));
    EXPECT_TRUE (second.forward (juce::String::fromUTF8 ("\"/sounds/caf\xc3\xa9.wav\"")));
    EXPECT_TRUE (second.forward (""));

    EXPECT_TRUE (qltest::waitUntil ([&] { return received.size() == 2; }));
    EXPECT_EQ (received[0], juce::String::fromUTF8 ("\"/sounds/caf\xc3\xa9.wav\""));
    EXPECT_EQ (received[1], "");
}

TEST (QLSingleInstance, ASocketLeftByADeadInstanceIsTakenOver)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder folder;
    QLSingleInstance instance ("qltest", folder.get().getFullPathName());

    // A bound socket whose process is gone: the file stays and refuses connections.
    {
        int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        const auto address = unixAddress (instance.getSocketPath());
        ASSERT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }
    ASSERT_TRUE (juce::File (instance.getSocketPath()).exists());

    EXPECT_TRUE (instance.becomePrimary ({}));
    QLSingleInstance later ("qltest", folder.get().getFullPathName());
    EXPECT_FALSE (later.becomePrimary ({}));
}

TEST (QLSingleInstance, TheSocketIsNamedForTheUserAndGoesWithTheInstance)
{
    qltest::TempFolder folder;
    juce::String path;
    {
        QLSingleInstance instance ("qltest", folder.get().getFullPathName());
        path = instance.getSocketPath();
        const auto plain = folder.get().getFullPathName() + "/qltest-" + juce::String ((int) ::getuid()) + ".sock";
        // A temporary folder too deep for the plain name gets the sockets' short form of it.
        if (plain.getNumBytesAsUTF8() < sizeof (sockaddr_un::sun_path))
            EXPECT_EQ (path, plain);
        else
            EXPECT_EQ (path.toStdString(), qlsock::fitSocketPath (folder.get().getFullPathName().toStdString(),
                                                                  "qltest-" + std::to_string (::getuid()) + ".sock"));
        EXPECT_TRUE (instance.becomePrimary ({}));
        EXPECT_TRUE (juce::File (path).exists());
    }
    EXPECT_FALSE (juce::File (path).exists());
}

// A runtime folder too deep for a socket address is still the session's own: the instance
// listens on the short form of a path in it, which a later launch of that session finds, and a
// session with another runtime folder never meets it.
TEST (QLSingleInstance, ARuntimeFolderTooDeepForASocketAddressGivesTheShortFormOfItsPath)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder folder;
    const auto deep = folder.get().getChildFile (juce::String::repeatedString ("r", 110));
    const auto other = folder.get().getChildFile (juce::String::repeatedString ("s", 110));
    ASSERT_TRUE (deep.createDirectory() && other.createDirectory());
    const qltest::ShortSocketFolderTurn turn;   // where the short forms go, taken away at the end
    NoRuntimeFolder noRuntime;
    ::setenv ("XDG_RUNTIME_DIR", deep.getFullPathName().toRawUTF8(), 1);

    const auto slug = "qltest" + juce::String ((int) ::getpid());
    const auto leaf = slug + "-" + juce::String ((int) ::getuid()) + ".sock";

    juce::StringArray received;
    QLSingleInstance first (slug);
    EXPECT_EQ (first.getSocketPath(), juce::String (qlsock::fitSocketPath (deep.getFullPathName().toStdString(), leaf.toStdString())));
    ASSERT_TRUE (first.becomePrimary ([&] (const juce::String& line) { received.add (line); }));
    QLSingleInstance second (slug);
    EXPECT_FALSE (second.becomePrimary ({}));
    EXPECT_TRUE (second.forward ("later"));
    EXPECT_TRUE (qltest::waitUntil ([&] { return received.size() == 1; }));

    ::setenv ("XDG_RUNTIME_DIR", other.getFullPathName().toRawUTF8(), 1);
    QLSingleInstance elsewhere (slug);
    EXPECT_NE (elsewhere.getSocketPath(), first.getSocketPath());
    EXPECT_TRUE (elsewhere.becomePrimary ({}));
}

// A folder given whose socket path passes the address limit: the first launch listens on the
// short form of the path, and a later one finds it there rather than becoming a second primary.
TEST (QLSingleInstance, AFolderTooDeepForTheSocketAddressStillGivesOnePrimary)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder folder;
    const qltest::ShortSocketFolderTurn turn;   // where the short forms go, taken away at the end
    for (const int length : { 90, 200 })
    {
        const auto deep = folder.get().getChildFile (juce::String::repeatedString ("d", length));
        ASSERT_TRUE (deep.createDirectory());
        const auto slug = "qltest" + juce::String (length);

        juce::StringArray received;
        QLSingleInstance first (slug, deep.getFullPathName());
        ASSERT_TRUE (first.getSocketPath().isNotEmpty()) << length;
        EXPECT_LT (first.getSocketPath().getNumBytesAsUTF8(), sizeof (sockaddr_un::sun_path)) << first.getSocketPath();
        ASSERT_TRUE (first.becomePrimary ([&] (const juce::String& line) { received.add (line); }));
        EXPECT_TRUE (juce::File (first.getSocketPath()).exists()) << first.getSocketPath();

        QLSingleInstance second (slug, deep.getFullPathName());
        EXPECT_FALSE (second.becomePrimary ({})) << "a second primary beside the first, folder of " << length << " characters";
        EXPECT_TRUE (second.forward ("later"));
        EXPECT_TRUE (qltest::waitUntil ([&] { return received.size() == 1; })) << length;
    }
}

TEST (QLSingleInstance, AFolderAnotherUserMadeUnderTmpIsPassedOverAndNothingReachesThem)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";

    juce::ScopedJuceInitialiser_GUI gui;
    NoRuntimeFolder noRuntime;
    const auto slug = "qltest" + juce::String ((int) ::getpid());
    const auto taken = "/tmp/" + slug + "-0";
    const auto fallback = taken + "-1";
    struct Cleanup
    {
        juce::StringArray folders;
        // The framework's folder walk passes over sockets, so its delete left the squatter's.
        ~Cleanup()
        {
            std::error_code ignored;
            for (auto& f : folders)
                std::filesystem::remove_all (f.toStdString(), ignored);
        }
    } cleanup { { taken, fallback } };

    // The other user was first: its folder open to all, with a socket listening where ours goes.
    OtherUser squatter (OtherUser::Role::server, taken + "/" + slug + "-0.sock", taken);
    ASSERT_TRUE (squatter.started);

    juce::StringArray received;
    QLSingleInstance first (slug);
    EXPECT_EQ (first.getSocketPath(), fallback + "/" + slug + "-0.sock");
    ASSERT_TRUE (first.becomePrimary ([&] (const juce::String& line) { received.add (line); }));

    struct stat info {};
    ASSERT_EQ (::lstat (fallback.toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_uid, 0u);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // A later launch finds the first where it went, and its command line reaches it alone.
    QLSingleInstance second (slug);
    EXPECT_FALSE (second.becomePrimary ({}));
    EXPECT_TRUE (second.forward ("/home/me/project.sqlite"));
    EXPECT_TRUE (qltest::waitUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "/home/me/project.sqlite");
    EXPECT_EQ (squatter.received(), "");
}

TEST (QLSingleInstance, NeitherEndTalksToAPeerOfAnotherUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";

    juce::ScopedJuceInitialiser_GUI gui;
    // A shared folder short enough for a plain socket path whatever $TMPDIR is: a deeper one's
    // socket goes into a private folder of ours, where the other user cannot come at all.
    struct SharedFolder
    {
        juce::File folder { "/tmp/qltest-shared-" + juce::String ((int) ::getpid()) };
        SharedFolder()  { folder.createDirectory(); ::chmod (folder.getFullPathName().toRawUTF8(), 0777); }
        ~SharedFolder() { folder.deleteRecursively(); }
        const juce::File& get() const  { return folder; }
    } folder;
    const auto path = folder.get().getFullPathName() + "/qltest-0.sock";

    // Another user's server on our socket path: this launch starts on its own and sends nothing.
    {
        OtherUser server (OtherUser::Role::server, path);
        ASSERT_TRUE (server.started);
        QLSingleInstance launch ("qltest", folder.get().getFullPathName());
        EXPECT_TRUE (launch.becomePrimary ({}));
        EXPECT_FALSE (launch.forward ("/home/me/project.sqlite"));
        EXPECT_EQ (server.received(), "");
    }
    ::unlink (path.toRawUTF8());

    // Another user's client of our server is closed unanswered, its message never handed on.
    std::atomic<int> received { 0 };
    QLSingleInstance instance ("qltest", folder.get().getFullPathName());
    ASSERT_TRUE (instance.becomePrimary ([&] (const juce::String&) { ++received; }));
    ::chmod (path.toRawUTF8(), 0777);
    OtherUser client (OtherUser::Role::client, path);
    EXPECT_EQ (client.clientResult(), 0);

    QLSingleInstance later ("qltest", folder.get().getFullPathName());
    EXPECT_TRUE (later.forward ("mine"));
    EXPECT_TRUE (qltest::waitUntil ([&] { return received.load() == 1; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (received.load(), 1);
}

TEST (QLSingleInstance, PeersThatTrickleOrIdleNeitherHoldALaterLaunchNorStayForGood)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder folder;
    juce::StringArray received;
    QLSingleInstance first ("qltest", folder.get().getFullPathName());
    ASSERT_TRUE (first.becomePrimary ([&] (const juce::String& line) { received.add (line); }));

    // Peers of this user: some silent, some announcing a large message and sending it a byte at
    // a time, more of them than the instance serves at once.
    std::vector<int> peers;
    for (int i = 0; i < QLSingleInstance::maxPeers + 4; ++i)
    {
        const int fd = connectRaw (first.getSocketPath());
        ASSERT_GE (fd, 0);
        if (i % 2 == 1)
        {
            const unsigned char header[4] = { 0, 0, 0x10, 0 };   // 1 MiB
            ASSERT_EQ (::send (fd, header, 4, MSG_NOSIGNAL), 4);
        }
        peers.push_back (fd);
    }
    std::atomic<bool> stop { false };
    std::thread trickle ([&]
    {
        while (! stop.load())
        {
            for (size_t i = 1; i < peers.size(); i += 2)
                ::send (peers[i], "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    });

    const auto start = std::chrono::steady_clock::now();
    QLSingleInstance second ("qltest", folder.get().getFullPathName());
    EXPECT_FALSE (second.becomePrimary ({}));
    EXPECT_TRUE (second.forward ("/sounds/late.wav"));
    const auto took = std::chrono::steady_clock::now() - start;
    // Served one after another, it would wait at least one deadline for each peer before it:
    // side by side it takes a fraction of that, however busy the machine.
    EXPECT_LT (took, std::chrono::milliseconds (QLSingleInstance::messageMilliseconds) * (int) peers.size() / 2);
    EXPECT_TRUE (qltest::waitUntil ([&] { return received.size() == 1; }));

    // Each of them is closed once its deadline has passed, though it goes on sending.
    for (auto fd : peers)
    {
        pollfd entry { fd, POLLIN, 0 };
        bool ended = false;
        const auto until = std::chrono::steady_clock::now() + qltest::waitDuration;
        while (! ended && std::chrono::steady_clock::now() < until)
        {
            char byte;
            if (::poll (&entry, 1, 100) > 0)
                ended = ::recv (fd, &byte, 1, MSG_DONTWAIT) <= 0;
        }
        EXPECT_TRUE (ended);
    }

    stop = true;
    trickle.join();
    for (auto fd : peers)
        ::close (fd);
    EXPECT_EQ (received.size(), 1);
}

// Peers past the bound do not each hold a descriptor of the instance: the one waiting longest
// goes. Counted in the process's own sockets, which hold the peers' ends here and the instance's.
TEST (QLSingleInstance, AtMostTheBoundOfPeersIsHeldAtOnce)
{
    qltest::TempFolder folder;
    QLSingleInstance first ("qltest", folder.get().getFullPathName());
    ASSERT_TRUE (first.becomePrimary ([] (const juce::String&) {}));

    const auto socketsOpen = []
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
        {
            std::error_code error;
            count += std::filesystem::read_symlink (entry.path(), error).string().rfind ("socket:", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    const int before = socketsOpen();

    std::vector<int> peers;
    for (int i = 0; i < QLSingleInstance::maxPeers + 4; ++i)
    {
        const int fd = connectRaw (first.getSocketPath());
        ASSERT_GE (fd, 0);
        peers.push_back (fd);
    }

    // Until the instance has closed every silent peer (at its deadline, or sooner to make room),
    // the most it held at once.
    int mostHeld = 0;
    std::vector<bool> ended (peers.size(), false);
    const auto until = std::chrono::steady_clock::now() + qltest::waitDuration;
    while (std::count (ended.begin(), ended.end(), true) < (long) peers.size() && std::chrono::steady_clock::now() < until)
    {
        mostHeld = std::max (mostHeld, socketsOpen() - before - (int) peers.size());
        for (size_t i = 0; i < peers.size(); ++i)
        {
            char byte;
            pollfd entry { peers[i], POLLIN, 0 };
            if (! ended[i] && ::poll (&entry, 1, 0) > 0)
                ended[i] = ::recv (peers[i], &byte, 1, MSG_DONTWAIT) <= 0;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_EQ (std::count (ended.begin(), ended.end(), true), (long) peers.size());
    // One more for the moment between taking a connection and letting the oldest go.
    EXPECT_LE (mostHeld, QLSingleInstance::maxPeers + 1);
    EXPECT_GE (mostHeld, 1);

    for (auto fd : peers)
        ::close (fd);
}

TEST (QLSingleInstance, AListenerThatNeverAcceptsHoldsALaterLaunchOnlyForItsTimeOut)
{
    qltest::TempFolder folder;
    QLSingleInstance probe ("qltest", folder.get().getFullPathName());

    // A listener of this user that takes no connection, its queue full.
    const int stuck = ::socket (AF_UNIX, SOCK_STREAM, 0);
    const auto address = unixAddress (probe.getSocketPath());
    ASSERT_EQ (::bind (stuck, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_EQ (::listen (stuck, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 100; ++i)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            break;
        }
        queued.push_back (fd);
    }
    ASSERT_LT (queued.size(), 100u);

    const auto start = std::chrono::steady_clock::now();
    QLSingleInstance later ("qltest", folder.get().getFullPathName());
    EXPECT_FALSE (later.becomePrimary ({}));   // alive, so not replaced
    EXPECT_FALSE (later.forward ("/sounds/late.wav"));
    // It gives up within its connect and reply time-outs (2 s each), well before a test's wait.
    EXPECT_LT (std::chrono::steady_clock::now() - start, qltest::waitDuration);
    EXPECT_TRUE (juce::File (probe.getSocketPath()).exists());

    for (auto fd : queued)
        ::close (fd);
    ::close (stuck);
}
}
