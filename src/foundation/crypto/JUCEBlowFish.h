#pragma once

#include "QLJuce.h"

#include <memory>

/** Blowfish (ECB over 8-byte blocks, each 32-bit half big-endian) for texts and blocks.

    Data forms:
    - length-prefixed block: 4-byte big-endian plain length n, then the plain data zero-padded to a
      multiple of 8 and enciphered;
    - plain-padded block: zero-padded and enciphered, no prefix (used with base64 text);
    - UTF-16 text form: U+FEFF, the text's UTF-16LE units and a zero unit, as a length-prefixed block.

    Keys are 1 to 56 bytes; any other key is refused (empty result). The built-in key only obscures
    the program's own metadata chunks, which stored files depend on: it protects no user secret. */
class JUCEBlowFish
{
public:
    /** Key bytes: a text's UTF-8 bytes up to the first zero byte, or raw bytes. */
    struct Key
    {
        Key (const juce::String& text);
        Key (const char* text);
        Key (const void* bytes, size_t numBytes);

        bool isUsable() const noexcept  { return bytes.getSize() >= 1 && bytes.getSize() <= 56; }
        juce::MemoryBlock bytes;
    };

    static juce::MemoryBlock encryptBytes (const void* data, size_t numBytes, const Key& key);
    static juce::MemoryBlock encryptMemoryBlock (const juce::MemoryBlock& plain, const Key& key);
    static std::unique_ptr<juce::MemoryBlock> decryptMemoryBlock (const juce::MemoryBlock& block, const Key& key);
    static juce::String decryptToString (const juce::MemoryBlock& block, const Key& key);

    static juce::String encryptStringToBase64 (const juce::String& text, const Key& key);
    static juce::String decryptBase64ToString (const juce::String& base64, const Key& key);
    /** encryptStringToBase64, escaped for use as a URL query parameter. */
    static juce::String encryptStringToEscapedBase64 (const juce::String& text, const Key& key);

    static juce::MemoryBlock encryptWithBuiltInKey (const juce::String& text);
    static juce::String decryptWithBuiltInKey (const juce::MemoryBlock& block);

    /** The length-prefixed block of any bytes under the own-chunk key (the compressed own
        chunk); an empty block for empty input, null for a block that does not decipher. */
    static juce::MemoryBlock encryptBytesWithBuiltInKey (const juce::MemoryBlock& plain);
    static std::unique_ptr<juce::MemoryBlock> decryptBytesWithBuiltInKey (const juce::MemoryBlock& block);

    /** The own-chunk key is the setting "ownChunkKey", whose default is the built-in key: the
        application copies the preference here when it changes; an empty text restores the
        default. Every writer and reader of the own chunks must agree on it, so it is one
        process-wide value, read from any thread. It obscures the chunks; it protects nothing. */
    static void setOwnChunkKeySetting (const juce::String& keyText);

    /** The UTF-16 text form's plain bytes and their reading (either byte order of the mark). */
    static juce::MemoryBlock utf16TextForm (const juce::String& text);
    static juce::String textFromUtf16Form (const void* data, size_t numBytes);
};
