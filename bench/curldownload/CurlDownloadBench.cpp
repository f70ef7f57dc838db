// Downloads 100 MB from a loopback server through QLLuaCurl, into its response block and into a
// caller's stream, beside bare libcurl transfers of the same URL: into a buffer made ready before
// the clock starts (the limit) and into one allocated as the transfer starts (what any transfer
// into fresh memory pays for first touching its pages). Prints the best of several rounds of
// each and the ratios to the bare transfers.
// Run pinned: taskset -c 0-1 build/bench/curldownload/bench_curldownload

#include "QLJuce.h"

#include "network/http/QLCurl.h"
#include "scripting/curl/QLLuaCurl.h"

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr size_t benchBodySize = 100u * 1000u * 1000u;
constexpr int benchRounds = 7;

/** Serves the body from one buffer, in pieces, so the server copies nothing per request. */
class BenchServer
{
public:
    BenchServer() : body (benchBodySize)
    {
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = (char) ((i * 7) % 251);
        server.Get ("/file", [this] (const httplib::Request&, httplib::Response& response)
        {
            response.set_content_provider (body.size(), "application/octet-stream",
                                           [this] (size_t offset, size_t length, httplib::DataSink& sink)
                                           {
                                               return sink.write (body.data() + offset, std::min (length, (size_t) 1 << 16));
                                           });
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~BenchServer()
    {
        server.stop();
        thread.join();
    }

    std::string url() const  { return "http://127.0.0.1:" + std::to_string (port) + "/file"; }

    std::vector<char> body;

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

/** A stream that keeps only the count of what it was given, as a file or socket sink would. */
class CountingStream : public juce::OutputStream
{
public:
    bool write (const void*, size_t bytes) override  { count += bytes; return true; }
    void flush() override {}
    juce::int64 getPosition() override               { return (juce::int64) count; }
    bool setPosition (juce::int64) override          { return false; }

    size_t count = 0;
};

struct BareTarget
{
    std::vector<char> buffer;
    size_t used = 0;
};

size_t bareWrite (char* data, size_t size, size_t count, void* target)
{
    auto& t = *static_cast<BareTarget*> (target);
    const auto bytes = size * count;
    if (t.used + bytes > t.buffer.size())
        t.buffer.resize (t.used + bytes);
    std::memcpy (t.buffer.data() + t.used, data, bytes);
    t.used += bytes;
    return bytes;
}

double seconds (std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - since).count();
}

double bareTransfer (const std::string& url, size_t& received)
{
    BareTarget target;
    target.buffer.resize (benchBodySize);
    auto* handle = curl_easy_init();
    curl_easy_setopt (handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, bareWrite);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    const auto started = std::chrono::steady_clock::now();
    curl_easy_perform (handle);
    const auto elapsed = seconds (started);
    curl_easy_cleanup (handle);
    received = target.used;
    return elapsed;
}

// The same transfer into a buffer of the whole length allocated as it starts, as a caller that
// knows the length would do: the pages are first touched while the body arrives.
double bareAllocatingTransfer (const std::string& url, size_t& received)
{
    struct Target
    {
        std::unique_ptr<char[]> bytes;
        size_t used = 0;
    } target;
    auto write = [] (char* data, size_t size, size_t count, void* t) -> size_t
    {
        auto& into = *static_cast<Target*> (t);
        const auto bytes = size * count;
        if (into.used + bytes > benchBodySize)
            return 0;
        std::memcpy (into.bytes.get() + into.used, data, bytes);
        into.used += bytes;
        return bytes;
    };
    auto* handle = curl_easy_init();
    curl_easy_setopt (handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback> (write));
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    const auto started = std::chrono::steady_clock::now();
    target.bytes.reset (new char[benchBodySize]);
    curl_easy_perform (handle);
    const auto elapsed = seconds (started);
    curl_easy_cleanup (handle);
    received = target.used;
    return elapsed;
}

double requestTransfer (QLLuaCurl& request, const std::string& url, bool intoStream, size_t& received)
{
    CountingStream stream;
    const auto started = std::chrono::steady_clock::now();
    request.open (juce::String (url));
    request.setTimeout (60);
    if (intoStream)
        request.setOutputStream (&stream);
    request.start();
    const auto elapsed = seconds (started);
    received = intoStream ? stream.count : request.getResponseSize();
    return elapsed;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto curlSetup = QLCurl::getInstance();
    BenchServer server;
    const auto url = server.url();

    double bare = 1e9, allocating = 1e9, memory = 1e9, stream = 1e9;
    size_t bareBytes = 0, allocatingBytes = 0, memoryBytes = 0, streamBytes = 0;
    for (int round = 0; round < benchRounds; ++round)
    {
        // The three kinds take turns in each round, so a slow moment of the machine meets all.
        bare = std::min (bare, bareTransfer (url, bareBytes));
        allocating = std::min (allocating, bareAllocatingTransfer (url, allocatingBytes));
        QLLuaCurl request;
        request.setAsynchronous (false);
        memory = std::min (memory, requestTransfer (request, url, false, memoryBytes));
        stream = std::min (stream, requestTransfer (request, url, true, streamBytes));
    }

    if (bareBytes != benchBodySize || allocatingBytes != benchBodySize || memoryBytes != benchBodySize || streamBytes != benchBodySize)
    {
        std::printf ("incomplete transfer: bare %zu, memory %zu, stream %zu of %zu bytes\n",
                     bareBytes, memoryBytes, streamBytes, benchBodySize);
        return 1;
    }

    const double megabytes = (double) benchBodySize / 1e6;
    std::printf ("100 MB from a loopback server, best of %d rounds\n", benchRounds);
    std::printf ("  bare libcurl into a ready buffer   %7.1f ms  %7.0f MB/s\n", bare * 1000.0, megabytes / bare);
    std::printf ("  bare libcurl into a new buffer     %7.1f ms  %7.0f MB/s  ratio %.2f\n", allocating * 1000.0, megabytes / allocating, allocating / bare);
    std::printf ("  QLLuaCurl into its response block  %7.1f ms  %7.0f MB/s  ratio %.2f (%.2f to the new buffer)\n",
                 memory * 1000.0, megabytes / memory, memory / bare, memory / allocating);
    std::printf ("  QLLuaCurl into a caller's stream   %7.1f ms  %7.0f MB/s  ratio %.2f\n", stream * 1000.0, megabytes / stream, stream / bare);
    return 0;
}
