/*
 * Holds a reference to a CFData object, reads its bytes and hashes them with OpenSSL. Copying or
 * assigning a wrapper passes on the same object instead of duplicating the bytes, which suits data
 * that is not modified through this class.
 */
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFRetain.h"

#include <openssl/evp.h>

QLCFData::QLCFData (const juce::String& text)
    : data (CFDataCreate (kCFAllocatorDefault, reinterpret_cast<const UInt8*> (text.toRawUTF8()),
                          (CFIndex) text.getNumBytesAsUTF8()))
{
}

QLCFData::QLCFData (const void* bytes, size_t size)
    : data (CFDataCreate (kCFAllocatorDefault, static_cast<const UInt8*> (bytes), (CFIndex) size))
{
}

QLCFData::QLCFData (CFDataRef d) : data (qlcfRetained (d)) {}

// kCFAllocatorNull as the deallocator keeps the runtime from freeing memory that belongs to the
// block. Copies of such a wrapper refer to the same memory, so the block must outlive them too.
QLCFData::QLCFData (const juce::MemoryBlock& block, bool copy)
    : data (copy ? CFDataCreate (kCFAllocatorDefault, static_cast<const UInt8*> (block.getData()), (CFIndex) block.getSize())
                 : CFDataCreateWithBytesNoCopy (kCFAllocatorDefault, static_cast<const UInt8*> (block.getData()),
                                                (CFIndex) block.getSize(), kCFAllocatorNull))
{
}

QLCFData::QLCFData (const QLCFData& other) : QLCFData (other.data) {}

QLCFData& QLCFData::operator= (const QLCFData& other)
{
    qlcfShare (data, other.data);
    return *this;
}

QLCFData::~QLCFData()
{
    qlcfRelease (data);
}

size_t QLCFData::getSize() const
{
    return data != nullptr ? (size_t) CFDataGetLength (data) : 0;
}

const void* QLCFData::getData() const
{
    return data != nullptr ? CFDataGetBytePtr (data) : nullptr;
}

std::unique_ptr<juce::MemoryBlock> QLCFData::getMemoryBlock() const
{
    // Size 0 covers both a null reference and empty data.
    if (getSize() == 0)
        return nullptr;
    return std::make_unique<juce::MemoryBlock> (getData(), getSize());
}

juce::String QLCFData::sha1() const
{
    if (getSize() == 0)
        return {};

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // A failed digest gives the same empty text as having no bytes.
    if (EVP_Digest (getData(), getSize(), digest, &digestLength, EVP_sha1(), nullptr) != 1)
        return {};
    // Group size 0 puts no spaces between the bytes, so SHA-1's 20 bytes become 40 digits.
    return juce::String::toHexString (digest, (int) digestLength, 0);
}
