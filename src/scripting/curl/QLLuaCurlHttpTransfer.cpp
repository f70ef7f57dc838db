/*
 * Gives the decoders a factory that builds a new transfer inside a CurlAuditioner for each URL,
 * and adds the signer's headers as a transfer opens. The signer is one value shared by the whole
 * process and read here without a lock, so it must be set before any thread opens a URL.
 */
#include "scripting/curl/QLLuaCurlHttpTransfer.h"

#include "audition/decoders/QTManager.h"
#include "audition/stream/CurlAuditioner.h"

void QLLuaCurlHttpTransfer::install()
{
    QTManager::setHttpStreamFactory ([] (const juce::String& url) -> std::unique_ptr<juce::InputStream>
    {
        return std::make_unique<CurlAuditioner> (url, std::make_unique<QLLuaCurlHttpTransfer>());
    });
}

namespace
{
QLLuaCurlHttpTransfer::RequestSigner& requestSigner()
{
    static QLLuaCurlHttpTransfer::RequestSigner signer;
    return signer;
}
}

void QLLuaCurlHttpTransfer::setRequestSigner (RequestSigner signer)
{
    requestSigner() = std::move (signer);
}

void QLLuaCurlHttpTransfer::open (const juce::String& url)
{
    curl.open (url);
    const auto& signer = requestSigner();
    if (! signer)
        return;
    // Every piece is a request of its own, signed with its own date.
    const auto headers = signer (url);
    for (int i = 0; i < headers.size(); ++i)
        curl.setRequestHeader (headers.getAllKeys()[i], headers.getAllValues()[i]);
}

void QLLuaCurlHttpTransfer::setHeadersFunction (std::function<void()> f)
{
    // An empty f is allowed: the check inside the lambda keeps the notification from throwing
    // std::bad_function_call.
    curl.setHeadersFunction ([f] (QLLuaCurl&) { if (f) f(); });
}

void QLLuaCurlHttpTransfer::setErrorFunction (std::function<void (int)> f)
{
    curl.setErrorFunction ([f] (int code) { if (f) f (code); });
}
