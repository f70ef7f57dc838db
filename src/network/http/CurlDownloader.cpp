/*
 * Passes the bytes libcurl receives to a stream and publishes the fraction done, both through
 * static callbacks that find their downloader in the user-data pointer.
 */
#include "network/http/CurlDownloader.h"

#include <curl/curl.h>

CurlDownloader::CurlDownloader (std::shared_ptr<juce::OutputStream> outputStream)
    : output (std::move (outputStream)), handle (curl_easy_init())
{
}

CurlDownloader::~CurlDownloader()
{
    if (handle != nullptr)
        curl_easy_cleanup (static_cast<CURL*> (handle));
    output.reset();
}

size_t CurlDownloader::writeCallback (char* data, size_t size, size_t count, void* userData)
{
    auto* downloader = static_cast<CurlDownloader*> (userData);
    jassert (downloader != nullptr);
    // libcurl stops a transfer when the count returned differs from the count offered.
    if (downloader == nullptr || downloader->output == nullptr)
        return (size_t) -1;

    const auto n = size * count;
    // An empty block succeeds without touching the stream, since 0 is then the full count.
    if (n == 0 || downloader->output->write (data, n))
        return n;
    return (size_t) -1;
}

int CurlDownloader::progressCallback (void* userData, double totalToDownload, double downloaded, double, double)
{
    auto* downloader = static_cast<CurlDownloader*> (userData);
    jassert (downloader != nullptr);
    if (downloader == nullptr)
        return 0;

    // Before the server names the length the fraction is unknown; report none rather than NaN.
    downloader->progress = totalToDownload > 0 ? downloaded / totalToDownload : 0.0;
    downloader->sendChangeMessage();
    // Any other value would make libcurl abort.
    return 0;
}
