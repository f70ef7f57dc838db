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

void QLLuaCurlHttpTransfer::setHeadersFunction (std::function<void()> f)
{
    curl.setHeadersFunction ([f] (QLLuaCurl&) { if (f) f(); });
}

void QLLuaCurlHttpTransfer::setErrorFunction (std::function<void (int)> f)
{
    curl.setErrorFunction ([f] (int code) { if (f) f (code); });
}
