#include "QLTestSupport.h"

#include "scripting/curl/QLLuaCurl.h"

#include <httplib.h>

#include <thread>

namespace
{
/** A loopback server that echoes POST bodies at "/echo" and answers 404 elsewhere. */
class EchoServer
{
public:
    EchoServer()
    {
        server.Get ("/slow", [] (const httplib::Request&, httplib::Response& response)
        {
            std::this_thread::sleep_for (std::chrono::seconds (3));
            response.set_content ("late", "text/plain");
        });
        server.Post ("/echo", [] (const httplib::Request& request, httplib::Response& response)
        {
            response.set_content ("got " + request.body, "text/plain");
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~EchoServer()
    {
        server.stop();
        thread.join();
    }

    juce::String url (const char* path) const  { return "http://127.0.0.1:" + juce::String (port) + path; }

    int port = 0;

private:
    httplib::Server server;
    std::thread thread;
};
}

TEST (QLLuaCurl, PostsOnTheCallingThreadAndReportsTheAnswer)
{
    EchoServer server;
    QLLuaCurl request;
    request.open (server.url ("/echo"));
    request.setPostData ("door");
    request.setPostData (" slam");

    bool result = false;
    EXPECT_TRUE (request.start ([&result] (bool ok) { result = ok; }));

    EXPECT_TRUE (result);
    EXPECT_EQ (request.getResponseCode(), 200);
    EXPECT_EQ (request.getResponseText(), "got door slam");
    EXPECT_EQ (request.getEffectiveURL(), server.url ("/echo"));
    EXPECT_TRUE (request.getErrorText().isEmpty());
}

TEST (QLLuaCurl, ErrorStatusesAndRefusedConnectionsFail)
{
    EchoServer server;
    const auto missing = server.url ("/missing");

    QLLuaCurl request;
    request.open (missing);
    std::atomic<int> result { -1 };
    request.setAsynchronous (true);
    EXPECT_TRUE (request.start ([&result] (bool ok) { result = ok ? 1 : 0; }));
    request.waitForCompletion();
    EXPECT_EQ (result.load(), 0);
    EXPECT_EQ (request.getResponseCode(), 404);

    QLLuaCurl refused;
    refused.open ("http://127.0.0.1:1/");
    refused.setConnectTimeout (1);
    bool ok = true;
    refused.start ([&ok] (bool answer) { ok = answer; });
    EXPECT_FALSE (ok);
    EXPECT_EQ (refused.getResponseCode(), 0);
    EXPECT_TRUE (refused.getErrorText().isNotEmpty());

    QLLuaCurl unopened;
    EXPECT_FALSE (unopened.start ({}));
}

TEST (QLLuaCurl, DeletingARequestAbortsATransferThatGetsNoAnswer)
{
    EchoServer server;
    std::atomic<int> result { -1 };
    const auto started = juce::Time::getMillisecondCounter();
    {
        QLLuaCurl request;
        request.open (server.url ("/slow"));
        request.setAsynchronous (true);
        request.start ([&result] (bool ok) { result = ok ? 1 : 0; });
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }

    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_EQ (result.load(), 0);
}
