#include "network/services/QLCurl.h"

#include <curl/curl.h>

namespace
{
QLCurl* qlCurlInstance = nullptr;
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
        throw result;

    auto* info = curl_version_info (CURLVERSION_NOW);
    juce::Logger::writeToLog ("Curl Version:" + juce::String (info != nullptr ? info->version : ""));
    juce::Logger::writeToLog ("SSL Version:" + juce::String (info != nullptr && info->ssl_version != nullptr ? info->ssl_version : ""));
}

QLCurl::~QLCurl()
{
    curl_global_cleanup();

    if (qlCurlInstance == this)
        qlCurlInstance = nullptr;
}
