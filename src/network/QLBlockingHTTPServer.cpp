#include "network/QLBlockingHTTPServer.h"

#include "app/services/QLApplication.h"
#include "foundation/threads/ThreadPriority.h"
#include "network/QLHTTPCommandDelegate.h"
#include "network/services/QLSignature.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>

namespace
{
using HandlerResponse = httplib::Server::HandlerResponse;

constexpr const char* qlTokenCookie = "qltoken";

juce::String qlHttpText (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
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
      server (std::make_unique<httplib::Server>())
{
    JUCE_ASSERT_MESSAGE_THREAD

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

bool QLBlockingHTTPServerImpl::isLoopbackPeer (const std::string& address)
{
    return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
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
        return;

    // The token exists before a peer on the network can ask anything.
    if ((bool) networkValue.getValue())
        getAccessToken();

    host = listenHost();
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
        server->stop();
}

void QLBlockingHTTPServerImpl::run()
{
    if (server->is_running())
        return;

    const auto address = host.toStdString();
    int port = requestedPort;

    if (port == 0)
        port = server->bind_to_any_port (address);
    else if (! server->bind_to_port (address, port))
        port = -1;

    // A port in use ends the thread without a word; switching the server off and on retries.
    if (port <= 0)
        return;

    boundPort = port;
    server->listen_after_bind();
    boundPort = 0;
}

void QLBlockingHTTPServerImpl::registerRoutes()
{
    auto& http = *server;

    http.set_pre_routing_handler ([this] (const httplib::Request& request, httplib::Response& response)
    {
        if (isLoopbackPeer (request.remote_addr))
            return HandlerResponse::Unhandled;

        juce::String token;
        {
            const juce::ScopedLock sl (tokenLock);
            token = accessToken;
        }

        if (token.isNotEmpty())
        {
            if (QLSignature::secretsEqual (qlHttpText (qlHttpOfferedToken (request)), token))
                return HandlerResponse::Unhandled;

            // A page opened once with ?token= keeps its access through the cookie.
            if (request.has_param ("token") && QLSignature::secretsEqual (qlHttpText (request.get_param_value ("token")), token))
            {
                response.set_header ("Set-Cookie", juce::String (qlTokenCookie).toStdString() + "=" + token.toStdString()
                                                       + "; HttpOnly; SameSite=Strict; Path=/");
                return HandlerResponse::Unhandled;
            }
        }

        response.status = 401;
        return HandlerResponse::Handled;
    });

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
        if (directory.isDirectory())
            http.set_mount_point (point, directory.getFullPathName().toStdString());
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

    http.Post ("/ucsassign/(.*)", [] (const httplib::Request& request, httplib::Response& response)
    {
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
    http.Post ("/text", [] (const httplib::Request&, httplib::Response& response) { response.status = 200; });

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

        std::unique_lock<std::mutex> wait (reply->lock);
        if (! posted || ! reply->answered.wait_for (wait, std::chrono::milliseconds (metaTimeoutMilliseconds.load()),
                                                    [&reply] { return reply->done; }))
        {
            reply->abandoned = true;
            response.status = 500;
            return;
        }

        response.set_content (reply->body, "application/json; charset=utf-8");
    });

    http.Post ("/ae", [] (const httplib::Request&, httplib::Response& response) { response.status = 200; });

    // An idle keep-alive connection holds a worker, and stopping the server waits for the
    // workers: a short idle time keeps switching the server off prompt.
    http.set_keep_alive_timeout (1);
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
