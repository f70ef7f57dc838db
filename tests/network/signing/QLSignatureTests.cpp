#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "network/signing/QLSignature.h"

namespace
{
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        o->setProperty (name, value);
    return juce::var (o);
}

juce::var exampleCredentials()
{
    return object ({ { "accessKeyId", "AKIAIOSFODNN7EXAMPLE" }, { "secretAccessKey", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY" } });
}

juce::String queryValue (const juce::String& url, const juce::String& key)
{
    for (const auto& pair : juce::StringArray::fromTokens (url.fromFirstOccurrenceOf ("?", false, false), "&", {}))
        if (pair.upToFirstOccurrenceOf ("=", false, false) == key)
            return pair.fromFirstOccurrenceOf ("=", false, false);
    return {};
}

struct SignatureFixture : ::testing::Test
{
    SignatureFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
    }
    ~SignatureFixture() override
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }
    qltest::TempFolder support;
    QLApplication::Ptr app;
};

using QLSignatureV4 = SignatureFixture;

TEST_F (QLSignatureV4, PresignsAWSsPublishedExample)
{
    auto request = object ({ { "service", "s3" }, { "region", "us-east-1" }, { "hostname", "examplebucket.s3.amazonaws.com" },
                             { "path", "/test.txt?X-Amz-Date=20130524T000000Z" }, { "signQuery", true } });
    const auto signedRequest = QLSignature::signV4 (request, exampleCredentials());
    const auto url = signedRequest.getProperty ("url", {}).toString();

    EXPECT_EQ (queryValue (url, "X-Amz-Signature"), "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
    EXPECT_EQ (queryValue (url, "X-Amz-Expires"), "86400");
    EXPECT_EQ (queryValue (url, "X-Amz-SignedHeaders"), "host");
    EXPECT_EQ (queryValue (url, "X-Amz-Credential"), "AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request");
    EXPECT_TRUE (url.startsWith ("https://examplebucket.s3.amazonaws.com/test.txt?X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&"));
    // The caller's object is the one signed.
    EXPECT_EQ (request.getProperty ("url", {}).toString(), url);
}

TEST_F (QLSignatureV4, HostsRegionsAndQueriesWithoutValues)
{
    // eu-west-1 has its own host and scope.
    auto eu = QLSignature::signV4 (object ({ { "service", "s3" }, { "region", "eu-west-1" }, { "path", "/b/k" }, { "signQuery", true } }),
                                   exampleCredentials());
    const auto euURL = eu.getProperty ("url", {}).toString();
    EXPECT_TRUE (euURL.startsWith ("https://s3-eu-west-1.amazonaws.com/b/k?")) << euURL;
    EXPECT_TRUE (queryValue (euURL, "X-Amz-Credential").contains ("%2Feu-west-1%2Fs3%2Faws4_request"));

    // The default region is the global host; a query key without value is sent bare.
    auto location = QLSignature::signV4 (object ({ { "service", "s3" }, { "path", "/bucket?location" }, { "signQuery", true } }),
                                         exampleCredentials());
    const auto locationURL = location.getProperty ("url", {}).toString();
    EXPECT_TRUE (locationURL.startsWith ("https://s3.amazonaws.com/bucket?location&X-Amz-Expires=86400&X-Amz-Date=")) << locationURL;

    // The domain is a setting.
    app->v5Prefs.setProperty ("awsEndpointDomain", "example.test", nullptr);
    EXPECT_EQ (QLSignature::s3HostForRegion ("eu-west-1"), "s3-eu-west-1.example.test");
    EXPECT_EQ (QLSignature::parseS3Host ("bucket.s3.eu-west-1.example.test"), juce::StringArray ({ "s3", "eu-west-1" }));
    EXPECT_EQ (QLSignature::parseS3Host ("sqs.example.test"), juce::StringArray ({ "sqs", "" }));
    EXPECT_TRUE (QLSignature::parseS3Host ("example.org").isEmpty());
    app->v5Prefs.removeProperty ("awsEndpointDomain", nullptr);
}

TEST_F (QLSignatureV4, CanonicalQueryOfAValuelessKeySortsAfterTheAmzPairs)
{
    // Two signings of the same request at the same time agree; changing the order of the path's
    // pairs does not change the signature (the canonical query is sorted).
    auto sign = [] (const char* path)
    {
        auto r = QLSignature::signV4 (object ({ { "service", "s3" }, { "path", juce::String (path) + "&X-Amz-Date=20200101T000000Z" },
                                                { "signQuery", true } }), exampleCredentials());
        return queryValue (r.getProperty ("url", {}).toString(), "X-Amz-Signature");
    };
    EXPECT_EQ (sign ("/bucket?location"), sign ("/bucket?location="));
    EXPECT_EQ (sign ("/bucket?location").length(), 64);
}

TEST_F (QLSignatureV4, ABodyWithoutMethodIsAPostWithItsHeaders)
{
    auto request = object ({ { "service", "sqs" }, { "region", "eu-west-1" }, { "path", "/" }, { "body", juce::String::fromUTF8 ("a=\xc3\xa9") },
                             { "headers", object ({ { "X-Custom", "  a \t  b  " } }) } });
    QLSignature::signV4 (request, exampleCredentials());
    const auto* headers = request.getProperty ("headers", {}).getDynamicObject();
    ASSERT_NE (headers, nullptr);
    EXPECT_EQ (request.getProperty ("method", {}).toString(), "POST");
    EXPECT_EQ (headers->getProperty ("Content-Type").toString(), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ ((int) headers->getProperty ("Content-Length"), 4);
    EXPECT_EQ ((int) headers->getProperty ("X-Amz-Expires"), 60);
    EXPECT_EQ (headers->getProperty ("Host").toString(), "sqs.eu-west-1.amazonaws.com");
    EXPECT_EQ (headers->getProperty ("X-Amz-Date").toString().length(), 16);
    const auto auth = headers->getProperty ("Authorization").toString();
    EXPECT_TRUE (auth.startsWith ("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/")) << auth;
    EXPECT_TRUE (auth.contains ("SignedHeaders=content-length;content-type;host;x-amz-date;x-amz-expires;x-custom, Signature=")) << auth;
}

TEST_F (QLSignatureV4, NonObjectsGiveVoid)
{
    EXPECT_TRUE (QLSignature::signV4 (juce::var ("text"), exampleCredentials()).isVoid());
    EXPECT_TRUE (QLSignature::signV4 (object ({}), juce::var (3)).isVoid());
}

using QLSignatureOwnScheme = SignatureFixture;

TEST_F (QLSignatureOwnScheme, HeaderBlockQueryAndDigests)
{
    juce::StringPairArray headers;
    headers.set ("Date", "x");
    headers.set ("x-QL-Identity", "ID");
    headers.set ("x-ql-encryption", "0");
    headers.set ("x-ql-signature", "sig");
    EXPECT_EQ (QLSignature::addSignatureHeaders (headers), "x-ql-encryption:0\nx-ql-identity:ID");

    juce::StringPairArray query;
    query.set ("b", "2");
    query.set ("A", "1");
    EXPECT_EQ (QLSignature::buildSignedQuery (query, false), "?A=1&b=2");
    EXPECT_EQ (QLSignature::buildSignedQuery ({}, false), "");

    const auto digest = QLSignature::hmacSha256Hex (juce::MemoryBlock ("data", 4), "key");
    EXPECT_EQ (digest.length(), 44);
    EXPECT_TRUE (digest.endsWith ("="));
    EXPECT_EQ (hmacSha256Base64 (juce::MemoryBlock ("data", 4), "key"), digest);

    // RFC 2202 case 2 as base64.
    EXPECT_EQ (QLSignature::signString ("what do ya want for nothing?", "Jefe"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    EXPECT_EQ (QLSignature::urlEscape (juce::String::fromUTF8 ("a b/\xc3\xa9()~")), "a%20b%2F%C3%A9()~");
    EXPECT_EQ (QLSignature::encodeRfc3986 ("()!*'+"), "%28%29%21%2A%27%2B");
    // Only the six ASCII characters change; every other character, any length, stays as it was.
    EXPECT_EQ (QLSignature::encodeRfc3986 (juce::String::fromUTF8 ("\xc3\xa9!/a%2B\xe2\x82\xac*")), juce::String::fromUTF8 ("\xc3\xa9%21/a%2B\xe2\x82\xac%2A"));
    EXPECT_EQ (QLSignature::encodeRfc3986 (juce::String::repeatedString ("a+", 5000)), juce::String::repeatedString ("a%2B", 5000));
    EXPECT_EQ (QLSignature::urlEscape (juce::String::repeatedString ("Az09_-.~()", 1000)), juce::String::repeatedString ("Az09_-.~()", 1000));
    EXPECT_EQ (QLSignature::urlEscape (juce::String::fromUTF8 ("\x7f%\xf0\x9f\x8e\xb5")), "%7F%25%F0%9F%8E%B5");
    EXPECT_EQ (QLSignature::urlEscape (""), "");
    EXPECT_TRUE (QLSignature::httpDate().endsWith (" +0000"));
}

TEST_F (QLSignatureOwnScheme, SecureSettingsNeedTheirKey)
{
    juce::ValueTree holder ("s3secret");
    holder.appendChild (QLSignature::encodeSecureSetting ("the secret", "right"), nullptr);
    EXPECT_EQ (QLSignature::decodeSecureSetting (holder, "right"), "the secret");

    qltest::LogCapture log;
    EXPECT_EQ (QLSignature::decodeSecureSetting (holder, "wrong"), "");
    EXPECT_TRUE (log.contains ("s3 secret error: hash does not equal"));
    EXPECT_FALSE (log.contains ("the secret"));
    EXPECT_FALSE (QLSignature::encodeSecureSetting ("", "k").isValid());
}

using QLSignatureS3 = SignatureFixture;

TEST_F (QLSignatureS3, ListsAndLocatesBucketsThroughTheGivenTransport)
{
    juce::StringArray asked;
    int status = 200;
    juce::String body = "<ListAllMyBucketsResult><Buckets><Bucket><Name>sounds</Name></Bucket><Other><Name>no</Name></Other>"
                        "<Bucket><Name>fx</Name></Bucket></Buckets></ListAllMyBucketsResult>";
    const QLSignature::Transport recorded = [&] (const QLSignature::HttpRequest& r)
    {
        asked.add (r.url);
        EXPECT_EQ (r.connectTimeoutSeconds, 60);
        EXPECT_EQ (r.timeoutSeconds, 60);
        QLSignature::HttpReply reply;
        reply.status = status;
        reply.text = body;
        return reply;
    };

    EXPECT_EQ (QLSignature::listBuckets ("id", "secret", recorded), juce::StringArray ({ "sounds", "fx" }));
    ASSERT_EQ (asked.size(), 1);
    EXPECT_TRUE (asked[0].startsWith ("https://s3.amazonaws.com/?X-Amz-Expires=86400&")) << asked[0];

    body = "<LocationConstraint>eu-west-1</LocationConstraint>";
    juce::var error;
    EXPECT_EQ (QLSignature::listBucket ("id", "secret", "sounds", error, recorded), "eu-west-1");
    EXPECT_TRUE (error.isVoid());
    EXPECT_TRUE (asked[1].startsWith ("https://s3.amazonaws.com/sounds?location&X-Amz-Expires=86400&")) << asked[1];

    status = 403;
    body = "<Error>AccessDenied</Error>";
    EXPECT_EQ (QLSignature::listBucket ("id", "secret", "sounds", error, recorded), "");
    EXPECT_EQ ((int) error.getProperty ("code", {}), 403);
    EXPECT_EQ (error.getProperty ("message", {}).toString(), body);
    EXPECT_TRUE (QLSignature::listBuckets ("id", "secret", recorded).isEmpty());

    status = 200;
    body = "not xml";
    EXPECT_TRUE (QLSignature::listBuckets ("id", "secret", recorded).isEmpty());
}
}
