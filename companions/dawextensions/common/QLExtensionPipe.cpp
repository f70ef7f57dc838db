/*
 * Hands the pipe server's events to JUCE's message thread by posting each as an asynchronous call,
 * so a handler runs only while that thread dispatches messages.
 */
#include "common/QLExtensionPipe.h"

QLExtensionPipe::QLExtensionPipe (std::function<void()> made, std::function<void()> lost,
                                  std::function<void (const juce::MemoryBlock&)> received)
    : server ([] (qlsock::ExtensionPipeServer::Task task) { juce::MessageManager::callAsync (std::move (task)); },
              { std::move (made), std::move (lost),
                [received = std::move (received)] (std::vector<std::uint8_t> bytes)
                {
                    received (juce::MemoryBlock (bytes.data(), bytes.size()));
                } })
{
}

bool QLExtensionPipe::createPipe (const juce::String& name)
{
    return server.start (name.toStdString(), receiveTimeoutMs);
}

void qlDispatchCompanionMessages (int milliseconds)
{
    // Does nothing without an existing message manager or on another thread; a negative time
    // counts as 0.
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        if (manager->isThisTheMessageThread())
            manager->runDispatchLoopUntil (juce::jmax (0, milliseconds));
}
