/*
 * Drives the daemon connector through Lua chunks and through direct C++ calls against a local web
 * service that checks signatures and records what was asked. ConnectorFixture puts the keys into
 * the preferences, installs the connector and publishes its functions as a Lua table; asynchronous
 * answers come back on the message thread, so tests wait and then read the Lua globals that the
 * callbacks set. The last two tests do without the service: one lets the S3 helpers run into a
 * peer that never answers, the other works on the saved password file.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/crypto/JUCEBlowFish.h"
#include "network/QLCurlConnector.h"
#include "network/QLTunequillViews.h"
#include "network/catalogue/QLDaemonConnector.h"
#include "network/signing/QLSignature.h"

#include <httplib.h>
#include <lua.hpp>
#include <openssl/hmac.h>

#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
// Identity and secret go both into the preferences and into expectedSignature; if the two sides
// differ, the service answers 401. The audition secret enciphers parameter values and is not the
// signing key.
const char* const identity = "AKIDAEMON0000000000X";
const char* const secret = "daemonsecret0000000000000000000000000000";
const char* const auditionSecret = "auditionsecret";

// The signature is the Base64 text of an HMAC-SHA1 over the method, an empty line, the date, the
// two x-ql headers and the resource. The handler passes the request target as it arrived, query
// included, so a query escaped differently for signing and for sending would not match.
juce::String expectedSignature (const juce::String& date, const juce::String& resource)
{
    const auto message = ("GET\n\n" + date + "\nx-ql-encryption:1\nx-ql-identity:" + identity + "\n" + resource).toStdString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC (EVP_sha1(), secret, (int) strlen (secret), reinterpret_cast<const unsigned char*> (message.data()), message.size(), digest, &size);
    return juce::Base64::toBase64 (digest, size);
}

/** The web service: checks every request's signature and serves a few resources. */
struct ServiceServer
{
    ServiceServer()
    {
        server.Get (".*", [this] (const httplib::Request& request, httplib::Response& response)
        {
            const auto target = juce::String (request.target);
            const bool valid = request.get_header_value ("x-ql-identity") == identity
                               && request.get_header_value ("x-ql-encryption") == "1"
                               && juce::String (request.get_header_value ("x-ql-signature"))
                                      == expectedSignature (request.get_header_value ("Date"), target);
            {
                // The block ends before the answer is made, so the lock is not held while
                // /api/slow sleeps; otherwise requests() would block until the slow answer was
                // over. Targets are recorded before the signature decides, so refused requests
                // count too.
                const std::lock_guard<std::mutex> l (lock);
                targets.push_back (request.target);
                // httplib has already undone the URL escaping here, so names holds the enciphered
                // text itself.
                if (request.has_param ("name"))
                    names.push_back (request.get_param_value ("name"));
            }
            if (! valid)
                response.status = 401;
            else if (request.path == "/api/slow")
            {
                // Keeps the request in flight long enough for a test to close the Lua state or
                // start another fetch meanwhile.
                std::this_thread::sleep_for (std::chrono::milliseconds (400));
                response.set_content ("slow body", "text/plain");
            }
            else if (request.path == "/api/png")
                response.set_content (png, "image/png");
            else if (request.path == "/api/ok" || request.path == "/api/art")
                response.set_content (std::string ("ok\0bytes", 8), "application/octet-stream");
            else
                response.status = 404;
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~ServiceServer()
    {
        server.stop();
        thread.join();
    }

    size_t requests() const  { const std::lock_guard<std::mutex> l (lock); return targets.size(); }

    httplib::Server server;
    std::thread thread;
    mutable std::mutex lock;
    // The server's threads append under the lock. Tests read the vectors directly only after
    // synchronous calls have returned, and use requests() while a request may be running.
    std::vector<std::string> targets, names;
    // The body of /api/png, read without the lock, so it must be set before the first request for
    // it.
    std::string png;
    int port = 0;
};

/** Accepts connections and never answers. */
struct SilentPeer
{
    SilentPeer()
    {
        // Nothing calls accept: the kernel completes connections from the listen backlog, so a
        // client connects, sends its request and waits in vain.
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        ::listen (fd, 4);
        // The address was bound with port 0, which lets the kernel choose a free port; getsockname
        // tells which one.
        socklen_t length = sizeof (address);
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);
    }
    ~SilentPeer()  { ::close (fd); }
    int fd = -1, port = 0;
};

struct ConnectorFixture : ::testing::Test
{
    ConnectorFixture()
    {
        // The override comes before getInstance, so that the temporary folder is in place when the
        // application object is asked for.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->v5Prefs.setProperty ("daemonAccessKeyId", identity, nullptr);
        app->v5Prefs.setProperty ("daemonSecretKey", secret, nullptr);
        app->v5Prefs.setProperty ("auditionSecretKey", auditionSecret, nullptr);
        connector = std::make_unique<QLCurlConnector>();
        QLDaemonConnector::install (connector.get());
        connector->setUseEncryption (true);
        connector->setServiceURL ("http://127.0.0.1:" + juce::String (server.port));

        L = luaL_newstate();
        luaL_openlibs (L);
        // The userdata holds a bare pointer and has no metatable, so Lua frees only that cell and
        // the connector stays owned by the unique_ptr. After each push the table lies at index -2,
        // where lua_setfield expects it; lua_setglobal finally pops it.
        lua_newtable (L);
        *static_cast<QLDaemonConnector**> (lua_newuserdata (L, sizeof (void*))) = connector.get();
        lua_setfield (L, -2, "__userdata");
        const std::pair<const char*, lua_CFunction> functions[] = {
            { "setUseEncryption", QLDaemonConnector::setUseEncryption }, { "setServiceURL", QLDaemonConnector::setServiceURL },
            { "getResource", QLDaemonConnector::getResource }, { "getResourceData", QLDaemonConnector::getResourceData },
            { "downloadResource", QLDaemonConnector::downloadResource } };
        for (const auto& [name, f] : functions)
        {
            lua_pushcfunction (L, f);
            lua_setfield (L, -2, name);
        }
        lua_setglobal (L, "QLDaemonConnector");
    }

    ~ConnectorFixture() override
    {
        // The order matters: requests are cancelled and messages already posted are delivered
        // while the Lua state is still open, since they may call into it. The connector is
        // uninstalled before it is destroyed, so the installed pointer never dangles, and the
        // application is released before the folder override goes.
        connector->cancel();
        qltest::deliverPostedMessages();
        lua_close (L);
        QLDaemonConnector::install (nullptr);
        connector.reset();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    /** Runs the chunk; "" or the error text. */
    juce::String run (const juce::String& chunk)
    {
        // On failure Lua leaves the message on the stack; it is copied before the stack is
        // cleared, because the text belongs to Lua.
        if (luaL_dostring (L, chunk.toRawUTF8()) != 0)
        {
            const juce::String error (lua_tostring (L, -1));
            lua_settop (L, 0);
            return error;
        }
        return {};
    }

    juce::String global (const char* name)
    {
        lua_getglobal (L, name);
        // nil and booleans are handled first because lua_tostring returns null for them. Numbers
        // come back as text, so a status of 200 reads "200".
        const juce::String value = lua_isnil (L, -1) ? juce::String ("nil") : (lua_isboolean (L, -1) ? juce::String (lua_toboolean (L, -1) ? "true" : "false") : juce::String::fromUTF8 (lua_tostring (L, -1)));
        lua_settop (L, 0);
        return value;
    }

    // Declared first, so JUCE's message manager exists before the other members are built and
    // outlives them.
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support;
    QLApplication::Ptr app;
    ServiceServer server;
    std::unique_ptr<QLCurlConnector> connector;
    lua_State* L = nullptr;
};

using QLDaemonConnectorRequests = ConnectorFixture;

TEST_F (QLDaemonConnectorRequests, DotAndColonCallsSendOneSignedRequestWithEncipheredValues)
{
    // A colon call passes the table itself as an extra first argument, so the functions must
    // accept their arguments shifted by one; equal targets show that both forms ask for the same
    // thing.
    ASSERT_EQ (run ("s1, t1 = QLDaemonConnector.getResource ('/api/ok', { name = 'Kick 1' })\n"
                    "s2, t2 = QLDaemonConnector:getResource ('/api/ok', { name = 'Kick 1' })"), "");
    EXPECT_EQ (global ("s1"), "200");
    EXPECT_EQ (global ("s2"), "200");
    ASSERT_EQ (server.targets.size(), 2u);
    EXPECT_EQ (server.targets[0], server.targets[1]);

    // The value went enciphered under the audition secret, then escaped.
    ASSERT_EQ (server.names.size(), 2u);
    EXPECT_EQ (JUCEBlowFish::decryptBase64ToString (server.names[0], JUCEBlowFish::Key (auditionSecret)), "Kick 1");
    EXPECT_NE (juce::String (server.names[0]), "Kick 1");

    // Data: 404 gives 404 and nil; 200 the bytes.
    ASSERT_EQ (run ("d1, b1 = QLDaemonConnector.getResourceData ('/api/none', {})\n"
                    "d2, b2 = QLDaemonConnector.getResourceData ('/api/ok', {}); n2 = #b2"), "");
    EXPECT_EQ (global ("d1"), "404");
    EXPECT_EQ (global ("b1"), "nil");
    // The body has a zero byte after "ok", so a copy that stopped there would give 2 instead of 8.
    EXPECT_EQ (global ("n2"), "8");
}

TEST_F (QLDaemonConnectorRequests, DownloadsLeaveAFileOnlyOn200)
{
    const auto good = support.child ("good.bin"), bad = support.child ("bad.bin");
    // With a file already there, the last check shows that a 404 removes an old file, not merely
    // that it makes none.
    bad.replaceWithText ("old");
    ASSERT_EQ (run ("g = QLDaemonConnector.downloadResource ('/api/ok', '" + good.getFullPathName() + "', {})\n"
                    "b = QLDaemonConnector.downloadResource ('/api/none', '" + bad.getFullPathName() + "', {})"), "");
    EXPECT_EQ (global ("g"), "200");
    EXPECT_EQ (global ("b"), "404");
    EXPECT_EQ (good.getSize(), 8);
    EXPECT_FALSE (bad.exists());
}

TEST_F (QLDaemonConnectorRequests, ScriptErrorsAreTheDocumentedOnes)
{
    // These errors are raised before anything is sent, as the request count of 0 confirms. The
    // "3rd parameter" is the second argument of this dot call: the number fits the colon form,
    // where the table comes first.
    const struct { const char* chunk; const char* error; } cases[] = {
        { "QLDaemonConnector.getResource ('/api/ok')", "invalid parameters" },
        { "QLDaemonConnector.getResource ('/api/ok', 'x')", "Wrong params - 3rd parameter should be a table" },
        { "QLDaemonConnector.getResourceData ('/api/ok', {}, 1, 2)", "invalid parameters" },
        { "QLDaemonConnector.downloadResource ('/api/ok', '/tmp/x', {}, 5)", "callback must be a function" },
        { "QLDaemonConnector.downloadResource ('/api/ok', {})", "invalid parameters" },
        { "QLDaemonConnector.setServiceURL ('')", "invalid parameters" },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (run (c.chunk).contains (c.error)) << c.chunk;
    EXPECT_EQ (server.requests(), 0u);
}

TEST_F (QLDaemonConnectorRequests, AsynchronousCallbacksRunOnTheMessageThreadProtected)
{
    qltest::LogCapture log;
    // With a callback the call returns before the answer is there. status and size are set in one
    // callback on the message thread, which is this one, so size is ready once status is seen.
    ASSERT_EQ (run ("QLDaemonConnector.getResource ('/api/ok', {}, function (s, b) status = s; size = #b end)"), "");
    ASSERT_TRUE (qltest::waitUntil ([&] { return global ("status") == "200"; }));
    EXPECT_EQ (global ("size"), "8");

    // A failing status calls nothing and is logged; a callback that raises, or that is no
    // function, is logged and the program goes on.
    ASSERT_EQ (run ("QLDaemonConnector.getResource ('/api/none', {}, function () called = true end)"), "");
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("HTTP Error:22"); }));
    // Checked only after the log line has appeared; before that, nil could just mean that the
    // answer had not come yet.
    EXPECT_EQ (global ("called"), "nil");

    ASSERT_EQ (run ("QLDaemonConnector.getResource ('/api/ok', {}, function () error ('boom') end)"), "");
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("[ ERROR ] 2:") && log.contains ("boom"); }));
    // Unlike downloadResource, getResource does not refuse a callback that is no function: run
    // returns "" and the error shows only when the answer arrives.
    ASSERT_EQ (run ("QLDaemonConnector.getResource ('/api/ok', {}, 7)"), "");
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("attempt to call a number value"); }));
    EXPECT_EQ (run ("alive = 1"), "");
}

TEST_F (QLDaemonConnectorRequests, AnAnswerForAClosedStateIsDropped)
{
    // The catalogue state is closed (a new connection, the program quitting) while its request
    // is in flight: the answer must not call into the closed state, nor into a new one that
    // happens to reuse its address.
    qltest::LogCapture log;
    ASSERT_EQ (run ("QLDaemonConnector.getResource ('/api/slow', {}, function (s, b) slow = b end)"), "");
    // The request must have reached the server before the state is closed, or the test would not
    // cover an answer still on its way.
    ASSERT_TRUE (qltest::waitUntil ([&] { return server.requests() >= 1; }));
    lua_close (L);
    // The new state also takes the closed one's place for global() and for the fixture's
    // destructor, which would otherwise close the same state twice.
    L = luaL_newstate();
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("its answer is dropped"); }));
    EXPECT_EQ (global ("slow"), "nil");
}

TEST_F (QLDaemonConnectorRequests, ANativeFetchNeverResetsARequestInFlight)
{
    ASSERT_EQ (run ("QLDaemonConnector.getResource ('/api/slow', {}, function (s, b) slow = b end)"), "");
    ASSERT_TRUE (qltest::waitUntil ([&] { return server.requests() >= 1; }));
    // This synchronous fetch runs while /api/slow is still sleeping; it must succeed without
    // costing the Lua request its answer, which is awaited below.
    const auto art = connector->getResourceData ("/api/art", {}, true);
    EXPECT_EQ (art.status, 200);
    ASSERT_TRUE (qltest::waitUntil ([&] { return global ("slow") == "slow body"; }));
}

TEST_F (QLDaemonConnectorRequests, TrackArtworkIsFetchedOncePerPictureAndFailuresAgain)
{
    juce::Image picture (juce::Image::RGB, 8, 8, true);
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat().writeImageToStream (picture, encoded);
    server.png.assign (static_cast<const char*> (encoded.getData()), encoded.getDataSize());

    juce::ValueTree tracks ("tracks");
    for (auto [link, url] : { std::pair<int, const char*> { 3, "/api/png" }, { 4, "/api/art" } })
    {
        juce::ValueTree row ("t");
        row.setProperty ("_PictureLink", link, nullptr);
        row.setProperty ("Custom_AlbumArtworkUrl", url, nullptr);
        tracks.appendChild (row, nullptr);
    }
    TunequillHelpers::TQValueTreeModel model (tracks);
    juce::Image canvas (juce::Image::ARGB, 300, 70, true);
    juce::Graphics g (canvas);
    // The first pass fetches both pictures. The second fetches only that of row 1, whose 8 bytes
    // from /api/art are no image: 2 + 1 = 3.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 2; ++row)
            model.paintListBoxItem (row, g, 300, 70, false);

    // The picture is cached; the answer that is no image is asked for again at each paint.
    EXPECT_EQ (model.getNumFetches(), 3);
    EXPECT_TRUE (model.artworkFor (0).isValid());
    // Counted after artworkFor, so it also shows that asking for the cached picture sends nothing.
    EXPECT_EQ (server.requests(), 3u);
}

TEST_F (QLDaemonConnectorRequests, WithoutTheKeyPairNothingIsSent)
{
    app->v5Prefs.removeProperty ("daemonSecretKey", nullptr);
    const auto response = connector->getResource ("/api/ok", {});
    // No HTTP answer carries status 0, so it marks a request that got none; the count below shows
    // that it was not even sent.
    EXPECT_EQ (response.status, 0);
    EXPECT_EQ (server.requests(), 0u);
}

TEST_F (QLDaemonConnectorRequests, TheLogShowsTheResourceWithoutItsQuery)
{
    qltest::LogCapture log;
    connector->getResource ("/api/ok?name=secretvalue", {});
    EXPECT_TRUE (log.contains ("/api/ok"));
    EXPECT_FALSE (log.contains ("secretvalue"));
}

TEST (QLSignatureS3Transport, ASilentPeerEndsAtTheLimitAsAFailure)
{
    SilentPeer peer;
    // Stands in for the real transport: it checks the limit that the helpers ask for, then sends a
    // copy to the silent peer with a limit of 1 s. What follows "amazonaws.com/" in the URL is
    // kept as the path, so a request for "b" there goes to "/b" on the peer.
    const QLSignature::Transport shortLimit = [&] (const QLSignature::HttpRequest& r)
    {
        EXPECT_EQ (r.timeoutSeconds, 60);   // the helpers' own overall limit
        auto local = r;
        local.url = "http://127.0.0.1:" + juce::String (peer.port) + "/" + r.url.fromFirstOccurrenceOf ("amazonaws.com/", false, false);
        local.timeoutSeconds = 1;
        return QLCurlConnector::send (local);
    };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (QLSignature::listBuckets ("id", "secret", shortLimit).isEmpty());
    juce::var error;
    EXPECT_EQ (QLSignature::listBucket ("id", "secret", "b", error, shortLimit), "");
    // The fallback of -1 makes a missing code fail the test: only an error that really carries
    // code 0 passes.
    EXPECT_EQ ((int) error.getProperty ("code", -1), 0);
    // Each gave up within its 1 s limit, well before the helpers' own 60 s.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 60000.0);
}
}

// The saved log-ins are read whole up to their bound; a file over it, or a FIFO under its name,
// holds no password that can be read, and a new one is not stored over it: the file stays as it
// was (and no read waits for a FIFO's writer).
TEST (QLDaemonConnectorPasswords, ALongFileIsReadWholeAndOneThatCannotBeReadIsNeverWrittenOver)
{
    qltest::TempFolder support;
    QLApplication::setSupportFolderOverride (support.get());
    {
        // The inner scope releases the application before the folder override is cleared at the
        // end.
        auto app = QLApplication::getInstance();
        const auto file = QLDaemonConnector::getPasswordFile();
        QLDaemonConnector::storePassword ("https://first.example", "one");
        // A stored line is the URL, a tab and the stored password. The part after the tab is
        // reused below under other URLs, so each of those log-ins also holds "one".
        const auto line = file.loadFileAsString();
        juce::MemoryOutputStream lines;
        // Stops just past 1,000,000 bytes, still under the 1,048,576 of 1024 * 1024; written
        // twice, as further down, the text passes that size.
        for (int i = 0; lines.getDataSize() < 1000 * 1000; ++i)
            lines << "https://other" << i << ".example\t" << line.fromFirstOccurrenceOf ("\t", false, false);
        const auto many = lines.toString();
        // The wanted line stands last, so a read that stopped early would not find it.
        ASSERT_TRUE (file.replaceWithText (many + line));
        EXPECT_EQ (QLDaemonConnector::loadSavedPassword ("https://first.example"), "one");
        QLDaemonConnector::storePassword ("https://first.example", "two");
        EXPECT_EQ (QLDaemonConnector::loadSavedPassword ("https://first.example"), "two");
        // Shows that storing "two" for one URL left the other lines as they were.
        EXPECT_EQ (QLDaemonConnector::loadSavedPassword ("https://other7.example"), "one");

        ASSERT_TRUE (file.replaceWithText (many + many + line));
        ASSERT_GT (file.getSize(), 1024 * 1024);
        // Kept to compare with after the refused store, which must leave the file unchanged to the
        // last character.
        const auto large = file.loadFileAsString();
        {
            qltest::LogCapture log;
            EXPECT_EQ (QLDaemonConnector::loadSavedPassword ("https://first.example"), "");
            QLDaemonConnector::storePassword ("https://new.example", "three");
            EXPECT_EQ (file.loadFileAsString(), large);
            EXPECT_TRUE (log.contains ("Not read: " + file.getFullPathName()));
        }

        // mkfifo fails when the name is already taken, so the regular file must go first.
        ASSERT_TRUE (file.deleteFile());
        ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        EXPECT_EQ (QLDaemonConnector::loadLastPassword(), "");
        QLDaemonConnector::storeLastPassword ("four");
        struct stat info {};
        // lstat looks at the directory entry without opening it, so the check cannot block; a
        // store that had replaced the FIFO would leave a regular file here.
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISFIFO (info.st_mode));
    }
    QLApplication::setSupportFolderOverride ({});
}
