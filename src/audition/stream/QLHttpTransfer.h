#pragma once

#include "QLJuce.h"

#include <functional>

/**
    What streamed audition needs of an HTTP transfer: one handle reused for a series of blocking
    range requests, each writing its body into a stream of the caller's. The Lua scripting
    subsystem implements it over its libcurl transfer and installs the stream factory of remote
    files at start-up; tests may give their own.
*/
class QLHttpTransfer
{
public:
    virtual ~QLHttpTransfer() = default;

    /** Resets the handle to a GET of the URL with its fixed options. */
    virtual void open (const juce::String& url) = 0;
    virtual void setTimeout (int seconds) = 0;
    virtual void setConnectTimeout (int seconds) = 0;
    virtual void setAcceptAnyEncoding (bool shouldAccept) = 0;
    virtual void setOutputStream (juce::OutputStream* stream) = 0;
    virtual void setRange (juce::int64 first, juce::int64 last) = 0;
    /** Called with the transfer once the response headers are complete. */
    virtual void setHeadersFunction (std::function<void()> f) = 0;
    /** Called with the failure's code (22 for an HTTP status above 399). */
    virtual void setErrorFunction (std::function<void (int)> f) = 0;
    /** Runs the request to its end on the calling thread. */
    virtual void perform() = 0;
    virtual void cancel() = 0;

    virtual int getResponseCode() const = 0;
    /** The whole resource's size as the response gives it; -1 when unknown. */
    virtual double getContentLength() const = 0;
    virtual juce::String getEffectiveURL() const = 0;
    /** Held while the body is written into the output stream. */
    virtual juce::CriticalSection& getDataLock() = 0;
};
