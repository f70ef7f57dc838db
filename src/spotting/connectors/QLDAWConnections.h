#pragma once

#include "QLJuce.h"

#include "foundation/util/QLSharedInstance.h"
#include "spotting/connectors/QLDAWSpot.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace QLReaper
{
class ClientMessage;
class ServerMessage;
}

/**
    The pipe to one DAW extension ("ql_reaper", "qlnuendo_spot"): a local stream socket of this
    user with the extension framing (magic, length, payload), one QLReaper::ClientMessage per
    request and one QLReaper::ServerMessage per reply. One request is in flight at a time; its
    requester waits at most replyTimeoutMs for the reply, which the connection's receive thread
    parses and hands over.

    The reply and its signal are kept under one lock: both are cleared together before a request
    is sent, and a reply that arrives while no request waits (a late answer to a request that
    timed out) is dropped, so it can never answer the next request.
*/
class QLDAWConnection
{
public:
    static constexpr int replyTimeoutMs = 1500;
    static constexpr int receiveTimeoutMs = 1000;

    explicit QLDAWConnection (std::string pipeName);
    virtual ~QLDAWConnection();

    /** Connects when not connected; false when nobody serves the pipe. */
    bool connectPipe();
    bool isConnected() const;
    void disconnect();

    /** Empty when a reply came; else "Unable to send message" or "timed out or no message". */
    juce::String sendAndWait (const QLReaper::ClientMessage& message);
    /** The reply to the last request; null when none came. */
    std::shared_ptr<QLReaper::ServerMessage> getLastReply() const;

    /** A reply read from its payload; null when the bytes are no ServerMessage. */
    static std::shared_ptr<QLReaper::ServerMessage> parseReply (const std::uint8_t* bytes, std::size_t size);

    /** The encoded message; null (logged "unable to serialize message") when it cannot be. */
    static std::shared_ptr<juce::MemoryBlock> serialise (const QLReaper::ClientMessage& message);

protected:
    virtual void connectionMade() {}
    virtual void connectionLost() {}
    /** Logs what a parsed reply says; called on the receive thread before it is handed over. */
    virtual void logReply (const QLReaper::ServerMessage& reply)  { juce::ignoreUnused (reply); }
    virtual juce::String parseFailureText() const  { return "Unable to parse Reaper Message"; }

    /** Stops the receive thread; subclasses call it first in their destructors, so that no
        callback reaches a half-destroyed object. */
    void shutdown();

private:
    void receiveLoop (int socket);
    void handlePayload (const std::vector<std::uint8_t>& payload);

    const std::string pipeName;
    mutable std::mutex lock;
    std::condition_variable replied;
    int socket = -1;
    bool connected = false;
    std::thread receiver;
    std::atomic<bool> stopping { false };
    bool awaitingReply = false;
    bool hasReply = false;
    std::shared_ptr<QLReaper::ServerMessage> lastReply;
    std::mutex requestLock;
};

/** The link to the REAPER extension, shared by every REAPER spotter; its version check runs once
    per run and its result outlives the connection object. */
class QLReaperInterconnection : public QLDAWConnection
{
public:
    QLReaperInterconnection();
    ~QLReaperInterconnection() override;

    /** Connects when needed; true only when connected and the version check has passed. */
    bool connectToReaperPipe();
    bool checkVersion();

    /** Forgets the run's version check (tests start each case as a fresh run). */
    static void resetVersionCheck();

protected:
    void connectionMade() override;
    void connectionLost() override;
    void logReply (const QLReaper::ServerMessage& reply) override;
};

/** The link to the Nuendo/Cubase SKI plug-in, shared by every Steinberg spotter. */
class QLNuendoSKI : public QLDAWConnection
{
public:
    using SessionCallback = std::function<void (float sampleRate, int bitDepth, const juce::String& path)>;

    QLNuendoSKI();
    ~QLNuendoSKI() override;

    bool versionPassed = false;
    SessionCallback sessionCallback;

    static void resetVersionCheck();

protected:
    void connectionMade() override;
    void connectionLost() override;
    void logReply (const QLReaper::ServerMessage& reply) override;
    juce::String parseFailureText() const override  { return "Unable to parse Message"; }
};

/** The REAPER spotter ("Quillon Reaper Extension"): holds the shared REAPER link and connects
    (with the version check) when made. */
class QLReaperSpot : public QLDAWSpot
{
public:
    QLReaperSpot();
    const std::shared_ptr<QLReaperInterconnection>& getConnection() const noexcept  { return connection; }

    bool connectToReaperPipe()  { return connection->connectToReaperPipe(); }

    int spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track,
              int spotTime) override;
    bool canSpot() override  { return true; }
    /** The open project's path as the extension reports it; empty when it does not answer. */
    juce::String getSessionPath() override;
    void revealFile (const juce::String& path) override;
    /** The extension's reply to the selected-item request: an object with "src", "start" and
        "len", or void when nothing is selected or nobody answers. */
    virtual juce::var getSelectedItem();

private:
    std::shared_ptr<QLReaperInterconnection> connection;
};

/** The Nuendo/Cubase spotter ("Quillon Steinberg SKI"): holds the shared SKI link; connects only
    when asked. */
class QLNuendoSKISpotter : public QLDAWSpot
{
public:
    QLNuendoSKISpotter();
    const std::shared_ptr<QLNuendoSKI>& getConnection() const noexcept  { return connection; }

    /** Connects when needed; true only when connected and the version check has passed. */
    bool connect();

    int spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track,
              int spotTime) override;
    bool canSpot() override  { return true; }

    /** Asks the plug-in for the project's rate, depth and path and calls back with them before
        returning; calls nothing while the plug-in does not answer. */
    virtual void requestSessionPath (QLNuendoSKI::SessionCallback callback);

private:
    std::shared_ptr<QLNuendoSKI> connection;
};

/** The version handshake of the SKI plug-in (once per run). */
bool checkSkiVersion (QLNuendoSKI& connection);
