/*
 * Answers a ReWire device's requests for audio from a block rendered in advance, and sends it
 * transport commands over the same connection. start opens the link and its client thread,
 * setSource supplies the processor to render, and run pumps messages that end up in
 * handleChannelMessage. Senders take their own reference through getConnection and skip the
 * command when there is none. Three locks divide the state: connectionLock covers the pointer,
 * sendLock the pump and some sends, and lock the source; sendLock comes before lock when both are
 * held.
 */
#include "audition/io/QLReWireOutput.h"

#include "audition/io/QLReWireCommand.h"
#include "foundation/shm/SHMMessageConnection.h"
#include "foundation/threads/ThreadPriority.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"

#include <cstring>

namespace
{
int rewireSend (SHMMessageConnection& connection, QLReWireCommand type, const void* data = nullptr, int length = 0,
                std::vector<uint8_t>* reply = nullptr)
{
    return connection.sendMessage ((int) type, data, length, nullptr, 0, nullptr, nullptr, 0, reply);
}
} // namespace

juce::String& QLReWireOutput::channelName()
{
    // Returned by reference so that the name can be replaced; connectToDevice reads it anew for
    // each connection.
    static juce::String name ("QLSimpleRewireKV");
    return name;
}

QLReWireOutput::QLReWireOutput()
    : juce::Thread ("KVSHMClient"),
      replyBlock ((size_t) (numChannels * blockFrames), 0.0f),
      renderBuffer (numChannels, blockFrames)
{
    // Clearing also sets the buffer's cleared flag, which makes the first audio reply silent.
    renderBuffer.clear();
}

QLReWireOutput::~QLReWireOutput()
{
    // The source goes while the link still exists, so that stop and flush can be sent. The thread
    // must then end before the members it uses are destroyed; -1 waits for that without a time
    // limit.
    removeSource();
    signalThreadShouldExit();
    stopThread (-1);
    const juce::SpinLock::ScopedLockType sl (connectionLock);
    connection.reset();
}

std::shared_ptr<SHMMessageConnection> QLReWireOutput::getConnection() const
{
    const juce::SpinLock::ScopedLockType sl (connectionLock);
    return connection;
}

bool QLReWireOutput::isConnected() const
{
    return getConnection() != nullptr;
}

juce::String QLReWireOutput::start()
{
    sampleRate = 48000.0;
    blockSize = blockFrames;
    renderBuffer.clear();
    return connectToDevice() ? juce::String() : juce::String ("unable to connect rewire");
}

bool QLReWireOutput::connectToDevice()
{
    // The old client thread has to end before the pointer is replaced, so that two threads never
    // pump for this object.
    signalThreadShouldExit();
    stopThread (-1);
    {
        const juce::SpinLock::ScopedLockType sl (connectionLock);
        connection.reset();
    }

    auto fresh = std::make_shared<SHMMessageConnection> (true, channelName(), 1);
    fresh->userData = this;
    fresh->onReceive = [this] (SHMMessageConnection* c, SHMMessage* m) { return handleChannelMessage (c, m); };
    fresh->isAbortRequested = [] (SHMMessageConnection*) { return false; };
    {
        const juce::SpinLock::ScopedLockType sl (connectionLock);
        // The connection is stored before the thread starts because run returns at once when it
        // finds none.
        connection = fresh;
    }
    startThread (juceThreadPriority (7));

    const char version[] = "4.6";
    std::vector<uint8_t> reply;
    // sizeof includes the terminating zero, so four bytes are sent for the three characters.
    const int length = rewireSend (*fresh, QLReWireCommand::handshake, version, (int) sizeof (version), &reply);

    juce::String problem;
    if (length < 0)
    {
        problem = "Unable to connect. Make sure a suitable host is running, and that ReWire is active.";
    }
    else
    {
        // strnlen stops at the reply's size, so an answer without a terminating zero is not read
        // past its end. An empty answer differs from "ok" and counts as incompatible.
        const auto answer = QLUTF8Text::toString ((const char*) reply.data(), (int) strnlen ((const char*) reply.data(), reply.size()));
        if (answer != "ok")
        {
            problem = "ReWire Incompatible Version - " + answer;
            juce::Logger::writeToLog ("Incompatible Versions");
        }
    }

    if (problem.isEmpty())
        return true;

    QLAlertPresenter::showMessage ("ERROR", problem);
    signalThreadShouldExit();
    stopThread (-1);
    const juce::SpinLock::ScopedLockType sl (connectionLock);
    connection.reset();
    return false;
}

void QLReWireOutput::run()
{
    while (! threadShouldExit())
    {
        auto link = getConnection();
        if (link == nullptr)
            return;

        // Only the pump itself is under sendLock, never the wait for the device's signal: a
        // sender spinning on the lock would otherwise find it free only in the instant between
        // two passes, and on a busy machine could wait for seconds.
        link->wait();
        bool gone = false;
        {
            const juce::SpinLock::ScopedLockType sl (sendLock);
            gone = link->isDisconnected();
        }
        if (gone)
        {
            // The device went away: drop the shared connection; it is deleted with the last
            // reference, which a send in progress may still hold.
            const juce::SpinLock::ScopedLockType sl (connectionLock);
            // Only the link this thread was pumping is dropped; a different one stored meanwhile
            // stays.
            if (connection == link)
                connection.reset();
            return;
        }
    }
}

SHMMessage* QLReWireOutput::handleChannelMessage (SHMMessageConnection* link, SHMMessage* message)
{
    if (message->type != (int) QLReWireCommand::audioRequest)
        return message;

    // Answer with the block rendered after the previous request, then render the next one.
    std::fill (replyBlock.begin(), replyBlock.end(), 0.0f);
    // Channels are laid out one after another: the first fills floats 0 to 1023, the second 1024
    // to 2047, and the rest of the 10240 stay zero.
    if (! renderBuffer.hasBeenCleared())
        for (int c = 0; c < 2; ++c)
            std::memcpy (replyBlock.data() + c * blockFrames, renderBuffer.getReadPointer (c), sizeof (float) * (size_t) blockFrames);
    // Replying before rendering means the device does not wait for processBlock to finish.
    link->reply (message->messageId, replyBlock.data(), replyBytes);

    const juce::ScopedLock sl (lock);
    // Holding lock through the render keeps removeSource from releasing the processor in the
    // middle of a block.
    if (auto* processor = source.load())
    {
        const juce::ScopedLock cl (processor->getCallbackLock());
        if (processor->isSuspended())
        {
            renderBuffer.clear();
        }
        else
        {
            // The processor renders the audition's two channels; the other eight stay silent.
            juce::AudioBuffer<float> stereo (renderBuffer.getArrayOfWritePointers(), 2, blockFrames);
            noMidi.clear();
            processor->processBlock (stereo, noMidi);
            // The next request copies audio only if renderBuffer is not flagged as cleared.
            renderBuffer.setNotClear();
        }
    }
    return message;
}

void QLReWireOutput::close()
{
    // Only the source and the device's session end here; the thread and the connection object
    // remain until the device goes away, a new start or destruction.
    removeSource();
    // Sent after lock is released: the client thread takes lock while it holds sendLock.
    if (auto link = getConnection())
    {
        const juce::SpinLock::ScopedLockType sl (sendLock);
        rewireSend (*link, QLReWireCommand::clientDisconnect);
    }
}

void QLReWireOutput::setSource (juce::AudioProcessor* processor)
{
    jassert (processor != nullptr);
    if (processor == nullptr)
        return;
    {
        const juce::ScopedLock sl (lock);
        // The processor is prepared before it is published in source, so the client thread cannot
        // render with an unprepared one. It gets no inputs and two outputs, at the rate last
        // stored in sampleRate.
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        source = processor;
    }
    // The command goes out after lock is released, since the client thread may need lock to finish
    // handling a message. Without a connection the source is still set.
    if (auto link = getConnection())
    {
        std::vector<uint8_t> reply;
        rewireSend (*link, QLReWireCommand::play, nullptr, 0, &reply);
    }
}

void QLReWireOutput::removeSource()
{
    if (auto link = getConnection())
    {
        std::vector<uint8_t> reply;
        rewireSend (*link, QLReWireCommand::stop, nullptr, 0, &reply);
        const juce::SpinLock::ScopedLockType sl (sendLock);
        rewireSend (*link, QLReWireCommand::flush);
    }

    const juce::ScopedLock sl (lock);
    // The exchange makes repeated calls harmless to the processor: close followed by the
    // destructor releases it once, because the second call finds null.
    if (auto* processor = source.exchange (nullptr))
        processor->releaseResources();
    // Otherwise the next request would be answered with the last block of the removed source.
    renderBuffer.clear();
}

bool QLReWireOutput::hasSource()
{
    const juce::ScopedLock sl (lock);
    return source != nullptr;
}

double QLReWireOutput::getOutputSampleRate()
{
    auto link = getConnection();
    if (link == nullptr)
        return 0.0;

    std::vector<uint8_t> reply;
    int length;
    {
        const juce::SpinLock::ScopedLockType sl (sendLock);
        length = rewireSend (*link, QLReWireCommand::requestSampleRate, nullptr, 0, &reply);
    }
    int32_t rate = 0;
    // A failed send or a reply shorter than four bytes leaves the rate at 0. The result is stored
    // because setSource prepares the processor with it, so a query affects only sources set
    // afterwards.
    if (length >= 4)
        std::memcpy (&rate, reply.data(), 4);
    sampleRate = (double) rate;
    return sampleRate;
}
