#pragma once

#include "QLJuce.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** The result codes of the pipes: Windows' codes, which the callers were written against. */
namespace pyramixpipes
{
constexpr std::uint32_t E_FAIL_CODE = 0x80004005u;
constexpr std::uint32_t E_NOTIMPL_CODE = 0x80004001u;
constexpr std::uint32_t E_OUTOFMEMORY_CODE = 0x8007000Eu;
constexpr std::uint32_t ERROR_FILE_NOT_FOUND_CODE = 2;
constexpr std::uint32_t ERROR_ACCESS_DENIED_CODE = 5;
constexpr std::uint32_t ERROR_BAD_NETPATH_CODE = 53;
constexpr std::uint32_t ERROR_BROKEN_PIPE_CODE = 109;
constexpr std::uint32_t ERROR_SEM_TIMEOUT_CODE = 121;
constexpr std::uint32_t ERROR_PIPE_BUSY_CODE = 231;
/** How long a client waits for a busy pipe, and a pipe's default time-out. */
constexpr int busyWaitMs = 10000;
/** The largest message a server accepts; a longer announced length ends that client's instance. */
constexpr std::uint32_t maxMessageSize = 16u * 1024u * 1024u;
/** The most clients a server serves at once (Pyramix is one); a client past that is closed. */
constexpr std::size_t maxInstances = 16;
/** A client gives its send buffer back after a transaction that grew it above this. */
constexpr std::uint32_t keptBufferCapacity = 0x100000u;

/** The local socket that stands for a pipe path "\\<computer>\pipe\<name>" (or a bare name):
    "pipes/<name>". 0 when the computer is this one ("." or its name), else ERROR_BAD_NETPATH. */
std::uint32_t socketNameForPipe (const juce::String& pipePath, std::string& socketName);
}

/** A received payload, owned by whoever holds it. */
struct CPipeMessage
{
    std::vector<std::uint8_t> bytes;

    const std::uint8_t* data() const noexcept  { return bytes.data(); }
    std::uint32_t size() const noexcept  { return (std::uint32_t) bytes.size(); }
};

/** One connected client of a server: its instance thread and its pipe (a connected socket). */
struct CInstanceThreadData
{
    std::thread thread;
    int pipe = -1;
};

/**
    The connected clients of a server, each change under the list's own lock. An instance
    removes itself when its client goes; CloseAll ends the others. Every instance thread is
    joined before CloseAll returns, so none outlives the server that owns the list.
*/
class CInstanceThreadList
{
public:
    ~CInstanceThreadList();

    /** Starts the instance thread and adds its record under the lock, so the record is in the
        list before the thread can remove it. False when the thread cannot be started. */
    bool Add (int pipe, std::function<void()> instanceBody);
    /** Unlinks the pipe's record, shuts the pipe down and closes it; its thread (the caller) is
        joined later. Nothing happens when no record has that pipe. */
    void Remove (int pipe);
    /** Closes every instance's pipe and joins its thread, one record at a time (the lock is held
        only to unlink it, so an ending instance can still remove itself). */
    void CloseAll();
    /** Joins the threads of instances that removed themselves. */
    void ReapFinished();

    std::size_t size() const;

private:
    mutable std::mutex lock;
    std::vector<std::unique_ptr<CInstanceThreadData>> records;
    std::vector<std::thread> finished;
};

/**
    A multi-instance server of one interchange pipe: a listener thread accepts clients (this
    user's only: the pipe is a 0600 socket in the user's 0700 folder and each peer's uid is
    checked) and one instance thread serves each, at most maxInstances at once. A request is a
    32-bit little-endian length N and N bytes, however many reads they take; OnMessage gets the
    payload and its result is the 4-byte reply. The payload's buffer grows with the bytes that
    arrive, so an announced length costs nothing until it is sent. A length of 0 is skipped
    without a reply; a length above maxMessageSize, a message cut short (never handed on), a
    broken connection or a failed reply ends that instance only.
*/
class CMTPipeServer
{
public:
    CMTPipeServer();
    /** Subclasses call Cleanup in their own destructor, before their OnMessage goes. */
    virtual ~CMTPipeServer();

    /** Serves the pipe ("\\.\pipe\<name>" or the bare name). False when it is served already
        or the socket, the stop event or the listener cannot be made. */
    bool Start (const juce::String& pipeName);
    /** Runs on an instance thread, possibly on several at once; takes the message. The base
        answers E_NOTIMPL. */
    virtual std::uint32_t OnMessage (std::unique_ptr<CPipeMessage> message);
    /** Ends the listener (its stop event wakes it), then closes every connected instance and
        waits for its thread. */
    void Stop();
    /** Stop, and the stop event closed; the destructor calls it. */
    void Cleanup();

    bool isServing() const noexcept  { return listening >= 0; }
    std::size_t getNumInstances() const  { return instances.size(); }

private:
    void ListenThread();
    void InstanceThread (int pipe);

    std::string name;
    std::thread listener;
    int stopEvent = -1;
    int listening = -1;
    CInstanceThreadList instances;
};

/** A client of a pipe: connect, one or more transactions, close. Transactions are serialised by
    the client's lock, so one client may be shared by threads. */
class CMTPipeClient
{
public:
    CMTPipeClient() = default;
    ~CMTPipeClient();

    /** Connects to "\\<computer>\pipe\<name>" (or a bare name on this computer), waiting up to
        10000 ms while the pipe is busy. False with GetLastError: ERROR_BAD_NETPATH for another
        computer, ERROR_FILE_NOT_FOUND when nobody serves it, ERROR_ACCESS_DENIED for a server of
        another user, ERROR_PIPE_BUSY when the wait ran out. */
    bool Connect (const juce::String& pipeName);
    /** Sends the length and the bytes and reads a reply of up to 4 bytes (missing bytes 0): the
        reply; E_FAIL when not connected or given no bytes; E_OUTOFMEMORY when no send buffer can
        be had; ERROR_BROKEN_PIPE or ERROR_SEM_TIMEOUT when the exchange fails. */
    std::uint32_t Transact (const void* bytes, std::uint32_t length);
    /** Frees the send buffer and closes the pipe. */
    void Close();

    std::uint32_t GetLastError() const noexcept  { return lastError; }
    bool isConnected() const;
    /** The send buffer's size, kept between transactions up to 1 MiB. */
    std::uint32_t getBufferCapacity() const;

private:
    mutable std::mutex lock;
    int pipe = -1;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint32_t capacity = 0;
    std::uint32_t lastError = 0;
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

    /** The command pipe's path on a computer ("." for this one). */
    static juce::String commandPipePath (const juce::String& computer);

    /** Greets Pyramix on the computer's command pipe and waits up to ten polls of 1000 ms for
        its answer. */
    bool hello (const juce::String& computer, std::int64_t& sampleRate, juce::String& folder);

    /** The greeting: size 1032, command 1, the computer name (UTF-16LE, at most 511 characters). */
    static std::vector<std::uint8_t> helloPayload (const juce::String& computerName);

    /** How long one poll waits; tests shorten it. */
    static std::atomic<int> pollIntervalMs;

    std::uint32_t OnMessage (std::unique_ptr<CPipeMessage> message) override;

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
