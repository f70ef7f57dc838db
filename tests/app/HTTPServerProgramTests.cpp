#include "RunningProgram.h"

#include "app/preferences/QLApplication.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace
{
using qltest::RunningProgram;
using qltest::waitFor;

unsigned int fileMode (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned int) (info.st_mode & 0777) : 0u;
}

/** curl's answer to a request: the status code, or what curl said when there was none. */
juce::String curlStatus (const juce::StringArray& arguments)
{
    juce::StringArray command { "curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "10" };
    command.addArray (arguments);
    return qltest::commandOutput (command).trim();
}

TEST (HTTPServerProgram, TheStartedProgramServesWhenSwitchedOnAndQuitsWhilePeersTrickle)
{
    qltest::TempFolder home;
    const auto support = home.child (".config/REVedoDuru");
    const auto log = home.child (".config/Quillon/QuillonLog.txt");
    const auto preferences = support.getChildFile ("QLHQPrefsWinBeta.xml");

    // The server switched on, on any free port: the log says which.
    QLApplication::setSupportFolderOverride (support);
    {
        auto app = QLApplication::getInstance();
        app->v5Prefs.setProperty ("httpserver", true, nullptr);
        app->v5Prefs.setProperty ("httpserverPort", 0, nullptr);
    }
    QLApplication::setSupportFolderOverride ({});
    support.getChildFile (".crashfile").deleteFile();

    RunningProgram program (home.get(), {});
    ASSERT_GT (program.pid, 0);
    const juce::String listening ("HTTP server listening on 127.0.0.1:");
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains (listening)
                                    && log.loadFileAsString().contains ("The start-up script has run"); }, qltest::waitMilliseconds))
        << program.outputText() << log.loadFileAsString();
    const int port = log.loadFileAsString().fromFirstOccurrenceOf (listening, false, false).getIntValue();
    ASSERT_GT (port, 0);
    const auto base = "http://127.0.0.1:" + juce::String (port);

    // The selection's metadata, from the controller on the message thread.
    EXPECT_EQ (curlStatus ({ base + "/meta" }), "200");
    EXPECT_EQ (curlStatus ({ "http://localhost:" + juce::String (port) + "/meta" }), "200");
    // A name rebound to this machine, and a page of another site, are refused.
    EXPECT_EQ (curlStatus ({ "-H", "Host: evil.example", base + "/meta" }), "403");
    EXPECT_EQ (curlStatus ({ "-X", "POST", "-H", "Origin: http://evil.example", base + "/ucsassign/AMBIENCE-BIRDSONG" }), "403");
    EXPECT_EQ (curlStatus ({ "-H", "Origin: http://evil.example", base + "/command/play" }), "403");

    // Connections that send their header a byte at a time, for at most 30 seconds. Until the
    // server's whole-request deadline (10 s from their first bytes) they hold their workers: a
    // probe that waited for a worker would be answered only once the server had answered or
    // closed them.
    std::vector<int> slow;
    for (int i = 0; i < 20; ++i)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons ((uint16_t) port);
        ::inet_pton (AF_INET, "127.0.0.1", &target.sin_addr);
        if (::connect (fd, reinterpret_cast<sockaddr*> (&target), sizeof (target)) == 0)
        {
            const std::string start = "GET /meta HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port) + "\r\nX-Slow: ";
            ::send (fd, start.data(), start.size(), MSG_NOSIGNAL);
            slow.push_back (fd);
        }
        else
        {
            ::close (fd);
        }
    }
    ASSERT_EQ (slow.size(), 20u);

    std::atomic<bool> stop { false }, trickledOut { false };
    std::thread trickle ([&]
    {
        int round = 0;
        for (; round < 300 && ! stop.load(); ++round)
        {
            for (int fd : slow)
                ::send (fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            juce::Thread::sleep (100);
        }
        trickledOut = round == 300;
    });
    const auto slowOnesHeld = [&slow]
    {
        std::vector<pollfd> polled;
        for (int fd : slow)
            polled.push_back ({ fd, POLLIN, 0 });
        return ::poll (polled.data(), polled.size(), 0) == 0;
    };

    for (int probe = 0; probe < 3; ++probe)
    {
        const auto took = qltest::commandOutput ({ "curl", "-s", "-o", "/dev/null", "-w", "%{http_code} %{time_total}",
                                                   "--max-time", "60", base + "/meta" }).trim();
        EXPECT_TRUE (took.startsWith ("200 ")) << took;
        EXPECT_TRUE (slowOnesHeld()) << "answered only once the slow ones had gone: " << took;
    }

    // Quitting does not wait for them: it ends while they still send.
    program.interrupt();
    EXPECT_EQ (program.waitForExit (qltest::waitMilliseconds), 0) << log.loadFileAsString();
    EXPECT_FALSE (trickledOut.load()) << "waited for the slow connections";
    stop = true;
    trickle.join();
    for (int fd : slow)
        ::close (fd);

    // The log and the preferences file, which keeps enciphered secrets, are the user's alone.
    EXPECT_EQ (fileMode (log), 0600u);
    EXPECT_EQ (fileMode (preferences), 0600u);
}
}
