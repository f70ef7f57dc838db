#pragma once

#include "QLTestSupport.h"

#include "foundation/shm/SHMMessageConnection.h"
#include "protocol/editorhost/QLPlugInMessages.h"

#include <bson/bson.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace bridgetest
{
/** editorhost64 as this build made it. */
juce::File bridgeExecutable();

/** A folder of the suite's build holding the VST 2 fixtures (QLBridge<Variant>VST2.so). */
juce::File fixture (const juce::String& variant);

/** The VST 3 test plug-in's bundle (tests/plugins). */
juce::File testPlugInBundle();

/** The Debian plug-ins the tests examine (dpf-plugins-vst). */
inline juce::File debianEffect()      { return juce::File ("/usr/lib/vst/3BandEQ-vst.so"); }
inline juce::File debianInstrument()  { return juce::File ("/usr/lib/vst/Kars-vst.so"); }

/**
    One run of the bridge in a folder of its own: TMPDIR (where the channel lives), HOME and
    XDG_CONFIG_HOME (".config/Quillon/plugins.txt") point into it, for the bridge and, for TMPDIR,
    for this test process too, so that the test's end of the channel meets the bridge's. Standard error goes
    to a file. A run still going when the object goes is killed.
*/
class BridgeProcess
{
public:
    BridgeProcess();
    ~BridgeProcess();

    /** Starts editorhost64 with the arguments; scanChecks > 0 shortens the scan limit. */
    bool start (const juce::StringArray& arguments = {}, int scanChecks = 0);

    /** True once the process has ended (reaped). */
    bool hasExited();
    /** The exit code after waiting at most the seconds; -1 while running, 128 + n for signal n. */
    int waitForExit (double seconds);
    void kill();
    int pid() const noexcept  { return processId; }

    juce::File logFile() const;
    juce::String log() const  { return logFile().loadFileAsString(); }
    bool logContains (const juce::String& text) const  { return log().contains (text); }
    juce::String standardError() const  { return folder.child ("stderr.txt").loadFileAsString(); }
    const juce::File& runFolder() const noexcept  { return folder.get(); }

private:
    qltest::TempFolder folder;
    int processId = -1;
    std::atomic<int> status { -1 };
};

/**
    The main program's end of "QLPlugIn" (end 0, 120 s time-out) as a test drives it: it answers the
    bridge's connect message with the given version and sends requests. A wait for a reply gives
    up once the bridge process has ended.
*/
class MainEnd
{
public:
    /** Runs on the channel's thread when the connect message has come, before it is answered. */
    using BeforeVersionReply = std::function<void (SHMMessageConnection&)>;

    explicit MainEnd (BridgeProcess& bridge, juce::String versionToAnswer = QLPlugInMessages::protocolVersion,
                      BeforeVersionReply beforeVersionReply = {});
    ~MainEnd();

    /** The reply to a request sent with the given id (sendMessage's forced id), waiting at most
        the seconds; nothing when the wait failed. */
    std::optional<std::vector<uint8_t>> replyTo (int messageId, double seconds);

    /** The reply's bytes, or nothing when the wait failed. */
    std::optional<std::vector<uint8_t>> request (int type, const void* payload = nullptr, int size = 0);
    std::optional<std::vector<uint8_t>> request (int type, const QLPlugInMessages::Block& payload);
    /** openPlugIn of a path in a format (1 VST, 2 VST 3). */
    std::optional<std::vector<uint8_t>> openPlugIn (const juce::String& path, int format = 1);
    /** Sends without waiting for a reply. */
    void notify (int type);

    bool connectReceived() const noexcept  { return connectRequests.load() > 0; }
    int connectPayloadSize() const noexcept  { return connectPayload.load(); }
    /** Closes this end: the bridge sees its peer go. */
    void close();

private:
    BridgeProcess& bridge;
    juce::String version;
    BeforeVersionReply beforeVersionReply;
    std::unique_ptr<SHMMessageConnection> connection;
    std::atomic<bool> stopPump { false };
    std::atomic<int> connectRequests { 0 }, connectPayload { -1 };
    std::thread pump;
};

/** A BSON document's top-level keys, in order. */
std::vector<std::string> bsonKeys (const std::vector<uint8_t>& document);

/** One embedded description document: key → (BSON type, value as text; a date as whole seconds). */
struct BsonValue { bson_type_t type; juce::String text; };
std::map<std::string, BsonValue> bsonDescription (const std::vector<uint8_t>& document, const std::string& key);

/** The descriptions' BSON bytes of an openPlugIn reply (QLPlugInMessages::descriptionsOfReply). */
std::vector<uint8_t> descriptionsOf (const std::vector<uint8_t>& reply);
}
