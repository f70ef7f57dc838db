#pragma once

#include "audition/output/AbstractAudioPlayerDelegate.h"

#include <memory>
#include <vector>

class SHMMessageConnection;
struct SHMMessage;

/**
    The output delegate that sends auditions to a ReWire host. It joins the shared-memory channel
    that the ReWire device creates inside the host, checks the link version, and answers the
    device's pulls of 10 channels x 1024 frames with what the player's processor rendered for the
    previous pull (so it runs one block behind); transport and the host's rate are commands on
    the same channel. The client thread "KVSHMClient" pumps the channel. Owned by the player.

    The connection is shared: the client thread drops its reference when the device goes away,
    and every sender works on a reference of its own, so the connection is deleted exactly once
    and never while a send is using it.
*/
class QLReWireOutput : public AbstractAudioPlayerDelegate,
                       private juce::Thread
{
public:
    static constexpr int numChannels = 10;
    static constexpr int blockFrames = 1024;
    static constexpr int replyBytes = numChannels * blockFrames * (int) sizeof (float);

    QLReWireOutput();
    ~QLReWireOutput() override;

    juce::String start() override;
    void close() override;
    void setSource (juce::AudioProcessor* processor) override;
    void removeSource() override;
    bool hasSource() override;
    bool isAttached() override  { return source != nullptr; }
    double getOutputSampleRate() override;
    juce::String getOutputName() override  { return "ReWire"; }

    bool isConnected() const;
    /** The channel the device creates; tests use names of their own. */
    static juce::String& channelName();

private:
    bool connectToDevice();
    SHMMessage* handleChannelMessage (SHMMessageConnection* connection, SHMMessage* message);
    std::shared_ptr<SHMMessageConnection> getConnection() const;
    void run() override;

    std::vector<float> replyBlock;
    juce::CriticalSection lock;
    std::atomic<juce::AudioProcessor*> source { nullptr };
    juce::AudioBuffer<float> renderBuffer;
    juce::MidiBuffer noMidi;
    double sampleRate = 48000.0;
    int blockSize = blockFrames;
    std::shared_ptr<SHMMessageConnection> connection;
    mutable juce::SpinLock connectionLock;   // guards the pointer itself, only for copying it
    juce::SpinLock sendLock;

    JUCE_DECLARE_NON_COPYABLE (QLReWireOutput)
};
