#pragma once

#include "QLJuce.h"

/** SHA-1 digests as 40 lower-case hexadecimal digits. The path hash `_FilePathHash` that keys
    records and the waveform and spectrum caches is sha1OfString of the path exactly as stored. */
juce::String sha1Digest (const void* data, size_t numBytes);
juce::String sha1OfString (const juce::String& text);          // its UTF-8 bytes, no terminator
juce::String sha1OfMemoryBlock (const juce::MemoryBlock& block);
juce::String sha1OfStream (juce::InputStream& stream);          // read to its end
juce::String sha1OfFile (const juce::File& file);               // empty for a missing file or a folder
