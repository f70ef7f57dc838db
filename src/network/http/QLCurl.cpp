/*
 * Sets up libcurl with a share handle for cookies and DNS data, guarded by lock callbacks that
 * libcurl calls around each access. The global pointer holds no reference of its own, so the last
 * Ptr to go destroys the object, and a later getInstance builds a new one.
 */
#include "network/http/QLCurl.h"
#include "platform/text/QLUTF8Text.h"

#include <curl/curl.h>

namespace
{
QLCurl* qlCurlInstance = nullptr;

// One lock per kind of shared data (share 1, cookie 2, DNS 3); made on first use and kept for
// the rest of the process, so a transfer finishing during shut-down never meets a freed lock.
juce::CriticalSection& qlCurlShareLock (curl_lock_data data)
{
    static juce::CriticalSection* locks = new juce::CriticalSection[3];
    // The kinds count from 1, the array from 0: DNS, 3, uses element 2.
    return locks[(int) data - 1];
}

bool qlCurlIsSharedKind (curl_lock_data data)
{
    return data == CURL_LOCK_DATA_SHARE || data == CURL_LOCK_DATA_COOKIE || data == CURL_LOCK_DATA_DNS;
}

void qlCurlLock (CURL*, curl_lock_data data, curl_lock_access, void*)
{
    if (qlCurlIsSharedKind (data))
        qlCurlShareLock (data).enter();
}

void qlCurlUnlock (CURL*, curl_lock_data data, void*)
{
    // Must accept the same kinds as qlCurlLock, or enter and exit would no longer pair up.
    if (qlCurlIsSharedKind (data))
        qlCurlShareLock (data).exit();
}
}

QLCurl::Ptr QLCurl::getInstance()
{
    if (qlCurlInstance == nullptr)
        qlCurlInstance = new QLCurl();

    return Ptr (qlCurlInstance);
}

QLCurl::QLCurl()
{
    auto result = curl_global_init (CURL_GLOBAL_ALL);

    if (result != CURLE_OK)
    {
        jassertfalse;
        // The global pointer is still null here, so the next getInstance tries again.
        throw result;
    }

    if (auto* handle = curl_share_init())
    {
        curl_share_setopt (handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt (handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt (handle, CURLSHOPT_LOCKFUNC, qlCurlLock);
        curl_share_setopt (handle, CURLSHOPT_UNLOCKFUNC, qlCurlUnlock);
        share = handle;
    }

    auto* info = curl_version_info (CURLVERSION_NOW);
    juce::Logger::writeToLog ("Curl Version:" + QLUTF8Text::toString (info != nullptr ? info->version : nullptr));
    juce::Logger::writeToLog ("SSL Version:" + QLUTF8Text::toString (info != nullptr ? info->ssl_version : nullptr));
}

QLCurl::~QLCurl()
{
    // The share goes before the global clean-up, which ends libcurl's use.
    if (share != nullptr)
        curl_share_cleanup (static_cast<CURLSH*> (share));

    curl_global_cleanup();

    if (qlCurlInstance == this)
        qlCurlInstance = nullptr;
}
