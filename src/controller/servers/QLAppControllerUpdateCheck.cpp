#include "controller/QLAppController.h"

#include "app/preferences/QLApplication.h"
#include "foundation/text/QLXMLUpdater.h"
#include "network/signing/QLJWT.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "platform/text/QLJSONReader.h"
#include "scripting/curl/QLLuaCurl.h"

// The update check against the program's web server and the pages of its web API, opened
// with a short-lived signed token.

namespace
{
constexpr int qlUpdateConnectTimeoutSeconds = 3;
constexpr int qlUpdateTotalTimeoutSeconds = 5;
constexpr int qlUpdateReleasePageValidity = 6 * 3600;

juce::String qlUpdateRunningVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();
    return "1.0";
}

// The product code of the build: a setting, the application's name when none is set.
juce::String qlUpdateProductCode()
{
    const auto configured = QLApplication::getInstance()->v5Prefs.getProperty ("productCode").toString();
    if (configured.isNotEmpty())
        return configured;

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName();
    return "QLHQPlus";
}
}

void QLAppController::checkForUpdate (bool silent, UpdateCallback onNewVersion)
{
    auto application = QLApplication::getInstance();

    if (! (bool) application->v5Prefs.getProperty ("allowUpdates", true))
    {
        QLAlertPresenter::showMessage (TRANS ("Updates Disabled"),
                                       TRANS ("The allowUpdates flag has been disabled.  Speak to your system administrator for updates."),
                                       QLAlert::Icon::none);
        return;
    }

    // The server is the installation's setting; without one there is nothing to ask.
    const auto checkURL = application->v5Prefs.getProperty ("updateCheckURL").toString();
    if (checkURL.isEmpty())
    {
        juce::Logger::writeToLog ("No update-check URL is set");
        // Asked for by the user (not the quiet check at start-up): say why nothing happens.
        if (! silent)
            QLAlertPresenter::showMessage (TRANS ("Update Check"),
                                           TRANS ("This installation has no update server (setting \"updateCheckURL\")."),
                                           QLAlert::Icon::info);
        return;
    }

    QLLuaCurl request;
    request.setAsynchronous (false);
    request.open (checkURL);
    request.setConnectTimeout (qlUpdateConnectTimeoutSeconds);
    request.setTimeout (qlUpdateTotalTimeoutSeconds);

    auto* body = new juce::DynamicObject();
    body->setProperty ("product", qlUpdateProductCode());
    body->setProperty ("version", qlUpdateRunningVersion());
    body->setProperty ("prerelease", (bool) application->v5Prefs.getProperty ("prerelease", false));
    const auto bodyText = juce::JSON::toString (juce::var (body), false);

    juce::Logger::writeToLog (bodyText);
    request.setPostData (bodyText);
    request.start();

    if (request.getResponseCode() != 200)
        return;

    const auto response = QLJSONReader::read (request.getResponseText());
    if (response.getDynamicObject() == nullptr)
        return;

    if (! (bool) response.getProperty ("live", true))
        return;

    const auto offered = response.getProperty ("version", "1.0").toString();
    const auto url = response.getProperty ("url", "").toString();
    const auto notes = response.getProperty ("notes", "").toString();
    const bool prerelease = (bool) response.getProperty ("prerelease", true);
    const auto running = qlUpdateRunningVersion();
    const auto comparison = QLXMLUpdater::compareVersions (offered, running);

    if (comparison <= 0)
    {
        if (! silent)
            QLAlertPresenter::showMessage (TRANS ("Update Check"), TRANS ("No new versions available."), QLAlert::Icon::none);
        juce::Logger::writeToLog ("No new version available");
        return;
    }

    if ((bool) application->extraPrefs.getProperty ("earlyVersions", true) || ! prerelease)
    {
        juce::Logger::writeToLog ("Version Check:" + offered + " " + running + " " + juce::String (comparison));
        if (onNewVersion)
            onNewVersion (offered, url, notes, response);
        return;
    }

    if (! silent)
        QLAlertPresenter::showMessage (TRANS ("Update Check"),
                                       TRANS ("A new version is available, however, you have opted out of early release builds."),
                                       QLAlert::Icon::none);
    juce::Logger::writeToLog ("User not interested in pre-release versions");
}

void QLAppController::offerUpdate (const juce::String& version, const juce::String& url, const juce::String& notes,
                                   const juce::var& response)
{
    juce::ignoreUnused (version, notes, response);
    juce::Logger::writeToLog ("update available");

    if (! QLAlertPresenter::askOkCancel (TRANS ("Update Available"),
                                         TRANS ("An update is available, would you like to go to the release page now to download?")))
        return;

    if (url.startsWith ("http"))
        QLLauncher::current().openURL (url);
    else
        openWebPage (url + "?beta=1", qlUpdateReleasePageValidity);
}

juce::String QLAppController::makeWebPageAddress (const juce::String& pagePath, int validity, juce::int64 nowSeconds) const
{
    const auto base = QLApplication::getInstance()->v5Prefs.getProperty ("webAPIURL").toString();

    // The key is the installation's: a program without one opens the page unsigned, and the
    // web API then asks the user to sign in.
    if (! QLJWT::hasDefaultKey())
    {
        juce::Logger::writeToLog ("No web API token key is set: opening " + pagePath + " without access_token");
        return base;
    }

    QLJWT::Token* token = nullptr;
    QLJWT::jwtNew (&token);
    QLJWT::jwtSetDefaultKey (token);
    QLJWT::jwtAddGrant (token, "exp", (juce::int64) (nowSeconds + validity));
    QLJWT::jwtAddGrant (token, "uri", pagePath);
    const auto encoded = QLJWT::jwtEncodeString (token);
    QLJWT::jwtFree (token);

    return juce::URL (base).withParameter ("access_token", encoded).toString (true);
}

void QLAppController::openWebPage (const juce::String& pagePath, int validity)
{
    if (QLApplication::getInstance()->v5Prefs.getProperty ("webAPIURL").toString().trim().isEmpty())
    {
        juce::Logger::writeToLog ("No web API address is set: cannot open " + pagePath);
        QLAlertPresenter::showMessage (TRANS ("No Web Address"),
                                       TRANS ("This installation has no web address for this page (setting \"webAPIURL\")."),
                                       QLAlert::Icon::info);
        return;
    }

    QLLauncher::current().openURL (makeWebPageAddress (pagePath, validity, juce::Time::currentTimeMillis() / 1000));
}
