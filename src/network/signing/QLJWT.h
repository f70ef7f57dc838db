#pragma once

#include "QLJuce.h"

/**
    JSON web tokens (JWS compact form) for the pages of the program's web API, which the
    controller opens with a short-lived token in the query parameter `access_token`:
    base64url(header) "." base64url(claims) "." base64url(signature).

    The signing key is a setting of the installation (v5Prefs "webAPITokenKey"): none is built
    into the program, and without one `hasDefaultKey` is false and a token cannot be signed.
    HS256, HS384 and HS512 (HMAC over the key text) and RS256 (the key is the PEM text of an
    RSA private key) are supported; "none" cannot be encoded.

    A token is owned by its caller between jwtNew and jwtFree. Safe on any thread.
*/
class QLJWT
{
public:
    enum class Algorithm { none, HS256, HS384, HS512, RS256 };

    struct Token
    {
        Algorithm algorithm = Algorithm::none;
        juce::String key;
        juce::var claims { new juce::DynamicObject() };
    };

    static constexpr int invalidArgument = 22;
    static constexpr int outOfMemory = 12;

    /** A new token (algorithm none, no key, no claims) in *token; 22 when token is null. */
    static int jwtNew (Token** token);
    /** HS256 with the installation's key; 0, or 22 without a token. */
    static int jwtSetDefaultKey (Token* token);
    static void jwtClearKey (Token* token);
    /** "invalid parameters" without a token or name, "exists" when the claim has a value. */
    static juce::Result jwtAddGrant (Token* token, const juce::String& name, const juce::var& value);
    static juce::var jwtGetGrant (const juce::var& claims, const juce::String& name);
    /** The token text; a signing failure is logged and leaves the unsigned part. */
    static juce::String jwtEncodeString (Token* token);
    static void jwtFree (Token* token);

    /** RSASSA-PKCS1-v1_5 with SHA-256 of the signing input under the token's PEM private key,
        into signature: 0; 22 without a token or input, or when the key text is no private key;
        12 when the key cannot be read into memory; a failing signing step is logged by name. */
    static int jwtSignRsa (const Token* token, const juce::String& signingInput, juce::MemoryBlock& signature);

    static const char* jwtAlgorithmName (Algorithm algorithm);
    /** The installation's key (empty when none is set). */
    static juce::String getDefaultKey();
    static bool hasDefaultKey()  { return getDefaultKey().isNotEmpty(); }
};
