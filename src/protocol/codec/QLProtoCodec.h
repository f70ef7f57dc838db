#pragma once

#include "QLJuce.h"

#include <google/protobuf/message_lite.h>
#include <google/protobuf/stubs/common.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <optional>

/**
    The one way the program parses, serialises and merges its protobuf messages.

    Stock protobuf keeps the bytes of field numbers it does not know and of enum values a schema
    does not declare, and writes them out again. Our peers rely on the opposite: what a side does
    not understand is dropped. So every parse goes through parse(), which clears those bytes in the
    message and in every sub-message (through the discardUnknownFields overloads that the build
    generates beside each <name>.pb.h; include that <name>.ql.h before calling).

    Header-only, so that a library compiled from an older schema revision can use it too.
*/
class QLProtoCodec
{
public:
    /** Input above this is refused outright; above largeInputBytes a warning is logged. */
    static constexpr std::size_t maxInputBytes = std::size_t (64) << 20;
    static constexpr std::size_t largeInputBytes = std::size_t (32) << 20;

    using Block = boost::shared_ptr<juce::MemoryBlock>;

    /** Clears the message and parses the whole byte range into it. True only when every byte
        parsed and every required field (also of sub-messages) is present. Whatever the result,
        the message keeps no unknown fields afterwards. On failure it holds a partial parse that
        must not be used: prefer parsed() where the caller has no use for it. */
    template <class Message>
    static bool parse (Message& message, const void* data, std::size_t size)
    {
        message.Clear();

        if (size > maxInputBytes)
        {
            juce::Logger::writeToLog ("Refusing to parse " + juce::String (message.GetTypeName())
                                      + " of " + juce::String ((juce::int64) size) + " bytes");
            return false;
        }

        if (size > largeInputBytes)
            juce::Logger::writeToLog ("Parsing a large " + juce::String (message.GetTypeName())
                                      + " of " + juce::String ((juce::int64) size) + " bytes");

        const bool ok = message.ParseFromArray (data, (int) size);
        discardUnknownFields (message);
        return ok;
    }

    /** The message that the bytes hold, or nothing (logged as "Unable to parse message") when
        they do not parse; a partly parsed message never leaves this function. */
    template <class Message>
    static std::optional<Message> parsed (const void* data, std::size_t size)
    {
        Message message;
        if (! parse (message, data, size))
        {
            juce::Logger::writeToLog ("Unable to parse message: " + juce::String (message.GetTypeName()));
            return std::nullopt;
        }
        return message;
    }

    template <class Message>
    static std::optional<Message> parsed (const juce::MemoryBlock& block)
    {
        return parsed<Message> (block.getData(), block.getSize());
    }

    /** A buffer of exactly the message's encoded size holding its encoding. A message that
        encodes to no bytes gives no buffer, and so does a failed write. Required fields are not
        checked (the runtime's own SerializeToArray aborts on them): a message lacking one is
        written as it is, and its receiver's parse fails. */
    static Block serialize (const google::protobuf::MessageLite& message)
    {
        const std::size_t size = message.ByteSizeLong();
        if (size == 0 || size > (std::size_t) std::numeric_limits<int>::max())
            return {};

        Block block (new juce::MemoryBlock (size, false));
        if (! message.SerializePartialToArray (block->getData(), (int) size))
            return {};
        return block;
    }

    /** MergeFrom, with the self-merge check that the runtime makes only in debug builds: merging
        a message into itself would append a repeated field to itself while iterating it. */
    template <class Message>
    static void merge (Message& to, const Message& from)
    {
        if (&to == &from)
        {
            static const std::string failure ("CHECK failed: (&from) != (this): ");
            juce::Logger::writeToLog (failure + to.GetTypeName());
            throw google::protobuf::FatalException (__FILE__, __LINE__, failure);
        }
        to.MergeFrom (from);
    }
};
