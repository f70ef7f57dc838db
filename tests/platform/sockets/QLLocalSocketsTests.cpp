#include "platform/sockets/QLLocalSockets.h"

#include "QLShortSocketFolderTurn.h"
#include "QLTestHome.h"
#include "QLTestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <spawn.h>
#include <sys/un.h>
#include <thread>

extern char** environ;

namespace
{
/** Points the socket folder into a temporary folder for the test's lifetime. */
struct SocketFolderTest : public ::testing::Test
{
    qltest::TempFolder folder;
    std::optional<std::string> previous;

    SocketFolderTest()
    {
        if (const char* old = std::getenv ("TMPDIR"))
            previous = old;
        ::setenv ("TMPDIR", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~SocketFolderTest() override
    {
        if (previous)
            ::setenv ("TMPDIR", previous->c_str(), 1);
        else
            ::unsetenv ("TMPDIR");
    }
};

TEST_F (SocketFolderTest, SocketsArePrivateToTheUserAndCarryFramesBothWays)
{
    const int server = qlsock::listenOn ("pipes/echo");
    ASSERT_GE (server, 0);

    struct stat info {};
    const auto path = qlsock::socketPath ("pipes/echo");
    ASSERT_EQ (::stat (path.c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    ASSERT_EQ (::stat (qlsock::userTempFolder().c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    std::thread peer ([server]
    {
        const int client = qlsock::acceptPeer (server, 5000);
        std::vector<std::uint8_t> payload;
        if (qlsock::readExtensionFrame (client, payload, 5000, 5000) == qlsock::ReadResult::ok)
            qlsock::writeExtensionFrame (client, payload.data(), payload.size());
        qlsock::closeSocket (client);
    });

    const int client = qlsock::connectTo ("pipes/echo");
    ASSERT_GE (client, 0);
    EXPECT_TRUE (qlsock::peerIsSameUser (client));
    const std::string text = "hello";
    ASSERT_TRUE (qlsock::writeExtensionFrame (client, text.data(), text.size()));
    std::vector<std::uint8_t> back;
    ASSERT_EQ (qlsock::readExtensionFrame (client, back, 5000, 5000), qlsock::ReadResult::ok);
    EXPECT_EQ (std::string (back.begin(), back.end()), text);
    // The peer has gone: the stream reads as closed.
    EXPECT_EQ (qlsock::readExtensionFrame (client, back, 5000, 5000), qlsock::ReadResult::closed);
    peer.join();
    qlsock::closeSocket (client);

    // A second server of the name is refused while the first serves.
    EXPECT_LT (qlsock::listenOn ("pipes/echo"), 0);
    qlsock::closeSocket (server);

    // A socket file nobody answers on is replaced.
    const int again = qlsock::listenOn ("pipes/echo");
    EXPECT_GE (again, 0);
    qlsock::closeSocket (again);
    qlsock::removeSocketFile ("pipes/echo");
    EXPECT_LT (qlsock::connectTo ("pipes/echo"), 0);
}

TEST_F (SocketFolderTest, NamesTooLongForASocketAddressAreHashedAndBadNamesRefused)
{
    const std::string longName = "windows/" + std::string (300, 'x');
    const auto path = qlsock::socketPath (longName);
    ASSERT_FALSE (path.empty());
    EXPECT_LT (path.size(), 108u);
    EXPECT_NE (path, qlsock::socketPath ("windows/" + std::string (301, 'x')));
    const int server = qlsock::listenOn (longName);
    ASSERT_GE (server, 0);
    const int client = qlsock::connectTo (longName);
    EXPECT_GE (client, 0);
    qlsock::closeSocket (client);
    qlsock::closeSocket (server);

    for (auto* bad : { "", "../escape", "pipes/..", "a//b" })
        EXPECT_TRUE (qlsock::socketPath (bad).empty()) << bad;
}

// A user folder as deep as a socket address is long: every name still gets an address that
// fits, peers under it still meet, and the same name under another deep folder is another socket.
TEST_F (SocketFolderTest, ADeepTemporaryFolderStillGivesEveryNameAnAddress)
{
    const auto deep = [this] (const char* last)
    {
        auto f = folder.get().getChildFile (std::string (100, 'd')).getChildFile (last);
        EXPECT_TRUE (f.createDirectory());
        return f.getFullPathName().toStdString();
    };
    const auto first = deep ("one"), second = deep ("two");
    const qltest::ShortSocketFolderTurn turn;   // (another user's folder: the names go to a numbered one)

    ::setenv ("TMPDIR", first.c_str(), 1);
    std::vector<std::string> paths;
    for (auto* name : { "ql_reaper", "pipes/PyramixToExternalDB" })
    {
        SCOPED_TRACE (name);
        const auto path = qlsock::socketPath (name);
        ASSERT_FALSE (path.empty());
        EXPECT_LT (path.size(), 108u);
        paths.push_back (path);

        const int server = qlsock::listenOn (name);
        ASSERT_GE (server, 0) << std::strerror (errno);
        struct stat info {};
        ASSERT_EQ (::stat (path.c_str(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0600u);
        const int client = qlsock::connectTo (name);
        EXPECT_GE (client, 0);
        qlsock::closeSocket (client);
        qlsock::closeSocket (server);
        qlsock::removeSocketFile (name);
    }
    EXPECT_NE (paths[0], paths[1]);

    ::setenv ("TMPDIR", second.c_str(), 1);
    EXPECT_NE (qlsock::socketPath ("ql_reaper"), paths[0]);

    struct stat info {};
    const auto shortFolder = paths[0].substr (0, paths[0].rfind ('/'));
    ASSERT_EQ (::stat (shortFolder.c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

/** A folder of the test's own that every user of the machine can enter and whose path leaves
    `room` bytes of a socket address for the names under it: inside `preferred` when that allows
    it, else directly under /tmp (the test's temporary folder may be private to its user, as one
    made by mktemp -d is, or too deep). What it holds goes with it. */
class FolderForSockets
{
public:
    FolderForSockets (const juce::File& preferred, size_t room)
    {
        const auto wanted = preferred.getFullPathName().toStdString();
        if (wanted.size() + room < sizeof (sockaddr_un::sun_path) && qltest::othersCanEnter (wanted))
        {
            path = wanted;
            return;
        }
        std::string made = "/tmp/qlsocktest-XXXXXX";
        if (::mkdtemp (made.data()) == nullptr)
        {
            whyNot = "no folder of the test's own could be made under /tmp: " + std::string (std::strerror (errno));
            return;
        }
        path = made;
        own = true;
    }

    ~FolderForSockets()
    {
        if (own)
            juce::File (path).deleteRecursively();
    }

    /** Empty when there is none (whyNot says why). */
    std::string path;
    std::string whyNot;

private:
    bool own = false;
    JUCE_DECLARE_NON_COPYABLE (FolderForSockets)
};

/** A socket file bound at path and left behind (no one listens), or listening when listen. */
int bindAt (const std::string& path, bool listen)
{
    sockaddr_un address {};
    if (! qlsock::fillAddress (path, address))
        return -1;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind (fd, (const sockaddr*) &address, sizeof (address)) != 0 || (listen && ::listen (fd, 4) != 0))
        return -1;
    if (! listen)
        ::close (fd);
    return fd;
}

bool backdate (const std::string& path)
{
    const timespec times[2] = { { ::time (nullptr) - 3600, 0 }, { ::time (nullptr) - 3600, 0 } };
    return ::utimensat (AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool exists (const std::string& path)
{
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0;
}

std::string hashedName()
{
    std::mt19937_64 random (std::random_device {}());
    char text[24];
    std::snprintf (text, sizeof (text), "h%016llx", (unsigned long long) random());
    return text;
}

// A process started with a deep TMPDIR only resolves a socket name: what its first use of the
// short folder removes is judged by the test that starts it.
TEST_F (SocketFolderTest, ShortFolderUser)
{
    if (std::getenv ("QL_SOCKET_SWEEP_CHILD") == nullptr)
        GTEST_SKIP() << "run by KilledProgramsSocketsInTheShortFolderAreRemovedByALaterStart";
    EXPECT_FALSE (qlsock::socketPath ("ql_reaper").empty());
}

// Programs killed with a long TMPDIR leave their hashed sockets in the short folder under /tmp;
// the next process that uses that folder removes those nobody listens on, and nothing else.
TEST_F (SocketFolderTest, KilledProgramsSocketsInTheShortFolderAreRemovedByALaterStart)
{
    const qltest::ShortSocketFolderTurn turn;
    if (! turn.held())
        GTEST_SKIP() << turn.path << " is not this user's, or another run held it for a minute";
    const auto shortFolder = turn.path;

    const auto at = [&] (const std::string& leaf) { return shortFolder + "/" + leaf; };
    const auto stale = at (hashedName()), young = at (hashedName()), live = at (hashedName()), plain = at (hashedName()),
               other = at ("ql_notours_" + hashedName());

    // Whatever the test put in the shared folder goes when it ends, passed or not (and then the
    // folder, when nothing else is in it).
    struct Tidy
    {
        std::vector<std::string> paths;
        ~Tidy()
        {
            for (const auto& path : paths)
                ::unlink (path.c_str());
        }
    } tidy { { stale, young, live, plain, other } };
    // Left by killed programs: one an hour ago, one a moment ago (it may be about to listen).
    bindAt (stale, false);
    bindAt (young, false);
    // A server still running, a plain file and a socket of another name, all as old.
    const int server = bindAt (live, true);
    ASSERT_GE (server, 0) << std::strerror (errno);
    ASSERT_TRUE (juce::File (plain).replaceWithText ("not a socket"));
    bindAt (other, false);
    for (const auto& path : { stale, young, live, plain, other })
        ASSERT_TRUE (exists (path)) << path;
    for (const auto& path : { stale, live, plain, other })
        ASSERT_TRUE (backdate (path)) << path;

    // The later start, in a TMPDIR too deep for socket addresses.
    const auto deep = folder.get().getChildFile (std::string (100, 'd'));
    ASSERT_TRUE (deep.createDirectory());
    std::string self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::string filter = "--gtest_filter=SocketFolderTest.ShortFolderUser";
    std::vector<std::string> env { "QL_SOCKET_SWEEP_CHILD=1", "TMPDIR=" + deep.getFullPathName().toStdString() };
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "TMPDIR=", 7) != 0)
            env.emplace_back (*e);
    std::vector<char*> argv { self.data(), filter.data(), nullptr }, envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    pid_t child = -1;
    ASSERT_EQ (::posix_spawn (&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    EXPECT_FALSE (exists (stale)) << "the socket nobody listens on stayed";
    EXPECT_TRUE (exists (young));
    EXPECT_TRUE (exists (live));
    EXPECT_TRUE (exists (plain));
    EXPECT_TRUE (exists (other));
    sockaddr_un address {};
    ASSERT_TRUE (qlsock::fillAddress (live, address));
    const int probe = ::socket (AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ (::connect (probe, (const sockaddr*) &address, sizeof (address)), 0) << "the live server lost its socket";
    ::close (probe);
    ::close (server);

    // A folder open to others is never swept: someone else could have put the socket there.
    const FolderForSockets place (folder.get(), 32);
    ASSERT_FALSE (place.path.empty()) << place.whyNot;
    const auto open = place.path + "/open";
    ASSERT_EQ (::mkdir (open.c_str(), 0755), 0);
    const auto planted = open + "/" + hashedName();
    bindAt (planted, false);
    ASSERT_TRUE (backdate (planted));
    EXPECT_EQ (qlsock::removeStaleSockets (open), 0);
    EXPECT_TRUE (exists (planted));
    ASSERT_EQ (::chmod (open.c_str(), 0700), 0);
    EXPECT_EQ (qlsock::removeStaleSockets (open), 1);
    EXPECT_FALSE (exists (planted));
}

TEST_F (SocketFolderTest, FramesWithAWrongMagicOrAnOversizedLengthEndTheStream)
{
    int pair[2];
    ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::vector<std::uint8_t> bytes;
    qlsock::putU32 (bytes, 0x12345678u);
    qlsock::putU32 (bytes, 1);
    bytes.push_back (0);
    ASSERT_TRUE (qlsock::writeAll (pair[0], bytes.data(), bytes.size()));
    std::vector<std::uint8_t> payload;
    EXPECT_EQ (qlsock::readExtensionFrame (pair[1], payload, 1000, 1000), qlsock::ReadResult::closed);

    bytes.clear();
    qlsock::putU32 (bytes, qlsock::extensionFrameMagic);
    qlsock::putU32 (bytes, qlsock::maxFramePayload + 1);
    ASSERT_TRUE (qlsock::writeAll (pair[0], bytes.data(), bytes.size()));
    EXPECT_EQ (qlsock::readExtensionFrame (pair[1], payload, 1000, 1000), qlsock::ReadResult::closed);

    // A header whose body never follows times out as closed; nothing at all times out.
    EXPECT_EQ (qlsock::readExtensionFrame (pair[1], payload, 50, 50), qlsock::ReadResult::timedOut);
    qlsock::closeSocket (pair[0]);
    qlsock::closeSocket (pair[1]);
}
}

// Another user who makes the folder's name first (a shared /tmp): the bridge, the DAW connections
// and the pipes do not lose their folder, they meet in the next numbered one that is the user's.
TEST_F (SocketFolderTest, AUserFolderAnotherUserMadeFirstIsPassedOverForANumberedOne)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";

    constexpr uid_t otherUser = 65534;   // nobody
    // The temporary folder, shared as /tmp is: one the other user can reach.
    const FolderForSockets shared (folder.get(), 48);
    ASSERT_FALSE (shared.path.empty()) << shared.whyNot;
    ASSERT_EQ (::chmod (shared.path.c_str(), 01777), 0);
    ::setenv ("TMPDIR", shared.path.c_str(), 1);
    const auto taken = shared.path + "/qlshm-" + std::to_string (::getuid());

    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // Only system calls here: the parent has threads.
        if (::setgid (otherUser) != 0 || ::setuid (otherUser) != 0)
            ::_exit (9);
        ::_exit (::mkdir (taken.c_str(), 0777) == 0 && ::chmod (taken.c_str(), 0777) == 0 ? 0 : 8);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the other user could not make " << taken;

    const auto own = qlsock::userTempFolder();
    EXPECT_EQ (own, taken + "-1/");
    struct stat info {};
    ASSERT_EQ (::stat (own.c_str(), &info), 0);
    EXPECT_EQ (info.st_uid, ::getuid());
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // Both ends of a connection find the numbered folder, and nothing goes into the other's.
    const int server = qlsock::listenOn ("pipes/numbered");
    ASSERT_GE (server, 0);
    EXPECT_EQ (qlsock::socketPath ("pipes/numbered").rfind (taken + "/", 0), std::string::npos);
    const int client = qlsock::connectTo ("pipes/numbered");
    EXPECT_GE (client, 0);
    qlsock::closeSocket (client);
    qlsock::closeSocket (server);
    qlsock::removeSocketFile ("pipes/numbered");

    struct stat theirs {};
    ASSERT_EQ (::stat (taken.c_str(), &theirs), 0);
    EXPECT_EQ (theirs.st_uid, otherUser);
    EXPECT_EQ (theirs.st_nlink, 2u) << "something was put into the other user's folder";
}
