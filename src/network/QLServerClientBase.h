#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class ClientMessage;
class ServerMessage;

/**
    The client side of the multi-user server's request/reply protocol: ClientMessage and
    ServerMessage envelopes of server.proto over a juce::InterprocessConnection (its framing,
    magic 0xf2b49e2c), enciphered with AES when a session key is set.

    Every request carries the sending thread's id; the reply carries it back and wakes that
    thread, so one thread has one request in flight. The server may also probe the client (type
    3, answered at once with type 1) and send HTTP callbacks (type 134), which the concrete
    client handles. A message that does not decipher or parse is logged and dropped; a reply for
    no waiting thread is logged and ignored. A lost connection wakes every waiting thread with
    no reply.

    Replies arrive on the connection's own thread; requests may come from any thread.
*/
class QLServerClientBase : public juce::InterprocessConnection
{
public:
    static constexpr juce::uint32 magicNumber = 0xf2b49e2c;

    QLServerClientBase();
    ~QLServerClientBase() override;

    /** Empty: messages travel in clear. */
    void setSessionKey (const juce::String& key);
    juce::String getSessionKey() const;

    /** The message stamped with the calling thread's id, serialised and enciphered with the key
        when there is one; null for an empty message or a failure (logged). */
    std::shared_ptr<juce::MemoryBlock> sendMessage (ClientMessage& message, const juce::String& key);
    /** Sends prepared bytes; false, with errorOccurred, when not connected (1000), when the
        connection refuses them (1001) or when there are none (1002). */
    bool sendClientMessage (const std::shared_ptr<juce::MemoryBlock>& bytes);

    /** Sends the request and waits up to timeoutMs for its reply: null on a send failure, a
        time-out or a lost connection (which reports 1000 "Not Connected"). */
    std::shared_ptr<ServerMessage> request (ClientMessage& message, int timeoutMs);

    boost::signals2::signal<void (int code, const juce::String& text)> errorOccurred;
    boost::signals2::signal<void()> disconnected;

    void connectionMade() override;
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& data) override;

protected:
    virtual void handleCallback (const ServerMessage& message) = 0;

private:
    struct Pending
    {
        juce::WaitableEvent answered;
        std::shared_ptr<ServerMessage> reply;
    };

    void fail (int code, const juce::String& text, const juce::String& logLine);

    mutable juce::CriticalSection keyLock;
    juce::String sessionKey;
    juce::CriticalSection pendingLock;
    std::map<std::int64_t, std::shared_ptr<Pending>> pending;

    JUCE_DECLARE_NON_COPYABLE (QLServerClientBase)
};

/** The database and audition client: hands HTTP callbacks to its owner. */
class QLServerClient : public QLServerClientBase
{
public:
    using Callback = std::function<void (const juce::String& url, const juce::var& parameters)>;

    explicit QLServerClient (Callback callbackToUse);
    ~QLServerClient() override;

    /** Logs in with a LoginRequest; refused (null, logged) while no session key is set, so the
        password never travels in clear. */
    std::shared_ptr<ServerMessage> login (const juce::String& userName, const juce::String& password, int timeoutMs);

protected:
    void handleCallback (const ServerMessage& message) override;

private:
    Callback callback;
};

/** The update and log-upload client: ignores callbacks. */
class QLUpdateServerClient : public QLServerClientBase
{
protected:
    void handleCallback (const ServerMessage&) override {}
};
