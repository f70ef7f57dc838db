#include "../connectors/SpottingTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "spotting/connectors/QLProcess.h"
#include "spotting/wwise/QLWWise.h"

#include <boost/make_shared.hpp>
#include <httplib.h>

namespace
{
/** The authoring API on a free loopback port: answers each POST to "/waapi" with the body given. */
class WaapiStub
{
public:
    explicit WaapiStub (std::string answerBody, int answerStatus = 200) : body (std::move (answerBody)), status (answerStatus)
    {
        server.Post ("/waapi", [this] (const httplib::Request& request, httplib::Response& response)
        {
            {
                const std::lock_guard<std::mutex> held (lock);
                requests.push_back (request.body);
                contentTypes.push_back (request.get_header_value ("Content-Type"));
            }
            response.status = status;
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
    std::vector<std::string> types() const  { const std::lock_guard<std::mutex> held (lock); return contentTypes; }
    int port = 0;

private:
    std::string body;
    int status = 200;
    std::vector<std::string> contentTypes;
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

// The version is read as a number whatever its size or form: one beyond the integers counts by
// its value (converting it to an integer is undefined), a text by its digits.
TEST_F (WwiseTest, AnApiVersionOfAnySizeOrFormIsReadByItsValue)
{
    struct Case { const char* body; bool answers; };
    const Case cases[] = { { "{\"apiVersion\": 1e300}", true }, { "{\"apiVersion\": 99999999999}", true },
                           { "{\"apiVersion\": \"3\"}", true }, { "{\"apiVersion\": -1e300}", false },
                           { "{\"apiVersion\": 0.5}", false }, { "{\"apiVersion\": [1]}", false }, { "[1]", false } };
    for (const auto& c : cases)
    {
        QLWWise::resetProbe();
        WaapiStub stub (c.body);
        pointAt (stub.port);
        EXPECT_EQ (QLWWise().getWwiseInfo(), c.answers) << c.body;
    }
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

/** A record of the length and rate; -1 leaves either out. */
boost::shared_ptr<QLCFDictionary> wwiseRecord (juce::int64 frames, double rate, const juce::String& description = {})
{
    auto record = boost::make_shared<QLCFDictionary>();
    if (frames != -1)
        record->setInt64 (frames, "TotalFrames");
    if (rate != -1.0)
        record->setDouble (rate, "SampleRate");
    if (description.isNotEmpty())
        record->setString (description, "Description");
    return record;
}

TEST_F (WwiseTest, TheProbeIsOnePostOfTheInfoEnvelopeToTheLocalPort)
{
    QLApplication::getInstance()->valuePrefs.removeProperty ("wwisePort", nullptr);
    EXPECT_EQ (QLWWise().getEndpoint(), "http://127.0.0.1:8090/waapi");

    WaapiStub stub ("{\"apiVersion\": 3}");
    pointAt (stub.port);
    EXPECT_TRUE (QLWWise().getWwiseInfo());
    EXPECT_TRUE (QLWWise().getWwiseInfo());
    ASSERT_EQ (stub.received().size(), 1u);
    EXPECT_EQ (stub.types()[0], "application/json");
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (juce::String (stub.received()[0])), true),
               juce::JSON::toString (juce::JSON::parse ("{\"uri\":\"ak.wwise.GetWwiseInfo\",\"options\":{},\"args\":{}}"), true));

    // A 200 answer that is no JSON: false, and nothing logged.
    QLWWise::resetProbe();
    log.clear();
    WaapiStub text ("not json");
    pointAt (text.port);
    EXPECT_FALSE (QLWWise().getWwiseInfo());
    EXPECT_FALSE (log.contains ("WWise:"));
}

TEST_F (WwiseTest, TwoSpotsAreOneImportWithTheirEntriesInOrderAndTrimsInSeconds)
{
    WaapiStub stub ("{}");
    pointAt (stub.port);
    auto a = environment.folder.child ("A.wav");
    auto b = environment.folder.child ("B.wav");
    ASSERT_TRUE (qltest::writeSineWav (a, 48000));
    ASSERT_TRUE (qltest::writeSineWav (b, 48000));

    QLWWise spotter;
    spotter.beginSpotting (0);
    spotter.setSourceFile (a);
    spotter.setMetadata (wwiseRecord (48000, 48000.0, "first"));
    EXPECT_EQ (spotter.spot ("A", 12000, 36000, 0, 0, 0), 0);
    spotter.setSourceFile (b);
    spotter.setMetadata (wwiseRecord (48000, 48000.0));
    EXPECT_EQ (spotter.spot ("B", 0, 48000, 0, 0, 0), 0);
    spotter.endSpotting (false);

    const auto requests = stub.received();
    ASSERT_EQ (requests.size(), 1u);
    const auto sent = juce::JSON::parse (juce::String (requests[0]));
    EXPECT_EQ (sent["args"]["importOperation"].toString(), "createNew");
    EXPECT_EQ (sent["args"]["default"]["importLanguage"].toString(), "SFX");
    const auto imports = sent["args"]["imports"];
    ASSERT_EQ (imports.size(), 4);
    const juce::String base ("\\Actor-Mixer Hierarchy\\Default Work Unit\\<Sound SFX>");
    EXPECT_EQ (imports[0]["objectPath"].toString(), base + "A");
    EXPECT_EQ (imports[0]["notes"].toString(), "first");
    EXPECT_EQ (imports[1]["objectPath"].toString(), base + "A\\<AudioFileSource>A");
    EXPECT_EQ (imports[1]["audioFile"].toString(), a.getFullPathName());
    EXPECT_DOUBLE_EQ ((double) imports[1]["@TrimBegin"], 0.25);
    EXPECT_DOUBLE_EQ ((double) imports[1]["@TrimEnd"], 0.75);
    EXPECT_EQ (imports[2]["objectPath"].toString(), base + "B");
    EXPECT_EQ (imports[2]["notes"].toString(), "");
    EXPECT_FALSE (imports[3].hasProperty ("@TrimBegin"));
    EXPECT_FALSE (imports[3].hasProperty ("@TrimEnd"));

    // Without a record the source entry stays empty.
    spotter.beginSpotting (0);
    spotter.setMetadata (nullptr);
    spotter.spot ("C", 10, 20, 0, 0, 0);
    EXPECT_EQ (spotter.getPendingImports().size(), 2);
    EXPECT_EQ (spotter.getPendingImports()[1].getDynamicObject()->getProperties().size(), 0);
}

TEST_F (WwiseTest, WithoutALengthOrARateTheFileIsImportedUntrimmed)
{
    auto file = environment.folder.child ("A.wav");
    ASSERT_TRUE (qltest::writeSineWav (file, 4800));
    struct Case { juce::int64 frames; double rate; const char* what; };
    const Case cases[] = { { -1, 48000.0, "no TotalFrames" }, { 0, 48000.0, "zero frames" }, { 4800, 0.0, "zero rate" },
                           { 4800, -44100.0, "negative rate" } };

    QLWWise spotter;
    spotter.beginSpotting (0);
    spotter.setSourceFile (file);
    for (const auto& c : cases)
    {
        spotter.setMetadata (wwiseRecord (c.frames, c.rate));
        spotter.spot ("A", 100, 200, 0, 0, 0);
        const auto source = spotter.getPendingImports()[spotter.getPendingImports().size() - 1];
        EXPECT_FALSE (source.hasProperty ("@TrimBegin")) << c.what;
        EXPECT_FALSE (source.hasProperty ("@TrimEnd")) << c.what;
        EXPECT_EQ (source["audioFile"].toString(), file.getFullPathName()) << c.what;
    }
    // Valid JSON, and one log line for the run.
    EXPECT_TRUE (juce::JSON::parse (juce::JSON::toString (spotter.getPendingImports())).isArray());
    int lines = 0;
    for (const auto& line : log.lines())
        lines += line.contains ("imported untrimmed") ? 1 : 0;
    EXPECT_EQ (lines, 1);
}

TEST_F (WwiseTest, AFailedImportIsLoggedAndShownAndEndingAlwaysActivates)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    const auto window = QLHostWindows::declareWindow ("", "Game - Wwise 2023.1");

    {
        WaapiStub failing ("{\"error\": \"busy\"}", 500);
        pointAt (failing.port);
        auto file = environment.folder.child ("A.wav");
        ASSERT_TRUE (qltest::writeSineWav (file, 4800));
        QLWWise spotter;
        spotter.setWindow ((void*) window);
        spotter.beginSpotting (0);
        spotter.setSourceFile (file);
        spotter.spot ("A", 0, 4800, 0, 0, 0);
        spotter.endSpotting (true);
        ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() > 0; }));
        EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
        EXPECT_TRUE (alerts.alerts()[0].text.startsWith ("{\"error\": \"busy\"}:"));
        EXPECT_TRUE (log.contains (alerts.alerts()[0].text));
        EXPECT_EQ (QLHostWindows::getRecordedActivations(), std::vector<std::uintptr_t> ({ window }));
    }

    // No spots: nothing is sent, the window still comes forward.
    QLHostWindows::clearRecordedActivations();
    WaapiStub stub ("{}");
    pointAt (stub.port);
    QLWWise empty;
    empty.setWindow ((void*) window);
    empty.beginSpotting (0);
    empty.endSpotting (true);
    EXPECT_TRUE (stub.received().empty());
    EXPECT_EQ (QLHostWindows::getRecordedActivations(), std::vector<std::uintptr_t> ({ window }));
}
}
