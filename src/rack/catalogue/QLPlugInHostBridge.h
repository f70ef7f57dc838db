#pragma once

#include "QLJuce.h"

#include "platform/process/QLDetachedProcess.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <functional>
#include <memory>

class QLCFArray;
class SHMMessageConnection;
struct SHMMessage;

/**
    The main program's end of the plug-in bridge: it starts the bridge program (editorhost64),
    owns the shared-memory channel "QLPlugIn" to it, pumps the channel on its thread "pluginipc",
    answers the bridge's connect request with the protocol version "1.2" and sends one scan
    request per plug-in file. Plug-in files are thus only ever loaded in the bridge's process: a
    plug-in that crashes or hangs takes down the bridge, never the program.

    A client is never reconnected. Once its bridge has gone (the process has exited, or the
    channel's liveness rule declared it lost) it stays disconnected, and its user, the plug-in
    scanner, makes a new one. Destroying a client asks a connected bridge to quit (type 3), so
    that the next client's channel of the same name meets no stale bridge; a bridge busy with a
    file ends by its own time limit, one that never connected when its channel breaks.
*/
class QLPlugInHostBridge : public juce::Thread
{
public:
    /** What a client runs and how long it waits; tests change them. */
    struct Settings
    {
        /** The bridge program; by default "editorhost64" among the program's companions
            (beside the executable in a build tree, in lib/<package> installed). */
        juce::File program;
        juce::String channelName { "QLPlugIn" };
        /** The channel's liveness time-out. */
        int timeoutSeconds = 120;
        /** The connect wait: this many rounds of roundWait, leaving once connected. */
        int connectRounds = 2400;
        /** One round of the connect wait; by default a sleep of 5 ms. */
        std::function<void()> roundWait;
    };

    static Settings defaultSettings();
    static juce::File defaultProgram();

    /** Starts the bridge program and waits for its connect request (see Settings). Without the
        program file it shows "Missing Component" / "The plugin bridge is missing." (posted to
        the message thread) and stays unconnected. */
    explicit QLPlugInHostBridge (Settings settings = defaultSettings());
    ~QLPlugInHostBridge() override;

    void run() override;

    /** Connected, and the bridge process has not exited. */
    bool isConnected() const noexcept  { return connected.load() && ! bridgeHasExited(); }

    /** The descriptions the bridge found in the file (a VST 2 file, or a VST 3 bundle, which is
        asked for as format 2), or an empty pointer when it gave none, the channel broke or the
        client is not connected (then nothing is sent). */
    boost::shared_ptr<QLCFArray> scanPlugInFile (const juce::File& file);

    /** After a scan request returned nothing: true when the bridge process was ended from
        outside (killed, terminated, interrupted, hung up: any signal other than those a fault
        of its own raises) or left by itself with status 0 (its channel was lost), so the file
        it was examining is not to blame. False while it runs on, and for a crash (SIGSEGV,
        SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS) or any other exit status (its own
        time limit ends it with 2). A bridge whose channel broke is given two seconds to end. */
    bool wasEndedFromOutside() const;

    /** The verdict of wasEndedFromOutside for a process that ended with this signal (0 for
        none) and exit status. */
    static bool endedFromOutside (int signal, int exitCode) noexcept;

    /** The OpenPlugIn format the scan of the file asks for: 2 for "*.vst3", else 1. */
    static int formatForFile (const juce::File& file);

    /** A scan reply's descriptions: nothing for a reply that does not parse as PlugInResponse,
        lacks its descriptions or holds a document without elements. */
    static boost::shared_ptr<QLCFArray> descriptionsFromReply (const void* data, size_t size);

    /** The bridge process, null when none was started. */
    QLDetachedProcess::Ptr getProcess() const  { return process; }
    /** How many rounds the connect wait ran. */
    int getConnectRoundsWaited() const noexcept  { return roundsWaited; }

private:
    SHMMessage* onBridgeMessage (SHMMessageConnection* connection, SHMMessage* message);
    bool bridgeHasExited() const noexcept  { return process != nullptr && process->hasExited(); }

    std::atomic<bool> connected { false };
    std::atomic<bool> exitFlag { false };
    std::unique_ptr<SHMMessageConnection> channel;
    QLDetachedProcess::Ptr process;
    int roundsWaited = 0;

    JUCE_DECLARE_NON_COPYABLE (QLPlugInHostBridge)
};
