#pragma once

#include "QLJuce.h"

#include <string>

/**
    The one message a later launch sends the running instance (QLSingleInstance): the command
    line's length as 4 bytes, least significant first, then the command line as UTF-8.

    The receiving side is given the bytes as they arrive, in pieces of any size, and is never
    asked to take more than the one message: bytesWanted() tells how many more it reads. A length
    above maxBytes fails the message before a byte of its body is read, and what is kept grows
    with what arrives, never with what the length announces.
*/
class QLInstanceMessage
{
public:
    /** The longest command line carried. */
    static constexpr juce::uint32 maxBytes = 1 << 20;

    enum class State { waiting, whole, failed };

    /** The message for a command line, or an empty string when it is longer than maxBytes. */
    static std::string encode (const juce::String& commandLine);

    /** Takes at most bytesWanted() of the bytes (the head, then the body it announces, in a
        later call) and returns how many it took. */
    size_t append (const void* bytes, size_t size);

    /** How many more bytes the message needs: 0 once it is whole or failed. */
    size_t bytesWanted() const;

    State getState() const noexcept  { return state; }

    /** The command line of a whole message (malformed UTF-8 read as U+FFFD); empty otherwise. */
    juce::String getCommandLine() const;

private:
    void settle();

    std::string received;
    State state = State::waiting;
};
