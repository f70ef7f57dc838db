// What a peer of the HTTP command server sends once a request is framed: every route (the
// commands, /meta, the UCS category pages and assignment, /text, the served folders) behind the
// token, Host, Origin and Sec-Fetch-Site checks and the folder checks (a path that leaves its
// folder, a link out of it), over a real loopback connection to the server in its network mode.
// The payload is the request as sent, with "{port}" and "{token}" replaced by the server's port
// and token (so the fuzzer can name them); the first byte: bit 0 connects from 127.0.0.1 (the
// machine itself, no token needed) rather than 127.0.0.2 (a peer on the network).
// The application is a stand-in: the delegate's hooks record what the routes ask for.
#include "FuzzGui.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/QLBlockingHTTPServer.h"
#include "network/QLHTTPCommandDelegate.h"

#include <boost/make_shared.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace
{
struct CommandRecorder : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override  { return true; }
};

struct HttpFuzzWorld
{
    HttpFuzzWorld()
    {
        qlfuzz::startGui();
        qlfuzz::silenceAlerts();
        const auto support = qlfuzz::scratchFolder ("http").getChildFile ("support");
        support.getChildFile ("UCS").createDirectory();
        support.getChildFile ("UCS/ucscat.html").replaceWithText ("X%DATA%Y");
        support.getChildFile ("UCS/ucssubcat.html").replaceWithText ("<ul>%DATA%</ul>");
        support.getChildFile ("ferriteweb/docs").createDirectory();
        support.getChildFile ("ferriteweb/index.html").replaceWithText ("<html>ferrite</html>");
        support.getChildFile ("ferriteweb/docs/a.txt").replaceWithText ("a");
        support.getChildFile ("s2t").createDirectory();
        support.getChildFile ("secret.txt").replaceWithText ("outside every served folder");
        support.getChildFile ("secret.txt").createSymbolicLink (support.getChildFile ("ferriteweb/link.txt"), true);
        QLApplication::setSupportFolderOverride (support);
        app = QLApplication::getInstance();

        categories = juce::ValueTree ("tag");
        categories.setProperty ("name", "Category", nullptr);
        for (auto* name : { "AMBIENCE", "DOORS" })
        {
            juce::ValueTree node ("tag");
            node.setProperty ("name", name, nullptr);
            juce::ValueTree sub ("tag");
            sub.setProperty ("name", "WOOD", nullptr);
            node.appendChild (sub, nullptr);
            categories.appendChild (node, nullptr);
        }
        selection = boost::make_shared<QLCFArray>();
        QLCFDictionary record;
        record.setString ("Door slam", "Description");
        record.setString ("DOORS", "Category");
        selection->append (record);

        auto& hooks = QLHTTPCommandDelegate::hooks();
        hooks.categoryTree = [this] { return categories; };
        hooks.assignmentForChoice = [] (const juce::String& choice)
        {
            juce::StringPairArray fields;
            fields.set ("Category", choice.upToFirstOccurrenceOf ("/", false, false));
            fields.set ("SubCategory", choice.fromFirstOccurrenceOf ("/", false, false));
            return fields;
        };
        hooks.commandTarget = [this] (int) -> juce::ApplicationCommandTarget* { return &commands; };
        hooks.collectSelectedRecords = [this] { return selection; };
        hooks.applyMetadataToSelection = [] (const juce::StringPairArray&) { return true; };

        app->v5Prefs.setProperty ("httpserver", true, nullptr);
        app->v5Prefs.setProperty ("httpserverNetwork", true, nullptr);
        server = std::make_unique<QLBlockingHTTPServerImpl> (0, "127.0.0.2");
        server->setMetaTimeout (200);
        server->setRequestDeadline (1000);
        qltest::waitUntil ([this] { return server->isListening(); }, 30.0);
        token = server->getAccessToken().toStdString();
    }

    QLApplication::Ptr app;
    juce::ValueTree categories;
    boost::shared_ptr<QLCFArray> selection;
    CommandRecorder commands;
    std::unique_ptr<QLBlockingHTTPServerImpl> server;
    std::string token;
};

HttpFuzzWorld* httpFuzzWorld = nullptr;

void replaceAll (std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find (from, at)) != std::string::npos; at += to.size())
        text.replace (at, from.size(), to);
}

/** Sends the request and reads until the server closes or a second passes, running the message
    loop meanwhile (the routes post to it, and /meta waits for it). */
void exchange (const char* from, int port, const std::string& request)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in source {}, target {};
    source.sin_family = target.sin_family = AF_INET;
    ::inet_pton (AF_INET, from, &source.sin_addr);
    ::inet_pton (AF_INET, "127.0.0.2", &target.sin_addr);
    target.sin_port = htons ((uint16_t) port);
    if (::bind (fd, reinterpret_cast<sockaddr*> (&source), sizeof (source)) != 0
        || ::connect (fd, reinterpret_cast<sockaddr*> (&target), sizeof (target)) != 0)
    {
        ::close (fd);
        return;
    }
    ::send (fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown (fd, SHUT_WR);   // the whole request is there: a server waiting for more gets its end

    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0;
    char buffer[4096];
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        pollfd wait { fd, POLLIN, 0 };
        if (::poll (&wait, 1, 1) > 0)
        {
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            if (n <= 0)
                break;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    ::close (fd);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    httpFuzzWorld = new HttpFuzzWorld();   // never destroyed, like the GUI environment it lives in
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    auto* world = httpFuzzWorld;
    const qlfuzz::Split input (data, size);
    const int port = world->server->getPort();
    if (port == 0)
        std::abort();   // the server stopped listening

    std::string request (reinterpret_cast<const char*> (input.bytes), input.length);
    replaceAll (request, "{port}", std::to_string (port));
    replaceAll (request, "{token}", world->token);
    exchange ((input.selector & 1) != 0 ? "127.0.0.1" : "127.0.0.2", port, request);
    return 0;
}
