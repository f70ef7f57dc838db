// What a later launch, or anything else of this user, sends the running instance's socket
// (QLInstanceMessage, as the listening thread reads it): the bytes fed in pieces of the sizes a
// socket read may give, never more than the message asks for. The first byte picks the piece
// size (0 for every size in turn). A whole message gives the command line, which is carried the
// same way again; one whose length passes the bound fails before its body is read.
#include "FuzzSupport.h"

#include "platform/instance/QLInstanceMessage.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    QLInstanceMessage message;
    size_t at = 0, piece = input.selector == 0 ? 1 : input.selector;
    while (at < input.length)
    {
        const auto wanted = message.bytesWanted();
        if (wanted == 0)
            break;
        const auto offered = std::min (piece, input.length - at);
        const auto taken = message.append (input.bytes + at, offered);
        if (taken != std::min (offered, wanted))
            __builtin_trap();
        at += taken;
        if (input.selector == 0)
            piece = piece % 4096 + 1;
    }

    switch (message.getState())
    {
        case QLInstanceMessage::State::whole:
        {
            if (message.append ("x", 1) != 0)
                __builtin_trap();
            const auto commandLine = message.getCommandLine();
            // Malformed bytes read as U+FFFD, three bytes each: such a line may be too long to send again.
            if (commandLine.getNumBytesAsUTF8() > QLInstanceMessage::maxBytes)
                break;
            const auto again = QLInstanceMessage::encode (commandLine);
            QLInstanceMessage copy;
            size_t copied = 0;
            while (copy.bytesWanted() > 0 && copied < again.size())
                copied += copy.append (again.data() + copied, again.size() - copied);
            if (copied != again.size() || copy.getState() != QLInstanceMessage::State::whole || copy.getCommandLine() != commandLine)
                __builtin_trap();
            break;
        }
        case QLInstanceMessage::State::failed:
            if (at != 4 || message.bytesWanted() != 0)
                __builtin_trap();
            break;
        case QLInstanceMessage::State::waiting:
            if (at != input.length || message.bytesWanted() == 0 || message.getCommandLine().isNotEmpty())
                __builtin_trap();
            break;
    }
    return 0;
}
