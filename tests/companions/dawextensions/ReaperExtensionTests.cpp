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

// Partial serialising does not insist on required fields, so an incomplete message can be sent
// too.
std::vector<std::uint8_t> encode (const QLReaper::ClientMessage& message)
{
    const auto text = message.SerializePartialAsString();
    return { text.begin(), text.end() };
}

/** One stand-in REAPER with the extension, in a test environment of its own. */
class ReaperExtension : public ::testing::Test
{
protected:
    // Starts the host without loading the library, so a test can prepare the project first or
    // choose its own load arguments.
    void SetUp() override
    {
        host = std::make_unique<HostProcess> (companiontest::builtHost ("FakeReaperHost"),
                                              juce::StringArray { companiontest::builtCompanion ("reaper_quillonx64_extension.so").getFullPathName() },
                                              environment.variables());
        ASSERT_EQ (host->waitForLine ("exports"), "exports entry dispatch juce-hidden");
    }

    // Returns the whole line, such as "entry 1 lookups 35", or empty text when none comes in time.
    // Lines printed before it are passed over but stay in the transcript.
    juce::String load (const juce::String& arguments = "526")
    {
        host->send ("load " + arguments);
        return host->waitForLine ("entry");
    }

    // Returns nothing because the ASSERT macros need a void function. PipeClient retries its
    // connection for a while, so the pipe need not be there the moment the entry line is printed.
    void loadAndConnect()
    {
        ASSERT_EQ (load(), "entry 1 lookups 35");
        client = std::make_unique<PipeClient> ("ql_reaper");
        ASSERT_TRUE (client->isConnected());
    }

    // Nothing comes back for three reasons: the request could not be sent, no frame arrived in
    // time, or the frame was no ServerMessage.
    std::optional<QLReaper::ServerMessage> ask (const QLReaper::ClientMessage& request, int timeoutMs = qltest::waitMilliseconds)
    {
        if (! client->send (encode (request)))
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

    /** Spots with the fields set by the caller; the host's calls and the answer's error text. */
    std::pair<juce::StringArray, juce::String> spot (const std::function<void (QLReaper::SpotCommand&)>& fill)
    {
        auto request = ofType (QLReaper::ClientMessage::SPOT);
        // Taking the mutable field creates the spot command even if the caller sets nothing in it.
        fill (*request.mutable_spot_command());
        const auto answer = ask (request);
        // An EXPECT, since this function returns a value and ASSERT cannot be used here. The calls
        // are then still collected, which shows how far the spot went.
        EXPECT_TRUE (answer.has_value());
        juce::StringArray calls;
        // Returns every call line not yet read, including any printed before this spot, so tests
        // that compare calls must read older ones first.
        for (auto& line : host->linesUntilMark())
            if (line.startsWith ("call "))
                calls.add (line.substring (5));
        juce::String error;
        if (answer)
        {
            EXPECT_EQ (answer->type(), QLReaper::ServerMessage::DONE);
            EXPECT_FALSE (answer->has_response());
            // A spot is answered DONE whether or not it worked; the error text alone tells them
            // apart, and empty means success.
            if (answer->has_error_message())
                error = juce::String::fromUTF8 (answer->error_message().error_text().c_str());
        }
        return { calls, error };
    }

    juce::String log() const  { return environment.logFile ("Reaper.txt").loadFileAsString(); }
    bool logSays (const juce::String& text) const
    {
        // The log is written by another process, so its text may appear a little after the reply.
        return qltest::waitUntil ([&] { return log().contains (text); });
    }

    // Members go in reverse order: the client disconnects, then the host quits, and last the
    // environment puts the variables back. The host needs its folders until it has ended.
    CompanionEnvironment environment;
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<PipeClient> client;
};

using companiontest::callsMatching;

TEST_F (ReaperExtension, RefusedLoadsReturnZeroAndCreateNothing)
{
    // Both refusals come before any function is looked up, hence 0 lookups, and leave neither a
    // log nor an alert box.
    EXPECT_EQ (load ("525"), "entry 0 lookups 0");
    EXPECT_EQ (load ("526 nolookup"), "entry 0 lookups 0");
    EXPECT_FALSE (environment.logFile ("Reaper.txt").exists());
    EXPECT_FALSE (environment.root().getChildFile ("alerts.txt").exists());

    // A missing function: every name is still looked up, then one box and no bridge.
    EXPECT_EQ (load ("526 missing UpdateArrange"), "entry 0 lookups 35");
    // Comparing the whole file also shows that just one box was raised, and none by the two
    // refused loads before.
    EXPECT_EQ (environment.root().getChildFile ("alerts.txt").loadFileAsString(),
               "Incompatible\nThe version of the Quillon extension you have installed is incompatible with your version of "
               "REAPER. You probably have a REAPER version less than v5 installed.\r\nPlease install the latest version of "
               "REAPER from https://www.cockos.com.\n");
    EXPECT_FALSE (environment.logFile ("Reaper.txt").exists());
    // Connects directly because PipeClient would keep retrying for a pipe that is not expected. A
    // negative result means no connection.
    EXPECT_LT (qlsock::connectTo ("ql_reaper"), 0);
}

TEST_F (ReaperExtension, LoadsServesTheVersionAndAnswersNothingToInfoOrBadBytes)
{
    loadAndConnect();
    // load() read past this line while looking for "entry", so the timer was registered before the
    // entry function returned.
    EXPECT_TRUE (host->transcript().contains ("register timer"));
    EXPECT_TRUE (logSays ("pipe created"));

    ASSERT_TRUE (client->send (encode (ofType (QLReaper::ClientMessage::VERSION))));
    const auto version = client->receive();
    ASSERT_TRUE (version.has_value());
    // Compared as raw bytes, not parsed, so that a change in the encoding is noticed even if this
    // program could still read it.
    EXPECT_EQ (std::string (version->begin(), version->end()), qltest::bytes ("08 03 BA 06 10 0A 0E") + "reaper ext 1.1");

    struct Case { const char* what; std::string bytes; const char* logged; };
    QLReaper::ClientMessage typeless;
    // The message has a spot command but no type, so its bytes are well formed and the missing
    // field alone makes it unusable.
    typeless.mutable_spot_command()->set_file_path ("/x.wav");
    const Case unanswered[] = {
        { "info request", ofType (QLReaper::ClientMessage::INFO).SerializePartialAsString(), "Info request" },
        { "no ClientMessage", qltest::bytes ("FF FF FF 07"), "Unable to parse message" },
        { "no type", typeless.SerializePartialAsString(), "Unable to parse message" },
    };
    for (const auto& c : unanswered)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (client->send ({ c.bytes.begin(), c.bytes.end() }));
        // Silence can be shown just by waiting, so each of the three cases takes the full 1500 ms
        // when it passes.
        EXPECT_FALSE (client->receive (companiontest::unansweredMs).has_value());
        EXPECT_TRUE (logSays (c.logged));
    }

    // The same connection is still served after the messages that got no answer.
    const auto next = ask (ofType (QLReaper::ClientMessage::VERSION));
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->version().version(), "reaper ext 1.1");
}

TEST_F (ReaperExtension, UnloadingDropsTheClientBeforeTheBridgeGoesAndRemovesTheTimer)
{
    loadAndConnect();
    // A connection can succeed before the server has taken it up. A reply proves that the
    // extension really holds this client before it is unloaded.
    ASSERT_TRUE (ask (ofType (QLReaper::ClientMessage::VERSION)).has_value());

    host->send ("unload");
    EXPECT_EQ (host->waitForLine ("entry"), "entry 0 timers 0");
    EXPECT_TRUE (host->transcript().contains ("register -timer"));
    EXPECT_TRUE (client->waitForClose());

    const auto text = log();
    EXPECT_TRUE (text.contains ("Deleting Instance"));
    // indexOf gives -1 for missing text, so this also fails if "~ReaperBridge" was not logged at
    // all.
    EXPECT_LT (text.indexOf ("Deleting Instance"), text.indexOf ("~ReaperBridge"));
    EXPECT_EQ (host->quit(), 0);
}

TEST_F (ReaperExtension, ASpotPlacesTheWholeSourceAtTheCursorAndMovesTheCursorToItsEnd)
{
    // A source of 10 seconds placed at cursor 4 must end at 14, the position expected in the last
    // call below.
    host->send ("file 10 48000 /sfx/door.wav");
    host->send ("track");
    host->send ("selecttrack 0");
    host->send ("cursor 4");
    loadAndConnect();

    const auto [calls, error] = spot ([] (QLReaper::SpotCommand& c) { c.set_file_path ("/sfx/door.wav"); c.set_region_name ("Door"); });
    EXPECT_EQ (error, "");
    // The full list is compared, so an added, missing or reordered call fails the test.
    EXPECT_EQ (calls, juce::StringArray ({
        "PCM_Source_CreateFromFile \"/sfx/door.wav\"",
        "GetCursorPosition",
        "GetSelectedTrack 0",
        "AddMediaItemToTrack track1",
        "AddTakeToMediaItem item1",
        "GetMediaSourceLength source:/sfx/door.wav",
        "GetSet_LoopTimeRange2 null 0 0 0",
        "SetMediaItemInfo_Value item1 B_LOOPSRC 0",
        "GetSetMediaItemTakeInfo take1 P_NAME \"Door\"",
        "GetSetMediaItemTakeInfo_String take1 P_NAME \"Door\" 1",
        "SetMediaItemLength item1 10 1",
        "SetMediaItemPosition item1 4 1",
        "SetMediaItemTake_Source take1 source:/sfx/door.wav",
        "UpdateItemInProject item1",
        "Main_OnCommand 40047 0",
        "UpdateTimeline",
        "SetEditCurPos 14 1 0" }));

    EXPECT_TRUE (logSays ("Spotting:/sfx/door.wav"));
    EXPECT_TRUE (logSays ("Loop Selection In:0.000000 Out:0.000000"));
    EXPECT_TRUE (logSays ("Current Position:4 Length:10 New Position:14"));

    // The next spot starts where the first ended.
    const auto second = spot ([] (QLReaper::SpotCommand& c) { c.set_file_path ("/sfx/door.wav"); });
    // No cursor command was sent in between: the 14 comes from the SetEditCurPos of the first
    // spot.
    EXPECT_EQ (callsMatching (second.first, "SetMediaItemPosition"), "SetMediaItemPosition item2 14 1");
}

TEST_F (ReaperExtension, SpotLengthsFollowTheOffsetsRatesAndTimeSelection)
{
    host->send ("file 5 44100 /a.wav");
    host->send ("file 10 48000 /b.wav");
    host->send ("track");
    host->send ("selecttrack 0");
    loadAndConnect();

    struct Case
    {
        const char* what;
        // Equal loop ends, as in 0 and 0, stand for no time selection.
        double cursor, loopStart, loopEnd;
        std::function<void (QLReaper::SpotCommand&)> fill;
        const char* lengthCall;
        // The expected calls in the order made, joined by "|". Empty text means that no such call
        // may appear.
        const char* takeCalls;
    };
    // All cases share one host, so the item and take numbers rise with each row and the rows
    // cannot be reordered freely. In 2 and out 5 give length 3, while in 2 alone keeps the full
    // 10. 0.3f - 0.1f is expected as rounded to single precision; in double it would be about
    // 0.2000000104. Cursor 11 in the selection 10 to 12 leaves 12 - 11 = 1, but at 12 or 9 the
    // full 5 is used. A play rate of 1.5 leaves the length at 5.
    const Case cases[] = {
        { "in 2, out 5", 0, 0, 0, [] (auto& c) { c.set_file_path ("/b.wav"); c.set_start_seconds (2); c.set_end_seconds (5); },
          "SetMediaItemLength item1 3 1", "SetMediaItemTakeInfo_Value take1 D_STARTOFFS 2" },
        { "in 2 alone", 0, 0, 0, [] (auto& c) { c.set_file_path ("/b.wav"); c.set_start_seconds (2); },
          "SetMediaItemLength item2 10 1", "SetMediaItemTakeInfo_Value take2 D_STARTOFFS 2" },
        { "single precision", 0, 0, 0, [] (auto& c) { c.set_file_path ("/b.wav"); c.set_start_seconds (0.1f); c.set_end_seconds (0.3f); },
          "SetMediaItemLength item3 0.20000001788139343 1", "SetMediaItemTakeInfo_Value take3 D_STARTOFFS 0.10000000149011612" },
        { "inside the selection", 11, 10, 12, [] (auto& c) { c.set_file_path ("/a.wav"); },
          "SetMediaItemLength item4 1 1", "" },
        { "at the selection's end", 12, 10, 12, [] (auto& c) { c.set_file_path ("/a.wav"); },
          "SetMediaItemLength item5 5 1", "" },
        { "before the selection", 9, 10, 12, [] (auto& c) { c.set_file_path ("/a.wav"); },
          "SetMediaItemLength item6 5 1", "" },
        { "rate without pitch", 0, 0, 0, [] (auto& c) { c.set_file_path ("/a.wav"); c.set_play_rate (1.5f); },
          "SetMediaItemLength item7 5 1", "SetMediaItemTakeInfo_Value take7 D_PLAYRATE 1.5|SetMediaItemTakeInfo_Value take7 B_PPITCH 0" },
        { "volume", 0, 0, 0, [] (auto& c) { c.set_file_path ("/a.wav"); c.set_volume (0.5f); },
          "SetMediaItemLength item8 5 1", "SetMediaItemTakeInfo_Value take8 D_VOL 0.5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host->send ("cursor " + juce::String (c.cursor));
        host->send ("loop " + juce::String (c.loopStart) + " " + juce::String (c.loopEnd));
        // Waits until the host has taken the cursor and loop, which travel by another channel than
        // the spot.
        host->linesUntilMark();
        const auto [calls, error] = spot (c.fill);
        EXPECT_EQ (error, "");
        EXPECT_EQ (callsMatching (calls, "SetMediaItemLength"), c.lengthCall);
        EXPECT_EQ (callsMatching (calls, "SetMediaItemTakeInfo_Value"), c.takeCalls);
    }

    // Pool only is logged, and the file is placed all the same.
    const auto [calls, error] = spot ([] (auto& c) { c.set_file_path ("/a.wav"); c.set_pool_only (true); });
    EXPECT_TRUE (logSays ("Importing to Pool only"));
    // This is the command that also ends the list of calls for an ordinary spot, just before the
    // timeline update and the cursor move.
    EXPECT_TRUE (calls.contains ("Main_OnCommand 40047 0"));
}

TEST_F (ReaperExtension, SpotFailuresAnswerTheirReason)
{
    // A null path stands for a request without any spot command, which is answered like an unknown
    // file with an empty name.
    struct Case { const char* what; juce::StringArray setUp; const char* path; const char* error; };
    const Case cases[] = {
        { "unknown file", { "track" }, "/nope.wav", "Unable to find source file:/nope.wav" },
        { "no spot command", { "track" }, nullptr, "Unable to find source file:" },
        { "no tracks", { "file 1 48000 /a.wav" }, "/a.wav", "No track" },
        { "no first track", { "file 1 48000 /a.wav", "track", "refuse firsttrack" }, "/a.wav", "No Tracks in session" },
        { "no item", { "file 1 48000 /a.wav", "track", "refuse items" }, "/a.wav", "No media item" },
        { "no take", { "file 1 48000 /a.wav", "track", "refuse takes" }, "/a.wav", "No take" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        // Tracks, files and refusals stay in a host, so each case gets a new one. The old client
        // and host must be gone before SetUp: the new host uses the same environment and pipe
        // name, and loadAndConnect could otherwise reach the old one.
        client.reset();
        host.reset();
        SetUp();
        for (auto& command : c.setUp)
            host->send (command);
        loadAndConnect();

        // Built by hand because spot() creates the spot command in any case and also expects calls
        // to be collected.
        auto request = ofType (QLReaper::ClientMessage::SPOT);
        if (c.path != nullptr)
            request.mutable_spot_command()->set_file_path (c.path);
        const auto answer = ask (request);
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->type(), QLReaper::ServerMessage::DONE);
        EXPECT_EQ (answer->error_message().error_text(), c.error);
        EXPECT_TRUE (logSays (c.error));
    }
}

TEST_F (ReaperExtension, ThePathTheSelectedItemAndTheMediaExplorerAreAnswered)
{
    host->send (juce::String::fromUTF8 ("projectpath /home/user/Projekte/Tür zu"));
    loadAndConnect();

    auto path = ask (ofType (QLReaper::ClientMessage::SESSION_PATH));
    ASSERT_TRUE (path.has_value());
    EXPECT_EQ (path->type(), QLReaper::ServerMessage::RESPONSE);
    // The ü must come back as its two UTF-8 bytes, unchanged by the way through the host and the
    // extension.
    EXPECT_EQ (path->response().text(), "/home/user/Projekte/T\xc3\xbcr zu");

    host->send ("projectpathlen 5000");
    host->linesUntilMark();   // the host has taken the setting before the request arrives
    path = ask (ofType (QLReaper::ClientMessage::SESSION_PATH));
    ASSERT_TRUE (path.has_value());
    // A path of 5000 characters is answered with its first 4096, not with an error or empty text.
    EXPECT_EQ (path->response().text(), std::string (4096, 'p'));

    auto selected = ask (ofType (QLReaper::ClientMessage::SELECTED_FILE));
    ASSERT_TRUE (selected.has_value());
    // With nothing selected the answer is the text "null", which is itself valid JSON, and not an
    // empty string.
    EXPECT_EQ (selected->response().text(), "null");

    host->send ("selecteditem 1.5 2.25 96000 8 /sfx/first.wav");
    // A second selected item with different values shows that the first one is answered.
    host->send ("selecteditem 0 1 48000 1 /sfx/second.wav");
    host->linesUntilMark();
    selected = ask (ofType (QLReaper::ClientMessage::SELECTED_FILE));
    ASSERT_TRUE (selected.has_value());
    EXPECT_EQ (selected->type(), QLReaper::ServerMessage::RESPONSE);
    const auto json = juce::String::fromUTF8 (selected->response().text().c_str());
    EXPECT_TRUE (json.containsChar ('\n'));
    const auto item = juce::JSON::parse (json);
    EXPECT_EQ (item["src"].toString(), "/sfx/first.wav");
    EXPECT_EQ ((double) item["start"], 1.5);
    EXPECT_EQ ((double) item["len"], 2.25);
    // The sample rate has to be written as a whole number: 96000.0 would be read as a double and
    // fail here, though its value is equal.
    EXPECT_TRUE (item["pcmsr"].isInt());
    EXPECT_EQ ((int) item["pcmsr"], 96000);
    EXPECT_EQ ((double) item["pcmlen"], 8.0);
    // Parsing loses sight of the layout, so the order of the fields is checked in the text itself,
    // as is the line break above.
    EXPECT_LT (json.indexOf ("\"src\""), json.indexOf ("\"pcmlen\""));

    auto open = ofType (QLReaper::ClientMessage::OPEN_PROJECT);
    open.mutable_open_project_request()->set_file_path ("/sfx/first.wav");
    const auto opened = ask (open);
    ASSERT_TRUE (opened.has_value());
    EXPECT_EQ (opened->type(), QLReaper::ServerMessage::DONE);
    // Raw host lines are searched here, so the "call " prefix that spot() strips is part of the
    // text.
    EXPECT_TRUE (host->linesUntilMark().contains ("call OpenMediaExplorer \"/sfx/first.wav\" 1"));
    EXPECT_TRUE (logSays ("Open Media Explorer Item:/sfx/first.wav"));
}

TEST_F (ReaperExtension, ASelectedItemWhoseSourceHasNoFileIsAnEmptyObject)
{
    // The "-" in place of a path gives an item whose source has no file. The expected answer is an
    // object without fields, unlike the "null" given when nothing is selected.
    host->send ("selecteditem 0 1 48000 1 -");
    loadAndConnect();
    const auto selected = ask (ofType (QLReaper::ClientMessage::SELECTED_FILE));
    ASSERT_TRUE (selected.has_value());
    EXPECT_EQ (juce::JSON::parse (juce::String::fromUTF8 (selected->response().text().c_str())).getDynamicObject()->getProperties().size(), 0);
    // Spaces and line breaks are removed first, so that the check does not depend on how an empty
    // object is laid out.
    EXPECT_EQ (juce::String (selected->response().text()).removeCharacters (" \n\r"), "{}");
}
}
