#pragma once

#include "QLJuce.h"

#include <memory>

/** One download over libcurl into an output stream, broadcasting its progress (a change message
    on the message thread) as it goes. The owner sets the easy handle's URL and options, installs
    the two callbacks with the downloader as their user data, and performs the transfer; the
    downloader owns the handle and cleans it up. */
class CurlDownloader : public juce::ChangeBroadcaster
{
public:
    CurlDownloader (std::shared_ptr<juce::OutputStream> outputStream);
    ~CurlDownloader() override;

    /** CURLOPT_WRITEFUNCTION: the bytes go to the stream; a stream that refuses them (or none)
        aborts the transfer with a write error. */
    static size_t writeCallback (char* data, size_t size, size_t count, void* downloader);
    /** CURLOPT_PROGRESSFUNCTION: records the fraction done and broadcasts it; never aborts. */
    static int progressCallback (void* downloader, double totalToDownload, double downloaded, double, double);

    double progress = 0.0;
    std::shared_ptr<juce::OutputStream> output;
    void* handle = nullptr;   // the CURL easy handle

    JUCE_DECLARE_NON_COPYABLE (CurlDownloader)
};
