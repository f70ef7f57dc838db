#pragma once

#include "QLJuce.h"

#include <cctype>
#include <stdexcept>
#include <string>

namespace qltest
{
/** Bytes from hex pairs separated by spaces: bytes ("0A 01 78"). */
inline std::string bytes (const std::string& hex)
{
    std::string out;
    std::string pair;
    for (char c : hex)
    {
        if (std::isspace ((unsigned char) c))
            continue;
        pair += c;
        if (pair.size() == 2)
        {
            out += (char) std::stoi (pair, nullptr, 16);
            pair.clear();
        }
    }
    if (! pair.empty())
        throw std::invalid_argument ("odd number of hex digits: " + hex);
    return out;
}

/** Upper-case hex pairs separated by spaces, so a failing comparison reads like the fixture. */
inline std::string hex (const std::string& data)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data)
    {
        if (! out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

/** The encoding of a message, also of one that lacks a required field. */
template <class Message>
std::string encode (const Message& message)
{
    return message.SerializePartialAsString();
}

template <class Message>
std::string hexOf (const Message& message)
{
    return hex (encode (message));
}

inline std::string stringOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
}
