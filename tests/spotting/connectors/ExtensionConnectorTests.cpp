/*
 * Drives the Reaper and Steinberg spotters against a fake extension listening under the pipe name
 * each of them connects to, then checks both ends: the requests the fake recorded, and the
 * spotter's result, log lines and alerts. The fake answers through a handler that gets the decoded
 * request and its index and returns the reply bytes, or nullopt to stay silent. A connection opens
 * with a version request, so each handler written out here answers that first and only then shows
 * the behaviour under test. An extension has to be built before the spotter call that should reach
 * it.
 */
#include "SpottingTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"

namespace
{
using spottest::FakeExtension;

// Members are built in this order and destroyed in reverse: scopedAlerts refers to alerts, so
// alerts has to come first and go last.
struct ExtensionConnectorTest : public ::testing::Test
{
    spottest::SpottingEnvironment environment;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };
    qltest::LogCapture log;

    // The default of 240000 frames lasts 5 seconds at 48000 Hz, the end that an overlong stop is
    // cut to.
    juce::File sound (int frames = 240000)
    {
        auto file = environment.folder.child ("Door Slam.wav");
        EXPECT_TRUE (qltest::writeSineWav (file, frames));
        return file;
    }
};

TEST_F (ExtensionConnectorTest, ReaperVersionCheckPassesOncePerRunAndASpotSendsFieldsOneToFour)
{
    FakeExtension extension ("ql_reaper", FakeExtension::versionThenResponses ("reaper ext 1.1"));
    ASSERT_TRUE (extension.isListening());

    QLReaperSpot first;
    EXPECT_TRUE (first.connectToReaperPipe());
    EXPECT_TRUE (log.contains ("Reaper version check was successful"));
    EXPECT_TRUE (log.contains ("Reaper Connection Made"));

    // A second spotter gets the connection the first one opened. The requests recorded below hold
    // one VERSION for two connects, so the check belongs to shared state and not to the spotter.
    QLReaperSpot second;
    EXPECT_TRUE (second.connectToReaperPipe());
    EXPECT_EQ (first.getConnection(), second.getConnection());

    second.setSourceFile (sound());
    // Positions go in as samples and leave as seconds: 48000 / 48000 = 1.0 and 96000 / 48000 =
    // 2.0. The last argument, also 96000, must not turn up as a spot time in a Reaper command.
    EXPECT_EQ (second.spot ("Door Slam", 48000, 96000, 3, 4, 96000), 0);
    EXPECT_EQ (second.spot ("Door Slam", 48000, 999999, 0, 0, 0), 0);

    const auto requests = extension.requests();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[0].type(), QLReaper::ClientMessage::VERSION);
    const auto& command = requests[1].spot_command();
    EXPECT_EQ (requests[1].type(), QLReaper::ClientMessage::SPOT);
    EXPECT_EQ (command.file_path(), environment.folder.child ("Door Slam.wav").getFullPathName().toStdString());
    EXPECT_EQ (command.region_name(), "Door Slam");
    EXPECT_FLOAT_EQ (command.start_seconds(), 1.0f);
    EXPECT_FLOAT_EQ (command.end_seconds(), 2.0f);
    EXPECT_FALSE (command.has_spot_time());
    EXPECT_FALSE (command.has_pool_only());
    // A stop past the end is the file's length.
    EXPECT_FLOAT_EQ (requests[2].spot_command().end_seconds(), 5.0f);
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (ExtensionConnectorTest, AnIncompatibleReaperExtensionIsReportedOnceAndNeverRetried)
{
    FakeExtension extension ("ql_reaper", FakeExtension::versionThenResponses ("reaper ext 1.0"));

    {
        QLReaperSpot spotter;
        EXPECT_FALSE (spotter.connectToReaperPipe());
    }
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
    EXPECT_EQ (alerts.alerts()[0].text, "The reaper extension you have installed is not compatible with this version of "
                                        "quillon. Reaper Version:reaper ext 1.0 Required Version:reaper ext 1.1");
    EXPECT_TRUE (log.contains ("Reaper Connection failed: incompatible versions"));

    // The first spotter is already destroyed, so the refusal has to be remembered outside it. This
    // one fails from that memory: no second alert, and the request count stays at 1 because the
    // version is not asked again.
    QLReaperSpot later;
    EXPECT_FALSE (later.connectToReaperPipe());
    EXPECT_EQ (alerts.count(), 1);
    EXPECT_EQ (extension.requestCount(), 1);
}

TEST_F (ExtensionConnectorTest, ReaperRepliesDecideTheSpotResultAndTheSessionPath)
{
    FakeExtension extension ("ql_reaper", [] (const QLReaper::ClientMessage& request, int) -> std::optional<std::string>
    {
        if (request.type() == QLReaper::ClientMessage::VERSION)
            return FakeExtension::encode (QLReaperMessages::versionReply ("reaper ext 1.1"));
        auto done = FakeExtension::typed (QLReaper::ServerMessage::DONE);
        if (request.type() == QLReaper::ClientMessage::SPOT)
            done.mutable_error_message()->set_error_text ("no track selected");
        return FakeExtension::encode (done);
    });

    QLReaperSpot spotter;
    spotter.setSourceFile (sound());
    // A DONE reply counts as success even with an error text in it: the text goes to the log and
    // the result stays 0.
    EXPECT_EQ (spotter.spot ("a", 0, 100, 0, 0, 0), 0);
    EXPECT_TRUE (log.contains ("Spotting Error:no track selected"));
    EXPECT_EQ (spotter.getSessionPath(), "");
}

TEST_F (ExtensionConnectorTest, ASilentReaperExtensionTimesOutAndTheSpotFails)
{
    FakeExtension extension ("ql_reaper", [] (const QLReaper::ClientMessage& request, int) -> std::optional<std::string>
    {
        if (request.type() == QLReaper::ClientMessage::VERSION)
            return FakeExtension::encode (QLReaperMessages::versionReply ("reaper ext 1.1"));
        return std::nullopt;
    });

    QLReaperSpot spotter;
    spotter.setSourceFile (sound());
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (spotter.spot ("a", 0, 100, 0, 0, 0), -1);
    // Only a lower bound is checked. It shows that spot waited for its timeout instead of failing
    // at once, and a slow machine cannot break it.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 1400.0);
    EXPECT_TRUE (log.contains ("Spotting failed:timed out or no message"));
}

TEST_F (ExtensionConnectorTest, ALateReplyNeverAnswersTheNextRequest)
{
    // The first spot's answer comes after its requester gave up; the second spot's answer is
    // the session path. The late one must be dropped, not taken for the second answer.
    FakeExtension extension ("ql_reaper", [] (const QLReaper::ClientMessage& request, int index) -> std::optional<std::string>
    {
        if (request.type() == QLReaper::ClientMessage::VERSION)
            return FakeExtension::encode (QLReaperMessages::versionReply ("reaper ext 1.1"));
        // The index counts from 0: the version request is 0, the first spot 1 and the session path
        // request 2.
        if (index == 1)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (QLDAWConnection::replyTimeoutMs + 300));
            auto stale = FakeExtension::typed (QLReaper::ServerMessage::ERROR_RESPONSE);
            stale.mutable_response()->set_text ("stale");
            return FakeExtension::encode (stale);
        }
        auto fresh = FakeExtension::typed (QLReaper::ServerMessage::RESPONSE);
        fresh.mutable_response()->set_text ("/projects/fresh");
        return FakeExtension::encode (fresh);
    });

    QLReaperSpot spotter;
    spotter.setSourceFile (sound());
    EXPECT_EQ (spotter.spot ("a", 0, 100, 0, 0, 0), -1);
    // The stale reply arrives while nobody waits (its type logs "Error response" on receipt).
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("Error response"); }));
    // Asked only after the stale reply has shown up in the log. If that reply were kept for the
    // next caller, the path here would be "stale".
    EXPECT_EQ (spotter.getSessionPath(), "/projects/fresh");
}

TEST_F (ExtensionConnectorTest, AnUnparsableReplyIsLoggedAndTheRequestTimesOut)
{
    FakeExtension extension ("ql_reaper", [] (const QLReaper::ClientMessage& request, int) -> std::optional<std::string>
    {
        if (request.type() == QLReaper::ClientMessage::VERSION)
            return FakeExtension::encode (QLReaperMessages::versionReply ("reaper ext 1.1"));
        // The explicit length of 12 covers four 0xff bytes and the 8 characters after them,
        // without the closing NUL.
        return std::string ("\xff\xff\xff\xff garbage", 12);
    });

    QLReaperSpot spotter;
    spotter.setSourceFile (sound());
    EXPECT_EQ (spotter.spot ("a", 0, 100, 0, 0, 0), -1);
    EXPECT_TRUE (log.contains ("Unable to parse Reaper Message"));
}

TEST_F (ExtensionConnectorTest, AnExtensionThatVanishesMidRequestFailsTheRequestWithoutHarm)
{
    // The handler needs the extension it is being passed to, which does not exist yet, so it goes
    // through a pointer filled in after construction. That is early enough, because no request can
    // come before the spotter below is used. The pointer is atomic since the handler runs while
    // the test thread waits in spot.
    std::atomic<FakeExtension*> self { nullptr };
    FakeExtension extension ("ql_reaper", [&self] (const QLReaper::ClientMessage& request, int) -> std::optional<std::string>
    {
        if (request.type() == QLReaper::ClientMessage::VERSION)
            return FakeExtension::encode (QLReaperMessages::versionReply ("reaper ext 1.1"));
        self.load()->dropClient();
        return std::nullopt;
    });
    self = &extension;

    QLReaperSpot spotter;
    spotter.setSourceFile (sound());
    EXPECT_EQ (spotter.spot ("a", 0, 100, 0, 0, 0), -1);
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("Reaper Connection Lost"); }));
    EXPECT_FALSE (spotter.getConnection()->isConnected());
    // The next spot reconnects to the extension, which still serves.
    EXPECT_EQ (spotter.spot ("a", 0, 100, 0, 0, 0), -1);
    // The version request and two spots. The reconnect reached the extension without asking for
    // its version again.
    EXPECT_EQ (extension.requestCount(), 3);
}

TEST_F (ExtensionConnectorTest, WithoutAnExtensionReaperSpotsFailAndTheConnectionIsShared)
{
    // A weak pointer watches the connection without keeping it alive. It has to be expired after
    // the block, which shows that nothing but the spotters owned the connection.
    std::weak_ptr<QLReaperInterconnection> link;
    {
        QLReaperSpot first, second;
        EXPECT_EQ (first.getConnection(), second.getConnection());
        EXPECT_FALSE (first.getConnection()->isConnected());
        link = first.getConnection();
        first.setSourceFile (sound());
        EXPECT_EQ (first.spot ("a", 0, 10, 0, 0, 0), -1);
        EXPECT_TRUE (first.getSessionPath().isEmpty());
        EXPECT_TRUE (first.getSelectedItem().isVoid());
    }
    EXPECT_TRUE (link.expired());
    EXPECT_TRUE (log.contains ("Failed to Connect to Reaper Pipe"));
    EXPECT_EQ (alerts.count(), 0);
}

//==============================================================================
TEST_F (ExtensionConnectorTest, SteinbergSpotsCarryTheSpotTimeAndFailWithOneWithoutThePlugIn)
{
    QLNuendoSKISpotter absent;
    absent.setSourceFile (sound());
    // A missing plug-in gives 1 here, where the Reaper spotter gives -1.
    EXPECT_EQ (absent.spot ("a", 0, 10, 0, 0, 96000), 1);

    FakeExtension plugIn ("qlnuendo_spot", FakeExtension::versionThenResponses ("steinberg ext 1.1"));
    QLNuendoSKISpotter spotter;
    spotter.setSourceFile (sound());
    EXPECT_EQ (spotter.spot ("Door Slam", 48000, 96000, 0, 0, 96000), 0);
    EXPECT_TRUE (log.contains ("Steinberg version check was successful"));

    const auto requests = plugIn.requests();
    ASSERT_EQ (requests.size(), 2u);
    // Unlike the Reaper command, this one carries the spot time, and in samples: 96000 stays
    // 96000, while the start of 48000 samples becomes 1.0 second.
    ASSERT_TRUE (requests[1].spot_command().has_spot_time());
    EXPECT_EQ (requests[1].spot_command().spot_time(), 96000);
    EXPECT_FLOAT_EQ (requests[1].spot_command().start_seconds(), 1.0f);
}

TEST_F (ExtensionConnectorTest, SteinbergSessionReplyCallsBackOnceWithRateDepthAndPath)
{
    FakeExtension plugIn ("qlnuendo_spot", [] (const QLReaper::ClientMessage& request, int) -> std::optional<std::string>
    {
        if (request.type() == QLReaper::ClientMessage::VERSION)
            return FakeExtension::encode (QLReaperMessages::versionReply ("steinberg ext 1.1"));
        auto session = FakeExtension::typed (QLReaper::ServerMessage::SESSION);
        session.mutable_session_response()->set_sample_rate (48000.0f);
        session.mutable_session_response()->set_bit_depth (24);
        session.mutable_session_response()->set_audio_folder ("/projects/film/Audio Files");
        return FakeExtension::encode (session);
    });

    QLNuendoSKISpotter spotter;
    int calls = 0;
    float rate = 0;
    int depth = 0;
    juce::String path;
    // The callback writes to these locals by reference and the checks follow without any wait, so
    // it has to run before requestSessionPath returns.
    spotter.requestSessionPath ([&] (float r, int d, const juce::String& p) { ++calls; rate = r; depth = d; path = p; });
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (rate, 48000.0f);
    EXPECT_EQ (depth, 24);
    EXPECT_EQ (path, "/projects/film/Audio Files");
}

TEST_F (ExtensionConnectorTest, AnIncompatibleSteinbergPlugInIsReportedOnce)
{
    FakeExtension plugIn ("qlnuendo_spot", FakeExtension::versionThenResponses ("steinberg ext 1.0"));
    QLNuendoSKISpotter spotter;
    EXPECT_FALSE (spotter.connect());
    EXPECT_FALSE (spotter.connect());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].text, "The steinberg ski component you have installed is not compatible with this version "
                                        "of quillon. Steinberg Version:steinberg ext 1.0 Required Version:steinberg ext 1.1");
}
}
