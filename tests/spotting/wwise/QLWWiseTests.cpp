#include "../services/SpottingTestSupport.h"

#include "app/services/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/services/QLProcess.h"
#include "spotting/wwise/QLWWise.h"

#include <httplib.h>

namespace
{
/** The authoring API on a free loopback port: answers each POST to "/waapi" with the body given. */
class WaapiStub
{
public:
    explicit WaapiStub (std::string answerBody) : body (std::move (answerBody))
    {
        server.Post ("/waapi", [this] (const httplib::Request& request, httplib::Response& response)
        {
            {
                const std::lock_guard<std::mutex> held (lock);
                requests.push_back (request.body);
            }
            response.set_content (body, "application/json");
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        // Stopping a server that has not begun to listen would leave it listening for ever.
        EXPECT_TRUE (qltest::waitUntil ([this] { return server.is_running(); }));
    }

    ~WaapiStub()
    {
        server.stop();
        thread.join();
    }

    std::vector<std::string> received() const  { const std::lock_guard<std::mutex> held (lock); return requests; }
    int port = 0;

private:
    std::string body;
    httplib::Server server;
    mutable std::mutex lock;
    std::vector<std::string> requests;
    std::thread thread;
};

struct WwiseTest : public ::testing::Test
{
    // The preferences model lives while a reference is held; the port is one of its settings.
    QLApplication::Ptr application = QLApplication::getInstance();
    spottest::SpottingEnvironment environment;
    qltest::LogCapture log;

    WwiseTest()
    {
        QLWWise::resetProbe();
        QLWWise::install();
    }

    ~WwiseTest() override
    {
        QLWWise::resetProbe();
        QLProcess::setWwiseProbe ({});
        QLDAWSpot::registerSpotter ("WWise API", {});
        QLApplication::getInstance()->valuePrefs.removeProperty ("wwisePort", nullptr);
    }

    void pointAt (int port)  { QLApplication::getInstance()->valuePrefs.setProperty ("wwisePort", port, nullptr); }
};

TEST_F (WwiseTest, AWwiseWindowIsTheApiWhileTheAuthoringApiAnswersItsVersion)
{
    WaapiStub stub ("{\"apiVersion\": 1}");
    pointAt (stub.port);
    QLHostWindows::declareWindow ("", "Game - Wwise 2023.1");

    EXPECT_TRUE (QLDAWSpot::getRunningDAWs().contains ("WWise API"));
    // Asked once per run.
    EXPECT_TRUE (QLDAWSpot::getRunningDAWs().contains ("WWise API"));
    const auto requests = stub.received();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (juce::JSON::parse (juce::String (requests[0]))["uri"].toString(), "ak.wwise.GetWwiseInfo");
    EXPECT_TRUE (dynamic_cast<QLWWise*> (QLDAWSpot::createSpotter ("WWise API").get()) != nullptr);
}

TEST_F (WwiseTest, AWwiseWindowWithoutAnAnsweringApiIsPlainWwise)
{
    struct Case { const char* body; };
    for (auto& c : { Case { "{\"apiVersion\": 0}" }, Case { "not json" } })
    {
        QLWWise::resetProbe();
        WaapiStub stub (c.body);
        pointAt (stub.port);
        EXPECT_FALSE (QLWWise().getWwiseInfo()) << c.body;
    }

    // A port nobody serves any more.
    QLWWise::resetProbe();
    int closedPort = 0;
    {
        WaapiStub gone ("{}");
        closedPort = gone.port;
    }
    pointAt (closedPort);
    QLHostWindows::declareWindow ("", "Game - Wwise 2023.1");
    EXPECT_TRUE (QLDAWSpot::getRunningDAWs().contains ("Wwise"));
    EXPECT_TRUE (log.contains ("WWise:"));
}

TEST_F (WwiseTest, SpotsCollectImportEntriesThatEndSpottingSendsInOneCall)
{
    WaapiStub stub ("{}");
    pointAt (stub.port);
    auto file = environment.folder.child ("Door.wav");
    ASSERT_TRUE (qltest::writeSineWav (file, 48000));

    QLWWise spotter;
    spotter.beginSpotting (0);
    spotter.setSourceFile (file);
    auto record = boost::make_shared<QLCFDictionary>();
    record->setInt ((int) 48000, "SampleRate");
    record->setInt (48000, "TotalFrames");
    record->setString ("a door", "Description");
    spotter.setMetadata (record);
    EXPECT_EQ (spotter.spot ("Door", 24000, 48000, 0, 0, 0), 0);
    ASSERT_EQ (spotter.getPendingImports().size(), 2);
    EXPECT_EQ (spotter.getPendingImports()[0]["notes"].toString(), "a door");
    EXPECT_DOUBLE_EQ ((double) spotter.getPendingImports()[1]["@TrimBegin"], 0.5);
    EXPECT_FALSE (spotter.getPendingImports()[1].hasProperty ("@TrimEnd"));

    spotter.endSpotting (false);
    const auto requests = stub.received();
    ASSERT_EQ (requests.size(), 1u);
    const auto sent = juce::JSON::parse (juce::String (requests[0]));
    EXPECT_EQ (sent["uri"].toString(), "ak.wwise.core.audio.import");
    EXPECT_EQ (sent["args"]["imports"].size(), 2);
}
}
