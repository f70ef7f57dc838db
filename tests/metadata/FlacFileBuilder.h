#pragma once

#include "QLJuce.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <vector>

namespace qltest
{
/** Writes a short silent FLAC file through libFLAC's encoder, with the Vorbis comments given
    (NAME=value) and, when padding is not 0, a PADDING block of that many bytes. */
inline juce::File writeFlacFile (const juce::File& file, int sampleRate, int channels, int frames,
                                 const juce::StringArray& comments, unsigned padding)
{
    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, (unsigned) channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) sampleRate);
    FLAC__stream_encoder_set_total_samples_estimate (encoder, (FLAC__uint64) frames);

    std::vector<FLAC__StreamMetadata*> blocks;
    if (! comments.isEmpty())
    {
        auto* vc = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
        for (auto& c : comments)
        {
            FLAC__StreamMetadata_VorbisComment_Entry entry {};
            entry.entry = (FLAC__byte*) const_cast<char*> (c.toRawUTF8());
            entry.length = (FLAC__uint32) c.getNumBytesAsUTF8();
            FLAC__metadata_object_vorbiscomment_append_comment (vc, entry, true);
        }
        blocks.push_back (vc);
    }
    if (padding > 0)
    {
        auto* pad = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PADDING);
        pad->length = padding;
        blocks.push_back (pad);
    }
    FLAC__stream_encoder_set_metadata (encoder, blocks.empty() ? nullptr : blocks.data(), (unsigned) blocks.size());

    FLAC__stream_encoder_init_file (encoder, file.getFullPathName().toRawUTF8(), nullptr, nullptr);
    std::vector<FLAC__int32> samples ((size_t) (frames * channels), 0);
    FLAC__stream_encoder_process_interleaved (encoder, samples.data(), (unsigned) frames);
    FLAC__stream_encoder_finish (encoder);
    FLAC__stream_encoder_delete (encoder);
    for (auto* b : blocks)
        FLAC__metadata_object_delete (b);
    return file;
}

/** The file's blocks as libFLAC reads them: (type, application id or "") in order. */
struct FlacBlockList
{
    explicit FlacBlockList (const juce::File& file)
    {
        auto* chain = FLAC__metadata_chain_new();
        if (FLAC__metadata_chain_read (chain, file.getFullPathName().toRawUTF8()))
        {
            auto* it = FLAC__metadata_iterator_new();
            FLAC__metadata_iterator_init (it, chain);
            do
            {
                auto* b = FLAC__metadata_iterator_get_block (it);
                if (b->type == FLAC__METADATA_TYPE_APPLICATION)
                {
                    const juce::String id (juce::CharPointer_ASCII ((const char*) b->data.application.id), 4);
                    applications.add (id);
                    applicationData.set (id, juce::String::fromUTF8 ((const char*) b->data.application.data, (int) b->length - 4));
                    if (id == "QLED")
                        ownBlock = juce::MemoryBlock (b->data.application.data, b->length - 4);
                }
                if (b->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
                    for (FLAC__uint32 i = 0; i < b->data.vorbis_comment.num_comments; ++i)
                        comments.add (juce::String (juce::CharPointer_UTF8 ((const char*) b->data.vorbis_comment.comments[i].entry),
                                                    b->data.vorbis_comment.comments[i].length));
            } while (FLAC__metadata_iterator_next (it));
            FLAC__metadata_iterator_delete (it);
        }
        FLAC__metadata_chain_delete (chain);
    }

    juce::StringArray applications;
    juce::StringPairArray applicationData;
    juce::StringArray comments;
    juce::MemoryBlock ownBlock;
};
}
