/*
 * Signs data with HMAC-SHA256, stores and reads back enciphered settings, compares secrets and
 * makes random hex text, with OpenSSL doing the hashing and random bytes. encodeSecureSetting
 * stores a hash of the plain value beside the enciphered one, and decodeSecureSetting relies on it
 * to tell a correct decryption from a wrong one.
 */
#include "network/services/QLSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "foundation/crypto/JUCEBlowFish.h"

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

namespace
{
juce::String qlSignatureSha1Hex (const juce::String& text)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    const auto utf8 = text.toStdString();
    SHA1 (reinterpret_cast<const unsigned char*> (utf8.data()), utf8.size(), digest);
    // Group size 0 puts no spaces between the bytes, so 20 bytes give exactly 40 characters.
    return juce::String::toHexString (digest, SHA_DIGEST_LENGTH, 0);
}
}

// Returns the info tree itself, while decodeSecureSetting takes its parent and reads child 0, so
// the caller must add the result to a holder first.
juce::ValueTree QLSignature::encodeSecureSetting (const juce::String& value, const juce::String& key)
{
    if (value.isEmpty())
        return {};

    juce::ValueTree info ("info");
    info.setProperty ("hash", qlSignatureSha1Hex (value), nullptr);
    info.setProperty ("enc", JUCEBlowFish::encryptStringToBase64 (value, JUCEBlowFish::Key (key)), nullptr);
    return info;
}

juce::String QLSignature::decodeSecureSetting (const juce::ValueTree& holder, const juce::String& key)
{
    if (! holder.isValid() || holder.getNumChildren() == 0)
        return {};

    const auto info = holder.getChild (0);
    const auto plain = JUCEBlowFish::decryptBase64ToString (info.getProperty ("enc").toString(), JUCEBlowFish::Key (key));

    // Deciphering with a wrong key yields some other text, and only this comparison reveals it.
    if (qlSignatureSha1Hex (plain) != info.getProperty ("hash").toString())
    {
        juce::Logger::writeToLog ("s3 secret error: hash does not equal");
        return {};
    }

    return plain;
}

bool QLSignature::secretsEqual (const juce::String& a, const juce::String& b)
{
    unsigned char digestA[SHA256_DIGEST_LENGTH], digestB[SHA256_DIGEST_LENGTH];
    const auto textA = a.toStdString(), textB = b.toStdString();
    // CRYPTO_memcmp needs two buffers of one length. Hashing gives 32 bytes for secrets of
    // whatever length, so the lengths need no separate comparison.
    SHA256 (reinterpret_cast<const unsigned char*> (textA.data()), textA.size(), digestA);
    SHA256 (reinterpret_cast<const unsigned char*> (textB.data()), textB.size(), digestB);
    return CRYPTO_memcmp (digestA, digestB, SHA256_DIGEST_LENGTH) == 0;
}

juce::String QLSignature::randomHex (int byteCount)
{
    juce::HeapBlock<unsigned char> bytes ((size_t) byteCount);
    if (byteCount <= 0 || RAND_bytes (bytes.get(), byteCount) != 1)
        return {};
    // Two characters per byte: a byteCount of 16 gives 32 characters.
    return juce::String::toHexString (bytes.get(), byteCount, 0);
}
