/*
 * Wraps snappy's raw calls for byte ranges. The MemoryBlock overloads pass their bytes on to the
 * pointer versions, which do the work and return a new block that the caller owns. Null and
 * zero-length input is turned away before snappy sees it.
 */
#include "waveform/helpers/QLBlockCompression.h"

#include <snappy.h>

std::unique_ptr<juce::MemoryBlock> compressBlock (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    const auto maximum = snappy::MaxCompressedLength (size);
    if (maximum == 0)
        return nullptr;
    // RawCompress does not check the room it is given, so the block starts at the worst-case size
    // and is cut to the produced length afterwards.
    auto block = std::make_unique<juce::MemoryBlock> (maximum);
    std::size_t produced = 0;
    snappy::RawCompress (static_cast<const char*> (data), size, static_cast<char*> (block->getData()), &produced);
    if (produced == 0)
        return nullptr;
    block->setSize (produced);
    return block;
}

std::unique_ptr<juce::MemoryBlock> compressBlock (const juce::MemoryBlock& block)
{
    return compressBlock (block.getData(), block.getSize());
}

std::unique_ptr<juce::MemoryBlock> uncompressBlock (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    const auto* input = static_cast<const char*> (data);
    std::size_t length = 0;
    // A damaged or hostile header can claim up to 4 GiB; the validation walks the block without
    // writing anything, so only a length the content really yields is allocated.
    if (! snappy::GetUncompressedLength (input, size, &length) || ! snappy::IsValidCompressedBuffer (input, size))
        return nullptr;
    auto block = std::make_unique<juce::MemoryBlock> (length);
    // A valid block of empty content has length 0 and gives an empty MemoryBlock, not null.
    if (length > 0 && ! snappy::RawUncompress (input, size, static_cast<char*> (block->getData())))
        return nullptr;
    return block;
}

std::unique_ptr<juce::MemoryBlock> uncompressBlock (const juce::MemoryBlock& block)
{
    return uncompressBlock (block.getData(), block.getSize());
}
