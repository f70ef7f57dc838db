#pragma once

#include "QLJuce.h"

#include <atomic>
#include <memory>

class SHMMessageConnection;
struct SHMMessage;

/** One plug-in file to examine, filled on the message thread and waited for by the channel
    thread; it lives on the waiting thread's stack. */
struct PlugInScanRequest
{
    juce::String path;
    int format = 1;
    juce::OwnedArray<juce::PluginDescription> results;
    juce::WaitableEvent done { true };
};

/** Examines its request's file on the message thread, the only thread that loads plug-ins. */
class SafeOpenPlugInCallback : public juce::CallbackMessage
{
public:
    explicit SafeOpenPlugInCallback (PlugInScanRequest& r) : request (r) {}
    void messageCallback() override;

private:
    PlugInScanRequest& request;
};

/**
    The plug-in bridge: in bridge mode it joins the main program's "QLPlugIn" channel as its second
    end, checks the protocol version and answers scans of plug-in files with their descriptions;
    in editor mode it shows one plug-in's editor. Its thread "plugipc" services the channel and
    handles each request, while the message thread (the process's main thread) loads the files,
    so a plug-in that hangs or crashes ends only this process.

    Only "plugipc" ever services the channel, the version check included: a wait for a reply
    hands the requests that arrive meanwhile to handleHostMessage, which waits for the message
    thread to examine the file, so on the message thread it would wait for itself. The main
    program may well ask for a file before its version reply has been read here.
*/
class QLPlugInBridge : public juce::Thread
{
public:
    static constexpr const char* protocolVersion = "1.2";
    static constexpr int peerTimeoutSeconds = 2;
    /** A scan is given 1200 checks of 100 ms (120 s) before the process ends. */
    static constexpr int scanLimitChecks = 1200;
    static constexpr int scanCheckMilliseconds = 100;

    /** Bridge mode connects at once. limitChecks replaces scanLimitChecks (tests shorten it). */
    QLPlugInBridge (const juce::String& channelName, bool editorMode, int limitChecks = scanLimitChecks);
    ~QLPlugInBridge() override;

    /** Opens the bridge's end and starts "plugipc", which checks the version; returns once it has,
        dispatching the message thread's messages meanwhile when called on that thread (as main
        does), so that a scan asked for before the version reply is examined all the same. */
    void connect();
    bool isConnected() const noexcept  { return connected.load() && channel != nullptr; }

    void run() override;

    /** Editor mode: shows the first plug-in of the file, if it has an editor, until the process is
        ended from outside; returns when there is nothing to show. */
    void openEditor (const PlugInScanRequest& request);

    /** Writes the log and ends the process at once with the code: static destructors would run
        beside a plug-in still loading on the message thread. */
    [[noreturn]] static void endProcess (int exitCode);

    /** The descriptions as the BSON array document of a PlugInResponse; path is the file asked for. */
    static std::unique_ptr<juce::MemoryBlock> describe (const juce::OwnedArray<juce::PluginDescription>& found,
                                                        const juce::String& path);

    /** The JSON text of the name → category record of a shell's plug-ins; "null" when empty. */
    static juce::String categoriesJson (const juce::OwnedArray<juce::PluginDescription>& found);

private:
    enum class Handshake { noAnswer, compatible, incompatible };

    /** On "plugipc": the connect request and its version reply. */
    Handshake checkVersion();
    SHMMessage* handleHostMessage (SHMMessageConnection* connection, SHMMessage* message);
    void scan (PlugInScanRequest& request, bool limited);

    juce::String channelName;
    const int limitChecks;
    std::unique_ptr<SHMMessageConnection> channel;
    std::atomic<bool> connected { false };
    /** Set by "plugipc" once the version check has ended, whatever its outcome. */
    juce::WaitableEvent versionChecked { true };

    JUCE_DECLARE_NON_COPYABLE (QLPlugInBridge)
};

/** Editor mode's entry: logs "Opening:" and the path and opens its first plug-in's editor. */
void openEditorForPath (const juce::String& path);

/** The editor check ("--probe-editor" path [identifier]): makes the plug-in (the one with this
    identifier, else the file's first), opens its editor in a window of its own off the screen,
    runs the message loop a moment and closes it again; returns 0 when all that went through
    (also for a plug-in without an editor) and 1 when the file holds no plug-in that loads. An
    editor that crashes ends the process with its signal, as it would end the main program. */
int probeEditorForPath (const juce::String& path, const juce::String& identifier);
