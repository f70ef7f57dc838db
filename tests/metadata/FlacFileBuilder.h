/*
 * Makes small FLAC files for tests and takes them apart again. Writing goes through libFLAC's
 * stream encoder, and the block list through its metadata chain, while the frame bytes are found
 * by walking the raw block headers without the library. A test can thus compare the audio and the
 * metadata separately before and after a write.
 */
#pragma once

#include "QLJuce.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <cstring>
#include <vector>

namespace qltest
{
/** Writes a short FLAC file through libFLAC's encoder, with the Vorbis comments given
    (NAME=value) and, when padding is not 0, a PADDING block of that many bytes. Its sound is
    silence, or with `noise` a pattern that hardly compresses. */
inline juce::File writeFlacFile (const juce::File& file, int sampleRate, int channels, int frames,
                                 const juce::StringArray& comments, unsigned padding, bool noise = false)
{
    /* libFLAC takes the settings and the metadata only before the encoder is initialised, so all
       of them come before init_file. */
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
            /* The entry only borrows the string's bytes; the `true` passed to the append call
               makes libFLAC store its own copy. */
            entry.entry = (FLAC__byte*) const_cast<char*> (c.toRawUTF8());
            entry.length = (FLAC__uint32) c.getNumBytesAsUTF8();
            FLAC__metadata_object_vorbiscomment_append_comment (vc, entry, true);
        }
        blocks.push_back (vc);
    }
    if (padding > 0)
    {
        auto* pad = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PADDING);
        /* The length counts the body alone, so the block takes 4 bytes more in the file for its
           header. */
        pad->length = padding;
        blocks.push_back (pad);
    }
    /* The encoder works with these same block objects, so they are deleted only after it has
       finished. */
    FLAC__stream_encoder_set_metadata (encoder, blocks.empty() ? nullptr : blocks.data(), (unsigned) blocks.size());

    FLAC__stream_encoder_init_file (encoder, file.getFullPathName().toRawUTF8(), nullptr, nullptr);
    std::vector<FLAC__int32> samples ((size_t) (frames * channels), 0);
    if (noise)
    {
        /* The fixed seed gives the same samples on each run; the values span -32768 to 32767, the
           whole 16-bit range. */
        juce::Random random (7);
        for (auto& sample : samples)
            sample = random.nextInt (65536) - 32768;
    }
    FLAC__stream_encoder_process_interleaved (encoder, samples.data(), (unsigned) frames);
    /* Finishing writes out the remaining samples, completes STREAMINFO and closes the file, so it
       must come before the file is read. */
    FLAC__stream_encoder_finish (encoder);
    FLAC__stream_encoder_delete (encoder);
    for (auto* b : blocks)
        FLAC__metadata_object_delete (b);
    return file;
}

/** The file's bytes from its first frame on (after "fLaC" and every metadata block); empty when
    its blocks do not lead to a frame. */
inline juce::MemoryBlock flacFrameBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 4 || std::memcmp (bytes.getData(), "fLaC", 4) != 0)
        return {};
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    size_t at = 4;
    for (bool last = false; ! last;)
    {
        if (at + 4 > bytes.getSize())
            return {};
        last = (data[at] & 0x80) != 0;
        /* The length is 24 bits, big-endian, without the header: bytes 0, 0, 34 at offset 4 move
           `at` to 4 + 4 + 34 = 42. */
        at += 4 + (((size_t) data[at + 1] << 16) | ((size_t) data[at + 2] << 8) | data[at + 3]);
    }
    /* The last block's length may point past the end; pointing exactly at the end gives an empty
       result. */
    if (at > bytes.getSize())
        return {};
    return juce::MemoryBlock (data + at, bytes.getSize() - at);
}

/** The file's blocks as libFLAC reads them: (type, application id or "") in order. */
struct FlacBlockList
{
    explicit FlacBlockList (const juce::File& file)
    {
        auto* chain = FLAC__metadata_chain_new();
        /* When the chain cannot be read, the lists simply stay empty. */
        if (FLAC__metadata_chain_read (chain, file.getFullPathName().toRawUTF8()))
        {
            auto* it = FLAC__metadata_iterator_new();
            FLAC__metadata_iterator_init (it, chain);
            do
            {
                auto* b = FLAC__metadata_iterator_get_block (it);
                if (b->type == FLAC__METADATA_TYPE_APPLICATION)
                {
                    /* The id is four raw bytes without a terminator, hence the explicit length;
                       the block's length counts them too, hence the `- 4` below. */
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
