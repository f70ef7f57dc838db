#pragma once

#include "QLJuce.h"

#include <boost/signals2/signal.hpp>

#include <atomic>
#include <memory>
#include <vector>

class SHMMessageConnection;
struct SHMMessage;
class Streamer;

/**
    The device end of the ReWire link: the thread "KVSHM" opens the shared-memory channel
    "QLSimpleRewireKV" as end 0, answers the main program's numbered commands and, while the main
    program plays, pulls 10 x 1024 blocks into the streamer. A servicing failure ends the thread
    and fires the restart signal; the owner connects it to the timer, whose callback (on the
    device's message thread) reopens the channel about 10 ms later.

    The streamer is not owned and must outlive the host.
*/
class QLSHMStandaloneHost : private juce::Thread,
                            private juce::Timer
{
public:
    static constexpr int numChannels = 10;
    static constexpr int blockFrames = 1024;
    static constexpr int replyCapacity = numChannels * blockFrames * (int) sizeof (float);

    explicit QLSHMStandaloneHost (Streamer& streamer);
    ~QLSHMStandaloneHost() override;

    /** (Re)opens the device end and starts the thread. */
    void startHostSHM();

    bool isConnected() const noexcept  { return connected.load() != 0; }
    bool isPlaying() const noexcept    { return playing.load(); }

    /** The channel's name; tests use names of their own. */
    static juce::String& channelName();

    /** Fired on the link thread when servicing fails. */
    boost::signals2::signal<void()> restartSignal;

    /** Starts the restart timer (the owner connects the restart signal to it). */
    void startRestartTimer (int intervalMs)  { startTimer (intervalMs); }

    /** The channel file of the current end; empty while there is none. */
    std::string channelFilePath() const;

    /** The channel's receive callback: answers one command of the main program on the channel
        it came from; returns the message to the channel for reuse. */
    SHMMessage* handleClientCommand (SHMMessageConnection* channel, SHMMessage* message);

private:
    void run() override;
    void timerCallback() override;

    void setConnected (bool isNowConnected);
    void setPlaying (bool isNowPlaying);
    void requestAudio();

    Streamer& streamer;
    std::unique_ptr<SHMMessageConnection> channel;
    mutable juce::CriticalSection channelLock;   // guards replacing the end, never the pumping
    std::atomic<int> connected { 0 };
    std::atomic<bool> stopRequest { false };
    std::atomic<bool> playing { false };
    juce::WaitableEvent wake;
    std::vector<float> replyBuffer;
    const float* channelViews[numChannels] {};
    std::int32_t request[3] {};

    JUCE_DECLARE_NON_COPYABLE (QLSHMStandaloneHost)
};
