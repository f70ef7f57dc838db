#pragma once

#include "QLJuce.h"

/** HMAC-SHA256 of the bytes keyed with the key's UTF-8 bytes, as standard base64 text of the
    32-byte digest (44 characters, no line break). Used to sign stored plug-in and sampler
    states, so that a state edited outside the program is recognised. */
juce::String hmacSha256Base64 (const void* data, size_t size, const juce::String& key);
juce::String hmacSha256Base64 (const juce::MemoryBlock& data, const juce::String& key);
