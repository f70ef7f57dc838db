/*
 * Services one shared-memory channel on a thread of its own and turns the commands that arrive
 * into state the loop acts on. startHostSHM builds the channel and starts the thread; run pumps
 * it, handleClientCommand answers and sets connected and playing, and with both set requestAudio
 * fetches blocks for the streamer. The thread uses the channel without the lock, so it must have
 * stopped before the channel is replaced or destroyed. stopRequest and wake cut its waits short
 * for that.
 */
#include "rewire/QLSHMStandaloneHost.h"

#include "rewire/Streamer.h"

#include "audition/io/QLReWireCommand.h"
#include "foundation/shm/SHMConnection.h"
#include "foundation/shm/SHMMessageConnection.h"
#include "foundation/threads/ThreadPriority.h"

#include <cstring>

namespace
{
constexpr char linkVersion[] = "4.6";
}

// Returned by reference so that it can be changed; startHostSHM reads it at each opening, so a new
// name counts from the next one.
juce::String& QLSHMStandaloneHost::channelName()
{
    static juce::String name ("QLSimpleRewireKV");
    return name;
}

// The reply is planar: channel c starts at sample c * 1024, channel 3 at 3072. The views stay
// valid because the buffer is never resized.
QLSHMStandaloneHost::QLSHMStandaloneHost (Streamer& s)
    : juce::Thread ("KVSHM"), streamer (s), replyBuffer ((size_t) (numChannels * blockFrames), 0.0f)
{
    for (int c = 0; c < numChannels; ++c)
        channelViews[c] = replyBuffer.data() + c * blockFrames;
}

QLSHMStandaloneHost::~QLSHMStandaloneHost()
{
    juce::Logger::writeToLog ("~QLSHMStandaloneHost");
    // The timer goes first, so that no pending restart starts the thread again during the
    // teardown.
    stopTimer();
    connected.exchange (0);
    stopRequest = true;
    wake.signal();
    signalThreadShouldExit();
    // Waits without a limit, since the thread may still be using the channel that is deleted next.
    stopThread (-1);
    const juce::ScopedLock sl (channelLock);
    channel.reset();
}

std::string QLSHMStandaloneHost::channelFilePath() const
{
    const juce::ScopedLock sl (channelLock);
    if (channel == nullptr || channel->getConnection() == nullptr)
        return {};
    return channel->getConnection()->filePath();
}

void QLSHMStandaloneHost::startHostSHM()
{
    juce::Logger::writeToLog ("startHostSHM");
    connected.exchange (0);

    if (isThreadRunning())
    {
        stopRequest = true;
        wake.signal();
        signalThreadShouldExit();
        stopThread (-1);
    }

    // Cleared before the new thread starts, or its loop would end at once.
    stopRequest = false;
    playing = false;
    {
        // The old end goes first, so that a broken channel file is removed, not joined again.
        const juce::ScopedLock sl (channelLock);
        channel.reset();
    }

    auto fresh = std::make_unique<SHMMessageConnection> (false, channelName(), -1);
    fresh->userData = this;
    // The main program is never declared gone; only a stop (close, restart) gives up a wait for
    // its reply, or a vanished main program would hold the thread, and the host's close, for ever.
    fresh->isAbortRequested = [this] (SHMMessageConnection*) { return stopRequest.load(); };
    fresh->onReceive = [] (SHMMessageConnection* c, SHMMessage* m)
    {
        return static_cast<QLSHMStandaloneHost*> (c->userData)->handleClientCommand (c, m);
    };
    {
        const juce::ScopedLock sl (channelLock);
        channel = std::move (fresh);
    }

    // Comes last because run fetches the channel pointer only once, at its start.
    startThread (juceThreadPriority (4));
}

void QLSHMStandaloneHost::run()
{
    juce::Logger::writeToLog ("Thread Started");
    SHMMessageConnection* link = nullptr;
    {
        const juce::ScopedLock sl (channelLock);
        link = channel.get();   // replaced only while this thread is stopped
    }

    while (link != nullptr && ! threadShouldExit() && ! stopRequest)
    {
        link->wait();
        if (link->run())
        {
            juce::Logger::writeToLog ("Run Error - Disconnecting");
            connected.exchange (0);
            // The slots run on this thread, so they must not wait for it to end; going through the
            // timer avoids that.
            restartSignal();
            break;
        }

        // Without a matched handshake no audio is pulled; the pause lasts up to 500 ms unless
        // setConnected or a stop signals wake.
        if (connected.load() == 0)
        {
            wake.wait (500);
            continue;
        }

        if (playing && streamer.samplesWanted())
            requestAudio();
    }

    juce::Logger::writeToLog ("Thread ended");
}

// Fetches one block and hands it to the streamer. A full reply is 10 * 1024 * 4 = 40960 bytes; one
// of 20480 fills channels 0 to 4, and 5 to 9 are zeroed. On an error nothing is stored, and the
// loop asks again on a later turn if audio is still wanted.
void QLSHMStandaloneHost::requestAudio()
{
    request[0] = numChannels;
    request[1] = blockFrames;
    request[2] = streamer.samplesToRequest();

    const int length = channel->sendMessage ((int) QLReWireCommand::audioRequest, request, (int) sizeof (request),
                                             replyBuffer.data(), replyCapacity);
    if (length <= 0)
    {
        juce::Logger::writeToLog ("Error on audio request");
        return;
    }

    // A short reply must not leave the previous block's samples behind its end.
    if (length < replyCapacity)
        std::memset (reinterpret_cast<std::uint8_t*> (replyBuffer.data()) + length, 0, (size_t) (replyCapacity - length));

    streamer.storeAudio (channelViews, blockFrames, numChannels);
}

// Each reply carries the id of the message it answers; flush, clearLoop, stopAndResetTransport and
// unknown types get none.
SHMMessage* QLSHMStandaloneHost::handleClientCommand (SHMMessageConnection* link, SHMMessage* message)
{
    const int id = message->messageId;
    const auto& payload = message->payload;

    switch (message->type)
    {
        case (int) QLReWireCommand::clientDisconnect:
            juce::Logger::writeToLog ("Client disconnect");
            link->reply (id, "ACK", 4);
            setConnected (false);
            break;

        case (int) QLReWireCommand::requestSampleRate:
        {
            const std::int32_t rate = streamer.sampleRate.load();
            juce::Logger::writeToLog ("Request Sample Rate");
            juce::Logger::writeToLog (juce::String (rate));
            link->reply (id, &rate, 4);
            break;
        }

        case (int) QLReWireCommand::queryStreamerValue:
        {
            const std::int32_t value = streamer.streamerValue.load();
            link->reply (id, &value, 4);
            break;
        }

        case (int) QLReWireCommand::flush:
            juce::Logger::writeToLog ("Flushing");
            streamer.flush();
            break;

        case (int) QLReWireCommand::clearLoop:
            juce::Logger::writeToLog ("Clear Loop");
            break;

        case (int) QLReWireCommand::stopAndResetTransport:
            juce::Logger::writeToLog ("Stop and Reset Transport");
            break;

        case (int) QLReWireCommand::play:
            link->reply (id, nullptr, 0);
            setPlaying (true);
            break;

        case (int) QLReWireCommand::stop:
            link->reply (id, nullptr, 0);
            setPlaying (false);
            break;

        case (int) QLReWireCommand::queryVersion:
            link->reply (id, "5.0", 3);
            break;

        case (int) QLReWireCommand::handshake:
        {
            // The version is read within the payload: a text without its zero ends there.
            const auto* text = reinterpret_cast<const char*> (payload.data());
            const auto length = payload.empty() ? 0 : strnlen (text, payload.size());
            // The array's size counts its zero, so exactly 3 characters must match: "4.6" passes,
            // "4.60" and an empty payload do not, and the sender is then told linkVersion.
            const bool matches = length == sizeof (linkVersion) - 1 && std::memcmp (text, linkVersion, length) == 0;
            if (matches)
                link->reply (id, "ok", 3);
            else
                link->reply (id, linkVersion, (int) sizeof (linkVersion));
            // A mismatch also ends a link that was connected before.
            setConnected (matches);
            break;
        }

        default:
            // An audio request reaching the device, the unused codes and anything unknown.
            break;
    }
    return message;
}

void QLSHMStandaloneHost::setConnected (bool isNowConnected)
{
    juce::Logger::writeToLog ("Connection status changed");
    juce::Logger::writeToLog (isNowConnected ? "true" : "false");
    connected.exchange (isNowConnected ? 1 : 0);
    // Signalled after the store, so that a woken loop sees the new state.
    wake.signal();
}

void QLSHMStandaloneHost::setPlaying (bool isNowPlaying)
{
    juce::Logger::writeToLog (isNowPlaying ? "Playing" : "Stopped");
    playing = isNowPlaying;
}

void QLSHMStandaloneHost::timerCallback()
{
    // A juce::Timer repeats until stopped, and one start of it stands for one restart.
    stopTimer();
    // A stop under way must not be undone by reopening the channel.
    if (stopRequest)
        return;
    signalThreadShouldExit();
    stopThread (1000);
    startHostSHM();
}
