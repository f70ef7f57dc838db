/*
 * Exchanges binary messages with Pyramix over local sockets. A message travels as a 4-byte length
 * and its payload, and the receiver returns a 4-byte result code. PyramixPipeClient sends to the
 * command pipe, one connection per request, while CMTPipeServer receives on a separate answer pipe
 * with a thread per client. A hello joins both directions: it sends a greeting, then waits until
 * the server thread has stored the answer for it. PyramixPipeImpl is the single instance that
 * starts the answer server, which must be running before a hello can succeed.
 */
#include "spotting/services/QLPyramixPipes.h"

#include "platform/sockets/QLLocalSockets.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <new>

namespace
{
constexpr int pyramixTextChars = 512;

void putPyramixU64 (std::vector<std::uint8_t>& out, std::size_t offset, std::uint64_t value)
{
    // Lowest byte first whatever the machine's own byte order: 0x0102 is stored as 02 01 followed
    // by six zero bytes. The caller must have sized the buffer already.
    for (int i = 0; i < 8; ++i)
        out[offset + (std::size_t) i] = (std::uint8_t) (value >> (8 * i));
}

void putPyramixU32 (std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + (std::size_t) i] = (std::uint8_t) (value >> (8 * i));
}

/** Writes the text as UTF-16LE into a 512-character field; false when it does not fit with its NUL. */
bool putPyramixText (std::vector<std::uint8_t>& out, std::size_t offset, const juce::String& text)
{
    std::vector<std::uint16_t> units;
    for (auto c : text)
    {
        const auto code = (std::uint32_t) c;
        if (code >= 0x10000)
        {
            // Characters above 0xFFFF take two units. For 0x1F600 the remainder is 0xF600, whose
            // upper part 0x3D gives 0xD83D and whose low ten bits 0x200 give 0xDE00.
            units.push_back ((std::uint16_t) (0xD800 + ((code - 0x10000) >> 10)));
            units.push_back ((std::uint16_t) (0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else
            units.push_back ((std::uint16_t) code);
    }

    // At most 511 units fit. The NUL is not written below: it comes from the zeros the buffer was
    // filled with, so the field must not have been used before.
    if (units.size() >= (std::size_t) pyramixTextChars)
        return false;

    for (std::size_t i = 0; i < units.size(); ++i)
    {
        out[offset + 2 * i] = (std::uint8_t) (units[i] & 0xff);
        out[offset + 2 * i + 1] = (std::uint8_t) (units[i] >> 8);
    }
    return true;
}

bool isLocalComputer (const juce::String& computer)
{
    return computer == "." || computer.equalsIgnoreCase (juce::SystemStats::getComputerName());
}

std::mutex& pyramixInstanceLock()
{
    static std::mutex lock;
    return lock;
}

// Returns the pointer by reference so that callers can replace it; they hold pyramixInstanceLock
// while doing so.
PyramixPipeImpl*& pyramixInstance()
{
    static PyramixPipeImpl* instance = nullptr;
    return instance;
}
}

//==============================================================================
CMTPipeServer::~CMTPipeServer()
{
    stop();
}

bool CMTPipeServer::start (const juce::String& pipeName)
{
    // Makes a restart possible: the old threads and socket are gone before the members are reused.
    stop();
    name = "pipes/" + pipeName;
    listening = qlsock::listenOn (name.toStdString());
    if (listening < 0)
        return false;

    // The stop call above left this set, and the new accept loop would end at once if it were not
    // cleared before the thread starts.
    stopping = false;
    acceptor = std::thread ([this] { acceptLoop(); });
    return true;
}

// The order matters. The acceptor is joined first so that no client is added afterwards, then the
// sockets are shut down to wake blocked readers, and only after those threads have ended are the
// sockets closed. It must not be called from a client thread, which would then join itself.
void CMTPipeServer::stop()
{
    stopping = true;
    if (acceptor.joinable())
        acceptor.join();

    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> held (clientsLock);
        for (int client : clientSockets)
            ::shutdown (client, SHUT_RDWR);
        // Taken out under the lock and joined outside it, so the lock is not held while waiting
        // for the threads.
        threads.swap (clientThreads);
    }
    for (auto& thread : threads)
        thread.join();

    {
        const std::lock_guard<std::mutex> held (clientsLock);
        for (int client : clientSockets)
            qlsock::closeSocket (client);
        clientSockets.clear();
    }

    if (listening >= 0)
    {
        qlsock::closeSocket (listening);
        qlsock::removeSocketFile (name.toStdString());
        listening = -1;
    }
}

void CMTPipeServer::acceptLoop()
{
    while (! stopping)
    {
        // The wait is limited so that the loop can look at the stop flag again; a negative result
        // simply starts another round.
        const int client = qlsock::acceptPeer (listening, 200);
        if (client < 0)
            continue;

        const std::lock_guard<std::mutex> held (clientsLock);
        clientSockets.push_back (client);
        clientThreads.emplace_back ([this, client] { serveClient (client); });
    }
}

void CMTPipeServer::serveClient (int client)
{
    while (! stopping)
    {
        std::uint8_t header[4];
        // A client may stay idle between messages, so the header is read without a time limit; the
        // shutdown in stop ends a pending read. Once a header has come, the body has a limit of
        // 10000.
        if (qlsock::readExactly (client, header, sizeof (header), -1) != qlsock::ReadResult::ok)
            break;

        const auto length = qlsock::getU32 (header);
        // An empty message is skipped and gets no result code.
        if (length == 0)
            continue;
        // Tested before the buffer is allocated, so an oversized length ends the connection rather
        // than claiming the memory.
        if (length > maxMessageSize)
            break;

        std::vector<std::uint8_t> message (length);
        if (qlsock::readExactly (client, message.data(), length, 10000) != qlsock::ReadResult::ok)
            break;

        // The sender gets its result only after the handler returns, so a slow handler keeps it
        // waiting.
        const auto result = onMessage (std::move (message));
        std::vector<std::uint8_t> answer;
        qlsock::putU32 (answer, (std::uint32_t) result);
        if (! qlsock::writeAll (client, answer.data(), answer.size()))
            break;
    }

    // The socket stays open (and counted) until stop closes it, so its number is never reused
    // while stop may still shut it down.
    ::shutdown (client, SHUT_RDWR);
}

//==============================================================================
PyramixPipeClient::~PyramixPipeClient()
{
    close();
}

bool PyramixPipeClient::open (const juce::String& computer, const juce::String& pipeName)
{
    close();
    if (! isLocalComputer (computer))
    {
        // Set by hand because no system call has failed here; callers can read errno as after a
        // failed connect.
        errno = EHOSTUNREACH;
        return false;
    }

    // A steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (pyramixpipes::busyWaitMs);
    for (;;)
    {
        const int peer = qlsock::connectTo (("pipes/" + pipeName).toStdString());
        if (peer >= 0)
        {
            // Locked only to store the finished connection, not during the retries.
            const std::lock_guard<std::mutex> held (lock);
            socket = peer;
            return true;
        }

        // Only a busy listener is waited for; a pipe nobody serves fails at once.
        if (errno != EAGAIN || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

void PyramixPipeClient::close()
{
    // The same lock covers a whole transact, so closing waits for a running exchange instead of
    // pulling the socket away from it.
    const std::lock_guard<std::mutex> held (lock);
    qlsock::closeSocket (socket);
    socket = -1;
}

// Returns the peer's own result code when one arrives, otherwise a local error code or errno value
// in the same number. Zero is what the senders below count as success. The lock spans write and
// read, so concurrent callers cannot take each other's answers.
std::uint32_t PyramixPipeClient::transact (const void* payload, std::uint32_t length)
{
    const std::lock_guard<std::mutex> held (lock);
    if (socket < 0 || length == 0)
        return pyramixpipes::E_FAIL_CODE;

    std::vector<std::uint8_t> buffer;
    try
    {
        // Reserving the full frame puts the allocation inside the try block; the appends below
        // then fit without growing. A 12-byte command needs 16 bytes.
        buffer.reserve (4 + (std::size_t) length);
    }
    catch (const std::bad_alloc&)
    {
        return pyramixpipes::E_OUTOFMEMORY_CODE;
    }

    qlsock::putU32 (buffer, length);
    buffer.insert (buffer.end(), static_cast<const std::uint8_t*> (payload), static_cast<const std::uint8_t*> (payload) + length);

    // Cleared so that an old error is not reported for this write; a failure that sets no errno is
    // returned as EPIPE.
    errno = 0;
    if (! qlsock::writeAll (socket, buffer.data(), buffer.size()))
        return errno != 0 ? (std::uint32_t) errno : (std::uint32_t) EPIPE;

    std::uint8_t answer[4];
    const auto read = qlsock::readExactly (socket, answer, sizeof (answer), pyramixpipes::busyWaitMs);
    if (read == qlsock::ReadResult::timedOut)
        return (std::uint32_t) ETIMEDOUT;
    if (read == qlsock::ReadResult::closed)
        return (std::uint32_t) EPIPE;
    return qlsock::getU32 (answer);
}

//==============================================================================
bool PyramixHelloAnswer::parse (const std::uint8_t* data, std::size_t size, PyramixHelloAnswer& answer)
{
    // The size test comes first because the later ones read from the data. The length stated in
    // the message must equal the bytes received, and its second field must be 2. On failure the
    // answer is left untouched.
    if (data == nullptr || size < 16 || qlsock::getU32 (data) != size || qlsock::getU32 (data + 4) != 2)
        return false;

    std::uint64_t rate = 0;
    // Lowest byte first: 80 BB followed by six zeros gives 0xBB80, which is 48000.
    for (int i = 0; i < 8; ++i)
        rate |= (std::uint64_t) data[8 + i] << (8 * i);
    answer.sampleRate = (std::int64_t) rate;

    std::vector<juce::juce_wchar> characters;
    // The text ends at a NUL or at the end of the data; an odd last byte is ignored.
    for (std::size_t offset = 16; offset + 1 < size; offset += 2)
    {
        const auto unit = (std::uint32_t) (data[offset] | (data[offset + 1] << 8));
        if (unit == 0)
            break;

        if (unit >= 0xD800 && unit <= 0xDBFF && offset + 3 < size)
        {
            const auto low = (std::uint32_t) (data[offset + 2] | (data[offset + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                // Rebuilds a pair into one character: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The extra step of 2, with the loop's own, passes both units.
                characters.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                offset += 2;
                continue;
            }
        }
        // A lone surrogate is no character; it becomes the replacement character.
        characters.push_back ((unit >= 0xD800 && unit <= 0xDFFF) ? (juce::juce_wchar) 0xFFFD : (juce::juce_wchar) unit);
    }

    juce::String folder;
    for (auto c : characters)
        folder += juce::String::charToString (c);
    answer.folder = folder;
    return true;
}

//==============================================================================
std::atomic<int> CPyramix2ExternalDBInterchange::pollIntervalMs { 1000 };

CPyramix2ExternalDBInterchange::~CPyramix2ExternalDBInterchange()
{
    // The server threads deliver into this class's members, so they have to be joined before those
    // members are destroyed; the base destructor would be too late.
    stop();
}

std::int32_t CPyramix2ExternalDBInterchange::onMessage (std::vector<std::uint8_t> message)
{
    {
        const std::lock_guard<std::mutex> held (messageLock);
        // Only the newest message is kept; one that nobody has taken is dropped.
        latest = std::make_unique<std::vector<std::uint8_t>> (std::move (message));
    }
    arrived.notify_all();
    return 0;
}

std::vector<std::uint8_t> CPyramix2ExternalDBInterchange::helloPayload (const juce::String& computerName)
{
    // The size is two 4-byte fields plus 512 units of 2 bytes: 8 + 1024 = 1032.
    std::vector<std::uint8_t> payload (1032, 0);
    putPyramixU32 (payload, 0, 1032);
    putPyramixU32 (payload, 4, 1);
    // Cut to 511 characters to leave room for the NUL.
    putPyramixText (payload, 8, computerName.substring (0, pyramixTextChars - 1));
    return payload;
}

bool CPyramix2ExternalDBInterchange::hello (const juce::String& computer, std::int64_t& sampleRate, juce::String& folder)
{
    PyramixPipeClient client;
    if (! client.open (computer, commandPipeName))
        return false;

    const auto payload = helloPayload (juce::SystemStats::getComputerName());
    {
        const std::lock_guard<std::mutex> held (messageLock);
        // Cleared before sending, since the answer may come in before transact returns. Clearing
        // later could lose it, and not clearing could take an old message for the new answer.
        latest.reset();
    }
    // The result code is not used: success is judged by the message on the answer pipe.
    client.transact (payload.data(), (std::uint32_t) payload.size());

    // The answer arrives on the server's client thread; it is taken here as a copy, under the
    // lock, so a later message cannot replace it while it is read.
    std::unique_ptr<std::vector<std::uint8_t>> message;
    {
        std::unique_lock<std::mutex> held (messageLock);
        // Ten waits of the poll interval, about 10 seconds at the default 1000 ms. An arriving
        // message ends the wait early, and the interval is read anew for each round.
        for (int poll = 0; poll < 10 && latest == nullptr; ++poll)
            arrived.wait_for (held, std::chrono::milliseconds (pollIntervalMs.load()), [this] { return latest != nullptr; });
        message = std::move (latest);
    }

    if (message == nullptr)
        return false;

    PyramixHelloAnswer answer;
    if (! PyramixHelloAnswer::parse (message->data(), message->size(), answer))
        return false;

    // The caller's variables change only once the answer has been parsed; a failed hello leaves
    // them as they were.
    sampleRate = answer.sampleRate;
    folder = answer.folder;
    return true;
}

//==============================================================================
PyramixPipeImpl::PyramixPipeImpl() : interchange (std::make_shared<CPyramix2ExternalDBInterchange>())
{
    // A failure is only logged: commands and spots can still be sent, but a hello gets no answer
    // through this server.
    if (! interchange->start (CPyramix2ExternalDBInterchange::answerPipeName))
        juce::Logger::writeToLog ("Unable to serve the Pyramix answer pipe");
}

PyramixPipeImpl* PyramixPipeImpl::getInstance()
{
    // Catches a constructor that leads back here on the same thread, which would lock a mutex it
    // already holds. Being per thread, it leaves other threads to wait on the lock for the
    // finished instance.
    static thread_local bool creating = false;
    if (creating)
    {
        jassertfalse;
        return nullptr;
    }

    const std::lock_guard<std::mutex> held (pyramixInstanceLock());
    if (pyramixInstance() == nullptr)
    {
        creating = true;
        pyramixInstance() = new PyramixPipeImpl();
        creating = false;
    }
    return pyramixInstance();
}

// Pointers obtained from getInstance are invalid afterwards; a later getInstance call builds a new
// instance. Calling it with no instance does nothing.
void PyramixPipeImpl::shutdown()
{
    const std::lock_guard<std::mutex> held (pyramixInstanceLock());
    delete pyramixInstance();
    pyramixInstance() = nullptr;
}

std::vector<std::uint8_t> PyramixPipeImpl::commandPayload (std::uint32_t command, std::uint32_t value)
{
    std::vector<std::uint8_t> payload (12, 0);
    putPyramixU32 (payload, 0, 12);
    putPyramixU32 (payload, 4, command);
    putPyramixU32 (payload, 8, value);
    return payload;
}

std::vector<std::uint8_t> PyramixPipeImpl::spotPayload (const juce::String& filePath, const juce::String& regionName,
                                                        std::int64_t startSample, std::int64_t stopSample)
{
    // The path field starts at 8 and the region name at 8 + 1024 = 1032. The sample positions
    // follow at 2056 and 2064, and the last 16 bytes stay zero.
    std::vector<std::uint8_t> payload (2088, 0);
    putPyramixU32 (payload, 0, 2088);
    putPyramixU32 (payload, 4, 3);
    // An empty vector tells sendSpotRegion that a text was too long; neither text is ever cut
    // short.
    if (! putPyramixText (payload, 8, filePath) || ! putPyramixText (payload, 1032, regionName))
        return {};
    putPyramixU64 (payload, 2056, (std::uint64_t) startSample);
    putPyramixU64 (payload, 2064, (std::uint64_t) stopSample);
    return payload;
}

bool PyramixPipeImpl::sendCommand (const juce::String& computer, const std::vector<std::uint8_t>& payload)
{
    // The length is tested before the first field is read, which keeps an empty payload from being
    // dereferenced.
    if (payload.size() != 12 || qlsock::getU32 (payload.data()) != 12)
        return false;

    PyramixPipeClient client;
    if (! client.open (computer, CPyramix2ExternalDBInterchange::commandPipeName))
        return false;
    return client.transact (payload.data(), 12) == 0;
}

bool PyramixPipeImpl::sendSpotRegion (const juce::String& computer, const juce::String& filePath,
                                      const juce::String& regionName, std::int64_t startSample, std::int64_t stopSample)
{
    const auto payload = spotPayload (filePath, regionName, startSample, stopSample);
    if (payload.empty())
        return false;

    PyramixPipeClient client;
    if (! client.open (computer, CPyramix2ExternalDBInterchange::commandPipeName))
        return false;
    // True only for a result of 0; refusals, timeouts and connection errors all look alike to the
    // caller.
    return client.transact (payload.data(), (std::uint32_t) payload.size()) == 0;
}
