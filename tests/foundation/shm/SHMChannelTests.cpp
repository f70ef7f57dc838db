/*
 * Tests a two-way message channel between processes, built on a shared file with one ring of bytes
 * for each direction. SHMConnection moves raw bytes between its queues and the rings whenever
 * run() is called; SHMMessageConnection adds frames with a type, an id and a length, and matches
 * replies to requests by id. Many tests pair a message endpoint with a raw connection, so that
 * frames can be written and inspected word by word. Where a request has to be answered, a Pump
 * thread or a forked process runs the other end, since nothing moves unless both sides call run().
 */
#include "QLScopedEnvironment.h"
#include "QLTestChild.h"
#include "QLTestSupport.h"

#include "foundation/shm/SHMMessageConnection.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// The process id separates test programs running at the same time, and the counter separates
// channels within one, because the files share a folder.
std::string uniqueChannelName (const char* tag)
{
    static int counter = 0;
    return std::string ("qltest-") + tag + "-" + std::to_string (getpid()) + "-" + std::to_string (++counter);
}

std::string channelFilePath (const std::string& name)
{
    // The folder is joined without a separator, so it has to end in one.
    return qlshm::userTempFolder() + "WDL_SHM_" + name + ".tmp";
}

std::vector<uint8_t> bytesOf (const std::string& text)  { return { text.begin(), text.end() }; }

// Writes the 12-byte header (type, id, length) and then the payload. The length is a separate
// argument so that a test can declare one that does not match the bytes that follow.
void appendFrame (SHMByteQueue& queue, uint32_t type, uint32_t id, const std::string& payload, int32_t declaredLength)
{
    queue.appendWord (type);
    queue.appendWord (id);
    queue.appendWord ((uint32_t) declaredLength);
    queue.append (payload.data(), payload.size());
}

void appendFrame (SHMByteQueue& queue, uint32_t type, uint32_t id, const std::string& payload)
{
    appendFrame (queue, type, id, payload, (int32_t) payload.size());
}

// Only whole words are returned; up to three bytes at the end are left out.
std::vector<uint32_t> wordsOf (const SHMByteQueue& queue)
{
    std::vector<uint32_t> words;
    for (size_t i = 0; i + 4 <= queue.available(); i += 4)
        words.push_back (queue.wordAt (i));
    return words;
}

// Answers every request with its id (4 bytes) followed by the payload reversed.
SHMMessage* echoWithId (SHMMessageConnection* connection, SHMMessage* message)
{
    // Putting the id in front lets the requester see which id its request travelled with. The
    // reversed payload shows that the answer was computed and not just the request read back.
    std::vector<uint8_t> answer (4);
    std::memcpy (answer.data(), &message->messageId, 4);
    answer.insert (answer.end(), message->payload.rbegin(), message->payload.rend());
    connection->reply (message->messageId, answer.data(), (int) answer.size());
    return message;
}

// Pumps a connection on its own thread for the lifetime of the object.
struct Pump
{
    explicit Pump (SHMMessageConnection& c) : connection (c), thread ([this] { loop(); }) {}
    // The flag is looked at between waits, so the join lasts until the current wait() returns.
    ~Pump()  { stop = true; thread.join(); }

    void loop()
    {
        // run() returning true means that the channel is finished, which ends the loop without a
        // stop request.
        while (! stop && ! connection.run())
            connection.wait();
    }

    SHMMessageConnection& connection;
    std::atomic<bool> stop { false };
    // Declared last because members are initialised in order: the new thread uses connection and
    // stop at once.
    std::thread thread;
};

std::vector<uint8_t> patternBytes (size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes (size);
    // The i * 7 term alone repeats every 256 bytes. The i >> 9 term raises the values by one for
    // each further 512 bytes, so data displaced by a whole ring does not pass as correct.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t) (seed + i * 7 + (i >> 9));
    return bytes;
}

void expectEchoOf (const std::vector<uint8_t>& sent, const std::vector<uint8_t>& reply)
{
    // On a mismatch the assertion returns from this helper, which keeps the comparison below from
    // reading past a short reply. The calling test carries on.
    ASSERT_EQ (reply.size(), sent.size() + 4);
    EXPECT_TRUE (std::equal (sent.rbegin(), sent.rend(), reply.begin() + 4));
}
}

// Sizes are rounded up to a power of two with a floor of 64: 65 becomes 128, and one byte over 4
// MiB becomes 8 MiB.
TEST (SHMConnection, RingSizeIsThePowerOfTwoAtLeast64AndTheRequest)
{
    struct Case { int requested; uint32_t expected; };
    for (auto c : { Case { 0, 64 }, Case { 1, 64 }, Case { 64, 64 }, Case { 65, 128 },
                    Case { 1000, 1024 }, Case { 4194304, 4194304 }, Case { 4194305, 8388608 } })
        EXPECT_EQ (SHMConnection::ringSizeFor (c.requested), c.expected) << c.requested;
}

TEST (SHMConnection, CreatorWritesTheLayoutOfAFourMebibyteChannel)
{
    const auto name = uniqueChannelName ("layout");
    SHMMessageConnection creator (false, name, 0);

    const juce::File file (channelFilePath (name));
    EXPECT_EQ (creator.getConnection()->filePath(), file.getFullPathName().toStdString());
    ASSERT_TRUE (file.existsAsFile());
    // Two rings of 4,194,304 bytes plus 22 bytes of bookkeeping. The same sum gives 2 * 64 + 22 =
    // 150 for the 64-byte channels further down.
    EXPECT_EQ (file.getSize(), 8388630);

    juce::MemoryBlock head;
    file.loadFileAsData (head);
    uint32_t firstWord = 0;
    std::memcpy (&firstWord, head.getData(), 4);
    EXPECT_EQ (firstWord, 4194304u);
}

TEST (SHMConnection, FileStaysWhileAPeerHoldsItAndGoesWithTheLastEndpoint)
{
    const auto name = uniqueChannelName ("lifetime");
    const juce::File file (channelFilePath (name));

    auto first = std::make_unique<SHMConnection> (false, name, 64, 0);
    auto second = std::make_unique<SHMConnection> (true, name, 64, 0);

    first->outgoing.append ("abc", 3);
    // run() moves the three bytes from the queue into the file. Without it they would be lost with
    // the endpoint in the next line.
    first->run();
    first.reset();
    EXPECT_TRUE (file.existsAsFile());

    // A joiner while the peer lives continues with the data already in the file.
    first = std::make_unique<SHMConnection> (false, name, 4096, 0);
    // The new endpoint asked for 4096 bytes but takes on the 64-byte rings it finds, as its peer
    // is still using them.
    EXPECT_EQ (file.getSize(), 150);
    second->run();
    ASSERT_EQ (second->incoming.available(), 3u);
    EXPECT_EQ (std::memcmp (second->incoming.data(), "abc", 3), 0);

    first.reset();
    second.reset();
    EXPECT_FALSE (file.exists());
}

TEST (SHMConnection, SilentPeerIsGivenUpAtTheFifthExpiryOnlyWhenATimeOutIsSet)
{
    struct Case { int timeout; std::vector<int> expected; };

    // With a time-out of one second, four silent passes are tolerated and the fifth returns -1.
    // Zero and negative values turn the limit off.
    for (const auto& c : { Case { 1, { 0, 0, 0, 0, -1 } }, Case { 0, { 0, 0, 0, 0, 0, 0 } },
                           Case { -3, { 0, 0, 0, 0, 0, 0 } } })
    {
        SHMConnection lonely (false, uniqueChannelName ("silent"), 64, c.timeout);
        int64_t now = SHMConnection::monotonicSeconds() + 2;
        // Replaces the clock, so that time passes without the test having to sleep.
        lonely.secondsNow = [&] { return now; };

        std::vector<int> results;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            now += 2;   // every pass lands past the time-out
            results.push_back (lonely.run());
        }
        EXPECT_EQ (results, c.expected) << "time-out " << c.timeout;
    }
}

TEST (SHMConnection, PeerThatShowsItselfResetsTheMissCounter)
{
    const auto name = uniqueChannelName ("alive");
    SHMConnection watcher (false, name, 64, 1);
    SHMConnection peer (true, name, 64, 0);
    int64_t now = SHMConnection::monotonicSeconds() + 2;
    watcher.secondsNow = [&] { return now; };

    for (int i = 0; i < 20; ++i)
    {
        now += 2;
        // The peer runs on every third pass, so there are never more than two silent passes in a
        // row. Over the 20 passes 13 silent ones add up, which would exceed the limit of five if
        // the counter were not reset.
        if (i % 3 == 0)
            peer.run();
        EXPECT_EQ (watcher.run(), 0) << "pass " << i;
    }
}

TEST (SHMMessageConnection, RequestsWithoutACallbackAreAnsweredOnlyWhenTheyCarryAnId)
{
    const auto name = uniqueChannelName ("nocallback");
    SHMConnection raw (false, name, 64, 0);
    SHMMessageConnection endpoint (true, juce::String (name), 0);

    appendFrame (raw.outgoing, 5, 0, "");
    appendFrame (raw.outgoing, 5, 9, "abc");
    // The order of the three runs carries the exchange: the raw side writes its frames, the
    // endpoint reads and answers them, and the raw side fetches the answer.
    raw.run();
    EXPECT_FALSE (endpoint.run());
    raw.run();

    // Only the empty type-0 reply for id 9 comes back.
    EXPECT_EQ (wordsOf (raw.incoming), (std::vector<uint32_t> { 0, 9, 0 }));
}

TEST (SHMMessageConnection, CodeZeroWithoutAnIdIsARequestAndWithAnIdAReply)
{
    const auto name = uniqueChannelName ("codezero");
    SHMConnection raw (false, name, 64, 0);
    SHMMessageConnection endpoint (true, juce::String (name), 0);
    std::vector<std::pair<int, int>> received;
    endpoint.onReceive = [&] (SHMMessageConnection*, SHMMessage* m)
    {
        received.emplace_back (m->type, m->messageId);
        return m;
    };

    appendFrame (raw.outgoing, 0, 0, "bye");   // a peer's command 0, sent without an id
    appendFrame (raw.outgoing, 0, 7, "r");     // a reply to request 7
    raw.run();
    SHMMessage* reply = nullptr;
    // Passing 7 makes this pass look for the reply to that id and hand it out through the pointer
    // instead of giving it to onReceive.
    EXPECT_FALSE (endpoint.run (7, &reply));

    EXPECT_EQ (received, (std::vector<std::pair<int, int>> { { 0, 0 } }));
    ASSERT_NE (reply, nullptr);
    EXPECT_EQ (reply->payload, bytesOf ("r"));
    // A message handed out by run() belongs to the caller until it is recycled.
    endpoint.recycle (reply);
}

TEST (SHMMessageConnection, ReplyNobodyWaitsForIsKeptForALaterWait)
{
    const auto name = uniqueChannelName ("kept");
    SHMConnection raw (false, name, 4096, 0);
    SHMMessageConnection endpoint (true, juce::String (name), 0);

    appendFrame (raw.outgoing, 0, 7, "late");
    appendFrame (raw.outgoing, 0, 8, "other");
    raw.run();
    EXPECT_FALSE (endpoint.run());   // nobody waits: both are kept

    // Forcing the id makes the new request match the reply that is already kept, so the call finds
    // its answer although nobody serves the other end.
    const int forcedId = 7;
    std::vector<uint8_t> reply;
    char shortBuffer[2] = {};
    EXPECT_EQ (endpoint.sendMessage (3, "q", 1, nullptr, 0, &forcedId, nullptr, 0, &reply), 4);
    EXPECT_EQ (reply, bytesOf ("late"));

    SHMMessage* handed = nullptr;
    // The reply for id 8 is still there: the wait for 7 took only its own.
    EXPECT_FALSE (endpoint.run (8, &handed));
    ASSERT_NE (handed, nullptr);
    EXPECT_EQ (handed->payload, bytesOf ("other"));
    endpoint.recycle (handed);

    // The sent request went out as one frame with the forced id.
    raw.run();
    // Word 1 of a frame is its id.
    EXPECT_EQ (wordsOf (raw.incoming).at (1), 7u);
    (void) shortBuffer;
}

TEST (SHMMessageConnection, IdsStartAtTwoAndRepliesMatchTheirRequests)
{
    const auto name = uniqueChannelName ("ids");
    SHMMessageConnection creator (false, juce::String (name), 0);
    SHMMessageConnection joiner (true, juce::String (name), 0);
    joiner.onReceive = echoWithId;
    // Created after onReceive is set, because its thread starts to serve requests at once, and
    // destroyed before the joiner it uses.
    Pump pump (joiner);

    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i)
    {
        std::vector<uint8_t> reply;
        const auto sent = bytesOf ("request " + std::to_string (i));
        ASSERT_EQ (creator.sendMessage (4, sent.data(), (int) sent.size(), nullptr, 0, nullptr, nullptr, 0, &reply),
                   (int) sent.size() + 4);
        expectEchoOf (sent, reply);
        int32_t id = 0;
        // The first four bytes of the echo are the id under which the request arrived.
        std::memcpy (&id, reply.data(), 4);
        ids.push_back (id);
    }
    EXPECT_EQ (ids, (std::vector<int32_t> { 2, 3, 4 }));

    // A reply buffer smaller than the reply takes the first bytes and their count.
    char buffer[3] = {};
    // The whole reply would be 4 + 3 = 7 bytes.
    EXPECT_EQ (creator.sendMessage (4, "xyz", 3, buffer, 3), 3);

    // No reply wanted: -1 at once, and the request goes out with id 0.
    EXPECT_EQ (creator.sendMessage (4, "n", 1), -1);
}

TEST (SHMMessageConnection, JoinerUsesTheCreatorsSmallRingForWrappedAndStreamedFrames)
{
    const auto name = uniqueChannelName ("smallring");
    const juce::File file (channelFilePath (name));

    // A 64-byte ring made by a raw creator; both message endpoints join it and ask for 4 MiB.
    auto creator = std::make_unique<SHMConnection> (false, name, 64, 0);
    SHMMessageConnection joiner (true, juce::String (name), 0);
    // The joiner has to be attached before the creator goes. It keeps the file alive, so the
    // sender finds the 64-byte rings instead of making new ones.
    creator.reset();
    SHMMessageConnection sender (false, juce::String (name), 0);
    EXPECT_EQ (file.getSize(), 150);

    joiner.onReceive = echoWithId;
    Pump pump (joiner);

    // 12 + 7 = 19-byte frames cross the 64-byte ring end at varying offsets; 1000 bytes must be
    // streamed over many passes in both directions.
    for (size_t size : { 7u, 7u, 7u, 7u, 7u, 1000u, 7u, 33u, 64u, 65u })
    {
        const auto sent = patternBytes (size, (uint8_t) size);
        std::vector<uint8_t> reply;
        // The reply is four bytes longer than the request. For 1000 bytes the request frame alone
        // is 1012 bytes, at least 16 fillings of a 64-byte ring, so both ends have to keep running
        // during the call.
        ASSERT_EQ (sender.sendMessage (9, sent.data(), (int) sent.size(), nullptr, 0, nullptr, nullptr, 0, &reply),
                   (int) size + 4);
        expectEchoOf (sent, reply);
    }

    // The second piece travels in the same frame, counted in its length.
    std::vector<uint8_t> reply;
    // Nine bytes: the id, then the two and three bytes of the two pieces.
    ASSERT_EQ (sender.sendMessage (9, "ab", 2, nullptr, 0, nullptr, "cde", 3, &reply), 9);
    expectEchoOf (bytesOf ("abcde"), reply);
}

TEST (SHMMessageConnection, InvalidFrameLengthFailsTheChannel)
{
    // Two negative lengths and one that is a single byte over 64 MiB.
    for (int32_t declared : { -1, std::numeric_limits<int32_t>::min(), 64 * 1024 * 1024 + 1 })
    {
        const auto name = uniqueChannelName ("badframe");
        SHMConnection raw (false, name, 4096, 0);
        SHMMessageConnection endpoint (true, juce::String (name), 0);

        // The payload is empty, so the endpoint has to decide from the header alone and cannot
        // wait for the declared bytes.
        appendFrame (raw.outgoing, 5, 3, "", declared);
        raw.run();

        EXPECT_TRUE (endpoint.run()) << declared;
        EXPECT_TRUE (endpoint.hasFailed());
        EXPECT_TRUE (endpoint.isDisconnected());
        // Once failed, the channel stays failed and a send returns at once.
        EXPECT_EQ (endpoint.sendMessage (5, "x", 1), -1);
    }
}

TEST (SHMMessageConnection, BacklogOverTheLimitFailsTheChannel)
{
    SHMMessageConnection lonely (false, juce::String (uniqueChannelName ("backlog")), 0);
    std::vector<uint8_t> big ((size_t) 70 * 1024 * 1024, 0x5a);

    // Here -1 only says that no reply was asked for. The send just queues the 70 MiB, and the
    // limit is noticed by the next run().
    EXPECT_EQ (lonely.sendMessage (1, big.data(), (int) big.size()), -1);
    EXPECT_FALSE (lonely.hasFailed());
    EXPECT_TRUE (lonely.run());
    EXPECT_TRUE (lonely.hasFailed());
}

TEST (SHMMessageConnection, AbortCallbackEndsAWaitForAReplyThatNeverComes)
{
    const auto name = uniqueChannelName ("abort");
    // Attached, so that the endpoint has a peer, but never run, so no answer can come.
    SHMConnection silentPeer (true, name, 4096, 0);
    SHMMessageConnection endpoint (false, juce::String (name), 0);

    int asked = 0;
    // Refuses twice and agrees the third time, which proves that the wait keeps asking and stops
    // at the first yes.
    endpoint.isAbortRequested = [&] (SHMMessageConnection*) { return ++asked == 3; };

    // Filled beforehand, so that finding it empty shows that the failed call cleared it.
    std::vector<uint8_t> reply { 1, 2, 3 };
    EXPECT_EQ (endpoint.sendMessage (2, "?", 1, nullptr, 0, nullptr, nullptr, 0, &reply), -1);
    EXPECT_EQ (asked, 3);
    EXPECT_TRUE (reply.empty());
    // Aborting one wait gives up the whole channel and not just that request.
    EXPECT_TRUE (endpoint.hasFailed());
}

TEST (SHMMessageConnection, GeneratedNamesAreThirtyTwoHexDigitsAndDiffer)
{
    const auto a = SHMMessageConnection::generateName (this);
    const auto b = SHMMessageConnection::generateName (this);
    EXPECT_EQ (a.length(), 32);
    EXPECT_TRUE (a.containsOnly ("0123456789abcdef"));
    EXPECT_NE (a, b);
    // The name starts with the process id as eight hex digits and eight zeros: process 4660 would
    // give 00001234 and then 00000000. The difference between a and b has to come from the other
    // 16 digits.
    EXPECT_TRUE (a.startsWith (juce::String::toHexString ((int) getpid()).paddedLeft ('0', 8) + "00000000"));
}

TEST (SHMMessageConnection, TwoProcessesExchangeAStreamedRequestAndReply)
{
    const auto name = uniqueChannelName ("twoprocess");
    constexpr int quitType = 99;

    // Opened before the fork, so the file is in place when the child joins.
    SHMMessageConnection parent (false, juce::String (name), 120);

    const pid_t child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // The child touches nothing but its own endpoint and leaves without running destructors
        // of the parent's objects.
        int code = 1;
        {
            // The inner block destroys the peer before _exit, which runs no destructors and would
            // otherwise leave the child's endpoint attached.
            SHMMessageConnection peer (true, juce::String (name), 2);
            std::atomic<bool> quit { false };
            peer.onReceive = [&] (SHMMessageConnection* c, SHMMessage* m)
            {
                if (m->type == quitType)
                    quit = true;
                return echoWithId (c, m);
            };

            while (! quit && ! peer.run())
                peer.wait();

            // The exit code tells the parent whether the quit request arrived (0) or the channel
            // ended first (2).
            code = quit ? 0 : 2;
            // The answer to the quit request was queued during the pass that ended the loop, so it
            // needs one more pass to reach the ring.
            peer.run();   // send the last reply
        }
        _exit (code);
    }

    const juce::File file (channelFilePath (name));
    EXPECT_EQ (file.getSize(), 8388630);

    const auto sent = patternBytes ((size_t) 5 * 1024 * 1024, 3);   // larger than the ring
    std::vector<uint8_t> reply;
    EXPECT_EQ (parent.sendMessage (7, sent.data(), (int) sent.size(), nullptr, 0, nullptr, nullptr, 0, &reply),
               (int) sent.size() + 4);
    expectEchoOf (sent, reply);
    int32_t firstId = 0;
    std::memcpy (&firstId, reply.data(), 4);
    EXPECT_EQ (firstId, 2);

    // Four bytes of id and the three of the payload. Getting this reply shows that the child made
    // its extra pass.
    EXPECT_EQ (parent.sendMessage (quitType, "bye", 3, nullptr, 0, nullptr, nullptr, 0, &reply), 7);

    int status = -1;
    // Waiting also reaps the child, so its exit code can be read and no zombie remains.
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    EXPECT_TRUE (file.existsAsFile());   // the parent still holds it
}

QLTEST_CHILD_PROCESS (holdPlugInChannel)
{
    SHMMessageConnection channel (false, "QLPlugIn", 120);
    std::printf ("tag %s\n", std::getenv ("QL_SHM_EVENT_TAG"));
    // Output to a pipe is buffered, and the parent waits for this line before it goes on.
    std::fflush (stdout);
    // The number of passes is bounded, so the process ends by itself if nobody kills it.
    for (int i = 0; i < 600 && ! channel.run(); ++i)
        channel.wait();
    return 0;
}

namespace
{
// On Linux, named shared memory and semaphores appear as files in /dev/shm, so counting file names
// that contain the tag shows what a process has left there.
int sharedMemoryNamesHolding (const juce::String& tag)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator ("/dev/shm"))
        count += juce::String (entry.path().filename().string()).contains (tag) ? 1 : 0;
    return count;
}
}

TEST (SHMConnection, AnEndKilledInATestProcessLeavesNoNamesBehindAndMeetsNoOtherProcesssEvents)
{
    // Started as CTest starts a test process (not as a test's own child): it makes a home, an
    // event tag and a remover of its own.
    std::optional<qltest::ChildProcess> child;
    {
        // The two variables are changed only while the child starts. The closing brace restores
        // them, and the comparison further down reads this process's own tag.
        qltest::ScopedEnvironment notStartedByATest ("QL_TEST_REAL_HOME", nullptr), noTag ("QL_SHM_EVENT_TAG", nullptr);
        child.emplace ("holdPlugInChannel", juce::StringArray());
    }
    juce::String line;
    ASSERT_TRUE (child->readLine (line, 60000));
    const auto tag = line.fromFirstOccurrenceOf ("tag ", false, false);
    ASSERT_TRUE (tag.startsWith ("qltest-home-")) << line;
    EXPECT_NE (tag, juce::String (std::getenv ("QL_SHM_EVENT_TAG")));

    // The program's channel name with the process's tag: both wake-up events.
    EXPECT_EQ (sharedMemoryNamesHolding ("_QLPlugIn." + tag + "."), 2);
    EXPECT_TRUE (child->kill());
    // A killed process runs no destructors, so its names are removed from outside, some time after
    // the kill. Hence the polling instead of a single check.
    EXPECT_TRUE (qltest::waitUntil ([&] { return sharedMemoryNamesHolding (tag) == 0; }));
}

TEST (SHMByteQueue, ConsumedBytesAreDroppedOnceTheyFillMoreThanHalf)
{
    SHMByteQueue queue;
    const std::string text = "0123456789";
    queue.append (text.data(), text.size());

    // Four of ten bytes is less than half, so the consumed front may stay in memory; data()
    // already skips it.
    queue.consume (4);
    EXPECT_EQ (std::string ((const char*) queue.data(), queue.available()), "456789");
    queue.consume (2);   // 6 of 10 consumed: the front goes
    queue.append ("ab", 2);
    EXPECT_EQ (std::string ((const char*) queue.data(), queue.available()), "6789ab");
    // The characters 6, 7, 8 and 9 are 0x36 to 0x39, and the first byte is the lowest of the word.
    EXPECT_EQ (queue.wordAt (0), 0x39383736u);

    // Only six bytes are left. Consuming more than that empties the queue and does not wrap the
    // count below zero.
    queue.consume (100);
    EXPECT_EQ (queue.available(), 0u);
}
