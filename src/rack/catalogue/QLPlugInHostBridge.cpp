#include "rack/catalogue/QLPlugInHostBridge.h"

#include "foundation/formats/QLBsonConversion.h"
#include "foundation/shm/SHMMessageConnection.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFArray.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "protocol/editorhost/QLPlugInMessages.h"

#include <google/protobuf/stubs/common.h>

#include <csignal>
#include "platform/system/QLProgramFiles.h"

namespace
{
    constexpr int connectRequestType = 1;
    constexpr int openPlugInType = 2;
    constexpr int quitType = 3;
}

juce::File QLPlugInHostBridge::defaultProgram()
{
    return QLProgramFiles::companionFolder().getChildFile ("editorhost64");
}

QLPlugInHostBridge::Settings QLPlugInHostBridge::defaultSettings()
{
    Settings settings;
    settings.program = defaultProgram();
    return settings;
}

QLPlugInHostBridge::QLPlugInHostBridge (Settings settings)
    : juce::Thread ("pluginipc")
{
    // The generated messages must match the runtime they were compiled for; the wire form is
    // that of every protobuf version.
    GOOGLE_PROTOBUF_VERIFY_VERSION;

    juce::Logger::writeToLog ("startPlugInHostSHM");

    if (settings.program == juce::File() || ! settings.program.existsAsFile())
    {
        juce::Logger::writeToLog ("The plugin bridge is missing: " + settings.program.getFullPathName());
        juce::MessageManager::callAsync ([]
        {
            QLAlertPresenter::showMessage (TRANS ("Missing Component"), TRANS ("The plugin bridge is missing."));
        });
        return;
    }

    channel = std::make_unique<SHMMessageConnection> (false, settings.channelName, settings.timeoutSeconds);
    channel->userData = this;
    // A wait for a reply gives up as soon as the bridge process has gone: a crashing plug-in
    // then costs a moment rather than the liveness rule's five time-out periods.
    channel->isAbortRequested = [this] (SHMMessageConnection*) { return bridgeHasExited(); };
    channel->onReceive = [this] (SHMMessageConnection* c, SHMMessage* m) { return onBridgeMessage (c, m); };

    // The process is started before the channel thread, which reads its record; the bridge
    // joins the channel that already exists and its connect request waits in the ring.
    juce::String error;
    // The bridge joins the channel it is told of: a scan runs a second bridge on a channel of
    // its own while the first waits on a plug-in that hangs.
    juce::StringPairArray environment;
    environment.set ("QL_EDITORHOST_CHANNEL", settings.channelName);
    process = QLDetachedProcess::start (settings.program, &error, environment);
    if (process == nullptr)
        juce::Logger::writeToLog ("Unable to start the plugin bridge " + settings.program.getFullPathName() + ": " + error);

    startThread (juceThreadPriority (4));

    const auto roundWait = settings.roundWait != nullptr ? settings.roundWait : [] { juce::Thread::sleep (5); };
    for (roundsWaited = 0; roundsWaited < settings.connectRounds && ! connected.load(); ++roundsWaited)
        roundWait();

    if (! connected.load())
        juce::Logger::writeToLog ("jassert: the plugin bridge did not connect");
}

QLPlugInHostBridge::~QLPlugInHostBridge()
{
    // The next client opens a channel of the same name. A bridge left running would stay joined
    // to it (the new client keeps its liveness mark fresh), and the new bridge would meet a stale
    // peer; so an idle bridge is asked to quit, and the channel is pumped until it has gone.
    if (isConnected() && channel != nullptr)
    {
        channel->sendMessage (quitType, nullptr, 0);
        process->waitForExit (10000);
    }

    exitFlag = true;
    stopThread (-1);
    channel.reset();
}

void QLPlugInHostBridge::run()
{
    juce::Logger::writeToLog ("host Thread Started");

    while (! threadShouldExit() && ! exitFlag.load())
    {
        channel->wait();
        if (channel->isDisconnected() || bridgeHasExited())
        {
            juce::Logger::writeToLog ("Run Error - host Disconnecting");
            break;
        }
    }

    connected = false;
    juce::Logger::writeToLog ("host Thread ended");
}

SHMMessage* QLPlugInHostBridge::onBridgeMessage (SHMMessageConnection* connection, SHMMessage* message)
{
    if (message->type == connectRequestType)
    {
        juce::Logger::writeToLog ("Connect Request received from bridge");
        // The version goes out before the flag lets the first scan be queued behind it, so the
        // bridge reads its answer before it is asked for a file.
        const auto reply = QLPlugInMessages::versionReply();
        connection->reply (message->messageId, reply->getData(), (int) reply->getSize());
        connected = true;
    }
    return message;
}

bool QLPlugInHostBridge::endedFromOutside (int signal, int exitCode) noexcept
{
    if (signal == 0)
        return exitCode == 0;

    switch (signal)
    {
        case SIGSEGV: case SIGBUS: case SIGILL: case SIGFPE: case SIGABRT: case SIGTRAP: case SIGSYS:
            return false;
        default:
            return true;
    }
}

bool QLPlugInHostBridge::wasEndedFromOutside() const
{
    if (process == nullptr || (! bridgeHasExited() && connected.load()))
        return false;

    // The channel may give up a moment before the reaper has seen the process go.
    if (! process->waitForExit (2000))
        return false;

    return endedFromOutside (process->getSignal(), process->getExitCode());
}

int QLPlugInHostBridge::formatForFile (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (".vst3") ? 2 : 1;
}

boost::shared_ptr<QLCFArray> QLPlugInHostBridge::scanPlugInFile (const juce::File& file)
{
    if (channel == nullptr || ! connected.load())
    {
        juce::Logger::writeToLog ("jassert: scan without a connected plugin bridge");
        return {};
    }

    const auto request = QLPlugInMessages::openPlugInRequest (file.getFullPathName(), formatForFile (file));
    if (request == nullptr)
        return {};

    std::vector<uint8_t> reply;
    const int length = channel->sendMessage (openPlugInType, request->getData(), (int) request->getSize(),
                                             nullptr, 0, nullptr, nullptr, 0, &reply);
    if (length < 1 || reply.empty())
        return {};

    return descriptionsFromReply (reply.data(), reply.size());
}

boost::shared_ptr<QLCFArray> QLPlugInHostBridge::descriptionsFromReply (const void* data, size_t size)
{
    const auto bytes = QLPlugInMessages::descriptionsOfReply (data, size);
    if (! bytes.has_value() || bytes->getSize() == 0)
        return {};

    auto array = bsonToCFArray (bytes->getData(), bytes->getSize());
    if (array == nullptr || array->count() == 0)
        return {};
    return boost::shared_ptr<QLCFArray> (array.release());
}
