/*
 * Runs the real bridge executable as a child process and plays the main program towards it over
 * the shared-memory channel, checking replies, log lines and exit codes. Each test has a bridge of
 * its own, and most get it through a fixture that is ready once "version ok" is in the log. From
 * there a request goes out through the main end, and the reply is unpacked into BSON descriptions
 * or a protobuf record. A reply that came but is empty means "answered, nothing found", while no
 * reply at all means the wait failed, as it does when the bridge has ended; the tests keep the two
 * apart throughout.
 */
#include "BridgeTestSupport.h"

#include "protocol/codec/QLProtoCodec.h"

#include <csignal>
#include <utime.h>

using bridgetest::BridgeProcess;
using bridgetest::MainEnd;

namespace
{
/** A bridge connected to a main end that answered "1.2". */
struct ConnectedBridge
{
    // With scanChecks at 0 the bridge keeps its ordinary scan limit; a positive count shortens it,
    // so that 5 gives 0.5 s. The members below are initialised before this body runs, so the main
    // end already exists when the process starts.
    explicit ConnectedBridge (int scanChecks = 0)
    {
        started = process.start ({}, scanChecks);
        // A failed start skips the wait and leaves connected false, so a test needs to assert
        // connected alone before it sends anything.
        connected = started && qltest::waitUntilHoldingMessages ([this] { return process.logContains ("version ok"); });
    }
    // Must stay declared before main, which keeps a reference to it: members are destroyed in
    // reverse order, so the main end goes while the process object still exists.
    BridgeProcess process;
    MainEnd main { process };
    bool started = false, connected = false;
};

/** The in-process descriptions of a file in a JUCE format ("VST", "VST3"). */
juce::OwnedArray<juce::PluginDescription> examineHere (const juce::File& file, const juce::String& formatName)
{
    // The plug-in is loaded into the test process itself, which gives an answer to compare with
    // the bridge's. An unknown format name or a file without plug-ins leaves the array empty, so
    // callers assert the size before they take element 0.
    juce::OwnedArray<juce::PluginDescription> found;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    for (auto* format : formats.getFormats())
        if (format->getName() == formatName)
            format->findAllTypesForFile (found, file.getFullPathName());
    return found;
}

// Creates the parent folders first, because callers name subfolders that a fresh temporary folder
// does not have yet.
juce::File copyInto (const juce::File& original, const juce::File& destination)
{
    destination.getParentDirectory().createDirectory();
    original.copyFileTo (destination);
    return destination;
}

void setFileTime (const juce::File& file, time_t seconds)
{
    // The two fields are the access and the modification time, both in whole seconds since 1970;
    // the bridge's lastFileModTime is compared with the second.
    const struct utimbuf times { seconds, seconds };
    ::utime (file.getFullPathName().toRawUTF8(), &times);
}

bool debianPlugInsInstalled()
{
    return bridgetest::debianEffect().existsAsFile() && bridgetest::debianInstrument().existsAsFile();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would run on. Place it ahead of the bridge's
// construction so that a skipped test starts no process.
#define QL_NEEDS_DEBIAN_PLUGINS()                                                   \
    if (! debianPlugInsInstalled())                                                 \
        GTEST_SKIP() << "dpf-plugins-vst is not installed (scripts/packages.txt)"
}

//==============================================================================
TEST (EditorHostBridge, ConnectsWithAnEmptyMessageAndServesAfterVersionOkInAFreshLog)
{
    BridgeProcess process;
    // The bridge has not run yet, so the log's folder may not exist; the stale line has to be on
    // disk before start() for the later check to mean anything.
    process.logFile().getParentDirectory().createDirectory();
    process.logFile().replaceWithText ("a stale line of the last run\n");

    MainEnd main (process);
    ASSERT_TRUE (process.start());
    ASSERT_TRUE (qltest::waitUntilHoldingMessages ([&] { return main.connectReceived(); }));
    // The payload size starts at -1, so 0 shows that a message really came and was empty.
    EXPECT_EQ (main.connectPayloadSize(), 0);
    ASSERT_TRUE (qltest::waitUntilHoldingMessages ([&] { return process.logContains ("version ok"); }));
    EXPECT_FALSE (process.logContains ("a stale line")) << "plugins.txt is emptied at start";

    const auto reply = main.request (9);   // still serving: even an unknown request is answered
    ASSERT_TRUE (reply.has_value());
    EXPECT_TRUE (reply->empty());
    // -1 means still running: the unknown request has not ended the bridge within a further 0.2 s.
    EXPECT_EQ (process.waitForExit (0.2), -1);
}

TEST (EditorHostBridge, AnotherVersionEndsTheBridgeWithCodeZero)
{
    BridgeProcess process;
    // The main end answers the connect message with "1.3" in place of the protocol's own version.
    // The bridge logs the mismatch and ends by itself with code 0, unlike the code 2 of a quit
    // request or an overrun scan.
    MainEnd main (process, "1.3");
    ASSERT_TRUE (process.start());
    EXPECT_EQ (process.waitForExit (qltest::waitSeconds), 0);
    EXPECT_TRUE (process.logContains ("Incompatible Versions"));
    EXPECT_FALSE (process.logContains ("version ok"));
}

TEST (EditorHostBridge, WithoutAMainEndTheBridgeEndsOnceTheChannelGivesUp)
{
    // No MainEnd is made here, so nothing answers the connect message. The log must then hold no
    // line about a version or a request, since neither ever arrived.
    BridgeProcess process;
    ASSERT_TRUE (process.start());
    EXPECT_EQ (process.waitForExit (60.0), 0);
    const auto lines = juce::StringArray::fromLines (process.log());
    for (const auto& line : lines)
        EXPECT_FALSE (line.contains ("version") || line.contains ("Incompatible") || line.contains ("Asked")) << line;
}

TEST (EditorHostBridge, AScanAskedForBeforeTheVersionReplyIsServed)
{
    // The main program may queue its first scan before the bridge has read the version reply,
    // and the bridge may take it while it still waits for that reply. Each run gives the race
    // another chance; a bridge that took it on the message thread would wait for itself until
    // its scan limit ended it.
    const auto request = QLPlugInMessages::openPlugInRequest (bridgetest::testPlugInBundle().getFullPathName(), 2);
    ASSERT_NE (request, nullptr);
    // The request is sent in the callback but its reply is awaited in the test's own thread, so
    // both sides need an id agreed beforehand. It is declared outside the loop because the
    // callback holds a reference to it.
    const int earlyId = 1000;

    for (int run = 0; run < 6; ++run)
    {
        BridgeProcess process;
        // This callback runs on the channel's thread and holds the version reply back until it
        // returns. That forces the order under test: scan sent, scan taken by the bridge, version
        // answered. It refers to process, which is declared first and so outlives main.
        MainEnd main (process, QLPlugInMessages::protocolVersion, [&] (SHMMessageConnection& channel)
        {
            channel.sendMessage (2, request->getData(), (int) request->getSize(), nullptr, 0, &earlyId);
            // The version is answered once the bridge has taken the scan.
            qltest::waitUntilHoldingMessages ([&] { return process.logContains ("Asked to open:"); });
        });
        ASSERT_TRUE (process.start());

        const auto reply = main.replyTo (earlyId, qltest::waitSeconds);
        // The exit code is asked for only when the assertion fails, and with 0.0 seconds it does
        // not wait: -1 tells a bridge that hangs from one that has ended.
        ASSERT_TRUE (reply.has_value()) << "run " << run << ": no reply; exit code " << process.waitForExit (0.0) << " (-1: running)";
        EXPECT_EQ (bridgetest::bsonDescription (bridgetest::descriptionsOf (*reply), "0")["format"].text, "VST3");
        EXPECT_TRUE (qltest::waitUntilHoldingMessages ([&] { return process.logContains ("version ok"); }));
        EXPECT_FALSE (process.logContains ("Killing plug in"));
    }
}

//==============================================================================
TEST (EditorHostBridge, ADebianEffectIsDescribedByTheFifteenKeys)
{
    QL_NEEDS_DEBIAN_PLUGINS();
    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);

    const auto effect = bridgetest::debianEffect();
    const auto reply = bridge.main.openPlugIn (effect.getFullPathName());
    ASSERT_TRUE (reply.has_value());
    const auto document = bridgetest::descriptionsOf (*reply);
    // The top-level keys are the descriptions' indices as text, so a file with one plug-in gives
    // just "0".
    ASSERT_EQ (bridgetest::bsonKeys (document), std::vector<std::string> { "0" });

    // The map sorts its keys, so the comparison below checks which keys exist and not their order
    // in the document; capitals sort first, which puts "pluginID" before "pluginpath". Collect or
    // count the keys before using d[...], because indexing a missing key inserts an empty entry.
    auto d = bridgetest::bsonDescription (document, "0");
    std::vector<std::string> keys;
    for (auto& [key, value] : d)
        keys.push_back (key);
    EXPECT_EQ (keys, (std::vector<std::string> { "category", "finder_name", "format", "identifier", "isShell", "isSynth",
                                                 "lastFileModTime", "manufacturer", "numInputChannels", "numOutputChannels",
                                                 "pluginID", "pluginpath", "plugintype", "product_name", "version" }));
    for (const char* key : { "pluginID", "isSynth", "isShell", "numInputChannels", "numOutputChannels" })
        EXPECT_EQ (d[key].type, BSON_TYPE_INT64) << key;
    EXPECT_EQ (d["format"].text, "VST");
    EXPECT_EQ (d["plugintype"].text, "VST");
    EXPECT_EQ (d["finder_name"].text, "3BandEQ-vst");
    EXPECT_EQ (d["pluginpath"].text, effect.getFullPathName());
    EXPECT_EQ (d["isSynth"].text, "0");
    EXPECT_EQ (d["isShell"].text, "0");
    EXPECT_EQ (d["numInputChannels"].text, "2");
    EXPECT_EQ (d["numOutputChannels"].text, "2");
    EXPECT_EQ (d["lastFileModTime"].type, BSON_TYPE_DATE_TIME);
    // The helper gives a date as whole seconds, so the file's milliseconds are cut by integer
    // division: 1700000000500 becomes 1700000000.
    EXPECT_EQ (d["lastFileModTime"].text, juce::String (effect.getLastModificationTime().toMilliseconds() / 1000));

    // Identifier, id and names depend on the installed package, so they are compared with what
    // JUCE finds in this process and not with fixed text.
    const auto here = examineHere (effect, "VST");
    ASSERT_EQ (here.size(), 1);
    EXPECT_EQ (d["identifier"].text, here[0]->createIdentifierString());
    EXPECT_EQ (d["pluginID"].text, juce::String (here[0]->uniqueId));
    EXPECT_EQ (d["product_name"].text, here[0]->descriptiveName);
    EXPECT_EQ (d["manufacturer"].text, here[0]->manufacturerName);

    const auto log = bridge.process.log();
    // indexOf gives -1 for missing text. As asked is first checked to be at least 0, a missing
    // result line fails the second comparison too, and a present one must come after the request's
    // line.
    const int asked = log.indexOf ("Asked to open:" + effect.getFullPathName());
    EXPECT_GE (asked, 0);
    EXPECT_GT (log.indexOf (effect.getFullPathName() + " Found Results:1"), asked);

    // The instrument of the same package.
    const auto synth = bridge.main.openPlugIn (bridgetest::debianInstrument().getFullPathName());
    ASSERT_TRUE (synth.has_value());
    EXPECT_EQ (bridgetest::bsonDescription (bridgetest::descriptionsOf (*synth), "0")["isSynth"].text, "1");
}

TEST (EditorHostBridge, FileTimesOfZeroAreLeftOutAndNonAsciiPathsRoundTrip)
{
    QL_NEEDS_DEBIAN_PLUGINS();
    qltest::TempFolder folder;
    // The literal is split after \x9f because a hex escape takes in every hex digit that follows,
    // and the "e" of the folder's name is one. CharPointer_UTF8 marks the bytes as UTF-8, which a
    // plain char literal given to juce::String is not taken to be.
    const auto copy = copyInto (bridgetest::debianEffect(), folder.child (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e/EQ \xe2\x80\x93 \xc3\xa9t\xc3\xa9.so")));
    // Has to come after the copy, since writing the file sets a new modification time.
    setFileTime (copy, 0);

    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);
    const auto reply = bridge.main.openPlugIn (copy.getFullPathName());
    ASSERT_TRUE (reply.has_value());
    auto d = bridgetest::bsonDescription (bridgetest::descriptionsOf (*reply), "0");
    ASSERT_FALSE (d.empty());
    EXPECT_EQ (d.count ("lastFileModTime"), 0u) << "a date below one second is left out";
    // The fifteen keys less lastFileModTime. The size is taken before the d[...] lookups, which
    // could add entries.
    EXPECT_EQ (d.size(), 14u);
    EXPECT_EQ (d["pluginpath"].text, copy.getFullPathName());
    EXPECT_EQ (d["finder_name"].text, juce::String (juce::CharPointer_UTF8 ("EQ \xe2\x80\x93 \xc3\xa9t\xc3\xa9")));
    EXPECT_TRUE (bridge.process.logContains ("Asked to open:" + copy.getFullPathName()));
}

TEST (EditorHostBridge, AVST3BundleIsExaminedAsFormatTwoOnly)
{
    // The bundle itself does not need the package; the last case below does, as it offers the
    // Debian effect as a VST 3.
    QL_NEEDS_DEBIAN_PLUGINS();
    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);
    const auto bundle = bridgetest::testPlugInBundle();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    const auto reply = bridge.main.openPlugIn (bundle.getFullPathName(), 2);
    ASSERT_TRUE (reply.has_value());
    const auto document = bridgetest::descriptionsOf (*reply);
    ASSERT_EQ (bridgetest::bsonKeys (document).size(), 1u);
    auto d = bridgetest::bsonDescription (document, "0");
    EXPECT_EQ (d["format"].text, "VST3");
    EXPECT_EQ (d["plugintype"].text, "VST3");
    EXPECT_EQ (d["finder_name"].text, "QLTestPlugIn");
    const auto here = examineHere (bundle, "VST3");
    ASSERT_EQ (here.size(), 1);
    EXPECT_EQ (d["identifier"].text, here[0]->createIdentifierString());

    // The wrong format for the file finds nothing.
    struct Case { juce::File file; int format; };
    // Each file is offered in the other's format: the VST 3 bundle as 1 and the VST 2 library as
    // 2. Both must be answered, with no bytes in the reply.
    for (const auto& c : { Case { bundle, 1 }, Case { bridgetest::debianEffect(), 2 } })
    {
        const auto none = bridge.main.openPlugIn (c.file.getFullPathName(), c.format);
        ASSERT_TRUE (none.has_value());
        EXPECT_TRUE (none->empty()) << c.file.getFullPathName() << " as " << c.format;
    }
}

//==============================================================================
TEST (EditorHostBridge, AShellGivesOneDocumentPerPlugInAndItsCategories)
{
    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);
    const auto shell = bridgetest::fixture ("Shell").getFullPathName();

    const auto reply = bridge.main.openPlugIn (shell);
    ASSERT_TRUE (reply.has_value());
    const auto document = bridgetest::descriptionsOf (*reply);
    ASSERT_EQ (bridgetest::bsonKeys (document), (std::vector<std::string> { "0", "1" }));
    auto alpha = bridgetest::bsonDescription (document, "0"), beta = bridgetest::bsonDescription (document, "1");
    EXPECT_EQ (alpha["isShell"].text, "1");
    EXPECT_EQ (beta["isShell"].text, "1");
    // A VST 2 id packs four characters into an integer, the first in the highest byte: "QLsa" is
    // 0x514c7361, or 1363964769, and "QLsb" is one more.
    EXPECT_EQ (alpha["pluginID"].text, juce::String (('Q' << 24) | ('L' << 16) | ('s' << 8) | 'a'));
    EXPECT_EQ (beta["pluginID"].text, juce::String (('Q' << 24) | ('L' << 16) | ('s' << 8) | 'b'));
    EXPECT_EQ (beta["category"].text, "Reverb");

    // Type 4 takes the same payload as an open request but answers with a protobuf record, whose
    // one text field holds JSON that maps plug-in names to categories.
    const auto categories = bridge.main.request (4, QLPlugInMessages::openPlugInRequest (shell));
    ASSERT_TRUE (categories.has_value());
    const auto response = QLProtoCodec::parsed<plugin::proto::WavesCategoryResponse> (categories->data(), categories->size());
    ASSERT_TRUE (response.has_value());
    const juce::String text (response->categories());
    EXPECT_TRUE (text.contains ("\n")) << "multi-line JSON";
    const auto parsed = juce::JSON::parse (text);
    EXPECT_EQ (parsed["Shell Alpha"].toString(), "Effect");
    EXPECT_EQ (parsed["Shell Beta"].toString(), "Reverb");
    const auto log = bridge.process.log();
    EXPECT_TRUE (log.contains ("Plugin:Shell Alpha Category:Effect"));
    EXPECT_GT (log.indexOf ("Received Categories"), log.indexOf ("Plugin:Shell Beta Category:Reverb"));

    const auto empty = bridge.main.request (4, QLPlugInMessages::openPlugInRequest (""));
    ASSERT_TRUE (empty.has_value());
    const auto nothing = QLProtoCodec::parsed<plugin::proto::WavesCategoryResponse> (empty->data(), empty->size());
    ASSERT_TRUE (nothing.has_value());
    // With no path there are no categories, and the field then holds the JSON text "null", not an
    // empty string.
    EXPECT_EQ (nothing->categories(), "null");
}

TEST (EditorHostBridge, AFileWithoutPlugInsGetsAnEmptyReply)
{
    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);
    // A library that loads but offers no plug-in and a path that does not exist look the same to
    // the main program: an empty reply.
    for (const auto& file : { bridgetest::fixture ("None"), juce::File ("/nonexistent/plug-in.so") })
    {
        const auto reply = bridge.main.openPlugIn (file.getFullPathName());
        ASSERT_TRUE (reply.has_value());
        EXPECT_TRUE (reply->empty());
        EXPECT_TRUE (bridgetest::descriptionsOf (*reply).empty());
    }
    EXPECT_TRUE (bridge.process.logContains ("Sending back NOT OK!"));
}

TEST (EditorHostBridge, EveryRequestItDoesNotServeGetsAnEmptyReply)
{
    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);

    // The length is given explicitly. Each byte has the high bit that in a protobuf varint means
    // "more follows", so the first field tag never ends and parsing fails.
    const std::string notAMessage ("\xff\xff\xff", 3);
    struct Case { const char* what; int type; QLPlugInMessages::Block payload; };
    // The first entry's payload is used again below for the categories request, so it must stay
    // first. An empty payload stands for a message without a body.
    const Case cases[] = {
        { "unparsable OpenPlugIn", 2, QLPlugInMessages::Block (new juce::MemoryBlock (notAMessage.data(), notAMessage.size())) },
        { "OpenPlugIn of format 3", 2, QLPlugInMessages::openPlugInRequest (bridgetest::fixture ("Shell").getFullPathName(), 3) },
        { "unknown type", 9, {} },
        { "type 1 from the main end", 1, {} },
    };
    for (const auto& c : cases)
    {
        const auto reply = bridge.main.request (c.type, c.payload);
        ASSERT_TRUE (reply.has_value()) << c.what;
        EXPECT_TRUE (reply->empty()) << c.what;
    }

    // An unreadable categories request is answered with the empty record.
    const auto categories = bridge.main.request (4, cases[0].payload);
    ASSERT_TRUE (categories.has_value());
    const auto response = QLProtoCodec::parsed<plugin::proto::WavesCategoryResponse> (categories->data(), categories->size());
    ASSERT_TRUE (response.has_value());
    EXPECT_EQ (response->categories(), "null");

    const auto shell = bridge.main.openPlugIn (bridgetest::fixture ("Shell").getFullPathName());
    ASSERT_TRUE (shell.has_value());
    // The two keys are the shell's two plug-ins, so the refused requests have left the bridge able
    // to scan.
    EXPECT_EQ (bridgetest::bsonKeys (bridgetest::descriptionsOf (*shell)).size(), 2u) << "and it goes on serving";
}

//==============================================================================
TEST (EditorHostBridge, QuitEndsTheProcessWithCodeTwoAndNoReply)
{
    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);
    EXPECT_FALSE (bridge.main.request (3).has_value()) << "no reply: the wait fails once the bridge is gone";
    EXPECT_EQ (bridge.process.waitForExit (qltest::waitSeconds), 2);
}

TEST (EditorHostBridge, AFileThatTakesTooLongEndsTheProcessWithCodeTwo)
{
    ConnectedBridge bridge (5);   // 0.5 s instead of 120 s; the fixture takes 3 s
    ASSERT_TRUE (bridge.connected);
    // No reply comes because the process ends in the middle of the scan, and the main end stops
    // waiting once it sees that.
    EXPECT_FALSE (bridge.main.openPlugIn (bridgetest::fixture ("Slow").getFullPathName()).has_value());
    EXPECT_EQ (bridge.process.waitForExit (qltest::waitSeconds), 2);
    EXPECT_TRUE (bridge.process.logContains ("Killing plug in:Took too long to initialize"));
}

TEST (EditorHostBridge, AWaveShellPathIsWaitedForInAnyLetterCase)
{
    qltest::TempFolder folder;
    // The copy is the same library that the limit ends under its own name, so only the path can
    // make the difference. Folder and file name are both written in small letters.
    const auto slow = copyInto (bridgetest::fixture ("Slow"), folder.child ("waveshell/waveshell-slow.so"));

    ConnectedBridge bridge (5);
    ASSERT_TRUE (bridge.connected);
    const auto reply = bridge.main.openPlugIn (slow.getFullPathName());
    ASSERT_TRUE (reply.has_value()) << "waited for past the limit";
    EXPECT_EQ (bridgetest::bsonDescription (bridgetest::descriptionsOf (*reply), "0")["product_name"].text, "Slow Starter");
    // Code 2 below would also follow from an overrun scan, so this log check is what shows that
    // the limit did not strike.
    EXPECT_FALSE (bridge.process.logContains ("Killing plug in"));

    // Sent without waiting, because a quit request gets no reply.
    bridge.main.notify (3);
    EXPECT_EQ (bridge.process.waitForExit (qltest::waitSeconds), 2);
}

TEST (EditorHostBridge, APlugInThatCrashesEndsOnlyTheBridge)
{
    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);
    EXPECT_FALSE (bridge.main.openPlugIn (bridgetest::fixture ("Crash").getFullPathName()).has_value());
    const int code = bridge.process.waitForExit (qltest::waitSeconds);
    EXPECT_NE (code, -1) << "the bridge ended";
    // A death by signal n is reported as 128 + n, so SIGSEGV, number 11, gives 139. Code 0 would
    // be an orderly end and 2 a quit or an overrun scan, so neither may appear here.
    EXPECT_TRUE (code != 0 && code != 2) << "by the crash (SIGSEGV, or a sanitizer's report of it): " << code;
    EXPECT_TRUE (bridge.process.logContains ("Asked to open:"));
}

TEST (EditorHostBridge, LosingTheMainEndEndsTheBridgeAtTheFifthExpiry)
{
    ConnectedBridge bridge;
    ASSERT_TRUE (bridge.connected);
    // Taken before close(), so the measured time includes the closing itself.
    const auto closed = juce::Time::getMillisecondCounterHiRes();
    bridge.main.close();
    EXPECT_EQ (bridge.process.waitForExit (60.0), 0);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - closed) / 1000.0;
    // Five expiries make 10 s in full. The bound is one period lower, which leaves room for a
    // period already running when the end closes, yet is far above the 2 s of a single expiry.
    EXPECT_GE (seconds, 8.0) << "five expiries of 2 s, not the first";
    EXPECT_TRUE (bridge.process.standardError().contains ("plugin bridge Disconnected"));
    EXPECT_FALSE (bridge.process.logContains ("Disconnected")) << "debugger output, not the log";
}
