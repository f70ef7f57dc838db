#include "CurlTestServer.h"

#include "scripting/curl/QLLuaCurl.h"

#include <thread>

namespace
{
using qltest::CurlTestServer;

/** The outcome of one native transfer: which callbacks ran with what. */
struct NativeOutcome
{
    int successes = 0, errorCode = -1, signalledCode = -1, completedWith = -1;
};

NativeOutcome runNative (QLLuaCurl& request, const juce::String& url, bool asynchronous)
{
    NativeOutcome outcome;
    request.open (url);
    request.setConnectTimeout (1);
    request.setAsynchronous (asynchronous);
    request.setSuccessFunction ([&outcome] { ++outcome.successes; });
    request.setErrorFunction ([&outcome] (int code) { outcome.errorCode = code; });
    boost::signals2::scoped_connection joined = request.errorSignal.connect ([&outcome] (int code) { outcome.signalledCode = code; });
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    bool completionOnMessageThread = false;
    EXPECT_TRUE (request.start ([&] (int status)
    {
        completionOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        outcome.completedWith = status;
    }));
    request.waitForResponse();
    EXPECT_TRUE (qltest::waitUntil ([&] { return outcome.completedWith >= 0; }));
    EXPECT_TRUE (onMessageThread && completionOnMessageThread);
    return outcome;
}
}

TEST (QLLuaCurl, OutcomesReachTheSuccessOrErrorCallbackAndTheCompletionGetsTheStatus)
{
    CurlTestServer server;
    struct Case { juce::String url; bool asynchronous; int successes, errorCode, status; const char* logged; };
    const Case cases[] = {
        { server.url ("/ok"),      false, 1, -1, 200, nullptr },
        { server.url ("/ok"),      true,  1, -1, 200, nullptr },
        { server.url ("/missing"), true,  0, 22, 404, "Curl Status Code:404" },
        { "http://127.0.0.1:1/",   false, 0, 7,  0,   "Curl Error Code:7" },   // refused
    };

    for (const auto& c : cases)
    {
        qltest::LogCapture log;
        QLLuaCurl request;
        const auto outcome = runNative (request, c.url, c.asynchronous);
        EXPECT_EQ (outcome.successes, c.successes) << c.url;
        EXPECT_EQ (outcome.errorCode, c.errorCode) << c.url;
        EXPECT_EQ (outcome.signalledCode, c.errorCode) << c.url;
        EXPECT_EQ (outcome.completedWith, c.status) << c.url;
        EXPECT_EQ (request.getResponseCode(), c.status) << c.url;
        if (c.logged != nullptr)
            EXPECT_TRUE (log.contains (c.logged)) << c.url;
        EXPECT_EQ (request.getErrorText().isEmpty(), c.errorCode != 7) << c.url;
    }
}

TEST (QLLuaCurl, BodiesArePostedPutAndSentAsFormsAndTheAnswerIsKept)
{
    CurlTestServer server;
    qltest::TempFolder folder;
    const auto file = folder.get().getChildFile ("door.wav");
    file.replaceWithText ("RIFF");

    QLLuaCurl request;
    request.setAsynchronous (false);

    request.open (server.url ("/echo"));
    request.setPostData ("door");
    request.setPostData (" slam");
    ASSERT_TRUE (request.start());
    EXPECT_EQ (request.getResponseText(), "got door slam");
    EXPECT_EQ (request.getEffectiveURL(), server.url ("/echo"));
    EXPECT_EQ (request.getResponseHeader ("content-type"), "text/plain");

    const char bytes[] = { 'a', 0, 'b' };
    request.open (server.url ("/echo"));
    request.setUploadData (bytes, sizeof (bytes));
    request.start();
    EXPECT_EQ (request.getResponseSize(), 7u);
    EXPECT_EQ (0, memcmp (request.getResponseData(), "got a\0b", 7));

    request.open (server.url ("/echo"));
    request.setPlainPost();
    request.addFormFile ("sound", file);
    request.start();
    EXPECT_EQ (request.getResponseText(), "got file door.wav:RIFF");

    // open forgets the body: a plain GET follows, here of the stored bytes themselves.
    request.setAcceptAnyEncoding (false);
    request.open (server.url ("/ok"));
    request.start();
    EXPECT_EQ (request.getResponseText(), "hello");
    EXPECT_EQ (request.getContentType(), "text/plain");
    EXPECT_EQ (request.getAnnouncedLength(), 5.0);
}

TEST (QLLuaCurl, RequestHeadersGoInOrderOfNameIgnoringCaseWithTheAgentCredentialsAndTheFixedTimeouts)
{
    qltest::RawRequestServer server;
    QLLuaCurl request;
    request.setAsynchronous (false);
    request.open (server.url());
    EXPECT_EQ (request.getTimeout(), 20);
    EXPECT_EQ (request.getConnectTimeout(), 4);
    request.setRequestHeader ("b", "2");
    request.setRequestHeader ("A", "1");
    request.setRequestHeaders ({ { "B", "3" } });   // replaces b, ignoring case
    request.setCredentials ("sam", "pw");
    request.start();

    const auto head = server.lastHead();
    const auto a = head.find ("\r\nA: 1\r\n"), b = head.find ("\r\nB: 3\r\n");
    ASSERT_NE (a, std::string::npos) << head;
    ASSERT_NE (b, std::string::npos) << head;
    EXPECT_LT (a, b);
    EXPECT_EQ (head.find ("b: 2"), std::string::npos);
    EXPECT_NE (head.find ("User-Agent: " + QLLuaCurl::getUserAgent().toStdString() + "\r\n"), std::string::npos) << head;
    EXPECT_NE (head.find ("Authorization: Basic " + juce::Base64::toBase64 ("sam:pw").toStdString() + "\r\n"), std::string::npos) << head;
}

namespace
{
struct AgentTestApplication : juce::JUCEApplicationBase
{
    const juce::String getApplicationName() override     { return "QLHQ"; }
    const juce::String getApplicationVersion() override  { return "7.1.2"; }
    bool moreThanOneInstanceAllowed() override            { return true; }
    void initialise (const juce::String&) override        {}
    void shutdown() override                              {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override                   {}
    void suspended() override                             {}
    void resumed() override                               {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};
}

TEST (QLLuaCurl, TheAgentNamesTheApplicationAndItsVersionOnLinux)
{
    EXPECT_EQ (QLLuaCurl::makeUserAgent(), "quillon/Linux");
    AgentTestApplication application;
    EXPECT_EQ (QLLuaCurl::makeUserAgent(), "QLHQ/Linux-7.1.2");
}

TEST (QLLuaCurl, CookiesParseIntoTheJarWithAttributesQuotesAndEscapes)
{
    const auto jar = QLLuaCurl::parseCookieText ("  id = 1 ; Path=/;name=\"a;b\"; esc=x\\;y;;=skipped; flag");
    const QLLuaCurl::NameMap expected { { "id", "1" }, { "Path", "/" }, { "name", "a;b" }, { "esc", "x;y" }, { "flag", "" } };
    EXPECT_EQ (jar, expected);
}

TEST (QLLuaCurl, TheJarGoesWithLaterTransfersOnlyToTheHostThatSetIt)
{
    CurlTestServer server;
    QLLuaCurl request;
    request.setAsynchronous (false);

    request.open (server.url ("/cookie"));
    request.start();
    request.open (server.url ("/ok"));
    request.start();
    const auto cookies = server.headerValues ("/ok", "Cookie");
    EXPECT_NE (std::find (cookies.begin(), cookies.end(), "id=1;Path=/;"), cookies.end());

    // A redirect to another host name of the same server: the jar stays behind, and what that
    // host sets is not sent back to the first.
    request.open (server.url ("/redirect?set"));
    request.start();
    EXPECT_EQ (request.getResponseText(), "landed");
    EXPECT_TRUE (server.headerValues ("/redirect", "Cookie").size() > 0);
    for (const auto& value : server.headerValues ("/landing", "Cookie"))
        EXPECT_EQ (value.find ("Path=/"), std::string::npos) << value;
    EXPECT_EQ (request.getCookies().count ("lh"), 1u);

    request.open (server.url ("/ok"));
    request.start();
    for (const auto& value : server.headerValues ("/ok", "Cookie"))
        EXPECT_EQ (value.find ("lh=2"), std::string::npos) << value;
}

TEST (QLLuaCurl, FailuresLogTheAddressWithoutSecretsAndOnlyTheStartOfTheResponse)
{
    CurlTestServer server;
    qltest::LogCapture log;
    QLLuaCurl request;
    request.setAsynchronous (false);
    request.setAcceptAnyEncoding (false);   // a compressed stream would hold the first bytes back
    request.open ("http://sam:hunter22@127.0.0.1:" + juce::String (server.port) + "/slow?token=abc123#frag");
    request.setTimeout (1);
    request.setRequestHeader ("Authorization", "Bearer sekrit-token-99");
    request.setCookie ("session=cookie-value-77");
    request.start();
    EXPECT_EQ (request.getResultCode(), 28);   // timed out in the slow body

    const auto lines = log.lines();
    const auto all = lines.joinIntoString ("\n");
    const auto at = lines.indexOf ("Curl Error Code:28");
    ASSERT_GT (at, 0) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[at - 1], server.url ("/slow"));
    EXPECT_LE (lines[at + 1].getNumBytesAsUTF8(), 512u);
    EXPECT_TRUE (lines[at + 1].contains ("xxx")) << all;
    for (const char* secret : { "hunter22", "abc123", "frag", "sekrit-token-99", "cookie-value-77" })
        EXPECT_FALSE (all.contains (secret)) << secret;
}

TEST (QLLuaCurl, TextStopsAtFiftyMebibytesWhileTheBytesStayWhole)
{
    CurlTestServer server;
    QLLuaCurl request;
    request.setAsynchronous (false);
    for (const size_t size : { (size_t) 52428799, (size_t) 52428800 })
    {
        request.open (server.url ("/big?text&size=" + juce::String ((juce::int64) size)));
        request.start();
        ASSERT_EQ (request.getResponseSize(), size);
        EXPECT_EQ ((size_t) request.getResponseText().getNumBytesAsUTF8() == size, size < QLLuaCurl::textLimit) << size;
        EXPECT_EQ (request.getResponseText().isEmpty(), size >= QLLuaCurl::textLimit) << size;
    }
}

TEST (QLLuaCurl, RangesStreamIntoTheGivenStreamAndTheWholeLengthComesFromTheContentRange)
{
    CurlTestServer server;
    const auto body = qltest::curlTestBody (1000);
    QLLuaCurl transfer;
    transfer.setAsynchronous (false);
    juce::MemoryOutputStream piece;
    int headerCalls = 0;
    double lengthAtHeaders = 0;
    transfer.setHeadersFunction ([&] (QLLuaCurl& t) { ++headerCalls; lengthAtHeaders = t.getContentLength(); });
    transfer.setAcceptAnyEncoding (false);

    transfer.open (server.url ("/range"));
    transfer.setOutputStream (&piece);
    transfer.setRange (100, 109);
    EXPECT_TRUE (transfer.start());
    EXPECT_EQ (206, transfer.getResponseCode());
    EXPECT_EQ (1, headerCalls);
    EXPECT_EQ (1000.0, lengthAtHeaders);
    ASSERT_EQ (10u, piece.getDataSize());
    EXPECT_EQ (0, memcmp (piece.getData(), body.data() + 100, 10));
    EXPECT_EQ (0u, transfer.getResponseSize());
    EXPECT_TRUE (server.headerValues ("/range", "Accept-Encoding").empty());

    // A range open at the end; open has dropped the stream, so the bytes come as the response.
    transfer.setAcceptAnyEncoding (true);
    transfer.open (server.url ("/range"));
    transfer.setRange (990, 0);
    transfer.start();
    EXPECT_EQ (10u, transfer.getResponseSize());
    EXPECT_FALSE (server.headerValues ("/range", "Accept-Encoding").empty());

    transfer.open (server.url ("/huge"));   // no Range asked: the server's own Content-Range stands
    transfer.start();
    EXPECT_EQ (3221225472.0, transfer.getContentLength());
}

TEST (QLLuaCurl, CancelAndDeletionStopATransferThatGetsNoAnswerQuickly)
{
    CurlTestServer server;
    for (const bool deleteIt : { false, true })
    {
        std::atomic<int> errors { 0 };
        auto request = std::make_unique<QLLuaCurl>();
        request->open (server.url ("/slow") + "?chunks=1200");   // two minutes of answer
        request->setErrorFunction ([&errors] (int) { ++errors; });
        double fraction = -1.0;
        request->setDownloadFractionTarget (&fraction);
        const auto asked = server.seen().size();
        request->start();
        // Under way once the server has the request; its answer comes slowly.
        ASSERT_TRUE (qltest::waitUntil ([&] { return server.seen().size() > asked; }));
        EXPECT_TRUE (request->isRunning());

        const auto started = juce::Time::getMillisecondCounter();
        if (deleteIt)
            request.reset();
        else
            request->cancel();
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) qltest::waitMilliseconds) << "waited for the answer";
        EXPECT_EQ (errors.load(), 0);   // a stop asked for is no failure
        if (! deleteIt)
        {
            EXPECT_FALSE (request->isRunning());
            EXPECT_EQ (request->getResponseSize(), 0u);
        }
    }
}

TEST (QLLuaCurl, UnopenedRequestsDoNotStart)
{
    QLLuaCurl unopened;
    EXPECT_FALSE (unopened.start());
    EXPECT_EQ (unopened.getResponseData(), nullptr);
    EXPECT_EQ (unopened.getContentLength(), -1.0);
}

TEST (QLLuaCurl, UrlsLoseUserInfoQueryAndFragmentForTheLog)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://u:p@example.com:8443/a/b?x=1#f", "https://example.com:8443/a/b" },
        { "http://example.com/path",                "http://example.com/path" },
        { "u:p@host/x?y#z",                          "host/x" },
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ (QLLuaCurl::urlForLog (url), expected) << url;
}
