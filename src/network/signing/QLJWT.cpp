/*
 * Builds JSON Web Tokens and signs them with HMAC or RSA through OpenSSL. A token is made by
 * jwtNew, given an algorithm and key (jwtSetDefaultKey takes the key from the preferences) and
 * filled by jwtAddGrant. jwtEncodeString then joins the encoded header and claims with a dot and
 * appends the signature over exactly that text. jwtFree ends the token's life.
 */
#include "network/signing/QLJWT.h"

#include "app/preferences/QLApplication.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>

#include <memory>

namespace
{
// Turns standard base64 into the URL form that tokens use: the bytes FB FF give "+/8=" and leave
// here as "-_8".
juce::String qlJwtBase64Url (const void* data, size_t size)
{
    return juce::Base64::toBase64 (data, size).replace ("+", "-").replace ("/", "_").removeCharacters ("=");
}

juce::String qlJwtBase64Url (const juce::String& text)
{
    const auto bytes = text.toStdString();
    return qlJwtBase64Url (bytes.data(), bytes.size());
}

const EVP_MD* qlJwtDigest (QLJWT::Algorithm algorithm)
{
    switch (algorithm)
    {
        case QLJWT::Algorithm::HS256: return EVP_sha256();
        case QLJWT::Algorithm::HS384: return EVP_sha384();
        case QLJWT::Algorithm::HS512: return EVP_sha512();
        case QLJWT::Algorithm::RS256: return EVP_sha256();
        case QLJWT::Algorithm::none:  break;
    }
    // Null stands for an algorithm that cannot sign; jwtEncodeString tests for it before it
    // chooses between RSA and HMAC.
    return nullptr;
}
}

const char* QLJWT::jwtAlgorithmName (Algorithm algorithm)
{
    switch (algorithm)
    {
        case Algorithm::HS256: return "HS256";
        case Algorithm::HS384: return "HS384";
        case Algorithm::HS512: return "HS512";
        case Algorithm::RS256: return "RS256";
        case Algorithm::none:  break;
    }
    return "none";
}

juce::String QLJWT::getDefaultKey()
{
    // Read from the preferences at each call, so a changed key reaches the next token that asks
    // for it, while existing tokens keep their copy.
    return QLApplication::getInstance()->v5Prefs.getProperty ("webAPITokenKey").toString();
}

int QLJWT::jwtNew (Token** token)
{
    if (token == nullptr)
    {
        jassertfalse;
        return invalidArgument;
    }

    *token = new Token();
    return 0;
}

int QLJWT::jwtSetDefaultKey (Token* token)
{
    if (token == nullptr)
        return invalidArgument;

    // Clearing also resets the algorithm to none, so it has to come before the two assignments.
    jwtClearKey (token);
    token->algorithm = Algorithm::HS256;
    token->key = getDefaultKey();
    return 0;
}

void QLJWT::jwtClearKey (Token* token)
{
    if (token == nullptr)
        return;

    token->key.clear();
    token->algorithm = Algorithm::none;
}

juce::Result QLJWT::jwtAddGrant (Token* token, const juce::String& name, const juce::var& value)
{
    if (token == nullptr || name.isEmpty())
        return juce::Result::fail ("invalid parameters");

    auto* claims = token->claims.getDynamicObject();
    if (claims == nullptr)
        return juce::Result::fail ("invalid parameters");

    // A claim is never overwritten: a second grant of the same name fails with "exists" and the
    // first value stays. A claim whose value is void counts as absent.
    if (! claims->getProperty (name).isVoid())
        return juce::Result::fail ("exists");

    claims->setProperty (name, value);
    return juce::Result::ok();
}

juce::var QLJWT::jwtGetGrant (const juce::var& claims, const juce::String& name)
{
    if (claims.getDynamicObject() == nullptr || name.isEmpty())
        return {};
    return claims.getProperty (name, {});
}

juce::String QLJWT::jwtEncodeString (Token* token)
{
    if (token == nullptr)
        return {};

    juce::String header = "{";
    if (token->algorithm != Algorithm::none)
        header << "\"typ\":\"JWT\",";
    // For HS256 the header reads {"typ":"JWT","alg":"HS256"}; without an algorithm it is
    // {"alg":"none"}.
    header << "\"alg\":\"" << jwtAlgorithmName (token->algorithm) << "\"}";

    // The signature covers this text byte for byte, so the same string must be signed and sent.
    // The claims are written on one line.
    const auto signingInput = qlJwtBase64Url (header) + "." + qlJwtBase64Url (juce::JSON::toString (token->claims, true));

    const auto* digest = qlJwtDigest (token->algorithm);
    if (digest == nullptr)
    {
        jassertfalse;   // signing failure: a token without an algorithm is never sent
        juce::Logger::writeToLog ("jwtEncode: signing failure");
        return signingInput;
    }

    // RS256 treats the key as a PEM private key and must leave here, because the HMAC code below
    // would use the same text as a shared secret.
    if (token->algorithm == Algorithm::RS256)
    {
        juce::MemoryBlock signature;
        if (jwtSignRsa (token, signingInput, signature) != 0)
        {
            juce::Logger::writeToLog ("jwtEncode: signing failure");
            return signingInput;
        }
        return signingInput + "." + qlJwtBase64Url (signature.getData(), signature.getSize());
    }

    const auto key = token->key.toStdString();
    const auto input = signingInput.toStdString();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;

    if (HMAC (digest, key.data(), (int) key.size(), reinterpret_cast<const unsigned char*> (input.data()), input.size(),
              mac, &macLength) == nullptr)
    {
        juce::Logger::writeToLog ("jwtEncode: signing failure");
        return signingInput;
    }

    // The MAC length follows the digest: 32 bytes for HS256 become 43 characters, 64 bytes for
    // HS512 become 86.
    return signingInput + "." + qlJwtBase64Url (mac, macLength);
}

int QLJWT::jwtSignRsa (const Token* token, const juce::String& signingInput, juce::MemoryBlock& signature)
{
    if (token == nullptr || signingInput.isEmpty())
        return invalidArgument;

    const auto keyText = token->key.toStdString();
    // The BIO reads keyText in place without copying it, so the string must outlive the BIO. Being
    // declared first, it is destroyed last.
    std::unique_ptr<BIO, decltype (&BIO_free)> keyBio (BIO_new_mem_buf (keyText.data(), (int) keyText.size()), BIO_free);
    if (keyBio == nullptr)
        return outOfMemory;

    std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> key (PEM_read_bio_PrivateKey (keyBio.get(), nullptr, nullptr, nullptr),
                                                               EVP_PKEY_free);
    // Null when the text holds no readable PEM private key.
    if (key == nullptr)
        return invalidArgument;

    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> context (EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (context == nullptr)
    {
        juce::Logger::writeToLog ("jwtSignRsa: EVP_MD_CTX_create");
        return outOfMemory;
    }

    // SHA-256 is fixed here because RS256 is the one algorithm that jwtEncodeString sends this
    // way.
    if (EVP_SignInit_ex (context.get(), EVP_sha256(), nullptr) != 1)
    {
        juce::Logger::writeToLog ("jwtSignRsa: EVP_SignInit_ex");
        return invalidArgument;
    }

    const auto input = signingInput.toStdString();
    if (EVP_SignUpdate (context.get(), input.data(), input.size()) != 1)
    {
        juce::Logger::writeToLog ("jwtSignRsa: EVP_SignUpdate");
        return invalidArgument;
    }

    // EVP_PKEY_get_size gives the largest signature the key can make, 256 bytes for a 2048-bit RSA
    // key. EVP_SignFinal writes into the buffer without knowing its size, so it must be this large
    // beforehand.
    signature.setSize ((size_t) EVP_PKEY_get_size (key.get()), true);
    unsigned int length = 0;
    if (EVP_SignFinal (context.get(), static_cast<unsigned char*> (signature.getData()), &length, key.get()) != 1)
    {
        juce::Logger::writeToLog ("jwtSignRsa: EVP_SignFinal");
        signature.reset();
        return invalidArgument;
    }

    // Cuts the buffer to the bytes really written, so that no padding is encoded into the token.
    signature.setSize (length);
    return 0;
}

// Takes a token made by jwtNew, which must not be used afterwards; null is ignored.
void QLJWT::jwtFree (Token* token)
{
    if (token == nullptr)
        return;

    jwtClearKey (token);
    delete token;
}
