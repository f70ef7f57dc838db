#include "platform/instance/QLInstanceMessage.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>

namespace
{
constexpr size_t instanceMessageHeadBytes = 4;
}

std::string QLInstanceMessage::encode (const juce::String& commandLine)
{
    const auto utf8 = commandLine.toStdString();
    if (utf8.size() > maxBytes)
        return {};

    std::string message (instanceMessageHeadBytes, '\0');
    const auto size = (juce::uint32) utf8.size();
    for (size_t i = 0; i < instanceMessageHeadBytes; ++i)
        message[i] = (char) (unsigned char) (size >> (8 * i));
    return message + utf8;
}

size_t QLInstanceMessage::bytesWanted() const
{
    if (state != State::waiting)
        return 0;
    if (received.size() < instanceMessageHeadBytes)
        return instanceMessageHeadBytes - received.size();

    const auto* h = reinterpret_cast<const unsigned char*> (received.data());
    const auto size = (juce::uint32) h[0] | ((juce::uint32) h[1] << 8) | ((juce::uint32) h[2] << 16) | ((juce::uint32) h[3] << 24);
    return instanceMessageHeadBytes + (size_t) size - received.size();
}

size_t QLInstanceMessage::append (const void* bytes, size_t size)
{
    // The head first, then (in a later call) the body it announces.
    const auto taken = std::min (size, bytesWanted());
    received.append (static_cast<const char*> (bytes), taken);
    settle();
    return taken;
}

void QLInstanceMessage::settle()
{
    if (state != State::waiting || received.size() < instanceMessageHeadBytes)
        return;

    const auto* h = reinterpret_cast<const unsigned char*> (received.data());
    const auto size = (juce::uint32) h[0] | ((juce::uint32) h[1] << 8) | ((juce::uint32) h[2] << 16) | ((juce::uint32) h[3] << 24);
    if (size > maxBytes)
    {
        state = State::failed;
        received.clear();
    }
    else if (received.size() == instanceMessageHeadBytes + size)
    {
        state = State::whole;
    }
}

juce::String QLInstanceMessage::getCommandLine() const
{
    if (state != State::whole || received.size() == instanceMessageHeadBytes)
        return {};
    return QLUTF8Text::toString (received.data() + instanceMessageHeadBytes, (int) (received.size() - instanceMessageHeadBytes));
}
