/*
 * Fetches from a small HTTP server on the loopback address to test the shared curl state and the
 * downloader's callbacks. fetchShared makes a new downloader, and so a new curl handle, for each
 * request; a cookie set in one request can reach the next only through the share handle of QLCurl.
 * The server lives as long as the test's local object and runs on its own thread.
 */
#include "QLTestSupport.h"

#include "network/http/CurlDownloader.h"
#include "network/http/QLCurl.h"

#include <curl/curl.h>
#include <httplib.h>

#include <thread>

namespace
{
struct CookieServer
{
    CookieServer()
    {
        server.Get ("/login", [] (const httplib::Request&, httplib::Response& response)
        {
            response.set_header ("Set-Cookie", "id=1; Path=/");
            response.set_content ("ok", "text/plain");
        });
        server.Get ("/whoami", [] (const httplib::Request& request, httplib::Response& response)
        {
            response.set_content (request.get_header_value ("Cookie"), "text/plain");
        });
        server.Get ("/data", [] (const httplib::Request&, httplib::Response& response)
        {
            response.set_content (std::string (100000, 'q'), "application/octet-stream");
        });
        // Binding before the thread starts fixes the port that url() needs. The wait below keeps a
        // short test from reaching stop() before the listening loop has begun.
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~CookieServer()
    {
        // stop() must come first: it makes listen_after_bind return, and join() would otherwise
        // wait forever.
        server.stop();
        thread.join();
    }

    std::string url (const char* path) const  { return "http://127.0.0.1:" + std::to_string (port) + path; }

    httplib::Server server;
    std::thread thread;
    int port = 0;
};

/** One GET through a downloader that shares the program's cookies and DNS cache. */
std::string fetchShared (const std::string& url, double* progress = nullptr)
{
    auto memory = std::make_shared<juce::MemoryOutputStream>();
    CurlDownloader downloader (memory);
    auto* handle = static_cast<CURL*> (downloader.handle);
    curl_easy_setopt (handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt (handle, CURLOPT_SHARE, QLCurl::getInstance()->getShareHandle());
    // This option turns on the handle's cookie engine; without it the handle would neither keep
    // the cookie of /login nor send it to /whoami.
    curl_easy_setopt (handle, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, CurlDownloader::writeCallback);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &downloader);
    // libcurl calls the progress function only when NOPROGRESS is 0.
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (handle, CURLOPT_PROGRESSFUNCTION, CurlDownloader::progressCallback);
    curl_easy_setopt (handle, CURLOPT_PROGRESSDATA, &downloader);
    // A failed transfer returns before progress is written, so the caller's starting value stays.
    if (curl_easy_perform (handle) != CURLE_OK)
        return "<failed>";
    if (progress != nullptr)
        *progress = downloader.progress;
    return memory->toString().toStdString();
}

TEST (QLCurl, RequestsShareCookiesThroughTheShareHandle)
{
    auto curl = QLCurl::getInstance();
    ASSERT_NE (curl->getShareHandle(), nullptr);
    CookieServer server;
    EXPECT_EQ (fetchShared (server.url ("/login")), "ok");
    EXPECT_EQ (fetchShared (server.url ("/whoami")), "id=1");
}

TEST (CurlDownloader, WritesTheBodyAndReportsTheFractionDone)
{
    auto curl = QLCurl::getInstance();
    CookieServer server;
    double progress = -1;
    EXPECT_EQ (fetchShared (server.url ("/data"), &progress).size(), 100000u);
    EXPECT_DOUBLE_EQ (progress, 1.0);

    // Without a stream the transfer stops with a write error instead of losing the bytes.
    CurlDownloader downloader (nullptr);
    auto* handle = static_cast<CURL*> (downloader.handle);
    const auto url = server.url ("/data");
    curl_easy_setopt (handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, CurlDownloader::writeCallback);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &downloader);
    // libcurl ends with this code when the write callback reports fewer bytes than it was handed.
    EXPECT_EQ (curl_easy_perform (handle), CURLE_WRITE_ERROR);
}
}
