#pragma once

#include "QLJuce.h"

/** HMAC-SHA256 of the bytes keyed with the key's UTF-8 bytes, as standard base64 text of the
    32-byte digest (44 characters, no line break). Used to sign stored plug-in and sampler
    states, so that a state edited outside the program is recognised. */
juce::String hmacSha256Base64 (const void* data, size_t size, const juce::String& key);
juce::String hmacSha256Base64 (const juce::MemoryBlock& data, const juce::String& key);

/** Secrets kept in a preference tree: a tree `info` holding `hash`, the lower-case hex SHA-1 of
    the value, and `enc`, the value enciphered with JUCEBlowFish under the key. */
namespace QLSignature
{
/** An invalid tree for an empty value. */
juce::ValueTree encodeSecureSetting (const juce::String& value, const juce::String& key);
/** The plain value held by the holder's first child; empty for a missing tree, a wrong key or
    an altered value (the hash mismatch is logged, the value never). */
juce::String decodeSecureSetting (const juce::ValueTree& holder, const juce::String& key);

/** Whether two secrets are equal, in a time that does not depend on where they differ (their
    SHA-256 digests are compared with CRYPTO_memcmp). */
bool secretsEqual (const juce::String& a, const juce::String& b);
/** `byteCount` random bytes of OpenSSL's generator as lower-case hex; empty when it fails. */
juce::String randomHex (int byteCount);
}
