#pragma once

#include "foundation/shm/SHMConnection.h"

#include "QLJuce.h"

#include <functional>
#include <memory>
#include <vector>

/** One received message; recycled through its connection's pool. */
struct SHMMessage
{
    int32_t messageId = 0;
    int32_t type = 0;              // 0 with an id = reply; anything else belongs to the channel's user
    std::vector<uint8_t> payload;
    SHMMessage* next = nullptr;
};

/**
    The message layer of the shared-memory channel. Frames are a 12-byte header (type, message
    id, payload length; 32-bit little-endian) followed by the payload. Requests go to onReceive;
    replies (type 0 with the id of their request) are matched to the sendMessage that waits for
    that id, and a reply nobody waits for yet is kept until someone does. A frame of type 0
    without an id cannot be a reply: it is a request of code 0 and goes to onReceive.

    The user sets the callbacks right after construction, pumps run() (or isDisconnected()) and
    wait() on a thread of its own, and may call sendMessage from any thread. Once failed, a
    connection stays failed; reconnecting means building a new one.
*/
class SHMMessageConnection
{
public:
    static constexpr int requestedRingSize = 4 * 1024 * 1024;
    static constexpr int frameHeaderSize = 12;

    /** Endpoint 0 (isSecondEndpoint false) or 1; an empty name makes a unique one. */
    SHMMessageConnection (bool isSecondEndpoint, const juce::String& name, int timeoutSeconds);
    ~SHMMessageConnection();

    void* userData = nullptr;

    /** Receives a request or notification outside the lock; returns a list (linked by next) of
        messages to recycle. A message not returned now belongs to the callee. */
    std::function<SHMMessage* (SHMMessageConnection*, SHMMessage*)> onReceive;

    /** Asked while a reply is awaited, from the 31st waiting pass on; true gives up. */
    std::function<bool (SHMMessageConnection*)> isAbortRequested;

    /** Queues one frame and, when a reply is wanted (replyBuffer or replyOut given), waits for it.
        The second piece follows the payload within the same frame. Returns the reply's length
        (or the shorter count copied into replyBuffer), or -1 when no reply is wanted, the id is
        0, or the wait failed. */
    int sendMessage (int type, const void* data, int length,
                     void* replyBuffer = nullptr, int replyBufferSize = 0,
                     const int* forcedId = nullptr,
                     const void* secondPiece = nullptr, int secondLength = 0,
                     std::vector<uint8_t>* replyOut = nullptr);

    /** Sends a type-0 frame with the id, without waiting; id 0 sends nothing. */
    void reply (int messageId, const void* data, int length);

    /** Pumps the channel and dispatches what arrived; hands the reply for waitId (when not 0) to
        replyOut. Returns true when the channel has failed. */
    bool run (int waitId = 0, SHMMessage** replyOut = nullptr);

    bool isDisconnected();

    /** Waits at most 1 ms for the peer's signal. */
    void wait();

    /** Returns a message handed out by run() to the pool. */
    void recycle (SHMMessage* message);

    bool hasFailed() const noexcept  { return failed; }
    const juce::String& getName() const noexcept  { return channelName; }
    SHMConnection* getConnection() const noexcept  { return connection.get(); }

    /** The name used when none is given: process id, 0, tick count and object address mixed
        with a process-wide counter, as 32 hexadecimal digits. */
    static juce::String generateName (const void* object);

    juce::int64 outgoingBacklogLimit = 64 * 1024 * 1024;

private:
    SHMMessage* takeFromPool();
    void putInPool (SHMMessage* message);
    void appendFrame (int type, uint32_t id, const void* data, int length, const void* secondPiece, int secondLength);

    juce::String channelName;
    juce::CriticalSection lock;
    std::unique_ptr<SHMConnection> connection;
    SHMMessage* pool = nullptr;
    SHMMessage* uncollectedReplies = nullptr;
    uint32_t lastMessageId = 1;
    std::atomic<bool> failed { false };

    JUCE_DECLARE_NON_COPYABLE (SHMMessageConnection)
};
