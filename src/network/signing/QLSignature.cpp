/*
 * Signs HTTP requests with AWS Signature Version 4 and with a second scheme built on `x-ql-`
 * headers, and holds the hashing, escaping and setting helpers that both use. For the AWS scheme,
 * signV4 hands a request object to a RequestSigner, which fills in missing fields, derives one
 * canonical text from them, signs it and writes the signature into the query or a header.
 * listBucket and listBuckets build such requests, send them through a transport and parse the XML
 * replies. The other scheme joins method, date, `x-ql-` headers and request target into one text,
 * and takes its audition keys from the installation's settings. The default transport is the state
 * shared between calls; a RequestSigner lives for one signature.
 */
#include "network/signing/QLSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/crypto.h>
#include <openssl/md5.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/text/QLRegEx.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

namespace
{
// Gives 40 lower-case hex characters without separators. encodeSecureSetting stores this text and
// decodeSecureSetting compares it as text, so a change of case or grouping would make stored
// settings unreadable.
juce::String qlSignatureSha1Hex (const juce::String& text)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    const auto utf8 = text.toStdString();
    SHA1 (reinterpret_cast<const unsigned char*> (utf8.data()), utf8.size(), digest);
    return juce::String::toHexString (digest, SHA_DIGEST_LENGTH, 0);
}

using Digest = std::vector<unsigned char>;

// Returns the raw 32 bytes rather than text, because signature() feeds one result in as the key of
// the next step. An HMAC failure gives an empty Digest.
Digest hmacSha256 (const Digest& key, const std::string& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (HMAC (EVP_sha256(), key.data(), (int) key.size(), reinterpret_cast<const unsigned char*> (message.data()),
              message.size(), digest, &size) == nullptr)
        return {};
    return Digest (digest, digest + size);
}

juce::String hexOf (const Digest& bytes)
{
    return juce::String::toHexString (bytes.data(), (int) bytes.size(), 0);
}

// Formats the current time in UTC, not local time. The result must fit in 64 bytes with its
// terminator.
juce::String utcFormatted (const char* format)
{
    const std::time_t now = std::time (nullptr);
    std::tm parts {};
    gmtime_r (&now, &parts);
    char text[64] = {};
    std::strftime (text, sizeof (text), format, &parts);
    return text;
}

juce::String textOf (const juce::var& v)  { return v.isVoid() ? juce::String() : v.toString(); }

// Tests presence, not content: a property set to an empty text still counts, so a caller can hold
// back a default by setting one.
bool has (juce::DynamicObject* object, const char* name)
{
    return object != nullptr && object->hasProperty (name);
}

// A missing object, a missing property and an empty value all come back as an empty text. Use
// has() where the difference matters.
juce::String property (juce::DynamicObject* object, const char* name)
{
    return object != nullptr ? textOf (object->getProperty (name)) : juce::String();
}

// The per-call signer: built on copies of the two vars, which still refer to the caller's
// objects, so that signing changes the caller's request.
class RequestSigner
{
public:
    // Both vars must hold objects, which signV4 checks first, since the request's object is used
    // here without a test. The host is looked for in `hostname`, then `host`, then the two
    // spellings of the header, and the first that isn't empty supplies the defaults for service
    // and region.
    RequestSigner (const juce::var& requestIn, const juce::var& credentialsIn)
        : request (requestIn), credentials (credentialsIn)
    {
        auto* r = request.getDynamicObject();
        // A `headers` value that is no object is replaced too, because headers() is dereferenced
        // throughout the signing.
        if (! r->hasProperty ("headers") || r->getProperty ("headers").getDynamicObject() == nullptr)
            r->setProperty ("headers", juce::var (new juce::DynamicObject()));
        auto* h = headers();

        juce::String hostText = property (r, "hostname");
        if (hostText.isEmpty()) hostText = property (r, "host");
        if (hostText.isEmpty()) hostText = property (h, "host");
        if (hostText.isEmpty()) hostText = property (h, "Host");
        hostParts = QLSignature::parseS3Host (hostText);

        // hostParts may be empty; StringArray then yields empty texts for both indexes. A
        // `service` or `region` given in the request wins over the host, and an empty region
        // becomes us-east-1.
        service = has (r, "service") ? property (r, "service") : hostParts[0];
        region = has (r, "region") ? property (r, "region") : hostParts[1];
        if (region.isEmpty())
            region = "us-east-1";

        // A body without a method implies POST. With neither, canonicalString signs GET.
        if (! has (r, "method") && has (r, "body"))
            r->setProperty ("method", "POST");

        // The host header has to exist before signing because it is one of the signed headers. A
        // port is appended to it: host `example` with port 8080 gives `example:8080`.
        if (! has (h, "Host") && ! has (h, "host"))
        {
            auto value = property (r, "hostname");
            if (value.isEmpty()) value = property (r, "host");
            if (value.isEmpty()) value = createHost();
            if (has (r, "port"))
                value << ":" << property (r, "port");
            h->setProperty ("Host", value);
        }

        // sign() builds the URL from `hostname`, so a request that named its host just in a header
        // gets it copied here.
        if (! has (r, "hostname") && ! has (r, "host"))
        {
            auto value = property (h, "Host");
            if (value.isEmpty()) value = property (h, "host");
            r->setProperty ("hostname", value);
        }
    }

    // The order matters: prepareRequest completes the fields, the signature is computed over them,
    // and formatPath runs last so that the new path and URL carry the signature parameter. The
    // returned var refers to the same object as the caller's.
    juce::var sign()
    {
        prepareRequest();
        auto* r = request.getDynamicObject();
        // signature() is evaluated before its result is stored, so neither the query parameter nor
        // the Authorization header is part of the text it signs.
        if (signQuery())
            query()->setProperty ("X-Amz-Signature", signature());
        else
            headers()->setProperty ("Authorization", authHeader());
        r->setProperty ("path", formatPath());
        r->setProperty ("url", "https://" + property (r, "hostname") + property (r, "path"));
        return request;
    }

    // Joins six parts with line feeds: method, path, query, headers, signed header names and
    // payload hash. The extra line feed after the headers leaves the blank line that the AWS
    // format requires before the names.
    juce::String canonicalString()
    {
        prepareRequest();
        auto* r = request.getDynamicObject();
        juce::StringArray lines;
        lines.add (has (r, "method") ? property (r, "method") : juce::String ("GET"));
        lines.add (canonicalPath());
        lines.add (canonicalQuery());
        lines.add (canonicalHeaders() + "\n");
        lines.add (signedHeaders());
        lines.add (payloadHash());
        return lines.joinIntoString ("\n");
    }

private:
    juce::var request, credentials;
    juce::StringArray hostParts;
    juce::String service, region, datetime;
    // Holds `path` and `query`. The query is void when the path has no question mark, so query()
    // can return null.
    juce::var parsedPath;
    // sign() reaches prepareRequest again by way of signature(), stringToSign() and
    // canonicalString(). The flag makes that second call do nothing, so the path isn't parsed anew
    // in the middle of signing.
    bool prepared = false;

    juce::DynamicObject* headers() const  { return request.getDynamicObject()->getProperty ("headers").getDynamicObject(); }
    juce::DynamicObject* query() const    { return parsedPath.getDynamicObject()->getProperty ("query").getDynamicObject(); }
    bool signQuery() const                { return (bool) request.getDynamicObject()->getProperty ("signQuery"); }
    juce::String body() const             { return property (request.getDynamicObject(), "body"); }
    bool hasBody() const                  { return has (request.getDynamicObject(), "body"); }

    bool isSingleRegion() const
    {
        return region == "us-east-1" && (service.contains ("s3") || service.contains ("sdb"));
    }

    // With the default domain, sqs in eu-west-1 gives `sqs.eu-west-1.amazonaws.com`, s3 there
    // gives `s3-eu-west-1.amazonaws.com`, and s3 in us-east-1 gives `s3.amazonaws.com`. The
    // service ses has the host name `email`.
    juce::String createHost() const
    {
        juce::String regionPart;
        if (! isSingleRegion())
            regionPart = (service == "s3" && region != "us-east-1" ? "-" : ".") + region;
        const juce::String servicePart = service == "ses" ? juce::String ("email") : service;
        return servicePart + regionPart + "." + QLSignature::getAWSDomain();
    }

    // Splits `/b?location&x=1` into the path `/b` and a query of `location` (empty) and `x` = `1`.
    // Just the first equals sign of a token separates name from value, and a repeated name keeps
    // its last value. Names and values aren't unescaped, so they have to be given plain: `%20` in
    // a value would be signed and sent as `%2520`.
    void parsePath()
    {
        auto* r = request.getDynamicObject();
        auto path = has (r, "path") ? property (r, "path") : juce::String ("/");
        juce::var queryValue;

        if (path.containsChar ('?'))
        {
            auto* q = new juce::DynamicObject();
            queryValue = juce::var (q);
            for (const auto& token : juce::StringArray::fromTokens (path.fromFirstOccurrenceOf ("?", false, false), "&", {}))
            {
                const auto key = token.containsChar ('=') ? token.upToFirstOccurrenceOf ("=", false, false) : token;
                const auto value = token.containsChar ('=') ? token.fromFirstOccurrenceOf ("=", false, false) : juce::String();
                if (key.isNotEmpty())
                    q->setProperty (key, value);
            }
            path = path.upToFirstOccurrenceOf ("?", false, false);
        }

        // removeEscapeChars, which canonicalPath uses for S3, turns a plus into a space. As `%2b`
        // the plus survives: it is decoded to `+` and escaped again as `%2B`.
        path = path.replace ("+", "%2b");
        auto* parsed = new juce::DynamicObject();
        parsed->setProperty ("path", path);
        parsed->setProperty ("query", queryValue);
        parsedPath = juce::var (parsed);
    }

    // Adds what the signature must cover before anything is hashed. With signQuery the additions
    // go into the query and the method returns early; otherwise they go into the headers.
    void prepareRequest()
    {
        if (prepared)
            return;
        prepared = true;
        parsePath();

        auto* c = credentials.getDynamicObject();
        const auto sessionToken = property (c, "sessionToken");

        if (signQuery())
        {
            if (query() == nullptr)
                parsedPath.getDynamicObject()->setProperty ("query", juce::var (new juce::DynamicObject()));
            auto* q = query();
            if (sessionToken.isNotEmpty())
                q->setProperty ("X-Amz-Security-Token", sessionToken);
            // 86400 seconds is one day. A value in the request's own query is kept.
            if (service == "s3" && ! q->hasProperty ("X-Amz-Expires"))
                q->setProperty ("X-Amz-Expires", 86400);
            // The time has to be settled before credentialString is called, since that takes the
            // date from it. A date given by the caller is used as it stands.
            if (q->hasProperty ("X-Amz-Date"))
                datetime = textOf (q->getProperty ("X-Amz-Date"));
            else
                q->setProperty ("X-Amz-Date", getDateTime());
            q->setProperty ("X-Amz-Algorithm", "AWS4-HMAC-SHA256");
            q->setProperty ("X-Amz-Credential", property (c, "accessKeyId") + "/" + credentialString());
            q->setProperty ("X-Amz-SignedHeaders", signedHeaders());
            return;
        }

        // Property names are case-sensitive, so a header is looked up in both usual spellings
        // before its default is added. Otherwise a lower-case header from the caller would appear
        // twice in the signed list.
        auto* h = headers();
        if (hasBody() && ! has (h, "Content-Type") && ! has (h, "content-type"))
            h->setProperty ("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        // The length is counted in UTF-8 bytes, not characters: `é` counts as 2.
        if (hasBody() && ! has (h, "Content-Length") && ! has (h, "content-length"))
            h->setProperty ("Content-Length", (int) body().getNumBytesAsUTF8());
        if (sessionToken.isNotEmpty() && ! has (h, "X-Amz-Security-Token") && ! has (h, "x-amz-security-token"))
            h->setProperty ("X-Amz-Security-Token", sessionToken);
        // payloadHash reads this header back, so the hash in the signed text and the one sent are
        // the same.
        if (service == "s3" && ! has (h, "X-Amz-Content-Sha256") && ! has (h, "x-amz-content-sha256"))
            h->setProperty ("X-Amz-Content-Sha256", QLSignature::sha256Hex (body()));
        if (has (h, "X-Amz-Date"))
            datetime = property (h, "X-Amz-Date");
        else if (has (h, "x-amz-date"))
            datetime = property (h, "x-amz-date");
        else
            h->setProperty ("X-Amz-Date", getDateTime());
        h->setProperty ("X-Amz-Expires", 60);
        // headerList takes in every header, so an Authorization value left from an earlier signing
        // would otherwise become part of the new signature.
        h->removeProperty ("Authorization");
        h->removeProperty ("authorization");
    }

    // Reads the clock once and keeps the result. The date parameter, the credential scope and the
    // text to sign must name the same second, even when the clock moves on during signing.
    juce::String getDateTime()
    {
        if (datetime.isEmpty())
            datetime = utcFormatted ("%Y%m%dT%H%M%SZ");
        return datetime;
    }

    // The first eight characters of the time are the year, month and day.
    juce::String getDate()           { return getDateTime().substring (0, 8); }
    juce::String credentialString()  { return getDate() + "/" + region + "/" + service + "/aws4_request"; }

    // For S3, or with `doNotEncodePath`, a segment is decoded before it is escaped, so `/a/b%20c`
    // stays `/a/b%20c`. Otherwise the text is escaped as it stands and becomes `/a/b%2520c`. An
    // empty path ends as `/`.
    juce::String canonicalPath()
    {
        auto path = property (parsedPath.getDynamicObject(), "path");
        if (path == "/")
            return path;

        const bool isS3 = service == "s3";
        // An S3 object key may contain empty segments, so `a//b` and `a/b` are different objects
        // and the slashes aren't merged there.
        if (! isS3)
            while (path.contains ("//"))
                path = path.replace ("//", "/");

        const bool decode = isS3 || (bool) request.getDynamicObject()->getProperty ("doNotEncodePath");
        juce::StringArray segments;
        segments.addTokens (path, "/", {});
        for (auto& segment : segments)
        {
            if (decode)
                segment = juce::URL::removeEscapeChars (segment);
            segment = QLSignature::encodeRfc3986 (QLSignature::urlEscape (segment));
        }

        path = segments.joinIntoString ("/");
        if (! path.startsWith ("/"))
            path = "/" + path;
        // A slash that was escaped inside an S3 segment goes back to a plain one: `a%2Fb` is
        // decoded, escaped and then signed as `a/b`.
        if (isS3)
            path = path.replace ("%2F", "/");
        return path;
    }

    // Sorts by the unescaped name and writes an equals sign even without a value: `x=1&location`
    // becomes `location=&x=1`. formatPath sends the bare `location` instead. No query gives an
    // empty line in the canonical text.
    juce::String canonicalQuery()
    {
        auto* q = query();
        if (q == nullptr)
            return {};

        std::vector<juce::String> keys;
        for (const auto& p : q->getProperties())
            keys.push_back (p.name.toString());
        std::sort (keys.begin(), keys.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });

        juce::StringArray pairs;
        for (const auto& key : keys)
            pairs.add (QLSignature::urlEscape (key) + "=" + QLSignature::urlEscape (textOf (q->getProperty (key))));
        return QLSignature::encodeRfc3986 (pairs.joinIntoString ("&"));
    }

    std::vector<std::pair<juce::String, juce::String>> headerList() const
    {
        std::vector<std::pair<juce::String, juce::String>> list;
        for (const auto& p : headers()->getProperties())
            list.emplace_back (p.name.toString(), textOf (p.value));
        return list;
    }

    // Lower-cases the names and reduces runs of white space in a value to one space, so ` a   b `
    // is signed as `a b`. The order must agree with signedHeaders, which sorts the same lower-case
    // names.
    juce::String canonicalHeaders() const
    {
        auto list = headerList();
        std::stable_sort (list.begin(), list.end(), [] (const auto& a, const auto& b)
                          { return a.first.toLowerCase().compare (b.first.toLowerCase()) < 0; });
        juce::StringArray lines;
        for (const auto& [name, value] : list)
        {
            juce::StringArray words;
            words.addTokens (value.trim(), " \t\r\n", {});
            words.removeEmptyStrings();
            lines.add (name.toLowerCase() + ":" + words.joinIntoString (" "));
        }
        return lines.joinIntoString ("\n");
    }

    juce::String signedHeaders() const
    {
        juce::StringArray names;
        for (const auto& entry : headerList())
            names.add (entry.first.toLowerCase());
        names.sort (true);
        return names.joinIntoString (";");
    }

    // An S3 request signed in its query leaves the body out of the signature and says so with this
    // fixed word. In the other cases a hash header in the request is taken before one is computed.
    juce::String payloadHash() const
    {
        if (service == "s3" && signQuery())
            return "UNSIGNED-PAYLOAD";
        auto* h = headers();
        if (has (h, "X-Amz-Content-Sha256")) return property (h, "X-Amz-Content-Sha256");
        if (has (h, "x-amz-content-sha256")) return property (h, "x-amz-content-sha256");
        return QLSignature::sha256Hex (body());
    }

    juce::String stringToSign()
    {
        return "AWS4-HMAC-SHA256\n" + getDateTime() + "\n" + credentialString() + "\n"
               + QLSignature::sha256Hex (canonicalString());
    }

    // Derives the signing key by chaining HMACs over date, region, service and the fixed ending,
    // each result being the key of the next. The same date, region and service must stand in
    // credentialString, or the service derives another key. The final HMAC signs stringToSign and
    // leaves as hex.
    juce::String signature()
    {
        const auto secret = ("AWS4" + property (credentials.getDynamicObject(), "secretAccessKey")).toStdString();
        auto key = hmacSha256 (Digest (secret.begin(), secret.end()), getDate().toStdString());
        key = hmacSha256 (key, region.toStdString());
        key = hmacSha256 (key, service.toStdString());
        key = hmacSha256 (key, "aws4_request");
        return hexOf (hmacSha256 (key, stringToSign().toStdString()));
    }

    juce::String authHeader()
    {
        return "AWS4-HMAC-SHA256 Credential=" + property (credentials.getDynamicObject(), "accessKeyId") + "/"
               + credentialString() + ", SignedHeaders=" + signedHeaders() + ", Signature=" + signature();
    }

    // Writes the path as parsePath left it and the query in the order its parameters were added;
    // the sorted order matters just for the signed text. A parameter without a value is written
    // without an equals sign.
    juce::String formatPath()
    {
        const auto path = property (parsedPath.getDynamicObject(), "path");
        auto* q = query();
        if (q == nullptr)
            return path;

        juce::StringArray pairs;
        for (const auto& p : q->getProperties())
        {
            auto pair = QLSignature::urlEscape (p.name.toString());
            const auto value = textOf (p.value);
            if (value.isNotEmpty())
                pair << "=" << QLSignature::urlEscape (value);
            pairs.add (pair);
        }
        return path + "?" + QLSignature::encodeRfc3986 (pairs.joinIntoString ("&"));
    }
};

// One transport for the whole process, created at first use and replaced through
// setDefaultTransport.
QLSignature::Transport& defaultTransport()
{
    static QLSignature::Transport transport;
    return transport;
}

// A transport passed by the caller wins over the default one. With neither, no request is made and
// a default-constructed reply is returned.
QLSignature::HttpReply runGet (const juce::String& url, const QLSignature::Transport& given)
{
    QLSignature::HttpRequest request;
    request.url = url;
    request.connectTimeoutSeconds = 60;
    request.timeoutSeconds = 60;   // a silent peer must not hold the message thread for ever
    const auto& transport = given ? given : defaultTransport();
    return transport ? transport (request) : QLSignature::HttpReply();
}

// Sets no `sessionToken`, so prepareRequest adds no security token for these requests.
juce::var credentialsOf (const juce::String& accessKeyId, const juce::String& secretAccessKey)
{
    auto* c = new juce::DynamicObject();
    c->setProperty ("accessKeyId", accessKeyId);
    c->setProperty ("secretAccessKey", secretAccessKey);
    return juce::var (c);
}

// Names no host or region, so RequestSigner falls back to us-east-1 and createHost gives `s3.`
// plus the AWS domain. Signing in the query puts the signature into the URL, and runGet needs to
// pass on nothing else.
juce::var s3Request (const juce::String& path)
{
    auto* r = new juce::DynamicObject();
    r->setProperty ("service", "s3");
    r->setProperty ("path", path);
    r->setProperty ("signQuery", true);
    return juce::var (r);
}
}

//==============================================================================
juce::String QLSignature::hmacSha256Hex (const void* data, size_t size, const juce::String& key)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    const auto keyText = key.toStdString();

    if (HMAC (EVP_sha256(), keyText.data(), (int) keyText.size(), static_cast<const unsigned char*> (data), size,
              digest, &digestSize) == nullptr)
        return {};

    // The result is Base64, not hex: 32 digest bytes give 44 characters.
    return juce::Base64::toBase64 (digest, digestSize);
}

juce::String QLSignature::hmacSha256Hex (const juce::MemoryBlock& data, const juce::String& key)
{
    return hmacSha256Hex (data.getData(), data.getSize(), key);
}

//==============================================================================
juce::String QLSignature::installationSetting (const juce::String& key, const juce::String& fallback)
{
    // The fallback covers a missing application object and a missing property. A property set to
    // an empty text is returned as empty, which is why getAWSDomain tests for that itself.
    auto app = QLApplication::getInstance();
    if (app == nullptr)
        return fallback;
    return app->v5Prefs.getProperty (juce::Identifier (key), fallback).toString();
}

juce::String QLSignature::getAWSDomain()
{
    auto domain = installationSetting ("awsEndpointDomain");
    return domain.isNotEmpty() ? domain : juce::String ("amazonaws.com");
}

juce::StringArray QLSignature::parseS3Host (const juce::String& host)
{
    if (host.isEmpty())
        return {};
    juce::String escaped;
    // Escapes the punctuation of the domain, so the dot in `amazonaws.com` matches a dot and not
    // just any character.
    for (auto c : getAWSDomain())
        escaped << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c)
                                                                   : "\\" + juce::String::charToString (c));
    QLRegEx expression ("([^.]+)\\.(?:([^.]+)\\.)?" + escaped + "$");
    if (! expression.isValid() || ! expression.find (host))
        return {};
    // With the default domain, `sqs.eu-west-1.amazonaws.com` gives `sqs` and `eu-west-1`, while
    // `s3.amazonaws.com` gives `s3` and an empty region because the second group is optional.
    return { expression.group (1), expression.start (2) >= 0 ? expression.group (2) : juce::String() };
}

// Gives the same hosts as createHost does for s3: `s3-eu-west-1` before the domain, or plain `s3`
// for us-east-1 and for an empty region.
juce::String QLSignature::s3HostForRegion (const juce::String& region)
{
    if (region.isEmpty() || region == "us-east-1")
        return "s3." + getAWSDomain();
    return "s3-" + region + "." + getAWSDomain();
}

// Both escapes build their text in one byte string: the request's path and query pass through
// them several times a signature, and a juce::String grown by a character at a time is copied
// again on nearly every one.
juce::String QLSignature::urlEscape (const juce::String& text)
{
    static const char* digits = "0123456789ABCDEF";
    const auto utf8 = text.toStdString();
    std::string out;
    // An escaped byte takes three characters, so this is the longest possible result.
    out.reserve (utf8.size() * 3);
    for (unsigned char c : utf8)
    {
        // strchr also finds the terminating zero of its list, so a NUL byte has to be excluded
        // first. Bytes outside the list are escaped singly: `a b/é` becomes `a%20b%2F%C3%A9`.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c != 0 && std::strchr ("_-.~()", c) != nullptr))
        {
            out.push_back ((char) c);
        }
        else
        {
            out.push_back ('%');
            out.push_back (digits[c >> 4]);
            out.push_back (digits[c & 15]);
        }
    }
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

// Runs after urlEscape, which leaves parentheses alone: `(1)%20` becomes `%281%29%20`. The percent
// sign isn't touched, so earlier escapes stay intact. In the reverse order `%28` would turn into
// `%2528`.
juce::String QLSignature::encodeRfc3986 (const juce::String& text)
{
    // The escaped characters are ASCII, and no byte of a longer UTF-8 sequence is.
    static const char* digits = "0123456789ABCDEF";
    const auto utf8 = text.toStdString();
    std::string out;
    out.reserve (utf8.size() + 16);
    for (unsigned char c : utf8)
    {
        if (c != 0 && std::strchr ("!'()*+", c) != nullptr)
        {
            out.push_back ('%');
            out.push_back (digits[c >> 4]);
            out.push_back (digits[c & 15]);
        }
        else
        {
            out.push_back ((char) c);
        }
    }
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

// Returns a void var unless both arguments are objects. Afterwards `path` and `url` hold what must
// be sent. Build a new request for each query signature: the signed path already contains
// X-Amz-Signature, and signing it again would count that as an ordinary parameter.
juce::var QLSignature::signV4 (juce::var request, const juce::var& credentials)
{
    if (request.getDynamicObject() == nullptr || credentials.getDynamicObject() == nullptr)
        return {};
    RequestSigner signer (request, credentials);
    return signer.sign();
}

//==============================================================================
void QLSignature::setDefaultTransport (Transport transport)  { defaultTransport() = std::move (transport); }
const QLSignature::Transport& QLSignature::getDefaultTransport()  { return defaultTransport(); }

// Gives the text of the whole document, and an empty text when the XML can't be parsed. S3 reports
// us-east-1 as an empty location, which s3HostForRegion maps back to that region.
juce::String QLSignature::parseLocationReply (const juce::String& xml)
{
    auto root = parseJuceXml (xml);
    return root != nullptr ? root->getAllSubText() : juce::String();
}

// Names keep the order of the reply. A reply that can't be parsed and an account without buckets
// both give an empty list.
juce::StringArray QLSignature::parseBucketListReply (const juce::String& xml)
{
    juce::StringArray names;
    auto root = parseJuceXml (xml);
    if (root == nullptr)
        return names;
    if (auto* buckets = root->getChildByName ("Buckets"))
        for (auto* bucket : buckets->getChildIterator())
            if (bucket->hasTagName ("Bucket"))
                if (auto* name = bucket->getChildByName ("Name"))
                    names.add (name->getAllSubText());
    return names;
}

// Asks for the bucket's location and returns that, not its contents. An empty result can also be a
// success, so `error` tells the two apart; it is written just on failure and should be void before
// the call.
juce::String QLSignature::listBucket (const juce::String& accessKeyId, const juce::String& secretAccessKey,
                                      const juce::String& bucket, juce::var& error, const Transport& transport)
{
    auto request = signV4 (s3Request ("/" + bucket + "?location"), credentialsOf (accessKeyId, secretAccessKey));
    // This host must equal the one RequestSigner put into the signed Host header. Both come out as
    // `s3.` plus the AWS domain.
    const auto url = "https://" + s3HostForRegion ({}) + request.getProperty ("path", {}).toString();
    const auto reply = runGet (url, transport);

    if (reply.status == 200)
        return parseLocationReply (reply.text);

    auto* e = new juce::DynamicObject();
    e->setProperty ("code", reply.status);
    e->setProperty ("message", reply.text);
    error = juce::var (e);
    return {};
}

// Drops the reason for a failure: a status other than 200 looks the same as having no buckets.
juce::StringArray QLSignature::listBuckets (const juce::String& accessKeyId, const juce::String& secretAccessKey,
                                            const Transport& transport)
{
    auto request = signV4 (s3Request ("/"), credentialsOf (accessKeyId, secretAccessKey));
    const auto reply = runGet (request.getProperty ("url", {}).toString(), transport);
    return reply.status == 200 ? parseBucketListReply (reply.text) : juce::StringArray();
}

//==============================================================================
juce::String QLSignature::buildSignedQuery (const juce::StringPairArray& parameters, bool encipherValues)
{
    // Sorting makes the text independent of the order in which parameters were added: `b` = `2 3`
    // and `a` = `1` give `?a=1&b=2%203`. Without parameters there is no question mark either.
    auto keys = parameters.getAllKeys();
    keys.sort (true);
    const JUCEBlowFish::Key key (installationSetting ("auditionSecretKey"));

    juce::String query;
    for (const auto& name : keys)
    {
        if (query.isNotEmpty())
            query << "&";
        const auto value = parameters[name];
        // Enciphering comes before escaping because Base64 can contain `+`, `/` and `=`, which
        // have a meaning of their own in a query.
        query << urlEscape (name) << "="
              << urlEscape (encipherValues ? JUCEBlowFish::encryptStringToBase64 (value, key) : value);
    }
    return query.isEmpty() ? query : "?" + query;
}

// Builds the header block that makeSignedHeaders signs; it adds nothing to the headers. `
// X-QL-Encryption ` with the value `0` gives the line `x-ql-encryption:0`, and other headers, Date
// among them, are passed over.
juce::String QLSignature::addSignatureHeaders (const juce::StringPairArray& headers)
{
    auto keys = headers.getAllKeys();
    keys.sort (true);
    juce::StringArray lines;
    for (const auto& name : keys)
    {
        const auto trimmed = name.trim();
        // The signature is computed from this block, so it can't be part of it.
        if (! trimmed.startsWithIgnoreCase ("x-ql-") || trimmed.equalsIgnoreCase ("x-ql-signature"))
            continue;
        // Line breaks are removed so that one value can't look like a further header line in the
        // signed text. The lookup uses the untrimmed name, which is the key in the array.
        lines.add (trimmed.toLowerCase() + ":" + headers[name].removeCharacters ("\r\n"));
    }
    return lines.joinIntoString ("\n");
}

// The names come from fixed tables because strftime would write them in the language of the
// process locale. tm_mon counts from 0 and tm_year from 1900.
juce::String QLSignature::httpDate()
{
    static const char* days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static const char* months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const std::time_t now = std::time (nullptr);
    std::tm t {};
    gmtime_r (&now, &t);
    return juce::String::formatted ("%s, %02d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday], t.tm_mday,
                                    months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

// HMAC-SHA1 as Base64: 20 bytes give 28 characters. The assertion acts in debug builds; elsewhere
// an empty message is signed like another. An HMAC failure gives an empty text.
juce::String QLSignature::signString (const juce::String& message, const juce::String& key)
{
    jassert (message.isNotEmpty());
    const auto keyText = std::string (key.toRawUTF8());   // up to the first NUL
    const auto text = message.toStdString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (HMAC (EVP_sha1(), keyText.data(), (int) keyText.size(), reinterpret_cast<const unsigned char*> (text.data()),
              text.size(), digest, &size) == nullptr)
        return {};
    return juce::Base64::toBase64 (digest, size);
}

juce::StringPairArray QLSignature::makeSignedHeaders (const juce::String& method, const juce::String& resource,
                                                      const juce::String& accessKeyId, const juce::String& secretKey,
                                                      bool encrypted, const juce::StringPairArray& extraHeaders,
                                                      const juce::String& bodyMD5)
{
    // Names are compared without regard to case, and extraHeaders are added after the two fixed
    // ones, so an extra `X-QL-Identity` replaces the identity set here.
    juce::StringPairArray headers (true);
    headers.set ("x-ql-identity", accessKeyId);
    headers.set ("x-ql-encryption", encrypted ? "1" : "0");
    headers.addArray (extraHeaders);

    const auto block = addSignatureHeaders (headers);
    // Read once, so that the signed date and the Date header can't differ by a second.
    const auto date = httpDate();
    // An empty bodyMD5 still takes up its line: `GET`, an empty line, the date, the header block,
    // then the resource.
    const auto toSign = method + "\n" + bodyMD5 + "\n" + date + "\n" + block + "\n" + resource;
    headers.set ("Date", date);
    headers.set ("x-ql-signature", signString (toSign, secretKey));
    return headers;
}

juce::String QLSignature::requestTargetOf (const juce::String& url)
{
    auto rest = url.upToFirstOccurrenceOf ("#", false, false);
    if (const int scheme = rest.indexOf ("://"); scheme >= 0)
        rest = rest.substring (scheme + 3);
    const int target = rest.indexOfAnyOf ("/?");
    if (target < 0)
        return "/";
    rest = rest.substring (target);
    return rest.startsWithChar ('?') ? "/" + rest : rest;
}

// Returns no headers when either half of the key pair is missing, so the caller's request then
// goes out unsigned.
juce::StringPairArray QLSignature::auditionRequestHeaders (const juce::String& url)
{
    const auto identity = installationSetting ("auditionAccessKeyId");
    const auto secret = installationSetting ("auditionSecretKey");
    if (identity.isEmpty() || secret.isEmpty())
    {
        static std::atomic<bool> told { false };
        // exchange returns the previous value, so the message is logged once per process even when
        // several threads arrive together.
        if (! told.exchange (true))
            juce::Logger::writeToLog ("The audition key pair is not set: streamed auditions are not signed");
        return {};
    }
    return makeSignedHeaders ("GET", requestTargetOf (url), identity, secret, false, {});
}

//==============================================================================
juce::ValueTree QLSignature::encodeSecureSetting (const juce::String& value, const juce::String& key)
{
    if (value.isEmpty())
        return {};

    juce::ValueTree info ("info");
    // The hash is of the plain text, which lets decodeSecureSetting notice that it deciphered with
    // a different key.
    info.setProperty ("hash", qlSignatureSha1Hex (value), nullptr);
    info.setProperty ("enc", JUCEBlowFish::encryptStringToBase64 (value, JUCEBlowFish::Key (key)), nullptr);
    return info;
}

// Expects the parent of the `info` node and reads its first child. Passing the node made by
// encodeSecureSetting itself gives an empty text, as it has no children.
juce::String QLSignature::decodeSecureSetting (const juce::ValueTree& holder, const juce::String& key)
{
    if (! holder.isValid() || holder.getNumChildren() == 0)
        return {};

    const auto info = holder.getChild (0);
    const auto plain = JUCEBlowFish::decryptBase64ToString (info.getProperty ("enc").toString(), JUCEBlowFish::Key (key));

    // A mismatch is logged and returned as an empty text, which the caller can't tell from a
    // setting that was not stored.
    if (qlSignatureSha1Hex (plain) != info.getProperty ("hash").toString())
    {
        juce::Logger::writeToLog ("s3 secret error: hash does not equal");
        return {};
    }

    return plain;
}

// CRYPTO_memcmp takes one length for both sides, and its time doesn't depend on where they differ.
// Hashing first brings texts of unequal length to 32 bytes. Two empty texts are equal, so a caller
// must rule out an unset secret itself.
bool QLSignature::secretsEqual (const juce::String& a, const juce::String& b)
{
    unsigned char digestA[SHA256_DIGEST_LENGTH], digestB[SHA256_DIGEST_LENGTH];
    const auto textA = a.toStdString(), textB = b.toStdString();
    SHA256 (reinterpret_cast<const unsigned char*> (textA.data()), textA.size(), digestA);
    SHA256 (reinterpret_cast<const unsigned char*> (textB.data()), textB.size(), digestB);
    return CRYPTO_memcmp (digestA, digestB, SHA256_DIGEST_LENGTH) == 0;
}

// 16 bytes give 32 characters. A count of zero or a failing generator gives an empty text, which
// callers have to check for before using it as a key or token.
juce::String QLSignature::randomHex (int byteCount)
{
    juce::HeapBlock<unsigned char> bytes ((size_t) byteCount);
    if (byteCount <= 0 || RAND_bytes (bytes.get(), byteCount) != 1)
        return {};
    return juce::String::toHexString (bytes.get(), byteCount, 0);
}

// Gives 64 lower-case characters without separators, the form the AWS canonical text requires. An
// empty text has a digest too, which payloadHash uses for a request without a body.
juce::String QLSignature::sha256Hex (const juce::String& text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    const auto utf8 = text.toStdString();
    SHA256 (reinterpret_cast<const unsigned char*> (utf8.data()), utf8.size(), digest);
    return juce::String::toHexString (digest, SHA256_DIGEST_LENGTH, 0);
}

juce::String QLSignature::md5Hex (const juce::String& text)
{
    return juce::MD5 (text.toUTF8()).toHexString();
}
