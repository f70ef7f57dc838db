#include "CurlTestServer.h"
#include "../stdlib/StdlibTestState.h"

#include "scripting/curl/QLLuaCurl.h"
#include "scripting/host/LuaScriptingInit.h"

#include <thread>

namespace
{
using qltest::CurlTestServer;

struct ModuleHooksInstalled
{
    ModuleHooksInstalled()  { installLuaModuleHooks(); }
};

std::atomic<int> handlerCalls { 0 };

int markHandlerCall (lua_State*)
{
    ++handlerCalls;
    return 0;
}

/** A state of the common set with every place filled as start-up fills it, the global URL set
    to the test server's base address, and mark() counting calls. */
class CurlLuaState : private ModuleHooksInstalled, public StdlibTestState
{
public:
    explicit CurlLuaState (const CurlTestServer& server)
    {
        lua_register (L, "mark", markHandlerCall);
        run (("URL = '" + server.url ("").toStdString() + "'").c_str());
    }

    /** Runs the message loop until the global `done` is set. */
    bool waitUntilDone()
    {
        return qltest::waitUntil ([this] { return value ("done ~= nil") == "true"; });
    }

    /** The request behind a request table held in a global. */
    QLLuaCurl* request (const char* global)
    {
        lua_getglobal (L, global);
        lua_getfield (L, -1, "_curlproxy");
        auto** slot = static_cast<QLLuaCurl**> (lua_touserdata (L, -1));
        lua_pop (L, 2);
        return slot != nullptr ? *slot : nullptr;
    }
};
}

TEST (LuaCurlNetwork, TheCommonSetGetsTheModuleInItsPlace)
{
    int count = 0;
    const auto* slots = getCommonLuaModules (count);
    ASSERT_GT (count, 10);
    EXPECT_STREQ (slots[10].globals, "curlnetwork");

    CurlTestServer server;
    CurlLuaState lua (server);
    EXPECT_EQ (lua.value ("type(curlnetwork.createHTTPClient)"), "function");
    EXPECT_EQ (lua.value ("type(curlnetwork.createHTTPClient().open)"), "function");
    EXPECT_EQ (lua.value ("type(curlnetwork.createHTTPClient()._curlproxy)"), "userdata");
}

TEST (LuaCurlNetwork, OnloadRunsForEveryHttpAnswerAndOnerrorForFailedTransfers)
{
    CurlTestServer server;
    struct Case { const char* url; const char* asynchronous; const char* outcome; };
    const Case cases[] = {
        { "URL .. '/ok'",            "false", "load 200 hello" },
        { "URL .. '/ok'",            "true",  "load 200 hello" },
        { "URL .. '/missing'",       "true",  "load 404" },
        { "'http://127.0.0.1:1/'",   "true",  "error 0" },
    };

    for (const auto& c : cases)
    {
        CurlLuaState lua (server);
        const auto script = std::string ("r = curlnetwork.createHTTPClient()\n")
                          + "r:open('GET', " + c.url + ")\n"
                          + "r:setAsynchronous(" + c.asynchronous + ")\n"
                          + "r.onload = function(t) done = 'load ' .. t.status .. ((t == r and t.status == 200) and (' ' .. t.responseText) or '') end\n"
                          + "r.onerror = function(t) done = 'error ' .. t.status end\n"
                          + "r:send()";
        ASSERT_EQ (lua.run (script.c_str()), "") << c.url;
        ASSERT_TRUE (lua.waitUntilDone()) << c.url;
        EXPECT_EQ (lua.value ("done"), c.outcome) << c.url;
        // The answer is posted from the transfer's thread just before that thread ends.
        EXPECT_TRUE (qltest::waitUntil ([&] { return lua.value ("r.isRunning") == "false"; })) << c.url;
    }
}

TEST (LuaCurlNetwork, PropertiesDescribeTheLastTransfer)
{
    CurlTestServer server;
    CurlLuaState lua (server);
    ASSERT_EQ (lua.run ("r = curlnetwork.createHTTPClient() r:open{url = URL .. '/ok'} r:send() r:waitForResponse()"), "");

    const std::pair<const char*, const char*> cases[] = {
        { "r.status",                             "200" },
        { "r.responseData",                       "hello" },
        { "r.location == URL .. '/ok'",           "true" },
        { "r.responseHeaders['Content-Type']",    "text/plain" },
        { "r.contentType",                        "text/plain" },
        { "r.contentLength == r.downloadSize",    "true" },   // as it came, maybe compressed
        { "r.downloadSize > 0",                   "true" },
        { "r.uploadSize",                         "0" },
        { "r.headerSize > 20",                    "true" },
        { "r.totalTime > 0",                      "true" },
        { "r.isRunning",                          "false" },
        { "r.somethingElse",                      "nil" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;

    // A request that never ran has no response.
    lua.run ("q = curlnetwork.createHTTPClient()");
    EXPECT_EQ (lua.value ("q.responseText"), "nil");
    EXPECT_EQ (lua.value ("q.location"), "nil");
    EXPECT_EQ (lua.value ("q.status"), "0");
}

TEST (LuaCurlNetwork, MethodsRefuseWrongArgumentsWithTheirTexts)
{
    CurlTestServer server;
    CurlLuaState lua (server);
    lua.run ("r = curlnetwork.createHTTPClient()");
    const std::pair<const char*, const char*> cases[] = {
        { "r:open{url = URL, foo = 1}",             "raised: invalid key" },
        { "r:open(5)",                              "raised: Invalid parameters, send an table" },
        { "r:send('a', 'b')",                       "raised: Invalid parameters" },
        { "r:setRequestHeader('a')",                "raised: Invalid parameters" },
        { "r:setCookie()",                          "raised: Invalid parameters" },
        { "r:setUploadFile('sound')",               "raised: Invalid parameters" },
        { "r:setUploadFile('sound', '/no/such/file.wav')", "raised: invalid source file" },
        { "r:setUploadFile('sound', 'relative.wav')", "raised: invalid source file" },
        { "r:setAsynchronous(1)",                   "raised: Invalid parameters" },
        { "r:setProgress()",                        "raised: Invalid parameters" },
        { "r:setTimeout('soon')",                   "raised: Invalid parameters" },
        { "r:setTimeout(2.9)",                      "<none>" },
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ (lua.value (expression), expected) << expression;

    EXPECT_NE (lua.value ("r:setOutputStream(1)").find ("qlfilewriter expected, got number"), std::string::npos);
    EXPECT_EQ (lua.value ("(function() rawset(r, '_curlproxy', nil) return r.status end)()"), "raised: unable to get proxy object");
}

TEST (LuaCurlNetwork, SetTimeoutSetsTheConnectionTimeOutAndOpenTheMethodAndBodies)
{
    CurlTestServer server;
    CurlLuaState lua (server);
    ASSERT_EQ (lua.run ("r = curlnetwork.createHTTPClient() r:open('GET', URL .. '/ok') r:setTimeout(1)"), "");
    auto* request = lua.request ("r");
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->getConnectTimeout(), 1);
    EXPECT_EQ (request->getTimeout(), 20);

    // The table form with a POST; a string body is sent as it is.
    ASSERT_EQ (lua.run ("r:open{url = URL .. '/echo', method = 'POST'} r:setAsynchronous(false) r:send('door\\0slam')"), "");
    EXPECT_EQ (lua.value ("r.responseText == 'got door\\0slam'"), "true");

    // A file as a form part.
    qltest::TempFolder folder;
    const auto file = folder.get().getChildFile ("door.wav");
    file.replaceWithText ("RIFF");
    lua.run (("path = [[" + file.getFullPathName().toStdString() + "]]").c_str());
    ASSERT_EQ (lua.run ("r:open('POST', URL .. '/echo') r:setUploadFile('sound', path) r:setAsynchronous(false) r:send()"), "");
    EXPECT_EQ (lua.value ("r.responseText"), "got file door.wav:RIFF");
}

TEST (LuaCurlNetwork, ScriptHeadersAndCookiesAreSentSortedAndWithoutSpaces)
{
    qltest::RawRequestServer server;
    CurlTestServer unused;
    CurlLuaState lua (unused);
    const auto script = "r = curlnetwork.createHTTPClient() r:open('GET', '" + server.url().toStdString() + "')"
                        " r:setRequestHeader('b', '2') r:setRequestHeader('A', '1')"
                        " r:setCookie('z=9; a=\"x y\"') r:setAsynchronous(false) r:send()";
    ASSERT_EQ (lua.run (script.c_str()), "");
    const auto head = server.lastHead();
    EXPECT_LT (head.find ("\r\nA: 1\r\n"), head.find ("\r\nb: 2\r\n")) << head;
    EXPECT_NE (head.find ("\r\nCookie: a=x y;z=9;\r\n"), std::string::npos) << head;
    EXPECT_EQ (lua.value ("r.responseText"), "raw");
}

TEST (LuaCurlNetwork, ASixtyMebibyteBodyIsWholeInResponseData)
{
    CurlTestServer server;
    CurlLuaState lua (server);
    ASSERT_EQ (lua.run ("r = curlnetwork.createHTTPClient() r:open('GET', URL .. '/big?size=62914560')"
                        " r.onload = function(t) done = #t.responseData end r:send()"), "");
    ASSERT_TRUE (lua.waitUntilDone());
    EXPECT_EQ (lua.value ("done"), "62914560");
    EXPECT_EQ (lua.value ("r.responseData:byte(62914560) == (62914559 * 7) % 251"), "true");
    EXPECT_EQ (lua.value ("r.responseData:byte(1000001) == (1000000 * 7) % 251"), "true");
    EXPECT_TRUE (lua.request ("r")->getResponseText().isEmpty());
}

TEST (LuaCurlNetwork, ProgressReportsTheTableAndTwoFractions)
{
    CurlTestServer server;
    CurlLuaState lua (server);
    ASSERT_EQ (lua.run ("reports, bad = 0, 0"
                        " r = curlnetwork.createHTTPClient() r:open('GET', URL .. '/big?size=8000000') r:setProgress(true)"
                        " r.onprogress = function(t, down, up)"
                        "   reports = reports + 1"
                        "   if t ~= r or type(down) ~= 'number' or down < 0 or down > 1 or up < 0 or up > 1 then bad = bad + 1 end"
                        "   last = down end"
                        " r.onheaders = function(t) headersSeen = t.status end"
                        " r.onload = function(t) done = true end r:send()"), "");
    ASSERT_TRUE (lua.waitUntilDone());
    ASSERT_TRUE (qltest::deliverPostedMessages());   // reports posted after the load count too
    EXPECT_NE (lua.value ("reports"), "0");
    EXPECT_EQ (lua.value ("bad"), "0");
    EXPECT_EQ (lua.value ("headersSeen"), "200");
}

TEST (LuaCurlNetwork, AnErrorInAHandlerIsDiscardedAndItCannotReopenItsOwnTransfer)
{
    CurlTestServer server;
    CurlLuaState lua (server);
    ASSERT_EQ (lua.run ("r = curlnetwork.createHTTPClient() r:open('GET', URL .. '/ok') r:setAsynchronous(false)"
                        " r.onheaders = function() error('headers broke') end"
                        " r.onload = function() error('load broke') end r:send() after = r.status"), "");
    EXPECT_EQ (lua.value ("after"), "200");

    // A handler of a synchronous send cannot reopen or resend the request it runs for.
    ASSERT_EQ (lua.run ("r.onheaders = function(t) t:open('GET', URL .. '/missing') t:send() end"
                        " r.onload = function(t) done = t.status end r:send()"), "");
    EXPECT_EQ (lua.value ("done"), "200");
    EXPECT_EQ (lua.value ("r.responseText"), "hello");
}

TEST (LuaCurlNetwork, CancellingWhileTheHeaderHandlerWaitsDoesNotHang)
{
    CurlTestServer server;
    CurlLuaState lua (server);
    ASSERT_EQ (lua.run ("r = curlnetwork.createHTTPClient() r:open('GET', URL .. '/slow?chunks=1200')"
                        " r.onheaders = function() mark() end r:send()"), "");
    // The message loop does not run: once the headers are in, the request thread waits for
    // its header handler.
    auto* request = lua.request ("r");
    ASSERT_NE (request, nullptr);
    ASSERT_TRUE (qltest::waitUntilHoldingMessages ([request] { return request->getContentType().isNotEmpty(); }));
    ASSERT_TRUE (request->isRunning());

    // The answer would take two minutes: open cancels the running transfer rather than wait.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (lua.run ("r:open('GET', URL .. '/ok')"), "");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, qltest::waitSeconds * 1000.0);
    EXPECT_FALSE (request->isRunning());

}

TEST (LuaCurlNetwork, NotificationsPendingWhenTheStateClosesDoNothing)
{
    CurlTestServer server;
    handlerCalls = 0;
    auto lua = std::make_unique<CurlLuaState> (server);
    ASSERT_EQ (lua->run ("for i = 1, 3 do"
                         "  local r = curlnetwork.createHTTPClient()"
                         "  r:open('GET', URL .. (i == 3 and '/slow?chunks=1200' or '/big?size=2000000')) r:setProgress(true)"
                         "  r.onheaders = mark r.onprogress = mark r.onload = mark r.onerror = mark"
                         "  r:send() _G['r' .. i] = r end"), "");
    // The headers are posted while the loop stands still (each request thread then waits for
    // its handler); then the state goes.
    for (auto* name : { "r1", "r2", "r3" })
    {
        auto* request = lua->request (name);
        ASSERT_NE (request, nullptr) << name;
        ASSERT_TRUE (qltest::waitUntilHoldingMessages ([request] { return request->getContentType().isNotEmpty(); })) << name;
    }
    // Closing cancels the transfers, the slow one's two minutes included.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    lua.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, qltest::waitSeconds * 1000.0);

    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (handlerCalls.load(), 0);
}
