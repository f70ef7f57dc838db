/*
 * Turns the byte queues of an SHMConnection into framed messages and matches replies to requests
 * by id. A frame is three 32-bit words (type, id, payload length) followed by the payload;
 * appendFrame writes it and run parses it. sendMessage queues a frame and, when it wants an
 * answer, drives run itself, so incoming requests are served during the wait. One lock guards the
 * queues, the message pool and the uncollected replies, and run releases it around onReceive. Once
 * failed is set, run and sendMessage give up at once.
 */
#include "foundation/shm/SHMMessageConnection.h"

#include <unistd.h>

namespace
{
void freeList (SHMMessage* list)
{
    while (list != nullptr)
    {
        // Read before the delete, because the link lives in the node.
        auto* next = list->next;
        delete list;
        list = next;
    }
}

// Atomic, so that connections created on several threads at once draw different values.
std::atomic<uint32_t> nameCounter { 0xDEADF00Du };
}

juce::String SHMMessageConnection::generateName (const void* object)
{
    const auto address = (uint64_t) (uintptr_t) object;
    const auto counter = nameCounter.fetch_add (1);
    char text[40];
    // Four words of eight hex digits make 32 characters, which fit the buffer with their
    // terminator. The process id helps to keep processes apart, the counter successive calls.
    snprintf (text, sizeof (text), "%08x%08x%08x%08x",
              (unsigned) getpid(), 0u,
              (unsigned) (juce::Time::getMillisecondCounter() ^ (uint32_t) address),
              (unsigned) ((uint32_t) (address >> 32) ^ counter));
    return text;
}

SHMMessageConnection::SHMMessageConnection (bool isSecondEndpoint, const juce::String& name, int timeoutSeconds)
{
    // Both ends cut a long name at the same 255 characters, so they still meet on one channel.
    channelName = name.isNotEmpty() ? name.substring (0, 255) : generateName (this);
    connection = std::make_unique<SHMConnection> (isSecondEndpoint, channelName.toStdString(),
                                                  requestedRingSize, timeoutSeconds);
}

SHMMessageConnection::~SHMMessageConnection()
{
    connection.reset();
    freeList (pool);
    freeList (uncollectedReplies);
}

// The caller holds the lock. A reused message still carries its old type, id and payload, so all
// three must be overwritten.
SHMMessage* SHMMessageConnection::takeFromPool()
{
    if (pool == nullptr)
        return new SHMMessage();

    auto* message = pool;
    pool = message->next;
    message->next = nullptr;
    return message;
}

// Does not lock; code that does not hold the lock goes through recycle.
void SHMMessageConnection::putInPool (SHMMessage* message)
{
    message->next = pool;
    pool = message;
}

void SHMMessageConnection::recycle (SHMMessage* message)
{
    if (message == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    putInPool (message);
}

// The caller holds the lock, so that frames cannot interleave. The two pieces travel as one
// payload: lengths 5 and 3 give a length word of 8 and a frame of 20 bytes. A null pointer or a
// negative length counts as an empty piece.
void SHMMessageConnection::appendFrame (int type, uint32_t id, const void* data, int length,
                                        const void* secondPiece, int secondLength)
{
    const int first = (data != nullptr && length > 0) ? length : 0;
    const int second = (secondPiece != nullptr && secondLength > 0) ? secondLength : 0;

    auto& out = connection->outgoing;
    out.appendWord ((uint32_t) type);
    out.appendWord (id);
    out.appendWord ((uint32_t) (first + second));
    out.append (data, (size_t) first);
    out.append (secondPiece, (size_t) second);
}

// Returns true when the channel is dead, not when something arrived. It repeats while passes move
// bytes, and stops early once the awaited reply is found.
bool SHMMessageConnection::run (int waitId, SHMMessage** replyOut)
{
    if (connection == nullptr || failed)
        return true;

    if (replyOut != nullptr)
        *replyOut = nullptr;

    const bool waiting = (waitId != 0 && replyOut != nullptr);
    int status = 1;
    bool firstPass = true;

    while (status > 0)
    {
        lock.enter();

        auto& in = connection->incoming;
        if (firstPass)
            in.compact();
        firstPass = false;

        status = connection->run();
        // A peer that stops reading would let the outgoing queue grow without end, so too large a
        // backlog ends the channel.
        if ((juce::int64) connection->outgoing.available() > outgoingBacklogLimit)
            status = -1;

        while (status >= 0 && in.available() >= (size_t) frameHeaderSize)
        {
            const auto length = (int32_t) in.wordAt (8);

            // A length the peer cannot have meant must not be taken as a payload size: it would
            // stall the parser for ever or ask for more memory than any frame may hold.
            if (length < 0 || (juce::int64) length > outgoingBacklogLimit)
            {
                status = -1;
                break;
            }

            // The rest of the frame is still to come. Its header stays queued and is parsed again
            // later: with a length of 100 and 60 payload bytes present, nothing is consumed yet.
            if (in.available() < (size_t) frameHeaderSize + (size_t) length)
                break;

            auto* message = takeFromPool();
            message->type = (int32_t) in.wordAt (0);
            message->messageId = (int32_t) in.wordAt (4);
            message->payload.assign (in.data() + frameHeaderSize, in.data() + frameHeaderSize + length);
            // Comes after the payload copy, since consuming may clear or shift the buffer it is
            // read from.
            in.consume ((size_t) frameHeaderSize + (size_t) length);

            // A reply always carries the id of its request, so a frame of type 0 without an id
            // is a request of the user's own code 0 (a peer's "disconnect", say), not a reply.
            if (message->type != 0 || message->messageId == 0)
            {
                // Released so that other threads can send while the handler runs. The handler may
                // even run this channel itself, because the loop reads the queue afresh
                // afterwards.
                lock.exit();

                if (onReceive)
                {
                    message->next = nullptr;
                    // The handler takes the message over and returns a chain to pool, or null. A
                    // message it keeps is on neither list, so the destructor does not free it.
                    auto* toRecycle = onReceive (this, message);

                    const juce::ScopedLock sl (lock);
                    while (toRecycle != nullptr)
                    {
                        auto* next = toRecycle->next;
                        putInPool (toRecycle);
                        toRecycle = next;
                    }
                }
                else
                {
                    // An empty reply lets a peer waiting in sendMessage return with length 0
                    // instead of waiting on.
                    if (message->messageId != 0)
                        reply (message->messageId, nullptr, 0);

                    recycle (message);
                }

                lock.enter();
            }
            else if (waiting && *replyOut == nullptr && message->messageId == waitId)
            {
                *replyOut = message;
                // Ends the outer loop too; frames behind this one stay queued for the next run.
                status = 0;
                break;
            }
            else
            {
                // Someone else may be waiting for this reply, such as another thread inside
                // sendMessage, so it is parked and not dropped.
                message->next = uncollectedReplies;
                uncollectedReplies = message;
            }
        }

        // Another run may have parked this reply already: if thread A waits for id 7 and parses
        // the reply to 8, thread B finds it in this search.
        if (waiting && *replyOut == nullptr)
        {
            for (SHMMessage** link = &uncollectedReplies; *link != nullptr; link = &(*link)->next)
            {
                if ((*link)->messageId == waitId)
                {
                    auto* found = *link;
                    *link = found->next;
                    found->next = nullptr;
                    *replyOut = found;
                    // A negative status is kept, so the reply is handed over and the channel still
                    // becomes failed.
                    if (status > 0)
                        status = 0;
                    break;
                }
            }
        }

        lock.exit();
    }

    if (status < 0)
        failed = true;

    return status < 0;
}

bool SHMMessageConnection::isDisconnected()
{
    if (failed)
        return true;

    // Not a passive query: it moves bytes and may call onReceive.
    return run();
}

void SHMMessageConnection::wait()
{
    // The short limit brings the loop in sendMessage round again to notice failed, an abort or a
    // reply parked by another thread.
    if (connection != nullptr)
        connection->waitForSignal (1);
    else
        juce::Thread::sleep (1);
}

void SHMMessageConnection::reply (int messageId, const void* data, int length)
{
    // Id 0 marks a request that expects no answer.
    if (messageId == 0 || connection == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    // Only queued; the bytes leave with the next pass of the connection.
    appendFrame (0, (uint32_t) messageId, data, length, nullptr, 0);
}

int SHMMessageConnection::sendMessage (int type, const void* data, int length,
                                       void* replyBuffer, int replyBufferSize,
                                       const int* forcedId,
                                       const void* secondPiece, int secondLength,
                                       std::vector<uint8_t>* replyOut)
{
    if (connection == nullptr || failed)
        return -1;

    const bool replyWanted = (replyBuffer != nullptr || replyOut != nullptr);
    uint32_t id = 0;
    {
        const juce::ScopedLock sl (lock);

        if (forcedId != nullptr)
        {
            id = (uint32_t) *forcedId;
        }
        else if (replyWanted)
        {
            // Skips 0 when the counter wraps, as that value means "no id".
            if (++lastMessageId == 0)
                ++lastMessageId;
            id = lastMessageId;
        }

        appendFrame (type, id, data, length, secondPiece, secondLength);

        // No wait loop follows in these cases, so the frame is pushed out now. Bytes received in
        // this pass stay queued for the next run.
        if (! replyWanted || id == 0)
            connection->run();
    }

    // For a message without a reply, -1 is the normal result and says nothing about failure.
    if (! replyWanted)
        return -1;

    // Reached only with a forced id of 0, since the counter never hands that out.
    if (id == 0)
    {
        if (replyOut != nullptr)
            replyOut->clear();
        return -1;
    }

    // The abort callback is first asked after 30 waits, then on every round, so a quick reply
    // never calls it.
    int passesBeforeAbortCheck = 30;

    while (! failed)
    {
        if (passesBeforeAbortCheck == 0 && isAbortRequested && isAbortRequested (this))
        {
            // An abort ends the whole connection, not just this call.
            failed = true;
            break;
        }

        SHMMessage* received = nullptr;
        const bool channelFailed = run ((int) id, &received);

        // Looked at before channelFailed, because a reply can arrive in the same run that fails.
        if (received != nullptr)
        {
            const auto payloadLength = (int) received->payload.size();
            int result = payloadLength;

            if (replyOut != nullptr)
                replyOut->assign (received->payload.begin(), received->payload.end());

            if (replyBuffer != nullptr)
            {
                // The result is the number of bytes copied: a 10-byte reply into a 4-byte buffer
                // returns 4, while replyOut receives all 10.
                result = juce::jmin (payloadLength, juce::jmax (0, replyBufferSize));
                if (result > 0)
                    std::memcpy (replyBuffer, received->payload.data(), (size_t) result);
            }

            recycle (received);
            return result;
        }

        if (channelFailed)
            break;

        wait();
        if (passesBeforeAbortCheck > 0)
            --passesBeforeAbortCheck;
    }

    // Leaves no earlier content that could pass for a reply.
    if (replyOut != nullptr)
        replyOut->clear();
    return -1;
}
