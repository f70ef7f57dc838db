#include "scripting/curl/QLLuaCurl.h"

#include <curl/curl.h>

namespace
{
// Bodies of 50 MiB or more are not kept as text.
constexpr size_t qlCurlTextLimit = 50u * 1024u * 1024u;

size_t qlCurlAppendBody (char* data, size_t size, size_t count, void* target)
{
    static_cast<juce::MemoryBlock*> (target)->append (data, size * count);
    return size * count;
}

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
    response.reset();
    effectiveURL.clear();
    errorText.clear();
    responseCode = 0;
}

bool QLLuaCurl::start (Completion completion)
{
    if (url.isEmpty() || running.exchange (true))
        return false;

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
    juce::String address, body;
    {
        const juce::ScopedLock sl (lock);
        address = url;
        body = postData;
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
        curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, qlCurlAppendBody);
        curl_easy_setopt (handle, CURLOPT_WRITEDATA, &received);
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

    if (completion)
        completion (succeeded);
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
