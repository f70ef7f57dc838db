#pragma once

#include "QLJuce.h"

/** AES-128-CBC enciphering of streams and blocks with a password (key and IV derived with
    EVP_BytesToKey, SHA-1, 5 rounds, over a fixed salt that stored data depends on).
    Each call builds and frees its own cipher context, so all of them are re-entrant. */
namespace QLAESCrypt
{
juce::Result encryptStream (const juce::String& password, juce::InputStream& input, juce::OutputStream& output);
juce::Result decryptStream (const juce::String& password, juce::InputStream& input, juce::OutputStream& output);

/** On success the block is replaced by its cipher text; on failure it is left as it was. */
juce::Result encryptMemoryBlock (const juce::String& password, juce::MemoryBlock& block);
juce::Result decryptMemoryBlock (const juce::String& password, juce::MemoryBlock& block);

/** The text's UTF-8 bytes enciphered into the out block, which is set only on success. */
juce::Result encryptString (const juce::String& password, const juce::String& text, juce::MemoryBlock& out);
}
