#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/text/QLUTF8Text.h"
#include "foundation/util/QLHelpers.h"

#include <vector>

namespace
{
/** Deciphered bytes as text, or nothing when they are no UTF-8 (a wrong key or a damaged block):
    a JUCE string must hold valid UTF-8, and readers of invalid bytes run past their end. */
juce::String blowfishPlainText (const char* bytes, size_t length)
{
    if (! QLUTF8Text::isValid (bytes, (int) length))
        return {};
    return QLUTF8Text::toString (bytes, (int) length);
}

// The built-in key is assembled at run time so it does not stand in the binary as text.
// Files written with it must stay readable: never change these bytes.
constexpr juce::uint8 builtInKeyMask = 0x5c;
const juce::uint8 builtInKeyTable[12] = { 0x0c, 0x36, 0x2d, 0x3d, 0x31, 0x6f, 0x0f, 0x2c, 0x33, 0x37, 0x33, 0x5c };

juce::SpinLock& ownChunkKeyLock()
{
    static juce::SpinLock lock;
    return lock;
}

juce::String& ownChunkKeySetting()
{
    static juce::String setting;
    return setting;
}

JUCEBlowFish::Key builtInKey()
{
    {
        const juce::SpinLock::ScopedLockType sl (ownChunkKeyLock());
        if (ownChunkKeySetting().isNotEmpty())
            return JUCEBlowFish::Key (ownChunkKeySetting());
    }

    char key[12];
    for (int i = 0; i < 12; ++i)
        key[i] = (char) (builtInKeyTable[i] ^ builtInKeyMask);
    return JUCEBlowFish::Key (key, 11);
}

void writeBigEndian (void* destination, juce::uint32 value)
{
    auto* b = static_cast<juce::uint8*> (destination);
    b[0] = (juce::uint8) (value >> 24);
    b[1] = (juce::uint8) (value >> 16);
    b[2] = (juce::uint8) (value >> 8);
    b[3] = (juce::uint8) value;
}

size_t paddedSize (size_t n)  { return (n + 7) & ~(size_t) 7; }

/** Enciphers or deciphers whole 8-byte blocks in place; halves are big-endian whatever the host. */
/** The cipher of the key this thread used last. Setting up a key costs 521 block encryptions
    (many times the work of a chunk's bytes), and the own chunks are enciphered and deciphered
    with one key several times over for every file read or written. */
juce::BlowFish& cipherFor (const JUCEBlowFish::Key& key)
{
    thread_local juce::MemoryBlock lastKey;
    thread_local std::unique_ptr<juce::BlowFish> last;
    if (last == nullptr || lastKey != key.bytes)
    {
        last = std::make_unique<juce::BlowFish> (key.bytes.getData(), (int) key.bytes.getSize());
        lastKey = key.bytes;
    }
    return *last;
}

void runBlocks (void* data, size_t numBytes, const JUCEBlowFish::Key& key, bool encrypt)
{
    auto& cipher = cipherFor (key);
    auto* bytes = static_cast<juce::uint8*> (data);

    for (size_t i = 0; i + 8 <= numBytes; i += 8)
    {
        auto left = juce::ByteOrder::bigEndianInt (bytes + i);
        auto right = juce::ByteOrder::bigEndianInt (bytes + i + 4);
        if (encrypt)
            cipher.encrypt (left, right);
        else
            cipher.decrypt (left, right);
        writeBigEndian (bytes + i, left);
        writeBigEndian (bytes + i + 4, right);
    }
}

juce::MemoryBlock paddedCipher (const void* data, size_t numBytes, const JUCEBlowFish::Key& key)
{
    juce::MemoryBlock block (paddedSize (numBytes), true);
    block.copyFrom (data, 0, numBytes);
    runBlocks (block.getData(), block.getSize(), key, true);
    return block;
}
}

JUCEBlowFish::Key::Key (const juce::String& text) : Key (text.toRawUTF8()) {}
JUCEBlowFish::Key::Key (const char* text) : bytes (text, text != nullptr ? std::strlen (text) : 0) {}
JUCEBlowFish::Key::Key (const void* data, size_t numBytes) : bytes (data, numBytes) {}

juce::MemoryBlock JUCEBlowFish::encryptBytes (const void* data, size_t numBytes, const Key& key)
{
    if (numBytes == 0 || data == nullptr)
    {
        jassertfalse;
        return {};
    }
    if (! key.isUsable())
        return {};

    const auto cipherText = paddedCipher (data, numBytes, key);
    juce::MemoryBlock block (4 + cipherText.getSize());
    writeBigEndian (block.getData(), (juce::uint32) numBytes);
    block.copyFrom (cipherText.getData(), 4, cipherText.getSize());
    return block;
}

juce::MemoryBlock JUCEBlowFish::encryptMemoryBlock (const juce::MemoryBlock& plain, const Key& key)
{
    if (plain.isEmpty())
        return {};
    return encryptBytes (plain.getData(), plain.getSize(), key);
}

std::unique_ptr<juce::MemoryBlock> JUCEBlowFish::decryptMemoryBlock (const juce::MemoryBlock& block, const Key& key)
{
    if (! key.isUsable() || block.getSize() <= 4)
        return nullptr;

    const auto n = (size_t) juce::ByteOrder::bigEndianInt (block.getData());
    const size_t cipherSize = block.getSize() - 4;
    if (n == 0 || n > cipherSize)
        return nullptr;
    if (cipherSize % 8 != 0)
    {
        jassertfalse;
        return nullptr;
    }

    juce::MemoryBlock copy (static_cast<const char*> (block.getData()) + 4, cipherSize);
    runBlocks (copy.getData(), copy.getSize(), key, false);
    copy.setSize (n);
    return std::make_unique<juce::MemoryBlock> (std::move (copy));
}

juce::String JUCEBlowFish::decryptToString (const juce::MemoryBlock& block, const Key& key)
{
    if (auto plain = decryptMemoryBlock (block, key))
        return blowfishPlainText (static_cast<const char*> (plain->getData()), plain->getSize());
    return {};
}

juce::String JUCEBlowFish::encryptStringToBase64 (const juce::String& text, const Key& key)
{
    if (text.isEmpty() || ! key.isUsable())
        return {};
    const auto cipherText = paddedCipher (text.toRawUTF8(), text.getNumBytesAsUTF8(), key);
    return base64Encode (cipherText);
}

juce::String JUCEBlowFish::decryptBase64ToString (const juce::String& base64, const Key& key)
{
    if (! key.isUsable())
        return {};
    auto block = base64Decode (base64);
    if (block == nullptr || block->isEmpty())
        return {};
    if (block->getSize() % 8 != 0)
    {
        jassertfalse;
        return {};
    }

    runBlocks (block->getData(), block->getSize(), key, false);
    const auto* chars = static_cast<const char*> (block->getData());
    size_t length = 0;
    while (length < block->getSize() && chars[length] != 0)
        ++length;
    return blowfishPlainText (chars, length);
}

juce::String JUCEBlowFish::encryptStringToEscapedBase64 (const juce::String& text, const Key& key)
{
    return juce::URL::addEscapeChars (encryptStringToBase64 (text, key), true);
}

juce::MemoryBlock JUCEBlowFish::utf16TextForm (const juce::String& text)
{
    // The mark, the units and a terminating zero, little-endian.
    const auto units = text.toUTF16();
    const auto count = units.length();
    juce::MemoryBlock form ((count + 2) * 2, false);
    auto* bytes = static_cast<juce::uint8*> (form.getData());
    const auto put = [&bytes] (juce::uint16 unit)
    {
        *bytes++ = (juce::uint8) (unit & 0xff);
        *bytes++ = (juce::uint8) (unit >> 8);
    };
    put (0xfeff);
    const auto* unit = units.getAddress();
    for (size_t i = 0; i < count; ++i)
        put ((juce::uint16) unit[i]);
    put (0);
    return form;
}

juce::String JUCEBlowFish::textFromUtf16Form (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const size_t count = numBytes / 2;
    if (count == 0)
        return {};

    const auto first = juce::ByteOrder::littleEndianShort (bytes);
    if (first == 0)
        return {};

    // A mark read as U+FFFE (or any other first unit) means the writer used the other byte order.
    const bool swapped = first != 0xfeff;
    std::vector<juce::CharPointer_UTF16::CharType> units (count, 0);
    size_t used = 0;
    for (size_t i = 1; i < count; ++i)
    {
        const auto unit = swapped ? juce::ByteOrder::bigEndianShort (bytes + 2 * i)
                                  : juce::ByteOrder::littleEndianShort (bytes + 2 * i);
        if (unit == 0)
            break;
        units[used++] = (juce::CharPointer_UTF16::CharType) unit;
    }
    // At least the one unit of the mark stays for the terminating zero.
    return juce::String (juce::CharPointer_UTF16 (units.data()));
}

juce::MemoryBlock JUCEBlowFish::encryptWithBuiltInKey (const juce::String& text)
{
    const auto plain = utf16TextForm (text);
    return encryptBytes (plain.getData(), plain.getSize(), builtInKey());
}

juce::String JUCEBlowFish::decryptWithBuiltInKey (const juce::MemoryBlock& block)
{
    if (auto plain = decryptMemoryBlock (block, builtInKey()))
        return textFromUtf16Form (plain->getData(), plain->getSize());
    return {};
}

juce::MemoryBlock JUCEBlowFish::encryptBytesWithBuiltInKey (const juce::MemoryBlock& plain)
{
    return encryptMemoryBlock (plain, builtInKey());
}

std::unique_ptr<juce::MemoryBlock> JUCEBlowFish::decryptBytesWithBuiltInKey (const juce::MemoryBlock& block)
{
    return decryptMemoryBlock (block, builtInKey());
}

void JUCEBlowFish::setOwnChunkKeySetting (const juce::String& keyText)
{
    const juce::SpinLock::ScopedLockType sl (ownChunkKeyLock());
    ownChunkKeySetting() = keyText;
}
