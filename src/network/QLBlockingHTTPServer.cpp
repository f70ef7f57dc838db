#include "network/QLBlockingHTTPServer.h"

#include "app/preferences/QLApplication.h"
#include "foundation/threads/ThreadPriority.h"
#include "network/QLHTTPCommandDelegate.h"
#include "network/QLHTTPLibServer.h"
#include "network/QLHTTPRequestRules.h"
#include "network/signing/QLSignature.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/sockets/QLTcpSocketTable.h"
#include "platform/text/QLUTF8Text.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <mutex>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* qlTokenCookie = "qltoken";

juce::String qlHttpText (const std::string& text)
{
    return QLUTF8Text::toString (text.data(), (int) text.size());
}

void qlHttpSendHtml (httplib::Response& response, const juce::String& text)
{
    response.set_content (text.toStdString(), "text/html; charset=\"UTF-8\"");
}

/** The test picture of /image: the same 400 x 400 PNG every time, drawn once. */
const juce::MemoryBlock& qlHttpTestImage()
{
    static const juce::MemoryBlock png = []
    {
        juce::Image image (juce::Image::RGB, 400, 400, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xffff0000));
            g.setColour (juce::Colour (0xff000000));
            g.drawFittedText ("PELLARIUM", juce::Rectangle<int> (0, 0, 400, 400), juce::Justification::centred, 1, 0.0f);
        }
        juce::MemoryOutputStream out (256);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }();
    return png;
}

/** The token a request offers: the bearer header, else the cookie. */
std::string qlHttpOfferedToken (const httplib::Request& request)
{
    const auto authorization = request.get_header_value ("Authorization");
    if (authorization.rfind ("Bearer ", 0) == 0)
        return authorization.substr (7);

    const auto cookies = juce::StringArray::fromTokens (qlHttpText (request.get_header_value ("Cookie")), ";", "\"");
    for (auto cookie : cookies)
    {
        cookie = cookie.trim();
        if (cookie.startsWith (juce::String (qlTokenCookie) + "="))
            return cookie.fromFirstOccurrenceOf ("=", false, false).toStdString();
    }

    return {};
}

/** The request's body as the route's reader gives it (within the server's body limit). */
std::string qlHttpReadBody (const httplib::ContentReader& reader)
{
    std::string body;
    reader ([&body] (const char* data, size_t size)
    {
        body.append (data, size);
        return true;
    });
    return body;
}

/** The path a file resolves to with every link followed; empty when it does not exist. */
std::string qlHttpResolved (const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : std::string();
}

/** The library's rule for a path below a mount point: no ".." segment. */
bool qlHttpLibraryServesPath (const std::string& subPath)
{
    size_t start = 0;
    while (start <= subPath.size())
    {
        auto end = subPath.find ('/', start);
        if (end == std::string::npos)
            end = subPath.size();
        if (subPath.compare (start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

/** A request that plays, spots, assigns or posts: what a page of another site must not send. */
bool qlHttpChangesState (const httplib::Request& request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return true;
    return request.path.rfind ("/command/", 0) == 0 || request.path.rfind ("/ferrite/", 0) == 0;
}

/** What /meta's worker and the message thread share: the worker may give up waiting, after
    which the message thread's answer is dropped instead of touching a finished reply. */
struct QLMetaReply
{
    std::mutex lock;
    std::condition_variable answered;
    bool done = false, abandoned = false;
    std::string body;
};
}

QLBlockingHTTPServerImpl::QLBlockingHTTPServerImpl (int port, const juce::String& host)
    : juce::Thread ("httpserver"),
      requestedPort (port),
      networkHost (host),
      server (std::make_unique<QLHTTPLibServer>())
{
    JUCE_ASSERT_MESSAGE_THREAD

    char machine[256] = {};
    if (::gethostname (machine, sizeof (machine) - 1) == 0 && machine[0] != 0)
        ownNames.push_back (machine);
    const auto computer = juce::SystemStats::getComputerName().toStdString();
    if (! computer.empty())
        ownNames.push_back (computer);

    auto application = QLApplication::getInstance();
    supportFolder = application->getSupportFolder();

    // A snapshot: later changes of the category list reach the server at the next start.
    if (QLHTTPCommandDelegate::hooks().categoryTree)
        categoryTree = QLHTTPCommandDelegate::hooks().categoryTree();

    registerRoutes();

    enabledValue.referTo (application->v5Prefs.getPropertyAsValue ("httpserver", nullptr, true));
    networkValue.referTo (application->v5Prefs.getPropertyAsValue ("httpserverNetwork", nullptr, true));
    enabledValue.addListener (this);
    networkValue.addListener (this);
    valueChanged (enabledValue);
}

QLBlockingHTTPServerImpl::~QLBlockingHTTPServerImpl()
{
    enabledValue.removeListener (this);
    networkValue.removeListener (this);
    stopListening();
    stopThread (-1);
    server.reset();
}

bool QLBlockingHTTPServerImpl::isListening() const
{
    return server->is_running() && boundPort.load() != 0;
}

void QLBlockingHTTPServerImpl::setRequestDeadline (int milliseconds)
{
    server->setRequestDeadline (milliseconds);
}

bool QLBlockingHTTPServerImpl::isLoopbackPeer (const std::string& address)
{
    // The server writes an IPv6 peer in brackets ("[::1]"); the bare form is taken too.
    auto bare = address;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr (1, bare.size() - 2);
    return bare == "127.0.0.1" || bare == "::1" || bare == "::ffff:127.0.0.1";
}

juce::Value QLBlockingHTTPServerImpl::stateText()
{
    static juce::Value shared { juce::var (juce::String()) };
    return shared;   // a copy refers to the same value
}

void QLBlockingHTTPServerImpl::setState (const juce::String& text)
{
    // The value's listeners are components: it changes on the message thread alone.
    juce::MessageManager::callAsync ([text] { stateText().setValue (text); });
}

bool QLBlockingHTTPServerImpl::isOwnUsersConnection (const std::string& localAddress, int localPort,
                                                     const std::string& remoteAddress, int remotePort)
{
    const auto server = qlsock::tcpEndpoint (localAddress, localPort);
    const auto peer = qlsock::tcpEndpoint (remoteAddress, remotePort);
    if (! server || ! peer)
        return false;
    const auto owner = qlsock::tcpPeerOwner (*server, *peer);
    return owner && *owner == (unsigned int) ::getuid();
}

juce::String QLBlockingHTTPServerImpl::storedAccessToken()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto application = QLApplication::getInstance();
    const auto key = application->getShortName();
    auto holder = application->v5Prefs.getChildWithName ("httpServerToken");
    auto token = QLSignature::decodeSecureSetting (holder, key);

    if (token.length() != 64)
    {
        token = QLSignature::randomHex (32);
        if (! holder.isValid())
        {
            holder = juce::ValueTree ("httpServerToken");
            application->v5Prefs.appendChild (holder, nullptr);
        }
        holder.removeAllChildren (nullptr);
        holder.appendChild (QLSignature::encodeSecureSetting (token, key), nullptr);
    }

    return token;
}

juce::String QLBlockingHTTPServerImpl::getAccessToken()
{
    const auto token = storedAccessToken();
    const juce::ScopedLock sl (tokenLock);
    accessToken = token;
    return token;
}

void QLBlockingHTTPServerImpl::copyAccessTokenToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (storedAccessToken());
}

juce::String QLBlockingHTTPServerImpl::listenHost() const
{
    return (bool) networkValue.getValue() ? networkHost : juce::String ("127.0.0.1");
}

int QLBlockingHTTPServerImpl::listenPort() const
{
    if (requestedPort != portFromPreferences)
        return requestedPort;

    const auto stored = QLApplication::getInstance()->v5Prefs.getProperty ("httpserverPort", 8080);
    const int chosen = (int) stored;
    return chosen >= 0 && chosen <= 65535 ? chosen : 8080;
}

bool QLBlockingHTTPServerImpl::leavesItsFolder (const std::string& path) const
{
    // The library serves the first mount, in its order, under which the path names a file.
    for (const auto& [point, folder] : mounts)
    {
        if (path.compare (0, point.size(), point) != 0)
            continue;

        const auto subPath = "/" + path.substr (point.size());
        if (! qlHttpLibraryServesPath (subPath))
            continue;

        auto file = folder + subPath;
        if (file.back() == '/')
            file += "index.html";

        struct stat info {};
        if (::stat (file.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
            continue;

        const auto resolved = qlHttpResolved (file);
        const auto root = qlHttpResolved (folder);
        return resolved.empty() || root.empty() || resolved.compare (0, root.size() + 1, root + "/") != 0;
    }

    return false;
}

void QLBlockingHTTPServerImpl::valueChanged (juce::Value& value)
{
    const bool network = value.refersToSameSourceAs (networkValue);
    if (! network && ! value.refersToSameSourceAs (enabledValue))
        return;

    // A change of where to listen takes effect by listening afresh.
    if (network || ! (bool) enabledValue.getValue())
    {
        stopListening();
        stopThread (-1);
    }

    if (! (bool) enabledValue.getValue())
    {
        setState ({});
        return;
    }

    // The token exists before a peer on the network, or another user of the machine, can ask
    // anything.
    getAccessToken();

    host = listenHost();
    bindPort = listenPort();
    if (! isThreadRunning())
        startThread (juceThreadPriority (3));
    else
        setPriority (juceThreadPriority (3));
}

void QLBlockingHTTPServerImpl::stopListening()
{
    // A thread between its bind and the accept loop is not yet "running" for the library: let
    // it get there, so that the stop reaches it.
    for (int i = 0; i < 200 && isThreadRunning() && ! server->is_running(); ++i)
        juce::Thread::sleep (5);

    if (server->is_running())
        server->stopServing();
}

void QLBlockingHTTPServerImpl::run()
{
    if (server->is_running())
        return;

    const auto address = host.toStdString();
    int port = bindPort;

    if (port == 0)
        port = server->bind_to_any_port (address);
    else if (! server->bind_to_port (address, port))
        port = -1;

    // A port the server cannot take is said once, by its number: another program, or another
    // user of the machine, that holds it would otherwise answer in the program's place unseen.
    // Switching the server off and on tries again.
    if (port <= 0)
    {
        const int error = errno;
        const auto where = host + ":" + juce::String (bindPort);
        const auto why = error == EADDRINUSE ? juce::String ("it is in use by another program or another user of this machine")
                                             : QLUTF8Text::toString (std::strerror (error != 0 ? error : EINVAL));
        juce::Logger::writeToLog ("HTTP server not running: it cannot listen on " + where + " (" + why + ")");
        const auto text = "The http server is not running: it cannot listen on port " + juce::String (bindPort) + " of " + host
                          + ", because " + why + ". Requests to that port do not reach this program. Switch the server "
                          "off and on again to retry once the port is free, or choose another port.";
        QLAlertPresenter::current().show ({ "HTTP server", text, {}, QLAlert::Icon::warning });
        setState ("Not running: port " + juce::String (bindPort) + (error == EADDRINUSE ? juce::String (" is in use")
                                                                                          : " cannot be taken (" + why + ")"));
        return;
    }

    boundPort = port;
    setState ({});
    juce::Logger::writeToLog ("HTTP server listening on " + host + ":" + juce::String (port));
    server->serve();
    boundPort = 0;
}

void QLBlockingHTTPServerImpl::registerRoutes()
{
    auto& http = *server;

    http.checkRequest = [this] (httplib::Request& request, const QLHTTPLibServer::ConnectionInfo& connection,
                                httplib::Headers& replyHeaders)
    {
        // Every peer names this server, also the machine itself: a page whose name was rebound
        // to a local address names its own site.
        // One Host and at most one Origin: of two, the check would read one and a browser or
        // proxy might go by the other.
        const auto hosts = request.headers.count ("Host");
        if (hosts != 1 || request.headers.count ("Origin") > 1)
            return 400;
        if (! QLHTTPRequestRules::isOwnHost (request.get_header_value ("Host"), connection.localPort,
                                             connection.localAddress, ownNames))
            return 403;

        // The machine's other users reach the loopback too: only a peer of this program's own
        // user goes without the token there.
        if (! isLoopbackPeer (connection.remoteAddress) || ! isOwnUsersConnection (connection.localAddress, connection.localPort,
                                                                                 connection.remoteAddress, connection.remotePort))
        {
            juce::String token;
            {
                const juce::ScopedLock sl (tokenLock);
                token = accessToken;
            }

            bool shown = token.isNotEmpty() && QLSignature::secretsEqual (qlHttpText (qlHttpOfferedToken (request)), token);

            // A page opened once with ?token= keeps its access through the cookie.
            if (! shown && token.isNotEmpty() && request.has_param ("token")
                && QLSignature::secretsEqual (qlHttpText (request.get_param_value ("token")), token))
            {
                shown = true;
                replyHeaders.emplace ("Set-Cookie", juce::String (qlTokenCookie).toStdString() + "=" + token.toStdString()
                                                        + "; HttpOnly; SameSite=Strict; Path=/");
            }

            if (! shown)
                return 401;
        }

        if (qlHttpChangesState (request))
        {
            if (request.has_header ("Origin")
                && ! QLHTTPRequestRules::isOwnOrigin (request.get_header_value ("Origin"), connection.localPort,
                                                      connection.localAddress, ownNames))
                return 403;

            // A browser that says where a request comes from: only the server's own pages, or the
            // user's own typing ("none"), may change anything.
            if (request.has_header ("Sec-Fetch-Site"))
            {
                const auto site = request.get_header_value ("Sec-Fetch-Site");
                if (site != "same-origin" && site != "none")
                    return 403;
            }
        }

        if ((request.method == "GET" || request.method == "HEAD") && leavesItsFolder (request.path))
            return 404;

        return 0;
    };

    http.Get ("/command/(.*)", [] (const httplib::Request& request, httplib::Response& response)
    {
        const auto text = request.matches.size() > 1 ? request.matches[1].str() : std::string();
        const int command = text == "play" ? 8386 : text == "stop" ? 8387 : text == "spot" ? 8204 : 0;

        if (command == 0)
        {
            response.status = 401;
            return;
        }

        juce::MessageManager::callAsync ([command] { QLHTTPCommandDelegate::invokeCommand (command); });
        response.status = 200;
    });

    http.Get ("/image", [] (const httplib::Request&, httplib::Response& response)
    {
        const auto& png = qlHttpTestImage();
        response.set_content (static_cast<const char*> (png.getData()), png.getSize(), "image/png");
    });

    auto mount = [&http, this] (const char* point, const char* folder)
    {
        const auto directory = supportFolder.getChildFile (folder);
        if (directory.isDirectory() && http.set_mount_point (point, directory.getFullPathName().toStdString()))
            mounts.emplace_back (point, directory.getFullPathName().toStdString());
    };
    mount ("/ucsassets", "UCS");
    mount ("/", "ferriteweb");

    http.Get ("/ucs", [this] (const httplib::Request&, httplib::Response& response)
    {
        const auto page = supportFolder.getChildFile ("UCS").getChildFile ("ucscat.html");
        if (! page.existsAsFile())
        {
            response.status = 404;
            return;
        }

        juce::String list;
        for (const auto& category : categoryTree)
        {
            const auto name = category.getProperty ("name", "ERROR").toString();
            list << "<li id=\"" << name << "\"" << (category.getNumChildren() > 0 ? "class=\"hassubs\"" : "")
                 << "><span>" << name << "</span></li>";
        }

        qlHttpSendHtml (response, page.loadFileAsString().replace ("%DATA%", list));
    });

    http.Get ("/ucs/(.*)", [this] (const httplib::Request& request, httplib::Response& response)
    {
        const auto wanted = qlHttpText (request.matches[1].str()).replace ("&amp;", "&");
        const auto page = supportFolder.getChildFile ("UCS").getChildFile ("ucssubcat.html");
        if (! page.existsAsFile())
        {
            response.status = 404;
            return;
        }

        const auto category = categoryTree.getChildWithProperty ("name", wanted);
        if (! category.isValid())
        {
            response.status = 501;
            return;
        }

        juce::String list ("<li id=\"back\">BACK</li>");
        for (const auto& sub : category)
        {
            const auto name = sub.getProperty ("name", "ERROR").toString();
            list << "<li><span id=\"" << name << "\">" << name << "</span></li>";
        }

        qlHttpSendHtml (response, page.loadFileAsString().replace ("%DATA%", list));
    });

    http.Get ("/ferrite/(\\d+)/(.+?)/(.*)", [] (const httplib::Request& request, httplib::Response& response)
    {
        // A number too large for an int throws; the library answers 500.
        const auto slot = std::stoi (request.matches[1].str());
        juce::ignoreUnused (slot);
        QLHTTPCommandDelegate::assignToFerriteSlot();
        response.status = 200;
    });

    // The POST routes take their bodies through a reader: the library's own limit for a
    // form-encoded body it reads itself (8 KiB) would stand before bodyLimit.
    http.Post ("/ucsassign/(.*)", [] (const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader)
    {
        qlHttpReadBody (reader);
        const auto choice = qlHttpText (request.matches[1].str()).replaceCharacter ('-', '/').replace ("&amp;", "&");

        juce::MessageManager::callAsync ([choice]
        {
            auto& hooks = QLHTTPCommandDelegate::hooks();
            const auto fields = hooks.assignmentForChoice ? hooks.assignmentForChoice (choice) : juce::StringPairArray();
            if (fields.size() > 0)
                QLHTTPCommandDelegate::assignUcsCategory (fields);
        });
        response.status = 200;
    });

    mount ("/speech", "s2t");

    // Dictated text from the speech page: nothing in the program takes it yet.
    http.Post ("/text", [] (const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader)
    {
        qlHttpReadBody (reader);
        response.status = 200;
    });

    http.Get ("/meta", [this] (const httplib::Request&, httplib::Response& response)
    {
        auto reply = std::make_shared<QLMetaReply>();

        const bool posted = juce::MessageManager::callAsync ([reply]
        {
            const auto json = juce::JSON::toString (QLHTTPCommandDelegate::getSelectedMetadata(), false).toStdString();
            const std::lock_guard<std::mutex> guard (reply->lock);
            if (! reply->abandoned)
            {
                reply->body = json;
                reply->done = true;
                reply->answered.notify_all();
            }
        });

        // In slices, so that stopping the server (on the message thread itself) is not kept
        // waiting for the time-out.
        std::unique_lock<std::mutex> wait (reply->lock);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (metaTimeoutMilliseconds.load());
        while (posted && ! reply->done && ! server->isStopping() && std::chrono::steady_clock::now() < until)
            reply->answered.wait_for (wait, std::chrono::milliseconds (50));

        if (! reply->done)
        {
            reply->abandoned = true;
            response.status = 500;
            return;
        }

        response.set_content (reply->body, "application/json; charset=utf-8");
    });

    http.Post ("/ae", [] (const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader)
    {
        qlHttpReadBody (reader);
        response.status = 200;
    });

    // Headers and body go out in two writes: without this, each reply with a body waits for the
    // peer's delayed acknowledgement (some 40 ms) before its body leaves.
    http.set_tcp_nodelay (true);
    http.set_logger ([] (const httplib::Request&, const httplib::Response&) {});
    http.set_error_handler ([] (const httplib::Request&, httplib::Response& response)
    {
        char text[512];
        std::snprintf (text, sizeof (text), "<p>Error Status: <span style='color:red;'>%d</span></p>", response.status);
        response.set_content (text, "text/html");
    });
}
