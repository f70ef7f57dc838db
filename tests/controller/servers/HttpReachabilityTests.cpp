/*
 * Checks how the controller probes the "httpurl" address when it is created and sets "useHTTP" by
 * the result. The preferences must be written before controller() is called, because the probe
 * starts there and its answer arrives later. The tests therefore wait for a log line when a change
 * is due, and let the message loop run for a while when none may happen.
 */
#include "../ControllerTestSupport.h"

#include <httplib.h>

#include <thread>

namespace qltest
{
namespace
{
/** A loopback HTTP server answering 200 at "/", on a port of its own. */
class LoopbackServer
{
public:
    LoopbackServer()
    {
        // The handler runs on a thread of the server, not the test's, so the counter is atomic.
        server.Get ("/", [this] (const httplib::Request&, httplib::Response& response)
        {
            ++requests;
            response.set_content ("ok", "text/plain");
        });
        // Binding happens before the thread starts, so the port is known as soon as the
        // constructor ends. The wait below makes sure that requests and stop() meet a server that
        // is already running.
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~LoopbackServer()  { stop(); }

    void stop()
    {
        server.stop();
        // A test may stop the server early and the destructor then stops it again; joining a
        // thread twice would throw.
        if (thread.joinable())
            thread.join();
    }

    juce::String url() const  { return "http://127.0.0.1:" + juce::String (port) + "/"; }

    std::atomic<int> requests { 0 };
    int port = 0;

private:
    httplib::Server server;
    std::thread thread;
};
}

using HttpReachability = ControllerFixture;

TEST_F (HttpReachability, AnAnsweringServerTurnsHttpOn)
{
    LoopbackServer server;
    app->v5Prefs.setProperty ("checkhttp", true, nullptr);
    app->v5Prefs.setProperty ("httpurl", server.url(), nullptr);
    app->v5Prefs.setProperty ("useHTTP", false, nullptr);

    LogCapture log;
    controller();

    // The log line marks the end of the probe. The setting is read straight after it, without a
    // further wait.
    EXPECT_TRUE (waitUntil ([&] { return log.contains ("http url ok, turning on http"); }));
    EXPECT_EQ (app->v5Prefs.getProperty ("useHTTP"), juce::var (true));
    EXPECT_EQ (server.requests.load(), 1);
}

TEST_F (HttpReachability, AStoppedServerTurnsHttpOff)
{
    LoopbackServer server;
    const auto url = server.url();
    server.stop();

    app->v5Prefs.setProperty ("checkhttp", true, nullptr);
    app->v5Prefs.setProperty ("httpurl", url, nullptr);
    app->v5Prefs.setProperty ("useHTTP", true, nullptr);

    LogCapture log;
    controller();

    EXPECT_TRUE (waitUntil ([&] { return log.contains ("http url not responding, turning off http"); }));
    EXPECT_EQ (app->v5Prefs.getProperty ("useHTTP"), juce::var (false));
}

TEST_F (HttpReachability, NoRequestWithoutTheCheckOrForTheDefaultAddress)
{
    struct Case { bool check; bool defaultAddress; };
    // Each case has one reason for no request: the check is off for a live address, or it is on
    // for the default one.
    const Case cases[] = { { false, false }, { true, true } };

    for (auto& c : cases)
    {
        LoopbackServer server;
        app->v5Prefs.setProperty ("checkhttp", c.check, nullptr);
        app->v5Prefs.setProperty ("httpurl", c.defaultAddress ? juce::String ("http://127.0.0.1/") : server.url(), nullptr);
        // A value that is neither true nor false, so either outcome of a probe would overwrite it
        // visibly.
        app->v5Prefs.setProperty ("useHTTP", "kept", nullptr);

        QLAppController::permitNewInstance();
        // The default address means port 80 and not this server's port, so in the second case this
        // flag and the kept value tell more than the request count.
        EXPECT_FALSE (controller().isCheckingHTTP());
        // Shows that no request is made later either.
        runMessageLoopFor (300);
        QLAppController::deleteInstance();

        EXPECT_EQ (server.requests.load(), 0) << c.check;
        EXPECT_EQ (app->v5Prefs.getProperty ("useHTTP"), juce::var ("kept")) << c.check;
    }
}

TEST_F (HttpReachability, TheControllerMayGoBeforeTheAnswerComes)
{
    LoopbackServer server;
    app->v5Prefs.setProperty ("checkhttp", true, nullptr);
    app->v5Prefs.setProperty ("httpurl", server.url(), nullptr);
    app->v5Prefs.setProperty ("useHTTP", "kept", nullptr);

    controller();
    // Deleted before the message loop has run again, so the probe may still be under way.
    QLAppController::deleteInstance();
    // Shows that an answer coming after the controller has gone writes nothing.
    runMessageLoopFor (300);

    EXPECT_EQ (app->v5Prefs.getProperty ("useHTTP"), juce::var ("kept"));
}
}
