/*
 * Archives waveform channels as a WaveData message with the file path, one zlib-compressed entry
 * per channel, and restores them as separate blocks. Both directions work in entry order; the
 * stored index is merely checked by an assertion on reading. Input that is null, empty or
 * unparsable gives an empty result.
 */
#include "protocol/waveforms/QLWaveformArchiver.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "protocol/codec/QLProtoCodec.h"
#include "waveforms.ql.h"

QLWaveformArchiver::Block QLWaveformArchiver::archive (const Blocks& channels, const juce::String& filePath)
{
    // Only the first channel decides whether there is anything to archive. A null channel further
    // on still gets an entry, made from no bytes, so that the positions of the others hold.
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
            // Inflates to nothing for data that is no zlib stream; such a channel is left out.
            auto inflated = zlibDecompressBytes (entry.data().data(), entry.data().size());
            jassert (inflated != nullptr);
            // A channel that is left out moves the later ones up: if the second of three fails,
            // the third is returned at index 1. release() passes ownership of the inflated block
            // to the new Block.
            if (inflated != nullptr)
                channels.add (Block (inflated.release()));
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
