#pragma once

#include "audition/stream/QLHttpTransfer.h"
#include "scripting/curl/QLLuaCurl.h"

#include <functional>

/**
    Streamed audition's HTTP transfer over QLLuaCurl (blocking, on the reading thread). install()
    makes the decoders open every http path as a CurlAuditioner over one of these; the program
    calls it once at start-up.
*/
class QLLuaCurlHttpTransfer final : public QLHttpTransfer
{
public:
    static void install();

    /** The headers that sign one request of a URL (empty: unsigned). The network library
        installs the program's audition signing at start-up; without it requests go unsigned. */
    using RequestSigner = std::function<juce::StringPairArray (const juce::String& url)>;
    static void setRequestSigner (RequestSigner signer);

    /** Each piece is fetched on the reading thread that asks for it. */
    QLLuaCurlHttpTransfer()  { curl.setAsynchronous (false); }

    /** Opens the GET with the headers of the installed signer. */
    void open (const juce::String& url) override;
    void setTimeout (int seconds) override                { curl.setTimeout (seconds); }
    void setConnectTimeout (int seconds) override         { curl.setConnectTimeout (seconds); }
    void setAcceptAnyEncoding (bool shouldAccept) override { curl.setAcceptAnyEncoding (shouldAccept); }
    void setOutputStream (juce::OutputStream* stream) override  { curl.setOutputStream (stream); }
    void setRange (juce::int64 first, juce::int64 last) override { curl.setRange (first, last); }
    void setHeadersFunction (std::function<void()> f) override;
    void setErrorFunction (std::function<void (int)> f) override;
    void perform() override                               { curl.start ({}); }
    void cancel() override                                { curl.cancel(); }

    int getResponseCode() const override                  { return curl.getResponseCode(); }
    double getContentLength() const override              { return curl.getContentLength(); }
    juce::String getEffectiveURL() const override         { return curl.getEffectiveURL(); }
    juce::CriticalSection& getDataLock() override         { return curl.getDataLock(); }

    int getTimeout() const noexcept                       { return curl.getTimeout(); }
    int getConnectTimeout() const noexcept                { return curl.getConnectTimeout(); }

private:
    QLLuaCurl curl;
};
