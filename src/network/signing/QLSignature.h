#pragma once

#include "QLJuce.h"

#include <functional>

/**
    Request signing, free functions without shared state:

    - AWS Signature Version 4 (`signV4`) over a request described as a var object, in the query
      string (presigned URLs, what the program uses) or with an Authorization header, and the
      two S3 helpers of the audition page (`listBucket`, `listBuckets`);
    - the program's own signed requests (headers x-ql-identity, x-ql-encryption, Date and
      x-ql-signature): `buildSignedQuery`, `addSignatureHeaders`, `httpDate`, `signString`;
    - secure settings: a secret kept in a preference tree enciphered, with its hash;
    - `hmacSha256Hex`, the keyed digest that signs stored plug-in and sampler states.

    Installation settings in v5Prefs (never built in; empty unless set): "awsEndpointDomain"
    (default "amazonaws.com"), the credential pairs "auditionAccessKeyId"/"auditionSecretKey"
    and "daemonAccessKeyId"/"daemonSecretKey". The query values of signed requests are always
    enciphered under "auditionSecretKey".
*/
namespace QLSignature
{
//==============================================================================
/** HMAC-SHA256 of the bytes keyed with the key's UTF-8 bytes, as standard base64 of the 32-byte
    digest (44 characters, no line break; the name is historical: the text is base64). */
juce::String hmacSha256Hex (const void* data, size_t size, const juce::String& key);
juce::String hmacSha256Hex (const juce::MemoryBlock& data, const juce::String& key);

//==============================================================================
/** Signs the request object in place (sets its "url" and, presigned, the signed "path") and
    returns it; a void var, and nothing signed, when either argument is not an object. */
juce::var signV4 (juce::var request, const juce::var& credentials);

/** "service.region.<domain>" parts of a host ending in the AWS endpoint domain: {service,
    region} (region empty when the host has none), or nothing. */
juce::StringArray parseS3Host (const juce::String& host);
/** The AWS endpoint domain setting (v5Prefs "awsEndpointDomain", "amazonaws.com" by default). */
juce::String getAWSDomain();
/** The S3 host of a region: "s3." + domain for us-east-1 (or empty), "s3-<region>." + domain
    otherwise. */
juce::String s3HostForRegion (const juce::String& region);

/** URL escaping of the text's UTF-8 bytes: letters, digits and "_-.~()" stay. */
juce::String urlEscape (const juce::String& text);
/** "!'()*+" become %XX: after urlEscape this yields RFC 3986 percent-encoding. */
juce::String encodeRfc3986 (const juce::String& text);

//==============================================================================
/** One plain HTTP exchange of the S3 helpers. */
struct HttpRequest
{
    juce::String url, method { "GET" };
    juce::StringPairArray headers;
    int connectTimeoutSeconds = 60;
    int timeoutSeconds = 60;   // the whole exchange; 0 means none
};

struct HttpReply
{
    int status = 0;            // 0 when no answer came (refused, timed out)
    juce::String text;         // the body as text, or the transport's error text without an answer
    juce::MemoryBlock body;
};

using Transport = std::function<HttpReply (const HttpRequest&)>;

/** The transport the S3 helpers use when given none (the network library installs the one over
    the program's HTTP request object at start-up; until then requests fail with status 0). */
void setDefaultTransport (Transport transport);
const Transport& getDefaultTransport();

/** The location constraint of a bucket ("" for us-east-1); on failure "" with error set to
    {code: HTTP status (0 without an answer), message: response text}. 60 s to connect and 60 s
    in all, so that a silent peer cannot hold the caller. */
juce::String listBucket (const juce::String& accessKeyId, const juce::String& secretAccessKey,
                         const juce::String& bucket, juce::var& error, const Transport& transport = {});
/** The account's bucket names; empty on any failure. Same limits. */
juce::StringArray listBuckets (const juce::String& accessKeyId, const juce::String& secretAccessKey,
                               const Transport& transport = {});

/** The readers of the two S3 answers (exposed for the fuzz target): the root element's text, and
    the Name of each Buckets/Bucket. */
juce::String parseLocationReply (const juce::String& xml);
juce::StringArray parseBucketListReply (const juce::String& xml);

//==============================================================================
/** "?" + the pairs, keys ordered ignoring case, values URL-escaped or (encipherValues) Blowfish-
    enciphered under the audition secret and then URL-escaped; "" without pairs. */
juce::String buildSignedQuery (const juce::StringPairArray& parameters, bool encipherValues);
/** The canonical block of the x-ql headers (name lower-case and trimmed, ":", value without CR
    and LF), ordered ignoring case, without x-ql-signature, joined with "\n". */
juce::String addSignatureHeaders (const juce::StringPairArray& headers);
/** Now in UTC as "Thu, 17 Dec 2026 04:21:09 +0000". */
juce::String httpDate();
/** Base64 of HMAC-SHA1 (key's UTF-8 bytes up to a NUL, message's UTF-8 bytes), 28 characters. */
juce::String signString (const juce::String& message, const juce::String& key);

/** The headers of a signed request of the program's own scheme: x-ql-identity, x-ql-encryption,
    the extra headers, Date and x-ql-signature; bodyMD5 is the hex MD5 of a POST body or "". */
juce::StringPairArray makeSignedHeaders (const juce::String& method, const juce::String& resource,
                                         const juce::String& accessKeyId, const juce::String& secretKey,
                                         bool encrypted, const juce::StringPairArray& extraHeaders,
                                         const juce::String& bodyMD5 = {});

/** The request target of a URL as its server sees it: the path and query ("/" without a path),
    without the scheme, the authority and a fragment. */
juce::String requestTargetOf (const juce::String& url);
/** The headers of one streamed-audition GET of the URL (the resource is its request target):
    x-ql-identity, x-ql-encryption "0", Date and x-ql-signature under the audition key pair
    ("auditionAccessKeyId", "auditionSecretKey"). Empty, and logged once, without the pair: the
    request then goes unsigned, as a plain HTTP or presigned S3 server expects. */
juce::StringPairArray auditionRequestHeaders (const juce::String& url);

/** An installation setting of v5Prefs as text (empty without the application or the key). */
juce::String installationSetting (const juce::String& key, const juce::String& fallback = {});

//==============================================================================
/** A tree `info` holding `hash`, the lower-case hex SHA-1 of the value, and `enc`, the value
    enciphered with JUCEBlowFish under the key; an invalid tree for an empty value. */
juce::ValueTree encodeSecureSetting (const juce::String& value, const juce::String& key);
/** The plain value held by the holder's first child; empty for a missing tree, a wrong key or
    an altered value (the hash mismatch is logged, the value never). */
juce::String decodeSecureSetting (const juce::ValueTree& holder, const juce::String& key);

/** Whether two secrets are equal, in a time that does not depend on where they differ (their
    SHA-256 digests are compared with CRYPTO_memcmp). */
bool secretsEqual (const juce::String& a, const juce::String& b);
/** `byteCount` random bytes of OpenSSL's generator as lower-case hex; empty when it fails. */
juce::String randomHex (int byteCount);

/** Lower-case hex SHA-256 / MD5 of the text's UTF-8 bytes. */
juce::String sha256Hex (const juce::String& text);
juce::String md5Hex (const juce::String& text);
}

/** The name the state signers use. */
inline juce::String hmacSha256Base64 (const void* data, size_t size, const juce::String& key)
{
    return QLSignature::hmacSha256Hex (data, size, key);
}
inline juce::String hmacSha256Base64 (const juce::MemoryBlock& data, const juce::String& key)
{
    return QLSignature::hmacSha256Hex (data, key);
}
