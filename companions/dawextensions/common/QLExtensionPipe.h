#pragma once

#include "QLJuce.h"

#include "platform/sockets/QLExtensionPipeServer.h"

#include <functional>
#include <memory>

/**
    What the two DAW extensions share of their pipe: the serving end of a named extension pipe
    whose callbacks arrive on JUCE's message thread (the host thread that loaded the extension),
    standing where each extension had its JUCE named-pipe connection.
*/
class QLExtensionPipe
{
public:
    static constexpr int receiveTimeoutMs = 1000;

    QLExtensionPipe (std::function<void()> connectionMade, std::function<void()> connectionLost,
                     std::function<void (const juce::MemoryBlock&)> messageReceived);

    /** Serves the named pipe; false when it cannot be created. */
    bool createPipe (const juce::String& name);
    bool isConnected() const  { return server.isConnected(); }
    bool sendMessage (const juce::MemoryBlock& block)  { return server.sendMessage (block.getData(), block.getSize()); }
    void disconnect()  { server.disconnectClient(); }
    void close()  { server.stop(); }

private:
    qlsock::ExtensionPipeServer server;
};

/** Lets the companion's message thread run for up to the given time: no host loop dispatches
    JUCE's messages on Linux, so hosts (or a timer the extension registers) call this. */
void qlDispatchCompanionMessages (int milliseconds);
