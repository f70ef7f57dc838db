#pragma once

#include "common/QLExtensionPipe.h"

#include "platform/reaper/QLReaperApi.h"

namespace QLReaper
{
class ClientMessage;
class ServerMessage;
class SpotCommand;
class OpenProjectRequest;
}

/** The REAPER functions the extension calls, looked up by name when REAPER loads it. */
struct QLReaperFunctions
{
#define QL_REAPER_FUNCTION(name) qlreaper::name name = nullptr;
#include "reaper/QLReaperFunctionList.h"
#undef QL_REAPER_FUNCTION
};

/**
    The REAPER extension's one object: serves the pipe "ql_reaper" and carries out the main
    program's requests (spot a file at the edit cursor, the project path, the selected item,
    the media explorer) through the looked-up REAPER functions, all on the message thread, which
    is REAPER's thread that loaded the extension. At most one exists; it owns its file logger
    "Reaper.txt", installed as JUCE's current logger while it lives.
*/
class ReaperBridge
{
public:
    ~ReaperBridge();

    /** The bridge, created on first use under the process-wide lock; null when called while it
        is being created. */
    static ReaperBridge* getInstance();
    /** Deletes the bridge (the unload path). */
    static void deleteInstance();

    /** Resolves every name of the table (a miss does not stop the look-ups); the number left
        unresolved. */
    static int loadReaperApi (void* (*lookUp) (const char*));
    static QLReaperFunctions& api();

    void messageReceived (const juce::MemoryBlock& block);
    juce::String spotFile (const QLReaper::SpotCommand& command);
    juce::var getSelectedItem();
    void openMediaExplorerItem (const QLReaper::OpenProjectRequest& request);
    static std::shared_ptr<juce::MemoryBlock> sendReply (const QLReaper::ServerMessage& message);

    bool isPipeConnected() const  { return pipe.isConnected(); }

private:
    ReaperBridge();
    void send (const QLReaper::ServerMessage& message);

    std::unique_ptr<juce::FileLogger> logger;
    QLExtensionPipe pipe;

    JUCE_DECLARE_NON_COPYABLE (ReaperBridge)
};
