/*
 * Drives a plug-in library loaded into a separate fake host process and checks what it calls, logs
 * and answers. Text commands go to the host and its printed lines come back, while protobuf
 * requests travel through a client on the component's own pipe. A test sets the host's project
 * state, initialises the component and only then sends requests. Spot tests compare the host's
 * printed calls and the log, because the answer over the pipe is the same for success and failure.
 */
#include "../CompanionTestSupport.h"

#include "QLProtoTestBytes.h"
#include "platform/sockets/QLLocalSockets.h"
#include "protocol/codec/QLProtoCodec.h"
#include "reaper.pb.h"
#include "reaper.ql.h"

namespace
{
using companiontest::CompanionEnvironment;
using companiontest::HostProcess;
using companiontest::PipeClient;

/** A stand-in Nuendo with the SKI module, its factory and one component. */
class SkiPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<HostProcess> (companiontest::builtHost ("FakeSkiHost"),
                                              juce::StringArray { companiontest::builtCompanion ("quillonski.so").getFullPathName() },
                                              environment.variables());
        ASSERT_EQ (host->waitForLine ("exports"), "exports complete juce-hidden");
        ASSERT_EQ (ask ("init"), "init 1");
        ASSERT_TRUE (ask ("factory").startsWith ("factory same 1"));
        ASSERT_EQ (ask ("create"), "create 0");
    }

    // Waits for the line named by the command's first word, so "initialize nocontext2" is answered
    // by a line under "initialize" and the arguments play no part in the match.
    juce::String ask (const juce::String& command)
    {
        host->send (command);
        return host->waitForLine (command.upToFirstOccurrenceOf (" ", false, false));
    }

    // Has to come before request() and spot(), which dereference client. The component must accept
    // initialize first, as the pipe is opened by that step.
    void initialiseAndConnect()
    {
        ASSERT_EQ (ask ("initialize"), "initialize 0");
        client = std::make_unique<PipeClient> ("qlnuendo_spot");
        ASSERT_TRUE (client->isConnected());
    }

    // An empty result means a failed send, no answer within the time limit or bytes that don't
    // parse. Tests that expect silence wait out the whole limit, so they pass their own.
    std::optional<QLReaper::ServerMessage> request (const QLReaper::ClientMessage& message, int timeoutMs = qltest::waitMilliseconds)
    {
        const auto text = message.SerializePartialAsString();
        if (! client->send ({ text.begin(), text.end() }))
            return std::nullopt;
        auto bytes = client->receive (timeoutMs);
        if (! bytes)
            return std::nullopt;
        QLReaper::ServerMessage answer;
        if (! QLProtoCodec::parse (answer, bytes->data(), bytes->size()))
            return std::nullopt;
        return answer;
    }

    static QLReaper::ClientMessage ofType (QLReaper::ClientMessage::Type type)
    {
        QLReaper::ClientMessage message;
        message.set_type (type);
        return message;
    }

    /** Spots and returns the host's event calls; the answer must be type 4 with nothing else. */
    juce::StringArray spot (const std::function<void (QLReaper::SpotCommand&)>& fill)
    {
        auto message = ofType (QLReaper::ClientMessage::SPOT);
        fill (*message.mutable_spot_command());
        const auto answer = request (message);
        EXPECT_TRUE (answer.has_value());
        if (answer)
        {
            EXPECT_EQ (answer->type(), QLReaper::ServerMessage::DONE);
            EXPECT_FALSE (answer->has_error_message());
            EXPECT_FALSE (answer->has_session_response());
        }
        // Keeps only the host's event lines and drops the five characters of "call ", so "call
        // makeNode none" becomes "makeNode none".
        juce::StringArray calls;
        for (auto& line : host->linesUntilMark())
            if (line.startsWith ("call "))
                calls.add (line.substring (5));
        return calls;
    }

    juce::String log() const  { return environment.logFile ("SKIComponent.txt").loadFileAsString(); }
    // The log is written by another process, so the text is polled for rather than read once. The
    // whole file is searched, which means text from an earlier step counts too.
    bool logSays (const juce::String& text) const  { return qltest::waitUntil ([&] { return log().contains (text); }); }

    // Members are destroyed in reverse order: first the client, then the host, and last the
    // environment that the host was started with.
    CompanionEnvironment environment;
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<PipeClient> client;
};

TEST_F (SkiPlugin, TheFactoryDescribesOneServiceClassAndTheComponentCountsItsReferences)
{
    host->send ("factory");
    // The fixture's call holds one reference, this command's two calls one each.
    EXPECT_EQ (host->waitForLine ("factory"), "factory same 1 refs 3 vendor Quillon Inc. flags 16 classes 1");
    const auto classLine = host->waitForLine ("class");
    EXPECT_TRUE (classLine.startsWith ("class Service Quillon 2.0 cardinality 2147483647 flags 0 subcategories '' vendor '' sdk '' cid "))
        << classLine;
    EXPECT_TRUE (classLine.endsWith (" email mailto:"));
    EXPECT_EQ (classLine.fromFirstOccurrenceOf (" cid ", false, false).upToFirstOccurrenceOf (" ", false, false),
               "5C1E2A973B6D4F089E42A1C76D0B8F31");

    // Successful queries leave the count at 1, so the reference a query adds has been given back
    // by the time the count is printed. From there addref makes 2 and the two releases lead to 0,
    // after which no command may use the component.
    EXPECT_EQ (ask ("query FUnknown"), "query 0 object refs 1");
    EXPECT_EQ (ask ("query IPluginBase"), "query 0 object refs 1");
    EXPECT_EQ (ask ("query notification"), "query 80004002 null refs -");
    EXPECT_EQ (ask ("addref"), "addref 2");
    EXPECT_EQ (ask ("release"), "release 1");
    EXPECT_EQ (ask ("release"), "release 0");
}

TEST_F (SkiPlugin, InitialiseNeedsTheHostFactoryAndTheSecondContextInterface)
{
    // A refusal must also leave no listener behind: the negative result from connectTo shows that
    // nothing accepts connections under the pipe's name.
    EXPECT_EQ (ask ("initialize nocontext2"), "initialize 1");
    EXPECT_TRUE (logSays ("QLNuendoComponent::initialize"));
    EXPECT_LT (qlsock::connectTo ("qlnuendo_spot"), 0);
    EXPECT_EQ (ask ("initialize nofactory"), "initialize 1");
    EXPECT_LT (qlsock::connectTo ("qlnuendo_spot"), 0);
}

TEST_F (SkiPlugin, ACompleteHostGetsAListenerAndThePipe)
{
    // Sent without ask(), because the addListener line is printed before the initialize line and
    // has to be picked up first.
    host->send ("initialize");
    EXPECT_EQ (host->waitForLine ("call addListener"), "call addListener query 80004002");
    EXPECT_EQ (host->waitForLine ("initialize"), "initialize 0");
    client = std::make_unique<PipeClient> ("qlnuendo_spot");
    ASSERT_TRUE (client->isConnected());

    ASSERT_TRUE (client->send ([] { auto t = ofType (QLReaper::ClientMessage::VERSION).SerializePartialAsString(); return std::vector<std::uint8_t> (t.begin(), t.end()); }()));
    const auto version = client->receive();
    ASSERT_TRUE (version.has_value());
    // The raw bytes are compared, so a changed field number or encoding fails here even if both
    // sides could still parse it.
    EXPECT_EQ (std::string (version->begin(), version->end()), qltest::bytes ("08 03 BA 06 13 0A 11") + "steinberg ext 1.1");

    for (auto type : { QLReaper::ClientMessage::INFO, QLReaper::ClientMessage::OPEN_PROJECT, QLReaper::ClientMessage::SELECTED_FILE })
        EXPECT_FALSE (request (ofType (type), companiontest::unansweredMs).has_value()) << type;
    const auto bad = qltest::bytes ("FF FF FF 07");
    ASSERT_TRUE (client->send ({ bad.begin(), bad.end() }));
    EXPECT_FALSE (client->receive (companiontest::unansweredMs).has_value());
    EXPECT_TRUE (logSays ("Info request"));
    EXPECT_TRUE (logSays ("Unable to parse message"));
    // An answer on the same connection shows that neither the ignored types nor the unparseable
    // bytes ended it.
    EXPECT_TRUE (request (ofType (QLReaper::ClientMessage::VERSION)).has_value());

    EXPECT_EQ (ask ("terminate"), "terminate 0");
    EXPECT_TRUE (host->transcript().contains ("call removeListener"));
}

TEST_F (SkiPlugin, SpotLengthsAreCutToTheFileAtTheProjectRate)
{
    host->send ("project 48000 24");
    host->send ("pool");
    // 240000 frames at 48000 per second make a file of 5 seconds. An out point of 10 is therefore
    // cut to 5, and with an in point of 2 the length is 3. An out point of 1 before an in point of
    // 2 gives length 0, not -1.
    host->send ("frames 240000");
    host->send ("position 12.5");
    // t1 is a selected track and t0 an unselected one. Counted from the left, the t1 inside the
    // folder is the third entry, the node3 expected below, and the later t1 must not be chosen.
    host->send ("tree t0 f( t1 ) t1");
    initialiseAndConnect();

    struct Case { const char* what; bool hasIn, hasOut; float in, out; const char* length; const char* offset; };
    const Case cases[] = {
        { "out before in", true, true, 2, 1, "0", "2" },
        { "out past the file", true, true, 2, 10, "3", "2" },
        { "inside the file", true, true, 0, 4, "4", "0" },
        { "no in or out", false, false, 0, 0, "0", "0" },
    };
    int event = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto calls = spot ([&] (QLReaper::SpotCommand& s)
        {
            s.set_file_path ("/sfx/rain.wav");
            if (c.hasIn) s.set_start_seconds (c.in);
            if (c.hasOut) s.set_end_seconds (c.out);
        });
        // Each spot uses up two event numbers, so the four cases expect event2, event4, event6 and
        // event8.
        event += 2;
        const auto e = "event" + juce::String (event);
        const juce::StringArray expected (juce::String ("setFile /sfx/rain.wav"),
            "addMedium /sfx/rain.wav",
            "makeNode none",
            "setIntSetting 2",
            "makeNode node3",     // the selected track inside the folder, found in place
            "setEventStart " + e + " 12.5 0",
            "getLengthInFrames",
            "setEventStart " + e + " 12.5 0",
            "setEventLength " + e + " " + c.length + " 0",
            "setEventOffset " + e + " " + c.offset + " 0",
            "setClip " + e + " /sfx/rain.wav",
            "insertEvent " + e);
        EXPECT_EQ (calls, expected);
    }
    EXPECT_TRUE (logSays ("Spotting:/sfx/rain.wav"));
    EXPECT_TRUE (logSays ("QLNuendoComponent::spot"));

    // Pool only: added, no event.
    const auto poolOnly = spot ([] (QLReaper::SpotCommand& s) { s.set_file_path ("/sfx/wind.wav"); s.set_pool_only (true); });
    EXPECT_EQ (poolOnly, juce::StringArray ({ "setFile /sfx/wind.wav", "addMedium /sfx/wind.wav" }));
}

TEST_F (SkiPlugin, SpotFailuresAreLoggedAndStillAnsweredAsDone)
{
    struct Case { const char* what; juce::StringArray setUp; const char* logged; };
    // Each row looks for a different text, so a message logged for an earlier row can't satisfy a
    // later one.
    const Case cases[] = {
        { "no project", { "pool", "tree t1" }, "No Project" },
        { "no pool", { "project 48000 24", "tree t1" }, "No Pool" },
        { "refused medium", { "project 48000 24", "pool", "tree t1", "refuse add" }, "Failed to addMedium" },
        { "unusable stream", { "project 48000 24", "pool", "tree t1", "refuse usable" }, "No audiostream" },
        { "no selected track", { "project 48000 24", "pool", "tree t0 f( t0 ) t0" }, "No Track" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // make_unique builds the new host before the assignment destroys the old one, so without
        // these resets the two would overlap. The first pass also replaces the host that the
        // fixture started.
        client.reset();
        host.reset();
        SetUp();
        for (auto& command : c.setUp)
            host->send (command);
        initialiseAndConnect();
        // spot() itself checks for DONE without an error message, so the failure shows only in the
        // missing insertEvent and in the log.
        const auto calls = spot ([] (QLReaper::SpotCommand& s) { s.set_file_path ("/sfx/a.wav"); s.set_end_seconds (1); });
        EXPECT_FALSE (calls.joinIntoString ("|").contains ("insertEvent"));
        EXPECT_TRUE (logSays (c.logged));
    }
}

TEST_F (SkiPlugin, SessionRequestsAnswerTheRateDepthAndAudioFolder)
{
    host->send ("project 96000 32");
    host->send ("pool");
    host->send (juce::String::fromUTF8 ("poolfolder /Volumes/Sound/Pool"));
    initialiseAndConnect();

    auto answer = request (ofType (QLReaper::ClientMessage::SESSION_PATH));
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (answer->type(), QLReaper::ServerMessage::SESSION);
    EXPECT_EQ (answer->session_response().sample_rate(), 96000.0f);
    EXPECT_EQ (answer->session_response().bit_depth(), 32);
    EXPECT_EQ (answer->session_response().audio_folder(), "/Volumes/Sound/Pool");

    // A folder filling all 1,024 units without a zero is read up to the buffer's end.
    host->send ("poolfolderlength 2000");
    host->linesUntilMark();   // the host has taken the setting before the request arrives
    answer = request (ofType (QLReaper::ClientMessage::SESSION_PATH));
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (answer->session_response().audio_folder(), std::string (1024, 'x'));

    // The pipe still takes requests after terminate: a session request gets no answer, while a
    // spot is answered with DONE and logs that the project information is gone.
    EXPECT_EQ (ask ("terminate"), "terminate 0");
    EXPECT_FALSE (request (ofType (QLReaper::ClientMessage::SESSION_PATH), companiontest::unansweredMs).has_value());
    spot ([] (QLReaper::SpotCommand& s) { s.set_file_path ("/sfx/a.wav"); });
    EXPECT_TRUE (logSays ("no projectinfo"));
}

TEST_F (SkiPlugin, WithoutAPoolTheProjectFolderAndWithoutAProjectAnErrorOfType4)
{
    host->send ("project 44100 16");
    host->send ("projectfolder /projects/Show");
    initialiseAndConnect();

    auto answer = request (ofType (QLReaper::ClientMessage::SESSION_PATH));
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (answer->type(), QLReaper::ServerMessage::SESSION);
    EXPECT_EQ (answer->session_response().audio_folder(), "/projects/Show/Audio");
    EXPECT_EQ (answer->session_response().sample_rate(), 44100.0f);

    host->send ("noproject");
    host->linesUntilMark();
    answer = request (ofType (QLReaper::ClientMessage::SESSION_PATH));
    ASSERT_TRUE (answer.has_value());
    // A spot is answered with DONE as well, so here it is error_message that carries the failure.
    EXPECT_EQ (answer->type(), QLReaper::ServerMessage::DONE);
    EXPECT_EQ (answer->error_message().error_text(), "Nuendo has no project selected");
    EXPECT_TRUE (logSays ("No project open!"));
}
}
