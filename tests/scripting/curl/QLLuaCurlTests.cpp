#include "QLTestSupport.h"

#include "scripting/curl/QLLuaCurl.h"

#include <httplib.h>

#include <mutex>
#include <set>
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

namespace
{
/** A loopback server of a 1000-byte file with range support at "/file", a 3 GiB resource's
    first bytes at "/huge" and 404 elsewhere; remembers the last request's headers. */
class RangeServer
{
public:
    RangeServer()
    {
        for (int i = 0; i < 1000; ++i)
            body.push_back ((char) (i % 251));
        server.Get ("/file", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.set_content (body, "application/octet-stream");
        });
        server.Get ("/huge", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.status = 206;
            response.set_header ("Content-Range", "bytes 0-9/3221225472");
            response.set_content (std::string (10, 'x'), "application/octet-stream");
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~RangeServer()
    {
        server.stop();
        thread.join();
    }

    juce::String url (const char* path) const  { return "http://127.0.0.1:" + juce::String (port) + path; }
    bool lastRequestHad (const std::string& header)
    {
        const std::lock_guard<std::mutex> sl (lock);
        return lastHeaders.count (header) > 0;
    }

    std::string body;

private:
    void remember (const httplib::Request& request)
    {
        const std::lock_guard<std::mutex> sl (lock);
        lastHeaders.clear();
        for (const auto& [name, value] : request.headers)
            lastHeaders.insert (name);
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex lock;
    std::set<std::string> lastHeaders;
};
}

TEST (QLLuaCurl, RangesStreamIntoTheGivenStreamAndTheWholeLengthComesFromTheContentRange)
{
    RangeServer server;
    QLLuaCurl transfer;
    juce::MemoryOutputStream piece;
    int headerCalls = 0;
    double lengthAtHeaders = 0;
    transfer.setHeadersFunction ([&] (QLLuaCurl& t) { ++headerCalls; lengthAtHeaders = t.getContentLength(); });
    transfer.setAcceptAnyEncoding (false);
    transfer.setOutputStream (&piece);

    transfer.open (server.url ("/file"));
    transfer.setRange (100, 109);
    bool ok = false;
    EXPECT_TRUE (transfer.start ([&] (bool succeeded) { ok = succeeded; }));
    EXPECT_TRUE (ok);
    EXPECT_EQ (206, transfer.getResponseCode());
    EXPECT_EQ (1, headerCalls);
    EXPECT_EQ (1000.0, lengthAtHeaders);
    ASSERT_EQ (10u, piece.getDataSize());
    EXPECT_EQ (0, memcmp (piece.getData(), server.body.data() + 100, 10));
    EXPECT_FALSE (server.lastRequestHad ("Accept-Encoding"));

    // A range open at the end, and a resource too large for 32 bits.
    transfer.setAcceptAnyEncoding (true);
    transfer.open (server.url ("/file"));
    transfer.setRange (990, 0);
    transfer.start ({});
    EXPECT_EQ (20u, piece.getDataSize());
    EXPECT_TRUE (server.lastRequestHad ("Accept-Encoding"));

    transfer.open (server.url ("/huge"));   // no Range asked: the server's own Content-Range stands
    transfer.start ({});
    EXPECT_EQ (3221225472.0, transfer.getContentLength());
}

TEST (QLLuaCurl, AnErrorStatusGoesToTheErrorFunctionAsCode22)
{
    RangeServer server;
    qltest::LogCapture log;
    QLLuaCurl transfer;
    int code = 0;
    bool completed = false;
    transfer.setErrorFunction ([&] (int c) { code = c; });
    transfer.open (server.url ("/missing"));
    transfer.start ([&] (bool) { completed = true; });
    EXPECT_EQ (22, code);
    EXPECT_FALSE (completed);
    EXPECT_TRUE (log.contains ("Curl Status Code:404"));

    transfer.open ("http://127.0.0.1:1/closed");
    transfer.start ({});
    EXPECT_EQ (7, code);   // CURLE_COULDNT_CONNECT
}
