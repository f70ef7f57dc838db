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
*/
class QLLuaCurl
{
public:
    using Completion = boost::function<void (bool succeeded)>;

    QLLuaCurl();
    ~QLLuaCurl();

    /** Resets the request to a GET of the URL with the fixed options (redirects followed). */
    void open (const juce::String& url);
    void setConnectTimeout (int seconds)  { connectTimeout = seconds; }
    void setTimeout (int seconds)         { timeout = seconds; }
    void setAsynchronous (bool shouldRunOnOwnThread)  { asynchronous = shouldRunOnOwnThread; }
    /** Appends to the body, which makes the request a POST. */
    void setPostData (const juce::String& text)  { postData << text; }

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
