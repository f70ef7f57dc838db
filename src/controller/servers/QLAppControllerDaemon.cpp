#include "controller/QLAppController.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/daemon/QLDaemonConnectComponent.h"
#include "network/daemon/QLDaemonHQ.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/alerts/QLAlertPresenter.h"

// The log-in to the directory daemon of a multi-user installation: the log-in dialog, the
// client of each attempt and the controller's answers to what the daemon says.

namespace
{
// A daemon message re-opens the log-in dialog this long after its box, so the user can
// correct the log-in.
constexpr int qlDaemonRetryMilliseconds = 250;
}

void QLAppController::connectToDaemon()
{
    auto application = QLApplication::getInstance();

    {
        auto panel = std::make_unique<QLDaemonConnectComponent>();
        QLAlert window { TRANS ("Daemon Connect"), {}, { TRANS ("Connect"), TRANS ("Cancel") }, QLAlert::Icon::none };
        window.component = panel.get();

        juce::Component::SafePointer<QLDaemonConnectComponent> focusTarget (panel.get());
        juce::MessageManager::callAsync ([focusTarget]
        {
            if (auto* target = focusTarget.getComponent())
                target->focusPassword();
        });

        // Connect is the first button. The panel writes the name and password back as it goes.
        if (QLAlertPresenter::current().askForm (window) != 0)
            return;
    }

    if (! (bool) application->v5Prefs.getProperty ("useDaemon", false))
        return;

    daemonConnections.clear();
    daemonClient = std::make_unique<QLDaemonHQ>();

    const auto address = application->v5Prefs.getProperty ("dirserviceip").toString();
    const auto port = application->v5Prefs.getProperty ("dirserviceport").toString().getIntValue();

    if (port == 0 || address.isEmpty())
    {
        daemonClient.reset();
        return;
    }

    if (! daemonClient->connect (address, port))
    {
        juce::Logger::writeToLog ("Unable to Connect to Daemon:" + address);
        JUCE_ASSERT_MESSAGE_THREAD
        QLAlertPresenter::showMessage (TRANS ("Unable to connect to the Daemon"),
                                       TRANS ("The Daemon isn't responding.  Check the IP address and Port in the Preferences."),
                                       QLAlert::Icon::none);
        daemonClient.reset();
        return;
    }

    auto* client = daemonClient.get();
    juce::WeakReference<QLAppController> weakThis (this);

    daemonConnections.emplace_back (client->versionAccepted.connect ([client]
    {
        auto app = QLApplication::getInstance();
        client->sendAuthenticate (app->v5Prefs.getProperty ("dirserviceusername").toString(),
                                  app->temp.getProperty ("dirserviceuserpass").toString());
    }));

    daemonConnections.emplace_back (client->librarianGranted.connect ([this]
    {
        auto perms = userPermissions != nullptr ? userPermissions : QLUserPerms::getInstance();
        perms->setLibrarian (true);
    }));

    daemonConnections.emplace_back (client->authenticated.connect ([this] (const juce::String& name, const juce::String& pass)
    {
        streamUserName = name;
        streamPassword = pass;
    }));

    daemonConnections.emplace_back (client->authenticationFailed.connect ([weakThis] (const juce::String& title, const juce::String& text)
    {
        QLAlertPresenter::showMessage (title, text, QLAlert::Icon::none);
        juce::Timer::callAfterDelay (qlDaemonRetryMilliseconds, [weakThis]
        {
            if (auto* controller = weakThis.get())
                controller->connectToDaemon();
        });
    }));

    daemonConnections.emplace_back (client->mysqlCredentialsReceived.connect (
        [this] (const juce::String& host, const juce::String& user, const juce::String& password)
        {
            onDaemonServerConnect (host, user, password);
        }));

    daemonConnections.emplace_back (client->userDetailsReceived.connect ([] (boost::shared_ptr<QLCFDictionary> details)
    {
        // The keys alone: the values are whatever the server tells of the user (addresses,
        // log-ins), and the log is read by more people than the user.
        if (details != nullptr)
            for (auto& key : details->getAllKeys())
                juce::Logger::writeToLog ("User detail: " + key);
    }));

    daemonConnections.emplace_back (client->userGroupsReceived.connect ([this] (boost::shared_ptr<QLCFArray> groups)
    {
        // The table of these groups is built when the server connection reads the server's
        // permission document (connectToServerDatabase).
        auto perms = userPermissions != nullptr ? userPermissions : QLUserPerms::getInstance();
        perms->setGroups (groups);
    }));

    client->sendQueryVersion();
}
