#include "network/services/QLSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

juce::String hmacSha256Base64 (const void* data, size_t size, const juce::String& key)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    const auto keyText = key.toStdString();

    if (HMAC (EVP_sha256(), keyText.data(), (int) keyText.size(), static_cast<const unsigned char*> (data), size,
              digest, &digestSize) == nullptr)
        return {};

    return juce::Base64::toBase64 (digest, digestSize);
}

juce::String hmacSha256Base64 (const juce::MemoryBlock& data, const juce::String& key)
{
    return hmacSha256Base64 (data.getData(), data.getSize(), key);
}
