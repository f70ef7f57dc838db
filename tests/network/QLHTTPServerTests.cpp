#include "QLTestSupport.h"

#include "app/services/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/QLBlockingHTTPServer.h"
#include "network/QLHTTPCommandDelegate.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <thread>

namespace
{
/** A command target that writes down the commands it is asked to perform. */
struct RecordingTarget : juce::ApplicationCommandTarget
{
    ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override  { commands.add (8386, 8387, 8204); }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override  { info.setActive (true); }
    bool perform (const InvocationInfo& info) override  { performed.add (info.commandID); return true; }
    juce::Array<int> performed;
};

/** The answer of a request written by hand from a chosen loopback source address. */
struct RawReply
{
    int status = 0;   // 0: the connection was refused
    juce::String head, body;
};

RawReply rawRequest (const char* from, const char* to, int port, const juce::String& path, const juce::String& headers = {})
{
    RawReply reply;
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in source {}, target {};
    source.sin_family = target.sin_family = AF_INET;
    ::inet_pton (AF_INET, from, &source.sin_addr);
    ::inet_pton (AF_INET, to, &target.sin_addr);
    target.sin_port = htons ((uint16_t) port);
    timeval limit { 10, 0 };
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));

    if (::bind (fd, reinterpret_cast<sockaddr*> (&source), sizeof (source)) != 0
        || ::connect (fd, reinterpret_cast<sockaddr*> (&target), sizeof (target)) != 0)
    {
        ::close (fd);
        return reply;
    }

    const auto request = ("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n").toStdString();
    ::send (fd, request.data(), request.size(), MSG_NOSIGNAL);

    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv (fd, buffer, sizeof (buffer), 0)) > 0;)
        answer.append (buffer, (size_t) n);
    ::close (fd);

    const auto text = juce::String::fromUTF8 (answer.data(), (int) answer.size());
    reply.head = text.upToFirstOccurrenceOf ("\r\n\r\n", false, false);
    reply.body = text.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    reply.status = reply.head.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    return reply;
}

const juce::String errorPage401 = "<p>Error Status: <span style='color:red;'>401</span></p>";

struct HTTPServerFixture : ::testing::Test
{
    HTTPServerFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        support.child ("UCS").createDirectory();
        support.child ("UCS/ucscat.html").replaceWithText ("X%DATA%Y");
        support.child ("UCS/ucssubcat.html").replaceWithText ("<ul>%DATA%</ul>");
        support.child ("ferriteweb").createDirectory();
        support.child ("ferriteweb/index.html").replaceWithText ("<html>ferrite</html>");
        setCategories ({ "A/X", "A/Y", "B" });

        auto& hooks = QLHTTPCommandDelegate::hooks();
        hooks.categoryTree = [this] { return categories; };
        hooks.assignmentForChoice = [this] (const juce::String& choice)
        {
            choices.add (choice);
            juce::StringPairArray fields;
            fields.set ("Category", choice.upToFirstOccurrenceOf ("/", false, false));
            fields.set ("SubCategory", choice.fromFirstOccurrenceOf ("/", false, false));
            return fields;
        };
        hooks.commandTarget = [this] (int id) -> juce::ApplicationCommandTarget* { return id == 8204 ? &content : &controller; };
        hooks.collectSelectedRecords = [this] { return selection; };
        hooks.applyMetadataToSelection = [this] (const juce::StringPairArray& fields) { assigned.add (fields); return true; };
        app->v5Prefs.setProperty ("httpserver", true, nullptr);
    }

    ~HTTPServerFixture() override
    {
        server.reset();
        QLHTTPCommandDelegate::hooks() = {};
        app->v5Prefs.removeProperty ("httpserver", nullptr);
        app->v5Prefs.removeProperty ("httpserverNetwork", nullptr);
        app->v5Prefs.removeChild (app->v5Prefs.getChildWithName ("httpServerToken"), nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    /** The category list's tree as the master list builds it from "Category[/SubCategory]". */
    void setCategories (const juce::StringArray& entries)
    {
        categories = juce::ValueTree ("tag");
        categories.setProperty ("name", "Category", nullptr);
        for (auto& entry : entries)
        {
            const auto name = entry.upToFirstOccurrenceOf ("/", false, false);
            auto node = categories.getChildWithProperty ("name", name);
            if (! node.isValid())
            {
                node = juce::ValueTree ("tag");
                node.setProperty ("name", name, nullptr);
                categories.appendChild (node, nullptr);
            }
            if (entry.containsChar ('/'))
            {
                juce::ValueTree sub ("tag");
                sub.setProperty ("name", entry.fromFirstOccurrenceOf ("/", false, false), nullptr);
                node.appendChild (sub, nullptr);
            }
        }
    }

    void start (const juce::String& networkHost = "0.0.0.0")
    {
        server = std::make_unique<QLBlockingHTTPServerImpl> (0, networkHost);
        ASSERT_TRUE (qltest::waitUntil ([this] { return server->isListening(); }));
    }

    httplib::Client client() const
    {
        httplib::Client c ("127.0.0.1", server->getPort());
        c.set_read_timeout (20, 0);
        return c;
    }

    qltest::TempFolder support;
    QLApplication::Ptr app;
    RecordingTarget controller, content;
    boost::shared_ptr<QLCFArray> selection;
    juce::ValueTree categories;
    juce::StringArray choices;
    juce::Array<juce::StringPairArray> assigned;
    std::unique_ptr<QLBlockingHTTPServerImpl> server;
};

using HTTPServer = HTTPServerFixture;

TEST_F (HTTPServer, CommandsAnswerAtOnceAndReachTheirTargetsLaterAndOthersAre401)
{
    start();
    auto http = client();

    for (auto* path : { "/command/play", "/command/stop", "/command/spot" })
    {
        auto reply = http.Get (path);
        ASSERT_TRUE (reply) << path;
        EXPECT_EQ (reply->status, 200) << path;
        EXPECT_EQ (reply->body, "") << path;
    }
    EXPECT_TRUE (controller.performed.isEmpty());   // the message thread has not run yet

    ASSERT_TRUE (qltest::waitUntil ([this] { return controller.performed.size() == 2 && content.performed.size() == 1; }));
    EXPECT_EQ (controller.performed, juce::Array<int> ({ 8386, 8387 }));
    EXPECT_EQ (content.performed, juce::Array<int> (8204));

    for (auto* path : { "/command/PLAY", "/command/", "/command/play/now" })
    {
        auto reply = http.Get (path);
        ASSERT_TRUE (reply) << path;
        EXPECT_EQ (reply->status, 401) << path;
        EXPECT_EQ (reply->body, errorPage401.toStdString()) << path;
        EXPECT_EQ (reply->get_header_value ("Content-Type"), "text/html") << path;
    }
    qltest::deliverPostedMessages();
    EXPECT_EQ (controller.performed.size() + content.performed.size(), 3);
}

TEST_F (HTTPServer, TheImageTheSamplerRouteAndTheWebFolder)
{
    start();
    auto http = client();

    auto first = http.Get ("/image"), second = http.Get ("/image");
    ASSERT_TRUE (first && second);
    EXPECT_EQ (first->status, 200);
    EXPECT_EQ (first->get_header_value ("Content-Type"), "image/png");
    EXPECT_EQ (first->body, second->body);
    const auto picture = juce::ImageFileFormat::loadFrom (first->body.data(), first->body.size());
    EXPECT_EQ (picture.getWidth(), 400);
    EXPECT_EQ (picture.getHeight(), 400);

    EXPECT_EQ (http.Get ("/ferrite/99999999999/a/b")->status, 500);
    EXPECT_EQ (http.Get ("/ferrite/1/a/b")->status, 200);

    auto page = http.Get ("/index.html");
    ASSERT_TRUE (page);
    EXPECT_EQ (page->status, 200);
    EXPECT_EQ (page->body, "<html>ferrite</html>");
    EXPECT_EQ (http.Get ("/nothing-here")->status, 404);
}

TEST_F (HTTPServer, TheCategoryPagesListTheMasterListsSnapshot)
{
    start();
    {
        auto http = client();

        auto page = http.Get ("/ucs");
        ASSERT_TRUE (page);
        EXPECT_EQ (page->status, 200);
        EXPECT_EQ (page->body, "X<li id=\"A\"class=\"hassubs\"><span>A</span></li><li id=\"B\"><span>B</span></li>Y");
        EXPECT_EQ (page->get_header_value ("Content-Type"), "text/html; charset=\"UTF-8\"");

        auto subs = http.Get ("/ucs/A");
        EXPECT_EQ (subs->body, "<ul><li id=\"back\">BACK</li><li><span id=\"X\">X</span></li><li><span id=\"Y\">Y</span></li></ul>");
        EXPECT_EQ (http.Get ("/ucs/NOPE")->status, 501);
    }

    // The list is read once, when the server is made.
    server.reset();
    setCategories ({ "FOOD & DRINK/COOKING" });
    start();
    auto later = client();
    auto food = later.Get ("/ucs/FOOD%20&amp;%20DRINK");
    ASSERT_TRUE (food);
    EXPECT_EQ (food->status, 200);
    EXPECT_TRUE (juce::String (food->body).contains ("<span id=\"COOKING\">COOKING</span>"));

    support.child ("UCS/ucssubcat.html").deleteFile();
    EXPECT_EQ (later.Get ("/ucs/FOOD%20&amp;%20DRINK")->status, 404);
    support.child ("UCS/ucscat.html").deleteFile();
    EXPECT_EQ (later.Get ("/ucs")->status, 404);
}

TEST_F (HTTPServer, AnAssignmentIsAnsweredBeforeTheMessageThreadAppliesIt)
{
    start();
    auto http = client();

    auto reply = http.Post ("/ucsassign/AMBIENCE-BIRDSONG", std::string(), "text/plain");
    ASSERT_TRUE (reply);
    EXPECT_EQ (reply->status, 200);
    EXPECT_TRUE (choices.isEmpty());
    EXPECT_TRUE (assigned.isEmpty());

    ASSERT_TRUE (qltest::waitUntil ([this] { return assigned.size() == 1; }));
    EXPECT_EQ (choices, juce::StringArray ("AMBIENCE/BIRDSONG"));
    EXPECT_EQ (assigned[0]["Category"], "AMBIENCE");
    EXPECT_EQ (assigned[0]["SubCategory"], "BIRDSONG");

    http.Post ("/ucsassign/FOOD%20&amp;%20DRINK", std::string(), "text/plain");
    ASSERT_TRUE (qltest::waitUntil ([this] { return assigned.size() == 2; }));
    EXPECT_EQ (choices[1], "FOOD & DRINK");
}

TEST_F (HTTPServer, MetaListsTheSelectionWithoutInternalKeysAndWaitsAtMostItsTimeOut)
{
    start();
    selection = boost::make_shared<QLCFArray>();
    for (int i = 1; i <= 3; ++i)
    {
        QLCFDictionary record;
        record.setString ("Sound " + juce::String (i), "Filename");
        record.setString ("hidden", "_XferUmid");
        record.setString ("bytes", "Picture");
        record.setInt (i, "RecID");
        record.setInt (i, "recid");
        selection->append (record);
    }

    auto fetch = [this] (int& status, std::string& body)
    {
        auto http = client();
        auto reply = http.Get ("/meta");
        status = reply ? reply->status : -1;
        body = reply ? reply->body : std::string();
    };

    int status = 0;
    std::string body;
    std::thread worker ([&] { fetch (status, body); });
    ASSERT_TRUE (qltest::waitUntil ([&] { return status != 0; }));
    worker.join();

    EXPECT_EQ (status, 200);
    const auto json = juce::JSON::parse (juce::String (body));
    ASSERT_TRUE (json.isArray());
    ASSERT_EQ (json.size(), 3);
    EXPECT_TRUE (juce::String (body).containsChar ('\n'));   // the multi-line form
    for (auto& object : *json.getArray())
    {
        for (auto& property : object.getDynamicObject()->getProperties())
            EXPECT_FALSE (property.name.toString().startsWithChar ('_'));
        EXPECT_FALSE (object.hasProperty ("Picture"));
        EXPECT_FALSE (object.hasProperty ("recid"));
        EXPECT_TRUE (object.hasProperty ("RecID"));
    }
    EXPECT_EQ (json[1]["Filename"].toString(), "Sound 2");

    // No record at all: "null".
    selection = nullptr;
    status = 0;
    std::thread again ([&] { fetch (status, body); });
    ASSERT_TRUE (qltest::waitUntil ([&] { return status != 0; }));
    again.join();
    EXPECT_EQ (body, "null");

    // A message thread that does not answer in time: 500, and its late answer touches nothing.
    server->setMetaTimeout (200);
    status = 0;
    std::thread stalled ([&] { fetch (status, body); });
    ASSERT_TRUE (qltest::waitUntilHoldingMessages ([&] { return status != 0; }));
    stalled.join();
    EXPECT_EQ (status, 500);
    EXPECT_TRUE (qltest::deliverPostedMessages());
}

TEST_F (HTTPServer, TheSwitchClosesAndReopensThePort)
{
    start();
    const int port = server->getPort();
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.1", port, "/index.html").status, 200);

    app->v5Prefs.setProperty ("httpserver", false, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([this] { return ! server->isListening(); }));
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.1", port, "/index.html").status, 0);

    app->v5Prefs.setProperty ("httpserver", true, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([this] { return server->isListening(); }));
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.1", server->getPort(), "/index.html").status, 200);
}

TEST_F (HTTPServer, PeersOnTheNetworkNeedTheTokenAndTheMachineItselfDoesNot)
{
    // Without the network switch only 127.0.0.1 listens. The network mode listens on 127.0.0.2
    // here, standing in for every interface, so the test stays on the loopback.
    start ("127.0.0.2");
    EXPECT_EQ (rawRequest ("127.0.0.2", "127.0.0.2", server->getPort(), "/index.html").status, 0);

    qltest::LogCapture log;
    app->v5Prefs.setProperty ("httpserverNetwork", true, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([this] { return server->isListening(); }));
    const int port = server->getPort();
    const auto token = server->getAccessToken();
    ASSERT_EQ (token.length(), 64);
    EXPECT_TRUE (token.containsOnly ("0123456789abcdef"));
    auto wrong = juce::String::repeatedString ("0", 64);

    for (auto* path : { "/meta", "/command/play", "/index.html" })
    {
        for (auto& headers : { juce::String(), "Authorization: Bearer " + wrong + "\r\n", "Cookie: qltoken=" + wrong + "\r\n" })
        {
            const auto reply = rawRequest ("127.0.0.2", "127.0.0.2", port, path, headers);
            EXPECT_EQ (reply.status, 401) << path << " " << headers;
            EXPECT_EQ (reply.body, errorPage401) << path;
        }
        EXPECT_EQ (rawRequest ("127.0.0.2", "127.0.0.2", port, juce::String (path) + "?token=" + wrong).status, 401);
    }

    EXPECT_EQ (rawRequest ("127.0.0.2", "127.0.0.2", port, "/index.html", "Authorization: Bearer " + token + "\r\n").status, 200);
    EXPECT_EQ (rawRequest ("127.0.0.2", "127.0.0.2", port, "/index.html", "Cookie: a=b; qltoken=" + token + "\r\n").status, 200);
    const auto byQuery = rawRequest ("127.0.0.2", "127.0.0.2", port, "/index.html?token=" + token);
    EXPECT_EQ (byQuery.status, 200);
    EXPECT_TRUE (byQuery.head.contains ("Set-Cookie: qltoken=" + token + "; HttpOnly; SameSite=Strict; Path=/"));
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.2", port, "/index.html").status, 200);
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.2", port, "/command/play").status, 200);
    qltest::deliverPostedMessages();

    // The token outlives the server, stays out of the log and is stored enciphered.
    server.reset();
    start ("127.0.0.2");
    EXPECT_EQ (server->getAccessToken(), token);
    EXPECT_FALSE (log.lines().joinIntoString ("\n").contains (token));
    app->storeTree (app->v5Prefs);
    EXPECT_TRUE (app->getPreference ("v5Prefs").contains ("httpServerToken"));
    EXPECT_FALSE (app->getPreference ("v5Prefs").contains (token));
}

TEST (HTTPCommandDelegate, RecordsBecomeObjectsWithoutInternalKeysAndNullWithoutRecords)
{
    EXPECT_TRUE (QLHTTPCommandDelegate::recordToJson (nullptr).isVoid());
    EXPECT_EQ (juce::JSON::toString (QLHTTPCommandDelegate::recordToJson (nullptr)), "null");

    auto records = boost::make_shared<QLCFArray>();
    QLCFDictionary only;
    only.setString ("x", "recid");   // without RecID the lower-case key stays
    records->append (only);
    const auto json = QLHTTPCommandDelegate::recordToJson (records);
    EXPECT_EQ (json[0]["recid"].toString(), "x");
    EXPECT_TRUE (only.hasKey ("recid"));   // the selection's own record is untouched
}
}
