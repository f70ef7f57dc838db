#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

#include <atomic>
#include <memory>
#include <thread>

/**
    One HTTP request over libcurl, as scripts and the application controller make them: open a
    URL, set the time-outs, optionally a POST body, then start it on the calling thread or, when
    asynchronous, on a thread of its own. The completion callback gets true when the transfer
    finished with an HTTP status below 400, false for a failed connection or an error status; it
    runs on the thread that did the transfer (the caller's, or the request's own), so callers
    that touch the user interface post from it to the message thread.

    The owner keeps the object alive until the request is done. The destructor aborts a running
    asynchronous transfer (its completion then reports a failure) and waits for its thread, so
    deleting a request never hangs on a server that accepted the connection but does not answer.

    Native callers that stream a body (such as ranged audition of remote files) point the body at
    an output stream of their own, ask for a byte range, and may be told of the response headers
    as soon as they are complete and of a failure by its code (libcurl's, or 22 for an HTTP
    status above 399). The body is written under the data lock, which readers of that stream
    take too.
*/
class QLLuaCurl
{
public:
    using Completion = boost::function<void (bool succeeded)>;
    using ErrorFunction = boost::function<void (int code)>;
    using HeadersFunction = boost::function<void (QLLuaCurl& transfer)>;

    QLLuaCurl();
    ~QLLuaCurl();

    /** Resets the request to a GET of the URL with the fixed options (redirects followed). */
    void open (const juce::String& url);
    void setConnectTimeout (int seconds)  { connectTimeout = seconds; }
    void setTimeout (int seconds)         { timeout = seconds; }
    int getTimeout() const noexcept         { return timeout; }
    int getConnectTimeout() const noexcept  { return connectTimeout; }
    void setAsynchronous (bool shouldRunOnOwnThread)  { asynchronous = shouldRunOnOwnThread; }
    /** Appends to the body, which makes the request a POST. */
    void setPostData (const juce::String& text)  { postData << text; }

    /** Called with libcurl's code, or 22 for an HTTP status above 399; when set, a failed
        transfer calls it in place of the completion. */
    void setErrorFunction (ErrorFunction f)      { errorFunction = std::move (f); }
    /** Called on the transfer's thread once each response's headers are complete. */
    void setHeadersFunction (HeadersFunction f)  { headersFunction = std::move (f); }

    /** The stream that receives the body (not owned; null: the internal response buffer). A
        refused write aborts the transfer. Kept across open. */
    void setOutputStream (juce::OutputStream* stream);
    /** Asks for bytes first ... last; last 0 or less leaves the end open. Cleared by open. */
    void setRange (juce::int64 first, juce::int64 last);
    /** Whether the request asks for any content encoding the library can decode (on by default).
        Callers that count bytes of the stored file switch it off. */
    void setAcceptAnyEncoding (bool shouldAccept)  { acceptAnyEncoding = shouldAccept; }

    /** The expected size of the whole resource: the number after the last "/" of a
        Content-Range header (after its last "-" without one) when the response has a body,
        otherwise its Content-Length; -1 when unknown. */
    double getContentLength() const;
    juce::String getResponseHeader (const juce::String& name) const;

    /** Stops a running transfer, waits for it to end and drops the response. */
    void cancel();

    /** Held while the body is written into the output stream. */
    juce::CriticalSection& getDataLock() noexcept  { return dataLock; }

    /** Runs the request. False when a transfer is already running or nothing was opened. */
    bool start (Completion completion);

    /** Blocks until an asynchronous transfer has ended (at once when none runs). */
    void waitForCompletion();
    bool isRunning() const noexcept  { return running; }

    int getResponseCode() const noexcept  { return responseCode; }
    juce::String getResponseText() const;
    juce::String getErrorText() const;
    juce::String getEffectiveURL() const;

private:
    void perform (Completion completion);
    static size_t writeBody (char* data, size_t size, size_t count, void* self);
    static size_t receiveHeader (char* data, size_t size, size_t count, void* self);

    ErrorFunction errorFunction;
    HeadersFunction headersFunction;
    juce::OutputStream* outputStream = nullptr;
    juce::String range;
    bool acceptAnyEncoding = true;
    juce::StringPairArray responseHeaders { false };
    void* activeHandle = nullptr;
    juce::MemoryBlock* activeBody = nullptr;
    juce::CriticalSection dataLock;

    juce::String url, postData, effectiveURL, errorText;
    juce::MemoryBlock response;
    int connectTimeout = 0, timeout = 0;
    bool asynchronous = false;
    std::atomic<bool> running { false };
    std::atomic<int> responseCode { 0 };
    std::atomic<bool> abortRequested { false };
    std::thread worker;
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (QLLuaCurl)
};
