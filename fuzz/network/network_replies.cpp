// What servers the program asks answer, as its HTTP clients read it, from a stand-in server on
// the loopback that answers every request with the input's bytes (status line, headers and body
// as sent, the connection closed after): the update check's reply (QLLuaCurl's synchronous POST,
// the reply read through QLJSONReader and its version compared with QLXMLUpdater, as the update
// check does), and the catalogue connector's replies (QLCurlConnector: a resource as text, as
// data, and a download into a file). The first byte picks (modulo 4): the update check, a
// resource, its data, a download.
#include "FuzzReplyServer.h"
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/text/QLXMLUpdater.h"
#include "network/QLCurlConnector.h"
#include "platform/text/QLJSONReader.h"
#include "scripting/curl/QLLuaCurl.h"

namespace
{
struct RepliesFuzzWorld
{
    RepliesFuzzWorld()
    {
        qlfuzz::silenceAlerts();
        const auto support = qlfuzz::scratchFolder ("replies").getChildFile ("support");
        QLApplication::setSupportFolderOverride (support);
        app = QLApplication::getInstance();
        app->v5Prefs.setProperty ("daemonAccessKeyId", "AKFUZZ", nullptr);
        app->v5Prefs.setProperty ("daemonSecretKey", "fuzz-secret", nullptr);
        base = "http://127.0.0.1:" + juce::String (server.port);
        connector.setServiceURL (base + "/api/");
        downloads = support.getChildFile ("downloads");
        downloads.createDirectory();
    }

    QLApplication::Ptr app;
    qlfuzz::ReplyServer server;
    juce::String base;
    QLCurlConnector connector;
    juce::File downloads;
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new RepliesFuzzWorld();   // never destroyed: its server thread runs to the end
    const qlfuzz::Split input (data, size);
    world->server.setReply (std::string (reinterpret_cast<const char*> (input.bytes), input.length));

    switch (input.selector % 4)
    {
        case 0:
        {
            QLLuaCurl request;
            request.setAsynchronous (false);
            request.open (world->base + "/update");
            request.setConnectTimeout (2);
            request.setTimeout (2);
            request.setPostData ("{\"product\":\"QLHQPlus\",\"version\":\"1.0\"}");
            request.start();
            if (request.getResponseCode() == 200)
            {
                const auto response = QLJSONReader::read (request.getResponseText());
                if (response.getDynamicObject() != nullptr)
                {
                    QLXMLUpdater::compareVersions (response.getProperty ("version", "1.0").toString(), "1.0");
                    response.getProperty ("url", "").toString();
                    response.getProperty ("notes", "").toString();
                }
            }
            break;
        }
        case 1:
            world->connector.getResource ("records?id=1", {});
            break;
        case 2:
            world->connector.getResourceData ("artwork/1", {}, true);
            break;
        default:
        {
            const auto destination = world->downloads.getChildFile ("download.bin");
            destination.deleteFile();
            world->connector.downloadResource ("files/1", {}, destination.getFullPathName());
            break;
        }
    }
    return 0;
}
