#include "waveform/pathhash/QLPathHash.h"

#include <openssl/evp.h>

#include <memory>

namespace
{
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)>;

juce::String hexOf (const unsigned char* digest, unsigned int length)
{
    return juce::String::toHexString (digest, (int) length, 0);
}

/** The digest fetched once: EVP_sha1() alone makes OpenSSL look the algorithm up again at each
    use, under a lock that threads hashing at once (a scan's pool) queue for. */
const EVP_MD* sha1Algorithm()
{
    static const EVP_MD* const fetched = EVP_MD_fetch (nullptr, "SHA1", nullptr);
    return fetched != nullptr ? fetched : EVP_sha1();
}

template <typename Feed>
juce::String sha1Of (Feed&& feed)
{
    DigestContext context (EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;

    if (context == nullptr || EVP_DigestInit_ex (context.get(), sha1Algorithm(), nullptr) != 1)
        return {};

    feed ([&] (const void* data, size_t numBytes) { EVP_DigestUpdate (context.get(), data, numBytes); });

    if (EVP_DigestFinal_ex (context.get(), digest, &length) != 1)
        return {};

    return hexOf (digest, length);
}
} // namespace

juce::String sha1Digest (const void* data, size_t numBytes)
{
    return sha1Of ([&] (auto&& update) { if (numBytes > 0) update (data, numBytes); });
}

juce::String sha1OfString (const juce::String& text)
{
    return sha1Digest (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String sha1OfMemoryBlock (const juce::MemoryBlock& block)
{
    // No bytes, no picture: artwork hashes treat the empty text as "nothing to store".
    if (block.isEmpty())
        return {};
    return sha1Digest (block.getData(), block.getSize());
}

juce::String sha1OfStream (juce::InputStream& stream)
{
    return sha1Of ([&] (auto&& update)
    {
        char chunk[2048];

        for (int got; (got = stream.read (chunk, (int) sizeof (chunk))) > 0;)
            update (chunk, (size_t) got);
    });
}

juce::String sha1OfFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    return sha1OfStream (stream);
}
