#include "foundation/crypto/QLAESCrypt.h"

#include <openssl/evp.h>

namespace
{
constexpr int readBlockSize = 2048;

// The salt (two 32-bit little-endian words) must stay the same for as long as files
// enciphered with it are to be read.
const unsigned char salt[8] = { 0xe1, 0x96, 0x3c, 0x5a, 0xb8, 0x42, 0x7f, 0x0d };

struct CipherContext
{
    CipherContext() : ctx (EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { EVP_CIPHER_CTX_free (ctx); }
    EVP_CIPHER_CTX* ctx;
};

juce::Result runCipher (const juce::String& password, juce::InputStream& input, juce::OutputStream& output, bool encrypt)
{
    CipherContext context;
    if (context.ctx == nullptr)
        return juce::Result::fail ("EVP_CIPHER_CTX_new failed");

    unsigned char key[EVP_MAX_KEY_LENGTH], iv[EVP_MAX_IV_LENGTH];
    const auto* pw = password.toRawUTF8();
    if (EVP_BytesToKey (EVP_aes_128_cbc(), EVP_sha1(), salt, reinterpret_cast<const unsigned char*> (pw),
                        (int) std::strlen (pw), 5, key, iv) <= 0)
        return juce::Result::fail ("EVP_BytesToKey failed");

    const int started = encrypt ? EVP_EncryptInit_ex (context.ctx, EVP_aes_128_cbc(), nullptr, key, iv)
                                : EVP_DecryptInit_ex (context.ctx, EVP_aes_128_cbc(), nullptr, key, iv);
    if (started != 1)
        return juce::Result::fail (encrypt ? "EVP_EncryptInit failed" : "EVP_DecryptInit failure");

    juce::HeapBlock<unsigned char> in (readBlockSize), out (readBlockSize + 16);
    auto result = juce::Result::ok();

    while (! input.isExhausted())
    {
        const int got = input.read (in.get(), readBlockSize);
        if (got <= 0)
        {
            // A stream that says it has more but yields nothing would spin here for ever.
            result = juce::Result::fail ("Read failed before the end of the stream");
            break;
        }

        int produced = 0;
        const int updated = encrypt ? EVP_EncryptUpdate (context.ctx, out.get(), &produced, in.get(), got)
                                    : EVP_DecryptUpdate (context.ctx, out.get(), &produced, in.get(), got);
        if (updated != 1)
        {
            result = juce::Result::fail (encrypt ? "EVP_EncryptUpdate failed" : "EVP_DecryptUpdate failure");
            break;
        }

        if (produced > 0 && ! output.write (out.get(), (size_t) produced))
            jassertfalse;
    }

    if (result.wasOk())
    {
        int produced = 0;
        const int finished = encrypt ? EVP_EncryptFinal_ex (context.ctx, out.get(), &produced)
                                     : EVP_DecryptFinal_ex (context.ctx, out.get(), &produced);
        if (finished != 1)
            result = juce::Result::fail (encrypt ? "EVP_EncryptFinal failed" : "EVP_DecryptFinal failure");
        else if (produced > 0 && ! output.write (out.get(), (size_t) produced))
            jassertfalse;
    }

    output.flush();
    return result;
}

juce::Result runOnBlock (const juce::String& password, juce::MemoryBlock& block, bool encrypt)
{
    juce::MemoryInputStream input (block, false);
    juce::MemoryBlock result;
    {
        juce::MemoryOutputStream output (result, false);
        auto r = runCipher (password, input, output, encrypt);
        if (r.failed())
            return r;
    }
    block = std::move (result);
    return juce::Result::ok();
}
}

namespace QLAESCrypt
{
juce::Result encryptStream (const juce::String& password, juce::InputStream& input, juce::OutputStream& output)
{
    return runCipher (password, input, output, true);
}

juce::Result decryptStream (const juce::String& password, juce::InputStream& input, juce::OutputStream& output)
{
    return runCipher (password, input, output, false);
}

juce::Result encryptMemoryBlock (const juce::String& password, juce::MemoryBlock& block)
{
    return runOnBlock (password, block, true);
}

juce::Result decryptMemoryBlock (const juce::String& password, juce::MemoryBlock& block)
{
    return runOnBlock (password, block, false);
}

juce::Result encryptString (const juce::String& password, const juce::String& text, juce::MemoryBlock& out)
{
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    auto r = runOnBlock (password, block, true);
    if (r.wasOk())
        out = std::move (block);
    return r;
}
}
