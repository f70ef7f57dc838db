#include "platform/sockets/QLLocalSockets.h"

#include "QLTestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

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
    ::rmdir (shortFolder.c_str());   // empty again unless another run is using it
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
    ASSERT_EQ (::chmod (folder.get().getFullPathName().toRawUTF8(), 01777), 0);
    const auto taken = folder.get().getFullPathName().toStdString() + "/qlshm-" + std::to_string (::getuid());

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
