#include "waveform/archiver/QLWaveformArchiver.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "protocol/codec/QLProtoCodec.h"
#include "waveforms.ql.h"

#include <zlib.h>

#include <cstring>

namespace
{
constexpr size_t archiverInflateChunk = 32768;

// Inflates one whole zlib stream. Unlike the general helper, it tells a stream that holds no
// bytes (a channel that was empty when archived) from one that does not inflate: bytes that are
// no zlib stream, a stream cut short or damaged, or one past the inflation cap.
bool archiverInflateChannel (const std::string& data, juce::MemoryBlock& out)
{
    out.reset();
    z_stream stream {};
    if (inflateInit2 (&stream, MAX_WBITS) != Z_OK)
        return false;

    stream.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data.data()));
    stream.avail_in = (uInt) data.size();

    // The output grows by doubling: growing it by each chunk (as MemoryBlock::append does) would
    // reallocate, and so possibly copy, everything inflated so far once per chunk.
    juce::HeapBlock<char> buffer (archiverInflateChunk);
    size_t used = 0;
    int status = Z_OK;
    while (status == Z_OK)
    {
        stream.next_out = reinterpret_cast<Bytef*> (buffer.get());
        stream.avail_out = (uInt) archiverInflateChunk;
        status = inflate (&stream, Z_NO_FLUSH);
        const auto produced = archiverInflateChunk - stream.avail_out;
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        if (used + produced > zlibMaxInflatedSize)
        {
            status = Z_MEM_ERROR;
            break;
        }
        if (produced > 0)
        {
            if (used + produced > out.getSize())
                out.setSize (juce::jmin (zlibMaxInflatedSize, juce::jmax (used + produced, out.getSize() * 2)));
            std::memcpy (static_cast<char*> (out.getData()) + used, buffer.get(), produced);
            used += produced;
        }
        if (status == Z_OK && produced == 0 && stream.avail_in == 0)
        {
            status = Z_BUF_ERROR;   // the input ended before the stream did
            break;
        }
    }
    inflateEnd (&stream);
    if (status != Z_STREAM_END)
        out.reset();
    else
        out.setSize (used);
    return status == Z_STREAM_END;
}
}

QLWaveformArchiver::Block QLWaveformArchiver::archive (const Blocks& channels, const juce::String& filePath)
{
    if (channels.isEmpty() || channels.getFirst() == nullptr || channels.getFirst()->getSize() == 0)
        return {};

    WaveData message;
    message.set_file_path (filePath.toStdString());

    for (int i = 0; i < channels.size(); ++i)
    {
        const auto& channel = channels.getReference (i);
        jassert (channel != nullptr);

        auto* entry = message.add_channels();
        entry->set_index (i);
        entry->set_compressed (true);

        const auto compressed = channel != nullptr ? zlibCompressBytes (channel->getData(), channel->getSize())
                                                   : zlibCompressBytes (nullptr, 0);
        entry->set_data (compressed->getData(), compressed->getSize());
    }

    auto archived = QLProtoCodec::serialize (message);
    jassert (archived != nullptr);
    return archived;
}

QLWaveformArchiver::Blocks QLWaveformArchiver::unarchive (const void* data, std::size_t size)
{
    Blocks channels;
    if (data == nullptr || size == 0)
        return channels;

    WaveData message;
    if (! QLProtoCodec::parse (message, data, size))
        return channels;

    for (int position = 0; position < message.channels_size(); ++position)
    {
        const auto& entry = message.channels (position);
        jassert (! entry.has_index() || entry.index() == position);

        if (entry.has_compressed() && entry.compressed())
        {
            // A channel that does not inflate makes the whole archive damaged: leaving it out
            // would move the later channels up, so the wrong channel would be drawn and named.
            // The caller then builds the overview again. An empty channel keeps its place.
            Block inflated (new juce::MemoryBlock());
            if (! archiverInflateChannel (entry.data(), *inflated))
            {
                jassertfalse;
                return {};
            }
            jassert (inflated->getSize() > 0);
            channels.add (inflated);
        }
        else
        {
            jassert (! entry.data().empty());
            channels.add (Block (new juce::MemoryBlock (entry.data().data(), entry.data().size())));
        }
    }
    return channels;
}

QLWaveformArchiver::Blocks QLWaveformArchiver::unarchiveBlock (const Block& block)
{
    if (block == nullptr)
        return {};
    return unarchive (block->getData(), block->getSize());
}
