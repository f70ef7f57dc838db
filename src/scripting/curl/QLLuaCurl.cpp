#include "scripting/curl/QLLuaCurl.h"

#include <curl/curl.h>

namespace
{
// Bodies of 50 MiB or more are not kept as text.
constexpr size_t qlCurlTextLimit = 50u * 1024u * 1024u;

// A non-zero answer makes libcurl stop the transfer with CURLE_ABORTED_BY_CALLBACK.
int qlCurlProgress (void* abortFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*> (abortFlag)->load() ? 1 : 0;
}

struct QLCurlGlobal
{
    QLCurlGlobal()  { curl_global_init (CURL_GLOBAL_DEFAULT); }
};
}

QLLuaCurl::QLLuaCurl()
{
    // curl_global_init is not thread-safe on older libcurl: done once, before the first handle.
    static QLCurlGlobal global;
}

QLLuaCurl::~QLLuaCurl()
{
    abortRequested = true;
    waitForCompletion();
}



void QLLuaCurl::open (const juce::String& address)
{
    waitForCompletion();
    const juce::ScopedLock sl (lock);
    url = address;
    postData.clear();
    range.clear();
    responseHeaders.clear();
    response.reset();
    effectiveURL.clear();
    errorText.clear();
    responseCode = 0;
}

bool QLLuaCurl::start (Completion completion)
{
    if (url.isEmpty() || running.exchange (true))
        return false;
    abortRequested = false;

    if (worker.joinable())
        worker.join();

    if (asynchronous)
        worker = std::thread ([this, completion] { perform (completion); });
    else
        perform (completion);

    return true;
}

void QLLuaCurl::waitForCompletion()
{
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
}

void QLLuaCurl::perform (Completion completion)
{
    juce::String address, body, byteRange;
    {
        const juce::ScopedLock sl (lock);
        address = url;
        body = postData;
        byteRange = range;
        responseHeaders.clear();
    }

    juce::MemoryBlock received;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    long status = 0;
    CURLcode result = CURLE_FAILED_INIT;
    juce::String finalURL;

    if (auto* handle = curl_easy_init())
    {
        const auto urlText = address.toStdString();
        const auto bodyText = body.toStdString();

        curl_easy_setopt (handle, CURLOPT_URL, urlText.c_str());
        curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (handle, CURLOPT_ERRORBUFFER, errorBuffer);
        activeHandle = handle;
        activeBody = &received;
        curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt (handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, receiveHeader);
        curl_easy_setopt (handle, CURLOPT_HEADERDATA, this);
        const auto rangeText = byteRange.toStdString();
        if (rangeText.size() > 0)
            curl_easy_setopt (handle, CURLOPT_RANGE, rangeText.c_str());
        if (acceptAnyEncoding)
            curl_easy_setopt (handle, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, qlCurlProgress);
        curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &abortRequested);

        if (connectTimeout > 0)
            curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT, (long) connectTimeout);
        if (timeout > 0)
            curl_easy_setopt (handle, CURLOPT_TIMEOUT, (long) timeout);

        if (bodyText.size() > 0)
        {
            curl_easy_setopt (handle, CURLOPT_POSTFIELDS, bodyText.c_str());
            curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE, (long) bodyText.size());
        }

        result = curl_easy_perform (handle);
        curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);

        char* effective = nullptr;
        if (curl_easy_getinfo (handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
            finalURL = juce::String::fromUTF8 (effective);

        activeHandle = nullptr;
        activeBody = nullptr;
        curl_easy_cleanup (handle);
    }

    {
        const juce::ScopedLock sl (lock);
        response = std::move (received);
        effectiveURL = finalURL;
        errorText = result == CURLE_OK ? juce::String() : juce::String::fromUTF8 (errorBuffer[0] != 0 ? errorBuffer : curl_easy_strerror (result));
    }

    responseCode = (int) status;
    const bool succeeded = result == CURLE_OK && status > 0 && status < 400;
    running = false;

    if (! succeeded && errorFunction)
    {
        if (result != CURLE_OK)
        {
            errorFunction ((int) result);
        }
        else
        {
            juce::Logger::writeToLog (juce::String::formatted ("Curl Status Code:%i", (int) status));
            errorFunction (22);
        }
        return;
    }

    if (completion)
        completion (succeeded);
}

size_t QLLuaCurl::writeBody (char* data, size_t size, size_t count, void* self)
{
    auto& transfer = *static_cast<QLLuaCurl*> (self);
    const auto bytes = size * count;
    const juce::ScopedLock sl (transfer.dataLock);
    if (transfer.outputStream != nullptr)
        return transfer.outputStream->write (data, bytes) ? bytes : 0;   // 0 aborts the transfer
    transfer.activeBody->append (data, bytes);
    return bytes;
}

size_t QLLuaCurl::receiveHeader (char* data, size_t size, size_t count, void* self)
{
    auto& transfer = *static_cast<QLLuaCurl*> (self);
    const auto bytes = size * count;
    const auto line = juce::String::fromUTF8 (data, (int) bytes).trim();

    if (line.isEmpty())
    {
        // The blank line: this response's headers are complete. A redirect or an interim answer
        // starts a new block, whose headers replace these.
        long status = 0;
        curl_easy_getinfo (transfer.activeHandle, CURLINFO_RESPONSE_CODE, &status);
        transfer.responseCode = (int) status;
        if (status >= 200 && transfer.headersFunction)
            transfer.headersFunction (transfer);
    }
    else if (line.startsWithIgnoreCase ("HTTP/"))
    {
        const juce::ScopedLock sl (transfer.lock);
        transfer.responseHeaders.clear();
    }
    else if (line.containsChar (':'))
    {
        const juce::ScopedLock sl (transfer.lock);
        transfer.responseHeaders.set (line.upToFirstOccurrenceOf (":", false, false).trim(),
                                      line.fromFirstOccurrenceOf (":", false, false).trim());
    }
    return bytes;
}

void QLLuaCurl::setOutputStream (juce::OutputStream* stream)
{
    const juce::ScopedLock sl (dataLock);
    outputStream = stream;
}

void QLLuaCurl::setRange (juce::int64 first, juce::int64 last)
{
    const juce::ScopedLock sl (lock);
    range = juce::String (first) + "-" + (last > 0 ? juce::String (last) : juce::String());
}

juce::String QLLuaCurl::getResponseHeader (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    return responseHeaders.getValue (name, {});
}

double QLLuaCurl::getContentLength() const
{
    const auto lengthText = getResponseHeader ("Content-Length");
    const double length = lengthText.isEmpty() ? -1.0 : (double) lengthText.getLargeIntValue();
    const auto contentRange = getResponseHeader ("Content-Range");
    if (length != 0.0 && contentRange.isNotEmpty())
    {
        const auto total = contentRange.containsChar ('/') ? contentRange.fromLastOccurrenceOf ("/", false, false)
                                                           : contentRange.fromLastOccurrenceOf ("-", false, false);
        if (total.trim().containsOnly ("0123456789") && total.trim().isNotEmpty())
            return (double) total.trim().getLargeIntValue();
    }
    return length;
}

void QLLuaCurl::cancel()
{
    abortRequested = true;
    while (running && asynchronous)
        juce::Thread::sleep (2);
    waitForCompletion();
    const juce::ScopedLock sl (lock);
    response.reset();
}

juce::String QLLuaCurl::getResponseText() const
{
    const juce::ScopedLock sl (lock);
    return response.getSize() >= qlCurlTextLimit ? juce::String() : response.toString();
}

juce::String QLLuaCurl::getErrorText() const
{
    const juce::ScopedLock sl (lock);
    return errorText;
}

juce::String QLLuaCurl::getEffectiveURL() const
{
    const juce::ScopedLock sl (lock);
    return effectiveURL;
}
