/*
 * Checks the update request, how its answer leads to an offer, a notice or silence, and how
 * release pages are opened. A local HTTP server plays the update service: a test sets the reply,
 * runs a check and reads back the posted body. The check calls its callback before it returns, so
 * a result can be read at once without waiting. Alerts and opened addresses are recorded instead
 * of shown, and the preferences that steer a check have to be set before it starts.
 */
#include "../ControllerTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"

#include <httplib.h>

#include <mutex>
#include <thread>

namespace qltest
{
namespace
{
/** A loopback update server: POST /updatecheck answers the status and body the test sets and
    keeps the request body. */
class UpdateServer
{
public:
    UpdateServer()
    {
        server.Post ("/updatecheck", [this] (const httplib::Request& request, httplib::Response& response)
        {
            // The handler runs on a thread of the server, while the test sets replies and reads
            // bodies from its own; the same lock guards all three.
            std::lock_guard<std::mutex> guard (lock);
            bodies.add (juce::String::fromUTF8 (request.body.data(), (int) request.body.size()));
            response.status = status;
            response.set_content (answer, "application/json");
        });
        // The port is known once bound, before the thread listens on it. The fixture's constructor
        // needs it at once for the preference.
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~UpdateServer()
    {
        // Stopping makes listen_after_bind() return; joining first would wait forever.
        server.stop();
        thread.join();
    }

    // The reply holds for each request until the next call, not just for one.
    void reply (int code, const std::string& text)
    {
        std::lock_guard<std::mutex> guard (lock);
        status = code;
        answer = text;
    }

    // Returns a copy taken under the lock, so the caller can go through it while requests still
    // arrive.
    juce::StringArray received()
    {
        std::lock_guard<std::mutex> guard (lock);
        return bodies;
    }

    juce::String url() const  { return "http://127.0.0.1:" + juce::String (port) + "/updatecheck"; }

private:
    httplib::Server server;
    std::thread thread;
    std::mutex lock;
    // Together with the "{}" below, a test that sets no reply gets a valid answer that offers no
    // version.
    int status = 200, port = 0;
    std::string answer = "{}";
    juce::StringArray bodies;
};

struct UpdateCheck : public ControllerFixture
{
    // Declared first, so it is already listening when the constructor body asks for its address.
    UpdateServer server;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingLauncher launcher;
    QLScopedLauncher launcherScope { launcher };

    UpdateCheck()
    {
        app->v5Prefs.setProperty ("updateCheckURL", server.url(), nullptr);
        app->v5Prefs.setProperty ("webAPIURL", "https://web.example/api", nullptr);
    }

    /** Runs a check; the offered version, or "" when nothing was offered. */
    juce::String check (bool silent)
    {
        juce::String offered;
        // The callback writes to a local variable that is returned straight afterwards. Version,
        // address and notes are joined with "|", so an offer without the last two reads "2.0||"
        // and differs from no offer.
        controller().checkForUpdate (silent, [&] (const juce::String& version, const juce::String& url,
                                                  const juce::String& notes, const juce::var&)
        {
            offered = version + "|" + url + "|" + notes;
        });
        return offered;
    }

    // Empties the record as well, so each round of a loop sees its own alerts only.
    juce::StringArray alertTexts()
    {
        juce::StringArray texts;
        for (auto& a : alerts.alerts())
            texts.add (a.title + ": " + a.text);
        alerts.clear();
        return texts;
    }

    /** The claims of the access_token of an address. */
    static juce::var tokenClaims (const juce::String& address)
    {
        // JUCE keeps parameter names and values in two lists of the same order, so the index found
        // in one serves for the other.
        const auto token = juce::URL (address).getParameterValues()[juce::URL (address).getParameterNames().indexOf ("access_token")];
        // A token has three parts divided by dots, and the claims are the middle one. They are in
        // the URL form of Base64, so "-" and "_" are turned back into "+" and "/" for the decoder.
        auto claims = juce::StringArray::fromTokens (token, ".", "")[1].replace ("-", "+").replace ("_", "/");
        // The URL form leaves out the padding. A part of 22 characters gets two "=" to reach 24.
        // The signature is not looked at.
        while (claims.length() % 4 != 0)
            claims << "=";
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64 (out, claims);
        return juce::JSON::parse (out.toString());
    }
};

TEST_F (UpdateCheck, DisabledUpdatesAreToldEvenToTheSilentCheckAndNothingIsAsked)
{
    app->v5Prefs.setProperty ("allowUpdates", false, nullptr);
    for (bool silent : { true, false })
    {
        EXPECT_EQ (check (silent), "");
        EXPECT_EQ (alertTexts(), juce::StringArray ("Updates Disabled: The allowUpdates flag has been disabled.  "
                                                    "Speak to your system administrator for updates."));
    }
    // Looked at after both rounds: neither check may have sent a request.
    EXPECT_TRUE (server.received().isEmpty());
}

TEST_F (UpdateCheck, TheRequestNamesProductVersionAndPrereleaseInThatOrder)
{
    app->v5Prefs.setProperty ("prerelease", true, nullptr);
    LogCapture log;
    check (true);

    const auto bodies = server.received();
    ASSERT_EQ (bodies.size(), 1);
    const auto& body = bodies[0];
    EXPECT_TRUE (body.containsChar ('\n'));   // written out, not on one line
    // The order is read from the text itself, as a parsed object would not show how the keys were
    // written.
    const auto product = body.indexOf ("\"product\""), version = body.indexOf ("\"version\""), pre = body.indexOf ("\"prerelease\"");
    EXPECT_TRUE (product >= 0 && product < version && version < pre) << body;
    EXPECT_EQ (juce::JSON::parse (body)["prerelease"], juce::var (true));
    EXPECT_EQ (juce::JSON::parse (body)["version"].toString(), "1.0");   // no application object in the tests
    EXPECT_TRUE (log.contains ("\"product\""));
}

TEST_F (UpdateCheck, WhatTheServerAnswersDecidesTheOfferOrTheNotice)
{
    // The early flag goes to the "earlyVersions" preference. An offered value of "" means that the
    // callback was not called, and a null notice that no alert may appear.
    struct Case { int status; const char* body; bool silent; bool early; const char* offered; const char* notice; };
    // The running version counts as 1.0, so "0.9" gives the notice of no new version and "2.0" is
    // newer. Without a "prerelease" key "2.0" is offered only when early versions are wanted;
    // otherwise the user is told of the opt-out, or nothing at all in a silent check. A failed
    // status, unusable JSON or "live" set to false ends without a word even on demand.
    const Case cases[] = {
        { 200, "{}",                                   false, true,  "",            "Update Check: No new versions available." },
        { 200, "{}",                                   true,  true,  "",            nullptr },
        { 200, "{\"live\":false,\"version\":\"9\"}",   false, true,  "",            nullptr },
        { 500, "{\"version\":\"9\"}",                  false, true,  "",            nullptr },
        { 200, "not json",                             false, true,  "",            nullptr },
        { 200, "[1,2]",                                false, true,  "",            nullptr },
        { 200, "{\"version\":\"0.9\"}",                false, true,  "",            "Update Check: No new versions available." },
        { 200, "{\"version\":\"2.0\",\"url\":\"u\",\"notes\":\"n\",\"prerelease\":false}", false, false, "2.0|u|n", nullptr },
        { 200, "{\"version\":\"2.0\"}",                false, true,  "2.0||",       nullptr },   // a pre-release by default
        { 200, "{\"version\":\"2.0\"}",                false, false, "",
          "Update Check: A new version is available, however, you have opted out of early release builds." },
        { 200, "{\"version\":\"2.0\"}",                true,  false, "",            nullptr },
    };

    for (const auto& c : cases)
    {
        server.reply (c.status, c.body);
        // Set in each round, as the value of the round before would otherwise remain.
        app->extraPrefs.setProperty ("earlyVersions", c.early, nullptr);
        EXPECT_EQ (check (c.silent), c.offered) << c.body;
        EXPECT_EQ (alertTexts(), c.notice != nullptr ? juce::StringArray (c.notice) : juce::StringArray()) << c.body;
    }
}

TEST_F (UpdateCheck, TheStartUpCheckIsSilentAndOffersANewerVersion)
{
    // Marked as no pre-release, so it is offered without the early versions preference.
    server.reply (200, "{\"version\":\"3.0\",\"url\":\"https://downloads.example/3\",\"prerelease\":false}");
    alerts.setAnswer (1);   // Cancel: nothing is opened
    // Attaching starts the check, so the reply and the answer to the box must be in place by now.
    attached();
    EXPECT_EQ (server.received().size(), 1);
    EXPECT_EQ (alertTexts(), juce::StringArray ("Update Available: An update is available, would you like to go to the "
                                                "release page now to download?"));
    EXPECT_TRUE (launcher.openedURLs().isEmpty());
}

TEST_F (UpdateCheck, NoServerEndsTheCheckSilentlyEvenOnDemand)
{
    // Points away from the test's server to a port where no service is expected, so the request
    // fails instead of getting a bad answer.
    app->v5Prefs.setProperty ("updateCheckURL", "http://127.0.0.1:1/updatecheck", nullptr);
    EXPECT_EQ (check (false), "");
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (UpdateCheck, AnOfferedReleasePageOpensAsItIsOrSignedUnderTheWebAPI)
{
    // With a key set, pages under the web API are signed; the last test shows the same without
    // one.
    app->v5Prefs.setProperty ("webAPITokenKey", "abc123", nullptr);
    auto& c = controller();

    alerts.setAnswer (1);   // Cancel
    c.offerUpdate ("2.0", "https://downloads.example/2.0", "", {});
    EXPECT_TRUE (launcher.openedURLs().isEmpty());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Update Available");

    alerts.setAnswer (0);
    c.offerUpdate ("2.0", "https://downloads.example/2.0", "", {});
    // An address without a scheme is taken as a page of the web API: the opened address is the
    // API's own, and the page travels inside the token.
    c.offerUpdate ("2.0", "releases/2.0", "", {});
    const auto opened = launcher.openedURLs();
    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], "https://downloads.example/2.0");
    EXPECT_TRUE (opened[1].startsWith ("https://web.example/api?access_token=")) << opened[1];

    // Whole seconds, as the expiry claim is in seconds.
    const auto now = juce::Time::currentTimeMillis() / 1000;
    const auto claims = tokenClaims (opened[1]);
    // The page was given as "releases/2.0"; the beta parameter has been added on the way.
    EXPECT_EQ (claims["uri"].toString(), "releases/2.0?beta=1");
    // 21600 s are six hours. The time is taken after the page was opened, so a few seconds of
    // difference are allowed.
    EXPECT_NEAR ((double) (juce::int64) claims["exp"], (double) (now + 21600), 5.0);

    // The pre-release notes are signed for twelve hours.
    const auto notes = tokenClaims (c.makeWebPageAddress ("prereleasenotes", 12 * 3600, 1000));
    EXPECT_EQ ((juce::int64) notes["exp"], (juce::int64) 1000 + 43200);
    EXPECT_EQ (notes["uri"].toString(), "prereleasenotes");
}

TEST_F (UpdateCheck, WithoutATokenKeyThePageOpensUnsignedAndTheLogSaysSo)
{
    LogCapture log;
    controller().openWebPage ("releasenotes", 6 * 3600);
    // The bare API address is opened: without a token the page name "releasenotes" does not appear
    // in it.
    EXPECT_EQ (launcher.openedURLs(), juce::StringArray ("https://web.example/api"));
    EXPECT_TRUE (log.contains ("No web API token key is set"));
}
}
}
