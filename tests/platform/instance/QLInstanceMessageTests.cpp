#include "QLTestSupport.h"

#include "platform/instance/QLInstanceMessage.h"

#include <algorithm>
#include <string>

namespace
{
std::string head (juce::uint32 size)
{
    std::string bytes (4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[(size_t) i] = (char) (unsigned char) (size >> (8 * i));
    return bytes;
}
}

// Whatever arrives, in pieces of any size: the message takes only its own bytes, and a length
// past the bound fails it before a byte of the body is read.
TEST (QLInstanceMessage, TakesOneMessageFromPiecesOfAnySizeWithinItsBound)
{
    struct Case { std::string bytes; size_t piece; QLInstanceMessage::State state; size_t taken; const char* commandLine; };
    using State = QLInstanceMessage::State;
    const Case cases[] = {
        { head (9) + "/a b.wav\"", 1, State::whole, 13, "/a b.wav\"" },
        { head (9) + "/a b.wav\"" + "next message", 4096, State::whole, 13, "/a b.wav\"" },
        { head (0) + "trailing", 3, State::whole, 4, "" },
        { head (4) + "\xff\xfe" "ab", 2, State::whole, 8, "\xef\xbf\xbd\xef\xbf\xbd" "ab" },
        { head (QLInstanceMessage::maxBytes) + "cut", 7, State::waiting, 7, "" },
        { head (QLInstanceMessage::maxBytes + 1) + "body", 1, State::failed, 4, "" },
        { head (0xffffffffu) + "body", 4096, State::failed, 4, "" },
        { std::string ("\x05\x00", 2), 1, State::waiting, 2, "" },
    };

    for (const auto& c : cases)
    {
        QLInstanceMessage message;
        size_t at = 0;
        while (at < c.bytes.size() && message.bytesWanted() > 0)
            at += message.append (c.bytes.data() + at, std::min (c.piece, c.bytes.size() - at));

        EXPECT_EQ (message.getState(), c.state) << c.taken;
        EXPECT_EQ (at, c.taken);
        EXPECT_EQ (message.getCommandLine(), juce::String::fromUTF8 (c.commandLine)) << c.taken;
        EXPECT_EQ (message.append ("x", 1), c.state == State::waiting ? 1u : 0u);
    }

    // What a later launch sends reads back the same; a line past the bound is not sent at all.
    const juce::String line (juce::CharPointer_UTF8 ("\"/Sounds/Glass \xc3\xa9" "clat.wav\"  "));
    const auto sent = QLInstanceMessage::encode (line);
    QLInstanceMessage message;
    EXPECT_EQ (message.append (sent.data(), sent.size()), 4u);
    EXPECT_EQ (message.append (sent.data() + 4, sent.size()), sent.size() - 4);
    EXPECT_EQ (message.getCommandLine(), line);
    EXPECT_TRUE (QLInstanceMessage::encode (juce::String::repeatedString ("x", (int) QLInstanceMessage::maxBytes + 1)).empty());
}
