/*
 * Carries named-pipe style messages over local sockets: a client sends a length-prefixed message
 * and waits for a 32-bit result, and a server runs one thread per connected peer. A hello needs
 * both sides, because the request goes out on the command pipe while the answer comes back as a
 * separate message on the answer pipe, where an instance thread stores it and wakes the caller.
 * The singleton therefore starts serving the answer pipe when it is built. Commands and spots use
 * only the client, on a new connection each time.
 */
#include "spotting/connectors/QLPyramixPipes.h"

#include "platform/sockets/QLLocalSockets.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

namespace
{
// Counts UTF-16 units including the NUL, so a field takes 1024 bytes; a text at offset 8 ends
// where the next field starts, at 1032.
constexpr int pyramixTextChars = 512;

void putPyramixU64 (std::vector<std::uint8_t>& out, std::size_t offset, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[offset + (std::size_t) i] = (std::uint8_t) (value >> (8 * i));
}

// Shifting gives little-endian bytes whatever the machine's own order: 1032 (0x408) becomes 08 04
// 00 00. The vector must already reach past the offset, since nothing here grows it.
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
            // Characters past 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits give 0xD83D and whose low ten bits give 0xDE00.
            units.push_back ((std::uint16_t) (0xD800 + ((code - 0x10000) >> 10)));
            units.push_back ((std::uint16_t) (0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else
            units.push_back ((std::uint16_t) code);
    }

    // The limit counts units, not characters: 511 plain letters fit, but 256 characters that each
    // need a pair make 512 units and do not. Nothing has been written at this point.
    if (units.size() >= (std::size_t) pyramixTextChars)
        return false;

    // No NUL is written; the callers pass zero-filled records, and the check above leaves at least
    // one unit of the field untouched.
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

// Gives a reference to the pointer so that callers can replace it; hold pyramixInstanceLock while
// using it.
PyramixPipeImpl*& pyramixInstance()
{
    static PyramixPipeImpl* instance = nullptr;
    return instance;
}
}

//==============================================================================
std::uint32_t pyramixpipes::socketNameForPipe (const juce::String& pipePath, std::string& socketName)
{
    // A text without the leading double backslash is taken as the bare pipe name. For
    // "\\.\pipe\Foo" the computer is ".", the rest is "\pipe\Foo", and dropping its first 6
    // characters leaves "Foo", giving the socket name "pipes/Foo".
    auto leaf = pipePath;
    if (pipePath.startsWith ("\\\\"))
    {
        const auto computer = pipePath.substring (2).upToFirstOccurrenceOf ("\\", false, false);
        const auto rest = pipePath.substring (2 + computer.length());
        if (! isLocalComputer (computer))
            return ERROR_BAD_NETPATH_CODE;
        if (! rest.startsWithIgnoreCase ("\\pipe\\"))
            return ERROR_BAD_NETPATH_CODE;
        leaf = rest.substring (6);
    }

    // Separators are refused so that the name stays a single entry directly under "pipes". On any
    // failure socketName keeps its previous content.
    if (leaf.isEmpty() || leaf.containsAnyOf ("/\\"))
        return ERROR_FILE_NOT_FOUND_CODE;
    socketName = ("pipes/" + leaf).toStdString();
    return 0;
}

//==============================================================================
CInstanceThreadList::~CInstanceThreadList()
{
    CloseAll();
}

// The lock is held from before the thread starts until its record is stored. An instance that ends
// at once has to wait in Remove; otherwise it would find no record, and a dead one would be stored
// after it. On false the socket still belongs to the caller.
bool CInstanceThreadList::Add (int pipe, std::function<void()> instanceBody)
{
    const std::lock_guard<std::mutex> held (lock);
    auto record = std::make_unique<CInstanceThreadData>();
    record->pipe = pipe;
    try
    {
        record->thread = std::thread (std::move (instanceBody));
    }
    catch (const std::system_error&)
    {
        return false;
    }
    records.push_back (std::move (record));
    return true;
}

void CInstanceThreadList::Remove (int pipe)
{
    const std::lock_guard<std::mutex> held (lock);
    for (auto it = records.begin(); it != records.end(); ++it)
    {
        if ((*it)->pipe != pipe)
            continue;

        ::shutdown (pipe, SHUT_RDWR);
        // Closing and erasing happen under one lock: after the close the system may give the same
        // number to the next accepted client, and two records with one number could not be told
        // apart.
        qlsock::closeSocket (pipe);
        // The caller is this record's thread: it cannot join itself, so it is joined later.
        finished.push_back (std::move ((*it)->thread));
        records.erase (it);
        return;
    }
}

// Ends every instance and waits for it. Call it only when nothing can add instances any more, and
// not from an instance thread, which would have to join itself.
void CInstanceThreadList::CloseAll()
{
    for (;;)
    {
        std::unique_ptr<CInstanceThreadData> record;
        {
            // The lock covers only taking the record out. Joining while holding it would deadlock,
            // because the ending instance needs the same lock in Remove.
            const std::lock_guard<std::mutex> held (lock);
            if (records.empty())
                break;
            record = std::move (records.front());
            records.erase (records.begin());
        }

        // Shutting the socket down ends the instance's read at once; its thread then finds no
        // record to remove and ends.
        ::shutdown (record->pipe, SHUT_RDWR);
        if (record->thread.joinable())
            record->thread.join();
        // Closed after the join, so the number cannot be reused while the instance thread might
        // still read from it.
        qlsock::closeSocket (record->pipe);
    }
    // Picks up threads that removed their own record before the loop reached it.
    ReapFinished();
}

void CInstanceThreadList::ReapFinished()
{
    // The handles are swapped out under the lock and joined after its release, so other instances
    // can still remove themselves meanwhile.
    std::vector<std::thread> ended;
    {
        const std::lock_guard<std::mutex> held (lock);
        ended.swap (finished);
    }
    // A thread cannot join itself, so if the caller is among the ended threads it is detached
    // instead.
    for (auto& thread : ended)
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else if (thread.joinable())
            thread.detach();
}

std::size_t CInstanceThreadList::size() const
{
    const std::lock_guard<std::mutex> held (lock);
    return records.size();
}

//==============================================================================
CMTPipeServer::CMTPipeServer() = default;

CMTPipeServer::~CMTPipeServer()
{
    Cleanup();
}

// The default refuses: the message is destroyed and the code goes back to the peer as its reply. A
// derived server overrides this, and the call comes on an instance thread.
std::uint32_t CMTPipeServer::OnMessage (std::unique_ptr<CPipeMessage>)
{
    return pyramixpipes::E_NOTIMPL_CODE;
}

bool CMTPipeServer::Start (const juce::String& pipeName)
{
    // Must precede the next line, because Stop removes the old socket file by the name that is
    // about to be overwritten.
    Stop();
    if (pyramixpipes::socketNameForPipe (pipeName, name) != 0)
        return false;

    listening = qlsock::listenOn (name);
    if (listening < 0)
        return false;

    // The event outlives Stop and is reused by a later Start; only Cleanup closes it.
    if (stopEvent < 0)
        stopEvent = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopEvent < 0)
    {
        qlsock::closeSocket (listening);
        qlsock::removeSocketFile (name);
        listening = -1;
        return false;
    }

    // A stop signal left in the event would end the new listener at once. Reading resets the
    // counter, and the non-blocking descriptor then fails the next read, which ends the loop.
    std::uint64_t drained = 0;
    while (::read (stopEvent, &drained, sizeof (drained)) > 0) {}

    try
    {
        listener = std::thread ([this] { ListenThread(); });
    }
    catch (const std::system_error&)
    {
        qlsock::closeSocket (listening);
        qlsock::removeSocketFile (name);
        listening = -1;
        return false;
    }
    return true;
}

// The order matters: the listener is joined first, so no client can be added while the instances
// are closed. Calling it on a stopped server does nothing harmful, since each step checks for
// something to undo.
void CMTPipeServer::Stop()
{
    if (listener.joinable())
    {
        const std::uint64_t one = 1;
        // The listener polls without a timeout; this write is what wakes it.
        [[maybe_unused]] const auto written = ::write (stopEvent, &one, sizeof (one));
        listener.join();
    }

    if (listening >= 0)
    {
        qlsock::closeSocket (listening);
        qlsock::removeSocketFile (name);
        listening = -1;
    }

    instances.CloseAll();
}

// The event may be closed only after Stop has joined the listener that polls it.
void CMTPipeServer::Cleanup()
{
    Stop();
    if (stopEvent >= 0)
    {
        ::close (stopEvent);
        stopEvent = -1;
    }
}

void CMTPipeServer::ListenThread()
{
    for (;;)
    {
        pollfd waits[2] = { { stopEvent, POLLIN, 0 }, { listening, POLLIN, 0 } };
        const int ready = ::poll (waits, 2, -1);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the listening socket, so a stop wins over a client that is waiting to be
        // accepted.
        if ((waits[0].revents & POLLIN) != 0)
            return;
        if ((waits[1].revents & (POLLERR | POLLNVAL)) != 0)
            return;
        if ((waits[1].revents & POLLIN) == 0)
            continue;

        // Joins instances that ended since the last client came, so their thread handles do not
        // pile up while the server runs.
        instances.ReapFinished();

        // Peers of another user are closed by the accept; nothing waits for them.
        const int pipe = qlsock::acceptPeer (listening, 0);
        if (pipe < 0)
            continue;

        // Each instance holds a thread and its message: past the bound, a client is turned away.
        if (instances.size() >= pyramixpipes::maxInstances)
        {
            qlsock::closeSocket (pipe);
            continue;
        }

        // From here the list owns the socket; only when Add fails is it closed here.
        if (! instances.Add (pipe, [this, pipe] { InstanceThread (pipe); }))
            qlsock::closeSocket (pipe);
    }
}

// Serves one peer: a 4-byte length, that many bytes, then a 4-byte result, repeated until the peer
// leaves, breaks the framing or Stop shuts the socket down. Each message is answered before the
// next is read.
void CMTPipeServer::InstanceThread (int pipe)
{
    for (;;)
    {
        std::uint8_t head[4];
        if (qlsock::readExactly (pipe, head, sizeof (head), -1) != qlsock::ReadResult::ok)
            break;

        const auto length = qlsock::getU32 (head);
        // An empty message is skipped without reaching OnMessage and gets no reply.
        if (length == 0)
            continue;
        // Checked before anything is allocated. The connection ends, because the unread bytes
        // would otherwise be taken for the next length.
        if (length > pyramixpipes::maxMessageSize)
            break;

        // The buffer grows with what arrives, at most doubling: a peer that announces much and
        // sends little holds little.
        auto message = std::make_unique<CPipeMessage>();
        std::uint32_t got = 0;
        try
        {
            while (got < length)
            {
                // The time limit applies to each wait, not to the whole message, so a slow peer
                // that keeps sending is not cut off.
                if (! qlsock::waitReadable (pipe, pyramixpipes::busyWaitMs))
                    break;
                // For a 2088-byte message the first read has room for all of it; if 1000 bytes
                // arrive, the next has room for 1088. It never reaches past the announced length,
                // so the following message stays in the socket.
                const auto room = std::min<std::size_t> (length - got, std::max<std::size_t> (got, 64 * 1024));
                message->bytes.resize (got + room);
                const auto read = ::recv (pipe, message->bytes.data() + got, room, 0);
                if (read < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                if (read <= 0)
                    break;
                got += (std::uint32_t) read;
                // Trims the unused room, so the size equals the bytes received, which parsers
                // compare with the record's own size field.
                message->bytes.resize (got);
            }
        }
        catch (const std::bad_alloc&)
        {
            break;
        }

        // A message cut short is dropped together with its connection; OnMessage sees only
        // complete ones.
        if (got < length)
            break;

        const auto result = OnMessage (std::move (message));
        std::vector<std::uint8_t> reply;
        qlsock::putU32 (reply, result);
        if (! qlsock::writeAll (pipe, reply.data(), reply.size()))
            break;
    }

    // Each way out of the loop ends here, so the socket is closed once: by Remove, or by CloseAll
    // when that has already taken the record.
    instances.Remove (pipe);
}

//==============================================================================
CMTPipeClient::~CMTPipeClient()
{
    Close();
}

bool CMTPipeClient::Connect (const juce::String& pipeName)
{
    // Close takes the same non-recursive lock, so it has to finish before the lock is taken here.
    Close();
    const std::lock_guard<std::mutex> held (lock);

    std::string socketName;
    lastError = pyramixpipes::socketNameForPipe (pipeName, socketName);
    if (lastError != 0)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (pyramixpipes::busyWaitMs);
    for (;;)
    {
        const int peer = qlsock::connectTo (socketName);
        if (peer >= 0)
        {
            pipe = peer;
            lastError = 0;
            return true;
        }

        // Copied at once, before another call can overwrite errno.
        const int error = errno;
        if (error == EPERM)
        {
            lastError = pyramixpipes::ERROR_ACCESS_DENIED_CODE;
            return false;
        }
        // Only a busy pipe is waited for; one nobody serves fails at once.
        if (error != EAGAIN)
        {
            lastError = pyramixpipes::ERROR_FILE_NOT_FOUND_CODE;
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            lastError = pyramixpipes::ERROR_PIPE_BUSY_CODE;
            return false;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

void CMTPipeClient::Close()
{
    const std::lock_guard<std::mutex> held (lock);
    buffer.reset();
    capacity = 0;
    qlsock::closeSocket (pipe);
    pipe = -1;
}

bool CMTPipeClient::isConnected() const
{
    const std::lock_guard<std::mutex> held (lock);
    return pipe >= 0;
}

std::uint32_t CMTPipeClient::getBufferCapacity() const
{
    const std::lock_guard<std::mutex> held (lock);
    return capacity;
}

// Sends one message and waits for its result. The value is either the peer's own reply or a local
// error code, and callers treat 0 as success. The lock is held throughout, so calls on one client
// run one after another and replies cannot be mixed up.
std::uint32_t CMTPipeClient::Transact (const void* bytes, std::uint32_t length)
{
    const std::lock_guard<std::mutex> held (lock);
    if (pipe < 0 || length == 0 || bytes == nullptr)
        return pyramixpipes::E_FAIL_CODE;

    // Added in 64 bits: a length of 0xFFFFFFFC plus 4 would wrap to 0 in 32 bits and pass the
    // capacity check with no room at all.
    const std::uint64_t needed = (std::uint64_t) length + 4;
    if (needed > 0xffffffffull)
        return pyramixpipes::E_OUTOFMEMORY_CODE;

    if (capacity < needed)
    {
        // The old buffer goes first, so both are never held together, and the capacity of 0 stays
        // true if the allocation fails.
        buffer.reset();
        capacity = 0;
        buffer.reset (new (std::nothrow) std::uint8_t[(std::size_t) needed]);
        if (buffer == nullptr)
            return pyramixpipes::E_OUTOFMEMORY_CODE;
        capacity = (std::uint32_t) needed;
    }

    // The length prefix leaves out its own 4 bytes: a 12-byte command is sent as 16 bytes starting
    // 0C 00 00 00.
    for (int i = 0; i < 4; ++i)
        buffer[(std::size_t) i] = (std::uint8_t) (length >> (8 * i));
    std::memcpy (buffer.get() + 4, bytes, length);

    std::uint32_t result = 0;
    if (! qlsock::writeAll (pipe, buffer.get(), (std::size_t) needed))
    {
        result = pyramixpipes::ERROR_BROKEN_PIPE_CODE;
    }
    else
    {
        // Up to 4 bytes: a shorter reply leaves the upper bytes of the value 0.
        std::uint8_t reply[4] {};
        std::size_t got = 0;
        bool timedOut = false;
        while (got < sizeof (reply))
        {
            if (! qlsock::waitReadable (pipe, pyramixpipes::busyWaitMs))
            {
                timedOut = true;
                break;
            }
            const auto read = ::recv (pipe, reply + got, sizeof (reply) - got, 0);
            if (read < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (read <= 0)
                break;
            got += (std::size_t) read;
        }

        // Only a reply with no bytes at all counts as a failure, and the flag tells a silent peer
        // from a closed connection. A lone byte 01 gives the result 1.
        if (got == 0)
            result = timedOut ? pyramixpipes::ERROR_SEM_TIMEOUT_CODE : pyramixpipes::ERROR_BROKEN_PIPE_CODE;
        else
            result = (std::uint32_t) reply[0] | ((std::uint32_t) reply[1] << 8) | ((std::uint32_t) reply[2] << 16)
                   | ((std::uint32_t) reply[3] << 24);
    }

    // One large message should not pin its memory for the client's lifetime; smaller buffers stay
    // for the next call.
    if (capacity > pyramixpipes::keptBufferCapacity)
    {
        buffer.reset();
        capacity = 0;
    }
    return result;
}

//==============================================================================
bool PyramixHelloAnswer::parse (const std::uint8_t* data, std::size_t size, PyramixHelloAnswer& answer)
{
    // The record holds its own size at 0, the kind 2 at 4, the rate at 8 and the folder text from
    // 16. The size must equal the bytes received, and a refused record leaves the answer
    // untouched.
    if (data == nullptr || size < 16 || qlsock::getU32 (data) != size || qlsock::getU32 (data + 4) != 2)
        return false;

    std::uint64_t rate = 0;
    for (int i = 0; i < 8; ++i)
        rate |= (std::uint64_t) data[8 + i] << (8 * i);
    answer.sampleRate = (std::int64_t) rate;

    std::vector<juce::juce_wchar> characters;
    // The text ends at its NUL or at the record's end, whichever comes first; an odd last byte is
    // ignored.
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
                characters.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                // Skips the low half as well, on top of the loop's own step. The pair 0xD83D
                // 0xDE00 has just become 0x10000 + 0xF400 + 0x200 = 0x1F600.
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
    // Has to happen in this destructor: instance threads call this class's OnMessage and use
    // latest and its lock, which are gone by the time the base destructor runs.
    Cleanup();
}

juce::String CPyramix2ExternalDBInterchange::commandPipePath (const juce::String& computer)
{
    return "\\\\" + computer + "\\pipe\\" + commandPipeName;
}

// Runs on an instance thread. Only the newest message is kept, replacing one nobody has taken, and
// the returned 0 tells the peer that it was accepted.
std::uint32_t CPyramix2ExternalDBInterchange::OnMessage (std::unique_ptr<CPipeMessage> message)
{
    if (message == nullptr)
        return 0;
    {
        const std::lock_guard<std::mutex> held (messageLock);
        latest = std::make_unique<std::vector<std::uint8_t>> (std::move (message->bytes));
    }
    arrived.notify_all();
    return 0;
}

// The 1032 bytes are the size, the kind 1 and one text field. A computer name beyond 511
// characters is shortened here, since putPyramixText would refuse it.
std::vector<std::uint8_t> CPyramix2ExternalDBInterchange::helloPayload (const juce::String& computerName)
{
    std::vector<std::uint8_t> payload (1032, 0);
    putPyramixU32 (payload, 0, 1032);
    putPyramixU32 (payload, 4, 1);
    putPyramixText (payload, 8, computerName.substring (0, pyramixTextChars - 1));
    return payload;
}

// The output arguments are written only on success, so a caller's defaults survive an unreachable
// peer, silence or a malformed answer.
bool CPyramix2ExternalDBInterchange::hello (const juce::String& computer, std::int64_t& sampleRate, juce::String& folder)
{
    CMTPipeClient client;
    if (! client.Connect (commandPipePath (computer)))
        return false;

    const auto payload = helloPayload (juce::SystemStats::getComputerName());
    {
        const std::lock_guard<std::mutex> held (messageLock);
        // Cleared before sending, not after: the answer may arrive while Transact still waits for
        // its reply, and a message from earlier must not pass for it.
        latest.reset();
    }
    // The result is not used; whether an answer arrives decides.
    client.Transact (payload.data(), (std::uint32_t) payload.size());

    // The answer arrives on the server's client thread; it is taken here as a copy, under the
    // lock, so a later message cannot replace it while it is read.
    std::unique_ptr<std::vector<std::uint8_t>> message;
    {
        std::unique_lock<std::mutex> held (messageLock);
        // Waits for at most ten intervals, 10 seconds at the initial 1000 ms, and reads the
        // interval anew each round. The condition also covers an answer that came before the wait
        // began.
        for (int poll = 0; poll < 10 && latest == nullptr; ++poll)
            arrived.wait_for (held, std::chrono::milliseconds (pollIntervalMs.load()), [this] { return latest != nullptr; });
        message = std::move (latest);
    }

    if (message == nullptr)
        return false;

    PyramixHelloAnswer answer;
    if (! PyramixHelloAnswer::parse (message->data(), message->size(), answer))
        return false;

    sampleRate = answer.sampleRate;
    folder = answer.folder;
    return true;
}

//==============================================================================
PyramixPipeImpl::PyramixPipeImpl() : interchange (std::make_shared<CPyramix2ExternalDBInterchange>())
{
    // A failure is only logged, since commands and spots need just the client side; hello would
    // then get no answer through this server.
    if (! interchange->Start (juce::String ("\\\\.\\pipe\\") + CPyramix2ExternalDBInterchange::answerPipeName))
        juce::Logger::writeToLog ("Unable to serve the Pyramix answer pipe");
}

PyramixPipeImpl* PyramixPipeImpl::getInstance()
{
    // Catches a call that re-enters from the constructor on the same thread. It is tested before
    // the lock, which that thread already holds and could not take twice.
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

// Stops the answer pipe and joins its threads once the interchange's last owner lets go. Pointers
// obtained earlier from getInstance become invalid; a later getInstance builds a new object.
void PyramixPipeImpl::shutdown()
{
    const std::lock_guard<std::mutex> held (pyramixInstanceLock());
    delete pyramixInstance();
    pyramixInstance() = nullptr;
}

// Three little-endian fields: size, command, value. Command 5 with value 2 becomes 0C 00 00 00 05
// 00 00 00 02 00 00 00.
std::vector<std::uint8_t> PyramixPipeImpl::commandPayload (std::uint32_t command, std::uint32_t value)
{
    std::vector<std::uint8_t> payload (12, 0);
    putPyramixU32 (payload, 0, 12);
    putPyramixU32 (payload, 4, command);
    putPyramixU32 (payload, 8, value);
    return payload;
}

// Size at 0, kind 3 at 4, the path at 8, the region name at 1032, then start at 2056 and stop at
// 2064; the last 16 bytes stay 0. An empty vector means that a text did not fit, which
// QLPyramix::spot also uses as its check.
std::vector<std::uint8_t> PyramixPipeImpl::spotPayload (const juce::String& filePath, const juce::String& regionName,
                                                        std::int64_t startSample, std::int64_t stopSample)
{
    std::vector<std::uint8_t> payload (2088, 0);
    putPyramixU32 (payload, 0, 2088);
    putPyramixU32 (payload, 4, 3);
    if (! putPyramixText (payload, 8, filePath) || ! putPyramixText (payload, 1032, regionName))
        return {};
    putPyramixU64 (payload, 2056, (std::uint64_t) startSample);
    putPyramixU64 (payload, 2064, (std::uint64_t) stopSample);
    return payload;
}

// True only when the peer replied 0; a payload of the wrong size is refused before any connection
// is made.
bool PyramixPipeImpl::sendCommand (const juce::String& computer, const std::vector<std::uint8_t>& payload)
{
    if (payload.size() != 12 || qlsock::getU32 (payload.data()) != 12)
        return false;

    CMTPipeClient client;
    if (! client.Connect (CPyramix2ExternalDBInterchange::commandPipePath (computer)))
        return false;
    return client.Transact (payload.data(), 12) == 0;
}

bool PyramixPipeImpl::sendSpotRegion (const juce::String& computer, const juce::String& filePath,
                                      const juce::String& regionName, std::int64_t startSample, std::int64_t stopSample)
{
    // Built before connecting, so a text that does not fit never reaches the peer, not even
    // shortened.
    const auto payload = spotPayload (filePath, regionName, startSample, stopSample);
    if (payload.empty())
        return false;

    CMTPipeClient client;
    if (! client.Connect (CPyramix2ExternalDBInterchange::commandPipePath (computer)))
        return false;
    return client.Transact (payload.data(), (std::uint32_t) payload.size()) == 0;
}
