// Times the DAW connectors' own work against the bare cost under it:
//   - the open Pro Tools session finder with an unchanged recent-files list (it runs on every
//     foreground change) against reading and comparing the file alone;
//   - reading a 50 MB session file against one plain read of it;
//   - Pyramix pipe round trips of 100 bytes and 1 MiB (client, server instance, reply) against
//     the same bytes and reply over a bare socket pair.
//
//   bench_connectors [session MB = 50] [round trips = 2000]

#include "QLTestSupport.h"

#include "platform/hostwindows/QLHostWindows.h"
#include "platform/sockets/QLLocalSockets.h"
#include "platform/system/QLSystemFolders.h"
#include "platform/text/QLUTF8Text.h"
#include "spotting/connectors/ProToolsSession.h"
#include "spotting/connectors/QLProToolsSession.h"
#include "spotting/connectors/QLPyramixPipes.h"

#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace
{
// Takes high-resolution ticks, not milliseconds, so the start value must come from
// getHighResolutionTicks().
double secondsSince (juce::int64 startTicks)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
}

// Gives the mean of all runs, not the best, so a slow first run counts too: 20000 runs in 0.5 s
// give 25 us each. The function's return value is dropped. runs must be above zero because it is
// the divisor.
template <typename Function>
double microsecondsEach (int runs, Function&& function)
{
    const auto start = juce::Time::getHighResolutionTicks();
    for (int i = 0; i < runs; ++i)
        function();
    return secondsSince (start) * 1.0e6 / runs;
}

// Both times are in microseconds per run. The ratio is own over bare, so 30 against 20 prints
// 1.50, and a bare time of zero prints 0.00 instead of dividing by it.
void report (const char* what, double own, double bare)
{
    std::printf ("%-44s %12.2f us   bare %12.2f us   ratio %6.2f\n", what, own, bare, bare > 0 ? own / bare : 0.0);
}

/** A session file of the given size: the version block, one header block, then filler blocks. */
std::vector<std::uint8_t> sessionBytes (std::size_t size)
{
    // These 31 bytes are the version block; the first 'Z' block starts at offset 31.
    std::vector<std::uint8_t> data (31, 0);
    data[0] = 3;
    data[18] = 1;
    data[19] = 53;
    // Low byte first whatever the machine: 24 becomes 18 00 00 00 in hex.
    const auto put32 = [&data] (std::uint32_t v) { for (int i = 0; i < 4; ++i) data.push_back ((std::uint8_t) (v >> (8 * i))); };
    // Writes just the nine leading bytes: marker, two zeros, four of size, two of content type.
    // The size counts the content type, so the caller must append bodySize - 2 bytes to complete
    // the block.
    const auto block = [&] (std::uint32_t bodySize, std::uint16_t content)
    {
        data.push_back ('Z');
        data.push_back (0);
        data.push_back (0);
        put32 (bodySize);
        data.push_back ((std::uint8_t) content);
        data.push_back ((std::uint8_t) (content >> 8));
    };
    // After the type's 2 bytes come 1 + 4 + 9 + 4 + 4 = 22, which makes the 24 given here. A
    // longer or shorter text needs both 9s changed.
    block (15 + 9, 3);
    data.push_back (0);
    put32 (9);
    for (char c : std::string ("Pro Tools"))
        data.push_back ((std::uint8_t) c);
    put32 (0);
    put32 (10);
    const auto header = data.size();
    block (10, 0x1028);
    // Seven bytes before the body plus its 10 make 17, so the zeros end exactly where the next
    // block begins.
    data.resize (header + 17, 0);
    data[header + 9] = 3;
    data[header + 10] = 24;
    // 0x80, 0xBB is 48000, low byte first.
    data[header + 11] = 0x80;
    data[header + 12] = 0xBB;

    // Filler: blocks of 4 KiB of varied bytes, as a session's track and region lists are.
    juce::Random random (42);
    while (data.size() + 4096 + 9 < size)
    {
        // 4096 covers the type's two bytes and the 4094 random ones. The fixed seed makes the file
        // the same on each run.
        block (4096, 0x1004);
        for (int i = 0; i < 4094; ++i)
            data.push_back ((std::uint8_t) random.nextInt (256));
    }
    // Pads the tail that is too short for another filler block, so the file has exactly the size
    // asked for.
    data.resize (size, 0);

    // Done last, over the finished bytes, because the key depends on the absolute offset: the 'Z'
    // at 31 becomes 0x5A ^ 0x1F = 0x45. Bytes 0 to 19 stay plain, among them the type and value
    // set at 18 and 19.
    for (std::size_t n = 20; n < data.size(); ++n)
        data[n] ^= (std::uint8_t) (n & 0xff);  // type 1, value 53: step 1
    return data;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Text that is not a number reads as 0 and is raised to 1 MB.
    const int megabytes = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 50;
    const int roundTrips = argc > 2 ? juce::jmax (10, QLUTF8Text::toString (argv[2]).getIntValue()) : 2000;

    qltest::TempFolder work;
    ::setenv ("TMPDIR", work.get().getFullPathName().toRawUTF8(), 1);
    QLHostWindows::useTestBackend (true);

    //==============================================================================
    // The finder over an unchanged list of 200 sessions.
    QLSystemFolders::setRoamingApplicationDataOverride (work.child ("Roaming"));
    const auto listFolder = work.child ("Roaming/Avid/Pro Tools");
    listFolder.createDirectory();
    juce::MemoryOutputStream list;
    for (int i = 0; i < 200; ++i)
    {
        const auto session = work.child ("sessions/Session " + juce::String (i) + ".ptx");
        session.getParentDirectory().createDirectory();
        session.replaceWithText ("x");
        list << session.getFullPathName();
        // The stream writes the path without a terminator, so this zero is what separates the
        // entries.
        list.writeByte (0);
    }
    const auto listFile = listFolder.getChildFile ("Recent Files");
    listFile.replaceWithData (list.getData(), list.getDataSize());
    const auto main = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
    QLHostWindows::declareChildWindow (main, "DigiMDIWndClass", "Edit: Session 7");

    // Made outside the timing, so the finder has already met the list once before the timed calls.
    std::printf ("first call: %s\n", findOpenProToolsSession().toRawUTF8());
    const int finderRuns = 20000;
    const auto finder = microsecondsEach (finderRuns, [] { findOpenProToolsSession(); });
    juce::MemoryBlock previous;
    listFile.loadFileAsData (previous);
    const auto bareFinder = microsecondsEach (finderRuns, [&]
    {
        // No file of this name is created here, so each run pays for one failed existence check
        // and then reads the real list.
        const auto file = listFolder.getChildFile ("Zuletzt verwendete Dateien");
        juce::MemoryBlock now;
        if (! file.existsAsFile())
            listFile.loadFileAsData (now);
        juce::ignoreUnused (now == previous);
    });
    report ("finder, unchanged list (200 entries)", finder, bareFinder);

    //==============================================================================
    // A 50 MB session.
    const auto sessionFile = work.child ("big.ptx");
    {
        // Decimal megabytes. The cast comes first so that large sizes do not overflow int. The
        // scope frees the bytes before the timed reads.
        const auto bytes = sessionBytes ((std::size_t) megabytes * 1000 * 1000);
        sessionFile.replaceWithData (bytes.data(), bytes.size());
    }
    const auto path = sessionFile.getFullPathName().toStdString();
    ProToolsSession session;
    initProToolsSession (session);
    int result = 0;
    // All five runs parse into the same record; the line printed below shows what the last one
    // left.
    const auto parse = microsecondsEach (5, [&] { result = parseProToolsSession (session, path); });
    std::printf ("session: result %d, rate %lld, %zu blocks\n", result, (long long) session.sessionRate, session.blocks.size());
    resetProToolsSession (session);
    // The same read into a buffer kept between runs, as the reader's record keeps its own.
    std::vector<char> all;
    const auto plainRead = microsecondsEach (5, [&]
    {
        std::ifstream file (path, std::ios::binary | std::ios::ate);
        // Opening at the end makes tellg() the file's size. Only the first run allocates, as later
        // ones resize to the same length.
        all.resize ((std::size_t) file.tellg());
        file.seekg (0);
        file.read (all.data(), (std::streamsize) all.size());
    });
    report (("session reader, " + std::to_string (megabytes) + " MB").c_str(), parse, plainRead);

    //==============================================================================
    // Pyramix round trips against a bare socket pair.
    struct Echo : public CMTPipeServer
    {
        // Called here, not left to the base destructor, because by then a virtual call would no
        // longer reach this OnMessage.
        ~Echo() override  { Cleanup(); }
        std::uint32_t OnMessage (std::unique_ptr<CPipeMessage> message) override  { return message->size(); }
    } server;
    if (! server.Start ("QuillonBenchPipe"))
    {
        std::printf ("cannot serve the bench pipe\n");
        return 1;
    }
    CMTPipeClient client;
    client.Connect ("QuillonBenchPipe");

    int pair[2];
    ::socketpair (AF_UNIX, SOCK_STREAM, 0, pair);
    // Plays the server on pair[1]: reads a four-byte length and that many bytes, then sends the
    // same four bytes back, matching the size that Echo returns. It ends when a read fails.
    std::thread bare ([&]
    {
        std::vector<std::uint8_t> buffer;
        for (;;)
        {
            std::uint8_t head[4];
            if (qlsock::readExactly (pair[1], head, 4, -1) != qlsock::ReadResult::ok)
                return;
            buffer.resize (qlsock::getU32 (head));
            if (qlsock::readExactly (pair[1], buffer.data(), buffer.size(), -1) != qlsock::ReadResult::ok)
                return;
            qlsock::writeAll (pair[1], head, 4);
        }
    });

    for (std::size_t size : { (std::size_t) 100, (std::size_t) 1024 * 1024 })
    {
        std::vector<std::uint8_t> payload (size, 0x42);
        // The large message gets a twentieth of the runs, but at least 10: 2000 round trips become
        // 100.
        const int runs = size > 1000 ? juce::jmax (10, roundTrips / 20) : roundTrips;
        const auto pipe = microsecondsEach (runs, [&] { client.Transact (payload.data(), (std::uint32_t) payload.size()); });
        const auto socketPair = microsecondsEach (runs, [&]
        {
            // Built anew in each run, so the bare figure includes one allocation and copy of the
            // payload.
            std::vector<std::uint8_t> frame;
            qlsock::putU32 (frame, (std::uint32_t) size);
            frame.insert (frame.end(), payload.begin(), payload.end());
            qlsock::writeAll (pair[0], frame.data(), frame.size());
            std::uint8_t reply[4];
            qlsock::readExactly (pair[0], reply, 4, -1);
        });
        report (("Pyramix round trip, " + std::to_string (size) + " bytes").c_str(), pipe, socketPair);
    }

    ::shutdown (pair[0], SHUT_RDWR);
    // The shutdown above ends the thread's blocked read; without it this join would never return.
    // The descriptors are closed only afterwards, when the thread no longer uses pair[1].
    bare.join();
    ::close (pair[0]);
    ::close (pair[1]);
    client.Close();
    QLSystemFolders::setRoamingApplicationDataOverride ({});
    QLHostWindows::useTestBackend (false);
    return 0;
}
