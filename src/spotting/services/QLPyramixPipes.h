#pragma once

#include "QLJuce.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** The result codes of a pipe transaction that are not system error numbers. */
namespace pyramixpipes
{
constexpr std::uint32_t E_FAIL_CODE = 0x80004005u;
constexpr std::uint32_t E_OUTOFMEMORY_CODE = 0x8007000Eu;
constexpr int busyWaitMs = 10000;
}

/**
    A server of one interchange pipe ("pipes/" + name, a local socket of this user): one thread
    waits for clients, one thread serves each. Each message is a 32-bit little-endian length and
    that many bytes; the handler's 32-bit result is written back to the client. A zero length is
    skipped; a broken connection ends its client's thread.
*/
class CMTPipeServer
{
public:
    virtual ~CMTPipeServer();

    /** Starts serving; false when the pipe cannot be made (or is served already). */
    bool start (const juce::String& pipeName);
    void stop();
    bool isServing() const noexcept  { return listening >= 0; }

    /** The largest message accepted; a longer one ends its client's connection. */
    static constexpr std::uint32_t maxMessageSize = 4u * 1024u * 1024u;

protected:
    /** Runs on the client's thread; takes the message. */
    virtual std::int32_t onMessage (std::vector<std::uint8_t> message) = 0;

private:
    void acceptLoop();
    void serveClient (int socket);

    juce::String name;
    int listening = -1;
    std::atomic<bool> stopping { false };
    std::thread acceptor;
    std::mutex clientsLock;
    std::vector<std::thread> clientThreads;
    std::vector<int> clientSockets;
};

/** A client of a command pipe, for one command: open, transact, close. */
class PyramixPipeClient
{
public:
    ~PyramixPipeClient();

    /** Opens "pipes/" + pipeName on the computer ("." or this host's name; any other fails),
        retrying a busy peer for up to 10000 ms. */
    bool open (const juce::String& computer, const juce::String& pipeName);
    void close();

    /** Writes the length and the payload and reads the 4-byte answer: the answer, a system error
        number when the exchange fails, E_FAIL when not open or the length is 0, E_OUTOFMEMORY
        when no send buffer can be had. */
    std::uint32_t transact (const void* payload, std::uint32_t length);

private:
    std::mutex lock;
    int socket = -1;
};

/** What Pyramix answers to the hello: the project's rate and media folder. */
struct PyramixHelloAnswer
{
    std::int64_t sampleRate = 0;
    juce::String folder;

    /** Reads a command-2 message: at least 16 bytes, its size field equal to its length, the
        folder read up to the first NUL within the message. False for anything else. */
    static bool parse (const std::uint8_t* data, std::size_t size, PyramixHelloAnswer& answer);
};

/** The answer pipe's server: keeps the latest message Pyramix sent and answers 0. */
class CPyramix2ExternalDBInterchange : public CMTPipeServer
{
public:
    ~CPyramix2ExternalDBInterchange() override;

    static constexpr const char* answerPipeName = "PyramixToExternalDBInterchangePipe";
    static constexpr const char* commandPipeName = "ExternalDBToPyramixInterchangePipe";

    /** Greets Pyramix on the computer's command pipe and waits up to ten polls of 1000 ms for
        its answer. */
    bool hello (const juce::String& computer, std::int64_t& sampleRate, juce::String& folder);

    /** The greeting: size 1032, command 1, the computer name (UTF-16LE, at most 511 characters). */
    static std::vector<std::uint8_t> helloPayload (const juce::String& computerName);

    /** How long one poll waits; tests shorten it. */
    static std::atomic<int> pollIntervalMs;

protected:
    std::int32_t onMessage (std::vector<std::uint8_t> message) override;

private:
    std::mutex messageLock;
    std::condition_variable arrived;
    std::unique_ptr<std::vector<std::uint8_t>> latest;
};

/** The process-wide interchange: made on first use, its answer pipe served from then on. */
class PyramixPipeImpl
{
public:
    static PyramixPipeImpl* getInstance();
    /** Stops the server and deletes the object (application shut-down; tests). */
    static void shutdown();

    std::shared_ptr<CPyramix2ExternalDBInterchange> getInterchange() const  { return interchange; }

    /** Sends a 12-byte command; false for any other size field, or when Pyramix does not answer 0. */
    bool sendCommand (const juce::String& computer, const std::vector<std::uint8_t>& payload);
    /** Sends command 3; false when a text does not fit its 512-character field (nothing is sent)
        or Pyramix does not answer 0. */
    bool sendSpotRegion (const juce::String& computer, const juce::String& filePath, const juce::String& regionName,
                         std::int64_t startSample, std::int64_t stopSample);

    static std::vector<std::uint8_t> commandPayload (std::uint32_t command, std::uint32_t value);
    /** The 2088-byte spot record; empty when a text has 512 characters or more. */
    static std::vector<std::uint8_t> spotPayload (const juce::String& filePath, const juce::String& regionName,
                                                  std::int64_t startSample, std::int64_t stopSample);

private:
    PyramixPipeImpl();
    std::shared_ptr<CPyramix2ExternalDBInterchange> interchange;
};
