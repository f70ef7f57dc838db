#pragma once

#include "QLJuce.h"

/** Keeps the HTTP client library (libcurl) initialised for the whole run and owns the one share
    object through which every request of the program shares cookies and the DNS cache: the
    application object holds a counted reference from start-up to its end, and every HTTP user
    takes one while it works. The first reference initialises the library and logs "Curl
    Version:" and "SSL Version:"; the last cleans it up. A failed initialisation throws its
    CURLcode. The global is not locked: its first use is on the message thread during start-up.
    (OpenSSL 3 locks itself, so no OpenSSL lock callbacks are installed.) */
class QLCurl : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLCurl>;

    static Ptr getInstance();
    ~QLCurl() override;

    /** The libcurl share handle (a CURLSH*), for CURLOPT_SHARE on every easy handle. Its lock
        callbacks guard the share, cookie and DNS data with one critical section each, so
        requests on different threads may use it at once. */
    void* getShareHandle() const noexcept  { return share; }

private:
    QLCurl();
    void* share = nullptr;
    JUCE_DECLARE_NON_COPYABLE (QLCurl)
};
