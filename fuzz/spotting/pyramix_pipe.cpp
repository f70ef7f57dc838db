// What a client writes to an interchange pipe, read by the pipe server's instance: the length
// heads, zero lengths, oversized lengths and payloads cut short. The input goes down one
// connection whose writing side is then shut; the replies are read until the server closes it.
// The server runs for the whole process, so every input also checks that it stays up.
#include "FuzzSupport.h"

#include "platform/sockets/QLLocalSockets.h"
#include "spotting/connectors/QLPyramixPipes.h"

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct CountingServer : public CMTPipeServer
{
    ~CountingServer() override  { Cleanup(); }
    std::uint32_t OnMessage (std::unique_ptr<CPipeMessage> message) override  { return message->size(); }
};

CountingServer* server = nullptr;
std::string pipeName;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    // A name of the process's own: with -fork the parent initialises too and keeps its server
    // while the fuzzing children start theirs.
    pipeName = "QuillonFuzzInterchangePipe" + std::to_string (getpid());
    server = new CountingServer();
    if (! server->Start (pipeName.c_str()))
        std::abort();
    // The server is never destroyed; its socket file, in the user's folder outside the run's
    // scratch, goes when the run ends.
    std::atexit ([] { server->Stop(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const int peer = qlsock::connectTo ("pipes/" + pipeName);
    if (peer < 0)
        std::abort();

    qlsock::writeAll (peer, data, size);
    ::shutdown (peer, SHUT_WR);

    // A message cut short waits for the rest until the pipe's time-out; the shut writing side
    // ends it at once.
    std::uint8_t reply[4096];
    while (qlsock::waitReadable (peer, 20000) && ::recv (peer, reply, sizeof (reply), 0) > 0) {}
    qlsock::closeSocket (peer);

    if (! server->isServing())
        std::abort();
    return 0;
}
