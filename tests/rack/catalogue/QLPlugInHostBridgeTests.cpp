/*
 * Runs QLPlugInHostBridge against the real bridge program and against a test bridge whose
 * behaviour is picked through QL_TEST_BRIDGE_MODE. The QLPlugInHostBridge constructor starts the
 * process and waits for it to connect, so the channel folder, environment, log capture and alert
 * presenter have to be in place before the bridge object is made. scanPlugInFile then returns an
 * array of descriptions, or null for a file with no plug-in, an unusable answer and a lost bridge
 * alike; isConnected tells the last of these from the others. The final test feeds reply bytes
 * straight to the decoder, with no process involved.
 */
#include "rack/catalogue/QLPlugInHostBridge.h"

#include "BridgeTestPaths.h"

#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "protocol/editorhost/QLPlugInMessages.h"

#include <csignal>
#include <gtest/gtest.h>

namespace
{
using bridgepaths::ChannelFolder;
using bridgepaths::ScopedEnvironment;

// Null and empty arrays give a dictionary wrapper around null, so a caller can chain a getter onto
// a scan that may have failed.
QLCFDictionary firstDescription (const boost::shared_ptr<QLCFArray>& array)
{
    if (array == nullptr || array->count() == 0)
        return QLCFDictionary (CFDictionaryRef (nullptr));
    // The retain gives the result a reference of its own. The VST3 check below reads its
    // dictionary after the temporary array it came from is gone.
    return QLCFDictionary ((CFDictionaryRef) CFRetain (array->getValueAt (0)));
}

/** Ends a test bridge that the client leaves running. */
void endBridge (QLPlugInHostBridge& bridge)
{
    // There is no process when the program was missing. One that has exited is not signalled,
    // because its process id may already belong to another process.
    if (auto process = bridge.getProcess())
        if (! process->hasExited())
            ::kill (process->getProcessId(), SIGKILL);
}

TEST (QLPlugInHostBridge, TheBridgeProgramDescribesVst2AndVst3PlugIns)
{
    ChannelFolder channel;
    qltest::LogCapture log;
    QLPlugInHostBridge bridge (bridgepaths::settingsFor (bridgepaths::editorHost()));
    ASSERT_TRUE (bridge.isConnected());
    EXPECT_TRUE (log.contains ("Connect Request received from bridge"));
    EXPECT_TRUE (log.contains ("startPlugInHostSHM"));

    const auto effect = bridge.scanPlugInFile (juce::File ("/usr/lib/vst/3BandEQ-vst.so"));
    ASSERT_NE (effect, nullptr);
    ASSERT_EQ (effect->count(), 1);
    const auto d = firstDescription (effect);
    // The order of dictionary keys means nothing, so both lists are sorted. Comparing whole lists
    // also catches a key too many, not only a missing one.
    juce::StringArray keys = d.getAllKeys();
    keys.sort (false);
    juce::StringArray expected { "manufacturer", "pluginID", "format", "version", "lastFileModTime", "product_name", "isSynth",
                                 "isShell", "category", "numInputChannels", "numOutputChannels", "finder_name", "pluginpath",
                                 "identifier", "plugintype" };
    expected.sort (false);
    EXPECT_EQ (keys, expected);
    EXPECT_EQ (d.getString ("format"), "VST");
    EXPECT_EQ (d.getString ("plugintype"), "VST");
    EXPECT_EQ (d.getString ("pluginpath"), "/usr/lib/vst/3BandEQ-vst.so");
    EXPECT_EQ (d.getString ("finder_name"), "3BandEQ-vst");
    EXPECT_EQ (d.getInt ("isSynth"), 0);
    EXPECT_EQ (d.getValueType ("lastFileModTime"), QLCFDictionary::typeDate);

    // A synth as the counterpart to the effect above shows that isSynth is read from the plug-in
    // and is not a constant 0.
    EXPECT_EQ (firstDescription (bridge.scanPlugInFile (juce::File ("/usr/lib/vst/Kars-vst.so"))).getInt ("isSynth"), 1);

    const auto vst3 = firstDescription (bridge.scanPlugInFile (juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3")));
    EXPECT_EQ (vst3.getString ("format"), "VST3");
    EXPECT_EQ (vst3.getString ("product_name"), "QLTestPlugIn");

    // A file without a plug-in is answered empty.
    qltest::TempFolder folder;
    folder.child ("nothing.so").replaceWithText ("not a plug-in");
    EXPECT_EQ (bridge.scanPlugInFile (folder.child ("nothing.so")), nullptr);
    // A file that cannot be loaded costs only its own answer; the same bridge can take the next
    // file.
    EXPECT_TRUE (bridge.isConnected());
}

TEST (QLPlugInHostBridge, AMissingBridgeProgramIsReportedOnceAndNothingIsSent)
{
    ChannelFolder channel;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);
    qltest::TempFolder folder;

    // The folder is new and empty, so the program path names a file that does not exist.
    QLPlugInHostBridge bridge (bridgepaths::settingsFor (folder.child ("editorhost64")));
    EXPECT_EQ (alerts.count(), 0);   // posted, not shown from the constructor
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() > 0; }));
    // Delivers whatever is still queued, so that a second alert would show up in the count below.
    qltest::deliverPostedMessages();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Missing Component");
    EXPECT_EQ (alerts.alerts()[0].text, "The plugin bridge is missing.");

    EXPECT_FALSE (bridge.isConnected());
    EXPECT_EQ (bridge.getProcess(), nullptr);
    EXPECT_EQ (bridge.scanPlugInFile (juce::File ("/usr/lib/vst/3BandEQ-vst.so")), nullptr);
    // With no process to wait for, the constructor skips the connect rounds altogether.
    EXPECT_EQ (bridge.getConnectRoundsWaited(), 0);
}

TEST (QLPlugInHostBridge, ABridgeThatNeverConnectsEndsTheWaitAfterItsRounds)
{
    ChannelFolder channel;
    ScopedEnvironment mode ("QL_TEST_BRIDGE_MODE", "silent");
    auto settings = bridgepaths::settingsFor (bridgepaths::testBridge());
    int rounds = 0;
    // Stands in for the normal wait between rounds. At 1 ms each, the 2400 rounds take a few
    // seconds, and the counter shows that the hook runs exactly once a round.
    settings.roundWait = [&rounds] { ++rounds; juce::Thread::sleep (1); };

    QLPlugInHostBridge bridge (settings);
    EXPECT_EQ (rounds, 2400);
    EXPECT_EQ (bridge.getConnectRoundsWaited(), 2400);
    EXPECT_FALSE (bridge.isConnected());
    // Unlike a missing program, this one did start, so a process is left over that endBridge has
    // to kill.
    ASSERT_NE (bridge.getProcess(), nullptr);
    EXPECT_EQ (bridge.scanPlugInFile (juce::File ("/usr/lib/vst/3BandEQ-vst.so")), nullptr);
    endBridge (bridge);
}

TEST (QLPlugInHostBridge, UnusableAnswersGiveNoDescriptions)
{
    // Each mode gets its own channel folder and process. Null comes back for all three, yet the
    // connection stays up: a bad answer is not treated as a lost bridge.
    for (auto* answer : { "garbage", "nofield", "emptyarray" })
    {
        ChannelFolder channel;
        ScopedEnvironment mode ("QL_TEST_BRIDGE_MODE", answer);
        QLPlugInHostBridge bridge (bridgepaths::settingsFor (bridgepaths::testBridge()));
        ASSERT_TRUE (bridge.isConnected()) << answer;
        EXPECT_EQ (bridge.scanPlugInFile (juce::File ("/usr/lib/vst/3BandEQ-vst.so")), nullptr) << answer;
        EXPECT_TRUE (bridge.isConnected()) << answer;
        endBridge (bridge);
    }
}

TEST (QLPlugInHostBridge, ABridgeThatDiesBreaksTheChannelAtOnce)
{
    ChannelFolder channel;
    qltest::TempFolder folder;
    ScopedEnvironment mode ("QL_TEST_BRIDGE_MODE", "once");
    // The marker lies in a fresh folder, so it does not exist yet when this bridge starts. The
    // scanner tests use the same mode with two bridges, where the first connects and its
    // replacement does not.
    ScopedEnvironment marker ("QL_TEST_BRIDGE_MARKER", folder.child ("marker").getFullPathName());
    qltest::LogCapture log;

    QLPlugInHostBridge bridge (bridgepaths::settingsFor (bridgepaths::testBridge()));
    ASSERT_TRUE (bridge.isConnected());
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (bridge.scanPlugInFile (juce::File ("/usr/lib/vst/3BandEQ-vst.so")), nullptr);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 60000.0);   // not the liveness rule's 10 minutes
    EXPECT_FALSE (bridge.isConnected());
    EXPECT_TRUE (bridge.getProcess()->hasExited());
    // endedFromOutside (0, 3) is false, so the scanner blames the file being scanned for this exit
    // code.
    EXPECT_EQ (bridge.getProcess()->getExitCode(), 3);
    // The line comes from the host thread, which may still be finishing when scanPlugInFile
    // returns, hence the wait. The next check does not wait, so the run error has to be logged
    // before the thread's last line.
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("host Thread ended"); }));
    EXPECT_TRUE (log.contains ("Run Error - host Disconnecting"));
}

TEST (QLPlugInHostBridge, RepliesAreReadIntoDescriptions)
{
    QLCFArray array;
    QLCFDictionary one;
    one.setString ("A", "product_name");
    array.append (one);
    // Builds a reply by hand: array to BSON, BSON into the descriptions field, message to bytes.
    // Data and size are passed together because BSON holds zero bytes that would cut a plain C
    // string short.
    const auto bson = cfArrayToBson (array);
    plugin::proto::PlugInResponse response;
    response.set_descriptions (bson->getData(), bson->getSize());
    const auto good = response.SerializeAsString();

    const auto read = QLPlugInHostBridge::descriptionsFromReply (good.data(), good.size());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (firstDescription (read).getString ("product_name"), "A");

    struct Case { const char* name; std::string bytes; };
    // Each case fails at a later stage than plain decoding, except the first. Empty input is a
    // protobuf message with no field present, so it fails on the missing field. The explicit
    // length 5 keeps the zero bytes of the array case; without it the string would end after one
    // byte.
    const Case bad[] = {
        { "undecodable", std::string ("\xff\xff\xff", 3) },
        { "no field 1", std::string() },
        { "empty array", [] { plugin::proto::PlugInResponse r; r.set_descriptions (std::string ("\x05\0\0\0\0", 5)); return r.SerializeAsString(); }() },
        { "no BSON", [] { plugin::proto::PlugInResponse r; r.set_descriptions ("nonsense"); return r.SerializeAsString(); }() },
    };
    for (auto& c : bad)
        EXPECT_EQ (QLPlugInHostBridge::descriptionsFromReply (c.bytes.data(), c.bytes.size()), nullptr) << c.name;

    // The expected number goes with the extension, 2 for .vst3 and 1 for .so; the test creates
    // neither file.
    EXPECT_EQ (QLPlugInHostBridge::formatForFile (juce::File ("/usr/lib/vst3/A.vst3")), 2);
    EXPECT_EQ (QLPlugInHostBridge::formatForFile (juce::File ("/usr/lib/vst/a.so")), 1);
}
}
