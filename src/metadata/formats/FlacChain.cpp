#include "metadata/formats/FlacChain.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/QLFileReadStream.h"
#include "widgets/picturecodec/QLFreeImageCodec.h"
#include "foundation/formats/QLJuceXml.h"
#include "foundation/text/QLUTF8Text.h"

#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFXmlForms.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

#include <FLAC/stream_decoder.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include <unistd.h>

namespace
{
void flacAssertion (const juce::String& what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/FlacMetadata: " + what);
}

juce::uint32 flacBigEndianAt (const juce::uint8* p)  { return juce::ByteOrder::bigEndianInt (p); }

/** A Vorbis comment entry split at its first "=", the name upper-cased; false without one. */
bool flacSplitEntry (const FLAC__StreamMetadata_VorbisComment_Entry& entry, juce::String& name, juce::String& value)
{
    const auto text = QLUTF8Text::toString (reinterpret_cast<const char*> (entry.entry), (int) entry.length);
    const auto equals = text.indexOfChar ('=');
    if (equals < 0)
        return false;
    name = text.substring (0, equals).toUpperCase();
    value = text.substring (equals + 1);
    return true;
}

bool flacAppendComment (FLAC__StreamMetadata* block, const juce::String& name, const juce::String& value)
{
    FLAC__StreamMetadata_VorbisComment_Entry entry {};
    if (! FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (&entry, name.toRawUTF8(), value.toRawUTF8()))
        return false;
    return FLAC__metadata_object_vorbiscomment_append_comment (block, entry, false);
}

/** The file a chain or a stream decoder of ours reads: the program's descriptor stream, read a
    buffer at a time. libFLAC's own readers open the file by name through stdio, and every fopen
    and fclose takes glibc's one lock on its list of open files, which threads reading FLAC files
    at once queue for. The end is known from a read that gives nothing, not from a status of the
    file for every question libFLAC asks. The file is only read; nothing is written through it. */
struct FlacReadFile
{
    explicit FlacReadFile (const juce::String& path) : source (juce::File (path)) {}

    bool isOpen() const noexcept  { return source.openedOk(); }
    /** True once a read of the file failed (as against reaching its end). */
    bool readFailed() const noexcept  { return source.getStatus().failed(); }

    /** Reads up to `bytes` into `into` from the place; fewer at the end of the file or when a
        read fails. */
    size_t read (void* into, size_t bytes)
    {
        size_t got = 0;
        while (got < bytes)
        {
            if (position >= bufferStart && position < bufferStart + (FLAC__int64) bufferLength)
            {
                const auto offset = (size_t) (position - bufferStart);
                const auto n = std::min (bytes - got, bufferLength - offset);
                std::memcpy (static_cast<char*> (into) + got, buffer.get() + offset, n);
                got += n;
                position += (FLAC__int64) n;
                continue;
            }
            const auto n = source.setPosition (position) ? source.read (buffer.get(), (int) bufferBytes) : 0;
            if (n <= 0)
            {
                atEnd = ! readFailed();
                break;
            }
            bufferStart = position;
            bufferLength = (size_t) n;
        }
        return got;
    }

    static constexpr size_t bufferBytes = 16384;
    QLFileReadStream source;
    std::unique_ptr<char[]> buffer { new char[bufferBytes] };
    FLAC__int64 bufferStart = 0;
    size_t bufferLength = 0;
    FLAC__int64 position = 0;
    bool atEnd = false;

    JUCE_DECLARE_NON_COPYABLE (FlacReadFile)
};

size_t flacChainRead (void* ptr, size_t size, size_t count, FLAC__IOHandle handle)
{
    return size == 0 ? 0 : static_cast<FlacReadFile*> (handle)->read (ptr, size * count) / size;
}

size_t flacChainWrite (const void*, size_t, size_t, FLAC__IOHandle)  { return 0; }

int flacChainSeek (FLAC__IOHandle handle, FLAC__int64 offset, int whence)
{
    auto& file = *static_cast<FlacReadFile*> (handle);
    const FLAC__int64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.source.getTotalLength() : -1;
    if (base < 0 || (offset > 0 && base > std::numeric_limits<FLAC__int64>::max() - offset) || base + offset < 0)
        return -1;
    file.position = base + offset;
    file.atEnd = false;
    return 0;
}

FLAC__int64 flacChainTell (FLAC__IOHandle handle)  { return static_cast<FlacReadFile*> (handle)->position; }
int flacChainEof (FLAC__IOHandle handle)           { return static_cast<FlacReadFile*> (handle)->atEnd ? 1 : 0; }

const FLAC__IOCallbacks flacChainCallbacks { flacChainRead, flacChainWrite, flacChainSeek, flacChainTell, flacChainEof, nullptr };

/** The chain written into a replacement copy through its descriptor, each call a system call of
    its own, so that a write the disk refuses fails the call that made it. */
struct FlacCopyHandle
{
    int fd = -1;
    bool atEnd = false;
};

size_t flacCopyRead (void* ptr, size_t size, size_t count, FLAC__IOHandle handle)
{
    auto& copy = *static_cast<FlacCopyHandle*> (handle);
    const auto wanted = size * count;
    size_t got = 0;
    while (got < wanted)
    {
        const auto n = ::read (copy.fd, static_cast<char*> (ptr) + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            copy.atEnd = n == 0;
            break;
        }
        got += (size_t) n;
    }
    return size == 0 ? 0 : got / size;
}

size_t flacCopyWrite (const void* ptr, size_t size, size_t count, FLAC__IOHandle handle)
{
    auto& copy = *static_cast<FlacCopyHandle*> (handle);
    const auto wanted = size * count;
    size_t done = 0;
    while (done < wanted)
    {
        const auto n = ::write (copy.fd, static_cast<const char*> (ptr) + done, wanted - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    return size == 0 ? 0 : done / size;
}

int flacCopySeek (FLAC__IOHandle handle, FLAC__int64 offset, int whence)
{
    auto& copy = *static_cast<FlacCopyHandle*> (handle);
    copy.atEnd = false;
    return ::lseek (copy.fd, (off_t) offset, whence) < 0 ? -1 : 0;
}

FLAC__int64 flacCopyTell (FLAC__IOHandle handle)  { return (FLAC__int64) ::lseek (static_cast<FlacCopyHandle*> (handle)->fd, 0, SEEK_CUR); }
int flacCopyEof (FLAC__IOHandle handle)           { return static_cast<FlacCopyHandle*> (handle)->atEnd ? 1 : 0; }

const FLAC__IOCallbacks flacCopyCallbacks { flacCopyRead, flacCopyWrite, flacCopySeek, flacCopyTell, flacCopyEof, nullptr };

juce::String flacChainWriteFailure (FLAC__Metadata_ChainStatus status)
{
    return "Write failed:" + juce::String ((int) status);
}

/** What a stream decoder of ours is handed as its client: the file it reads, through the same
    reader as the chain (libFLAC's init_file opens the file by name through stdio), and, in a
    derived struct, what its callbacks find. */
struct FlacDecodeClient
{
    explicit FlacDecodeClient (const juce::String& path) : file (path) {}
    FlacReadFile file;
};

FLAC__StreamDecoderReadStatus flacDecoderRead (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
{
    auto& file = static_cast<FlacDecodeClient*> (data)->file;
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    *bytes = file.read (buffer, *bytes);
    if (*bytes > 0)
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    return file.readFailed() ? FLAC__STREAM_DECODER_READ_STATUS_ABORT : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderSeekStatus flacDecoderSeek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
{
    auto& file = static_cast<FlacDecodeClient*> (data)->file;
    return offset <= (FLAC__uint64) std::numeric_limits<FLAC__int64>::max() && flacChainSeek (&file, (FLAC__int64) offset, SEEK_SET) == 0
               ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus flacDecoderTell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
{
    *offset = (FLAC__uint64) static_cast<FlacDecodeClient*> (data)->file.position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus flacDecoderLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
{
    *length = (FLAC__uint64) static_cast<FlacDecodeClient*> (data)->file.source.getTotalLength();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool flacDecoderEof (const FLAC__StreamDecoder*, void* data)  { return flacChainEof (&static_cast<FlacDecodeClient*> (data)->file); }

/** Starts the decoder on the client's file; false when the file did not open or the decoder
    would not start. */
bool flacStartDecoder (FLAC__StreamDecoder* decoder, FlacDecodeClient& client, FLAC__StreamDecoderWriteCallback onFrame,
                       FLAC__StreamDecoderMetadataCallback onMetadata, FLAC__StreamDecoderErrorCallback onError)
{
    return client.file.isOpen()
           && FLAC__stream_decoder_init_stream (decoder, flacDecoderRead, flacDecoderSeek, flacDecoderTell, flacDecoderLength,
                                                flacDecoderEof, onFrame, onMetadata, onError, &client)
                  == FLAC__STREAM_DECODER_INIT_STATUS_OK;
}

/** True when libFLAC's stream decoder reads every metadata block of the file without an error.
    The chain reader is more lenient: it takes a block that runs past the end of the file, or a
    comment block whose lengths contradict it, and writing such a chain back leaves a file that
    no longer reads at all. */
bool flacMetadataDecodes (const juce::String& path)
{
    struct Outcome : FlacDecodeClient
    {
        using FlacDecodeClient::FlacDecodeClient;
        bool failed = false;
    } outcome (path);
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return false;
    FLAC__stream_decoder_set_md5_checking (decoder, false);
    FLAC__stream_decoder_set_metadata_respond_all (decoder);

    auto onFrame = [] (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
    { return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT; };
    auto onMetadata = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*) {};
    auto onError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    { static_cast<Outcome*> (static_cast<FlacDecodeClient*> (data))->failed = true; };

    bool decoded = flacStartDecoder (decoder, outcome, onFrame, onMetadata, onError)
                   && FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    decoded = decoded && ! outcome.failed
              && FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC;
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
    return decoded;
}

/** Samples of the file's frames that decode, through libFLAC's stream decoder: with a target, true
    only when the decoder seeks to it; without one (-1), the count of the whole frames to the end. */
bool flacDecodeFrames (const juce::String& path, juce::int64 target, juce::int64& samples)
{
    struct Count : FlacDecodeClient
    {
        using FlacDecodeClient::FlacDecodeClient;
        juce::int64 samples = 0;
        bool failed = false;
    } count (path);
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return false;
    FLAC__stream_decoder_set_md5_checking (decoder, false);

    auto onFrame = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        static_cast<Count*> (static_cast<FlacDecodeClient*> (data))->samples += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto onMetadata = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*) {};
    auto onError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    { static_cast<Count*> (static_cast<FlacDecodeClient*> (data))->failed = true; };

    bool done = flacStartDecoder (decoder, count, onFrame, onMetadata, onError)
                && FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    if (done && target >= 0)
        done = FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) target) && ! count.failed;
    else if (done)
        done = FLAC__stream_decoder_process_until_end_of_stream (decoder);
    samples = count.samples;
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
    return done;
}

/** True when every block of the chain is as long as what libFLAC will write for it. The chain
    reader keeps the length a header gave even where the block's fields, as it parsed them, take
    fewer bytes (a comment count above the comments there, for one): written back, such a block
    carries its old length over a shorter body and the file no longer reads. A block too long for
    the 24-bit length field cannot be written either. */
bool flacChainLengthsAgree (FLAC__Metadata_Chain* chain)
{
    auto* it = FLAC__metadata_iterator_new();
    if (it == nullptr)
        return false;
    FLAC__metadata_iterator_init (it, chain);

    bool agree = true;
    do
    {
        const auto* block = FLAC__metadata_iterator_get_block (it);
        if (block == nullptr)
        {
            agree = false;
            break;
        }
        const juce::uint64 length = block->length;
        juce::uint64 expected = length;
        switch (block->type)
        {
            case FLAC__METADATA_TYPE_STREAMINFO:
                expected = FLAC__STREAM_METADATA_STREAMINFO_LENGTH;
                break;
            case FLAC__METADATA_TYPE_SEEKTABLE:
                expected = (juce::uint64) block->data.seek_table.num_points * FLAC__STREAM_METADATA_SEEKPOINT_LENGTH;
                break;
            case FLAC__METADATA_TYPE_VORBIS_COMMENT:
            {
                const auto& comments = block->data.vorbis_comment;
                expected = 8 + (juce::uint64) comments.vendor_string.length;
                for (FLAC__uint32 i = 0; i < comments.num_comments; ++i)
                    expected += 4 + (juce::uint64) (comments.comments != nullptr ? comments.comments[i].length : 0);
                break;
            }
            case FLAC__METADATA_TYPE_CUESHEET:
            {
                const auto& sheet = block->data.cue_sheet;
                expected = 396;
                for (FLAC__uint32 i = 0; i < sheet.num_tracks; ++i)
                    expected += 36 + 12 * (juce::uint64) (sheet.tracks != nullptr ? sheet.tracks[i].num_indices : 0);
                break;
            }
            case FLAC__METADATA_TYPE_PICTURE:
            {
                const auto& picture = block->data.picture;
                expected = 32 + (picture.mime_type != nullptr ? std::strlen (picture.mime_type) : 0)
                         + (picture.description != nullptr ? std::strlen (reinterpret_cast<const char*> (picture.description)) : 0)
                         + (juce::uint64) picture.data_length;
                break;
            }
            case FLAC__METADATA_TYPE_APPLICATION:
                agree = length >= 4;
                break;
            default:
                break;
        }
        agree = agree && expected == length && length < ((juce::uint64) 1 << FLAC__STREAM_METADATA_LENGTH_LEN);
    }
    while (agree && FLAC__metadata_iterator_next (it));

    FLAC__metadata_iterator_delete (it);
    return agree;
}

/** The start of a marker as hours:minutes:seconds.milliseconds. */
juce::String flacChapterTime (float seconds)
{
    const auto whole = (int) seconds;
    const auto hours = whole / 3600;
    const auto rest = seconds - (float) (hours * 3600);
    const auto wholeRest = (int) rest;
    const auto minutes = wholeRest / 60;
    const auto secs = wholeRest - minutes * 60;
    const auto millis = (int) ((rest - (float) wholeRest) * 1000.0f);
    return juce::String::formatted ("%.2i:%.2i:%.2i.%.3i", hours, minutes, secs, millis);
}
}

FlacChain::FlacChain() : chain (FLAC__metadata_chain_new()) {}

FlacChain::~FlacChain()
{
    if (chain != nullptr)
        FLAC__metadata_chain_delete (chain);
}

juce::String FlacChain::read (const juce::String& path)
{
    // Whether the file is there is asked only when it does not open: a scan reads every FLAC
    // file it meets through here, and each question walks the file's whole path again.
    filePath = path;
    const auto notRead = [&path] (int status)
    {
        if (! juce::File (path).existsAsFile())
            flacAssertion ("no file at " + path);
        return "Chain Status:" + juce::String (status);
    };
    if (chain == nullptr)
        return notRead (-1);
    FlacReadFile in (path);
    if (! in.isOpen())
        return notRead ((int) FLAC__METADATA_CHAIN_STATUS_ERROR_OPENING_FILE);
    if (! FLAC__metadata_chain_read_with_callbacks (chain, &in, flacChainCallbacks))
        return "Chain Status:" + juce::String ((int) FLAC__metadata_chain_status (chain));
    return {};
}

//==============================================================================
void FlacChain::readBlocks (bool readApplications, KeyedMemoryBlock& store)
{
    auto* it = FLAC__metadata_iterator_new();
    if (it == nullptr)
        return;
    FLAC__metadata_iterator_init (it, chain);

    do
    {
        auto* block = FLAC__metadata_iterator_get_block (it);
        if (block == nullptr)
            continue;

        switch (block->type)
        {
            case FLAC__METADATA_TYPE_APPLICATION:
            {
                if (! readApplications || block->length < 4)
                    break;
                const auto* data = block->data.application.data;
                const auto size = (size_t) block->length - 4;
                const juce::String id (juce::CharPointer_ASCII (reinterpret_cast<const char*> (block->data.application.id)), 4);
                if (data == nullptr)
                    break;

                if (id == "QLED")
                {
                    if (size < 4)
                        break;
                    const auto total = (size_t) flacBigEndianAt (data);
                    if (total > size)
                        flacAssertion ("own container longer than its block");
                    const auto end = juce::jmin (total, size);

                    // Sub-chunks from offset 4, never past the block's data.
                    size_t pos = 4;
                    while (pos + 8 <= end)
                    {
                        const auto subSize = (size_t) flacBigEndianAt (data + pos + 4);
                        if (subSize == 0)
                            flacAssertion ("own sub-chunk of size 0");
                        const auto available = juce::jmin (subSize, size - (pos + 8));
                        if (std::memcmp (data + pos, "qlgz", 4) == 0)
                            store.set ("QLGZ", juce::MemoryBlock (data + pos + 8, available));
                        auto next = pos + 8 + subSize;
                        next += (next & 1);
                        if (next <= pos || next >= end)
                            break;
                        pos = next;
                    }
                }
                else if (id == "iXML" || id == "XMP ")
                {
                    store.set (id, juce::MemoryBlock (data, size));
                }
                else if (id == "riff")
                {
                    if (size < 8)
                        break;
                    // The chunk's own size is bounded by what the block holds.
                    const auto claimed = (size_t) juce::ByteOrder::littleEndianInt (data + 4);
                    const auto bodySize = juce::jmin (claimed, size - 8);
                    if (bodySize < claimed)
                        flacAssertion ("riff chunk longer than its block");
                    const auto* body = data + 8;

                    if (std::memcmp (data, "QLED", 4) == 0)
                        store.set ("QLED", juce::MemoryBlock (body, bodySize));
                    else if (std::memcmp (data, "cue ", 4) == 0 && bodySize != 0)
                        store.set ("cue ", juce::MemoryBlock (body, bodySize));
                    else if (std::memcmp (data, "LIST", 4) == 0 && bodySize >= 4)
                        store.set ("LIST" + juce::String (juce::CharPointer_ASCII (reinterpret_cast<const char*> (body)), 4),
                                   juce::MemoryBlock (body, bodySize));
                }
                break;
            }

            case FLAC__METADATA_TYPE_VORBIS_COMMENT:
            {
                QLCFDictionary comments;
                const auto& vc = block->data.vorbis_comment;
                for (FLAC__uint32 i = 0; i < vc.num_comments; ++i)
                {
                    juce::String name, value;
                    if (flacSplitEntry (vc.comments[i], name, value))
                        comments.setString (value, name);
                }
                if (comments.count() > 0)
                    if (auto plist = propertyListToMemoryBlock (comments.getDictionaryRef()))
                        store.set ("VORB", *plist);
                break;
            }

            case FLAC__METADATA_TYPE_PICTURE:
            {
                const auto& picture = block->data.picture;
                if (picture.data != nullptr && picture.data_length > 0
                     && decodeImage (picture.data, picture.data_length).isValid())
                    store.set ("VORBART", juce::MemoryBlock (picture.data, picture.data_length));
                break;
            }

            case FLAC__METADATA_TYPE_STREAMINFO:
            {
                const auto& info = block->data.stream_info;
                sampleRate = (double) info.sample_rate;
                bitsPerSample = (int) info.bits_per_sample;
                totalSamples = (juce::int64) info.total_samples;
                channels = (int) info.channels;
                break;
            }

            default:
                break;
        }
    } while (FLAC__metadata_iterator_next (it));

    FLAC__metadata_iterator_delete (it);
}

//==============================================================================
void FlacChain::deleteApplicationBlocks (const char* id)
{
    auto* it = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init (it, chain);
    for (;;)
    {
        auto* block = FLAC__metadata_iterator_get_block (it);
        if (block != nullptr && block->type == FLAC__METADATA_TYPE_APPLICATION && block->length >= 4
             && std::memcmp (block->data.application.id, id, 4) == 0)
        {
            // Deleting moves the iterator to the previous block; the next step goes on from there.
            FLAC__metadata_iterator_delete_block (it, false);
        }
        if (! FLAC__metadata_iterator_next (it))
            break;
    }
    FLAC__metadata_iterator_delete (it);
}

FlacChain::Comments FlacChain::takeVorbisComments()
{
    Comments comments;
    auto* it = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init (it, chain);
    for (;;)
    {
        auto* block = FLAC__metadata_iterator_get_block (it);
        if (block != nullptr && block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
        {
            const auto& vc = block->data.vorbis_comment;
            if (comments.vendor.empty() && vc.vendor_string.entry != nullptr)
                comments.vendor.assign (reinterpret_cast<const char*> (vc.vendor_string.entry), vc.vendor_string.length);
            for (FLAC__uint32 i = 0; i < vc.num_comments; ++i)
            {
                juce::String name, value;
                if (flacSplitEntry (vc.comments[i], name, value))
                    comments.entries.push_back ({ name, std::string (reinterpret_cast<const char*> (vc.comments[i].entry),
                                                                     vc.comments[i].length) });
            }
            FLAC__metadata_iterator_delete_block (it, false);
        }
        if (! FLAC__metadata_iterator_next (it))
            break;
    }
    FLAC__metadata_iterator_delete (it);
    return comments;
}

void FlacChain::Comments::set (const juce::String& name, const juce::String& value)
{
    // A value the name already has is no change: the record holds what the file's reader
    // read, which for a repeated name is one of its values, and the others stay with it.
    // Otherwise the first entry of the name takes the value where it stands; the others go.
    const auto entry = (name + "=" + value).toStdString();
    for (const auto& e : entries)
        if (e.first == name && QLUTF8Text::toString (e.second.data(), (int) e.second.size()).fromFirstOccurrenceOf ("=", false, false) == value)
            return;
    bool placed = false;
    for (auto e = entries.begin(); e != entries.end();)
    {
        if (e->first != name)
        {
            ++e;
            continue;
        }
        if (placed)
        {
            e = entries.erase (e);
            continue;
        }
        e->second = entry;
        placed = true;
        ++e;
    }
    if (! placed)
        entries.push_back ({ name, entry });
}

FLAC__StreamMetadata* FlacChain::Comments::makeBlock() const
{
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (block != nullptr && ! vendor.empty())
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry { (FLAC__uint32) vendor.size(),
                                                         reinterpret_cast<FLAC__byte*> (const_cast<char*> (vendor.data())) };
        FLAC__metadata_object_vorbiscomment_set_vendor_string (block, entry, true);
    }
    return block;
}

bool FlacChain::Comments::appendTo (FLAC__StreamMetadata* block, const std::string& entry)
{
    FLAC__StreamMetadata_VorbisComment_Entry e { (FLAC__uint32) entry.size(),
                                                 reinterpret_cast<FLAC__byte*> (const_cast<char*> (entry.data())) };
    return FLAC__metadata_object_vorbiscomment_append_comment (block, e, true);
}

void FlacChain::appendBlock (FLAC__StreamMetadata* block)
{
    auto* it = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init (it, chain);
    while (FLAC__metadata_iterator_next (it)) {}
    if (! FLAC__metadata_iterator_insert_block_after (it, block))
        FLAC__metadata_object_delete (block);
    FLAC__metadata_iterator_delete (it);
}

juce::String FlacChain::releaseWrites()
{
    writesHeld = false;
    if (! writePending)
        return {};
    writePending = false;
    return writeChain();
}

juce::String FlacChain::writeChain()
{
    if (writesHeld)
    {
        writePending = true;
        return {};
    }
    // A file the user may not write is not changed, whatever the chain holds.
    if (! mayWriteFile (juce::File (filePath)))
    {
        juce::Logger::writeToLog ("Unable to write the FLAC metadata into " + filePath + ": the file is read-only");
        return flacChainWriteFailure (FLAC__METADATA_CHAIN_STATUS_NOT_WRITABLE);
    }
    // Nor is one whose blocks libFLAC cannot decode: the chain was read from them leniently.
    if (! flacMetadataDecodes (filePath))
    {
        juce::Logger::writeToLog ("Unable to write the FLAC metadata into " + filePath + ": its metadata blocks cannot be decoded");
        return flacChainWriteFailure (FLAC__METADATA_CHAIN_STATUS_BAD_METADATA);
    }
    FLAC__metadata_chain_sort_padding (chain);

    // Checked before a byte is written.
    if (! flacChainLengthsAgree (chain))
    {
        juce::Logger::writeToLog ("Unable to write the FLAC metadata into " + filePath + ": a metadata block's length does not "
                                  "match what it holds");
        return flacChainWriteFailure (FLAC__METADATA_CHAIN_STATUS_BAD_METADATA);
    }

    // Always into a copy that replaces the file once whole, also where the blocks would fit in
    // the old ones' place: a write that fails half-way through the file itself would leave it
    // unreadable. Where they fit, the copy is the file as it is with the blocks rewritten in it;
    // else libFLAC writes the whole file again into it.
    const juce::File target (filePath);
    QLReplacementCopy copy (target);
    if (copy.getOpenError().isNotEmpty())
    {
        juce::Logger::writeToLog ("Unable to write the FLAC metadata into " + filePath + ": " + copy.getOpenError());
        return flacChainWriteFailure (FLAC__METADATA_CHAIN_STATUS_ERROR_OPENING_FILE);
    }
    FlacCopyHandle out { copy.getDescriptor() };
    if (! FLAC__metadata_chain_check_if_tempfile_needed (chain, true))
    {
        if (! copy.copyOriginal())
        {
            juce::Logger::writeToLog ("Unable to write the FLAC metadata into " + filePath + ": " + copy.getWriteError());
            return flacChainWriteFailure (FLAC__METADATA_CHAIN_STATUS_WRITE_ERROR);
        }
        if (! FLAC__metadata_chain_write_with_callbacks (chain, true, &out, flacCopyCallbacks))
            return flacChainWriteFailure (FLAC__metadata_chain_status (chain));
    }
    else
    {
        FlacReadFile in (filePath);
        if (! in.isOpen())
            return flacChainWriteFailure (FLAC__METADATA_CHAIN_STATUS_ERROR_OPENING_FILE);
        if (! FLAC__metadata_chain_write_with_callbacks_and_tempfile (chain, true, &in, flacChainCallbacks, &out, flacCopyCallbacks))
            return flacChainWriteFailure (FLAC__metadata_chain_status (chain));
    }

    const auto replaced = copy.replaceOriginal();
    if (replaced.isNotEmpty())
    {
        juce::Logger::writeToLog ("Unable to write the FLAC metadata into " + filePath + ": " + replaced);
        return flacChainWriteFailure (FLAC__METADATA_CHAIN_STATUS_RENAME_ERROR);
    }
    return {};
}

//==============================================================================
juce::MemoryBlock FlacChain::makeOwnContainer (const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream out;
    out.writeIntBigEndian ((int) (12 + body.getSize()));
    out.write ("qlgz", 4);
    out.writeIntBigEndian ((int) body.getSize());
    out.write (body.getData(), body.getSize());
    return out.getMemoryBlock();
}

juce::String FlacChain::setApplicationBlock (const juce::String& id, const juce::MemoryBlock& body)
{
    if (id.length() != 4)
    {
        flacAssertion ("application id must have 4 characters");
        return "bad id";
    }

    deleteApplicationBlocks (id.toRawUTF8());

    if (body.getSize() > 0)
    {
        auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_APPLICATION);
        std::memcpy (block->data.application.id, id.toRawUTF8(), 4);
        FLAC__metadata_object_application_set_data (block, static_cast<FLAC__byte*> (const_cast<void*> (body.getData())),
                                                    (unsigned) body.getSize(), true);
        appendBlock (block);
    }
    return writeChain();
}

juce::String FlacChain::writeOwnBlock (const juce::MemoryBlock& body)
{
    if (body.getSize() == 0)
    {
        deleteApplicationBlocks ("QLED");
        return writeChain();
    }
    return setApplicationBlock ("QLED", makeOwnContainer (body));
}

juce::String FlacChain::writeVorbisComments (boost::shared_ptr<QLCFDictionary> record)
{
    if (record == nullptr)
        return {};

    // Only the names the record sets change; every other entry stays as it was, repeated names
    // (two ARTIST values) and their spelling included.
    auto comments = takeVorbisComments();

    static const char* const mapping[][2] = {
        { "Category", "GENRE" }, { "CDTitle", "ALBUM" }, { "TrackTitle", "TITLE" }, { "ReleaseDate", "RETAIL DATE" },
        { "Description", "DESCRIPTION" }, { "Artist", "ARTIST" }, { "Performer", "PERFORMER" },
    };
    for (auto& row : mapping)
        if (record->hasKey (row[0]) && ! record->isNull (row[0]))
            comments.set (row[1], record->getString (row[0]));

    auto* block = comments.makeBlock();
    for (auto& entry : comments.entries)
        Comments::appendTo (block, entry.second);
    appendBlock (block);
    return writeChain();
}

juce::String FlacChain::writeChapters (boost::shared_ptr<QLCFDictionary> record)
{
    const auto xml = parseJuceXml (record->getString ("_MarkerList"));
    if (xml == nullptr)
        return "cannot parse markers";
    const auto markers = juce::ValueTree::fromXml (*xml);
    if (! markers.isValid())
        return "unable to extract markers";

    // Without markers the comments stay as they are (taking them out first would lose them).
    if (markers.getNumChildren() == 0)
        return {};
    const auto comments = takeVorbisComments();

    const auto length = (float) record->getDouble ("_Time", 1.0);
    auto* block = comments.makeBlock();
    for (int k = 0; k < markers.getNumChildren(); ++k)
    {
        const auto marker = markers.getChild (k);
        const auto seconds = (float) (double) marker.getProperty ("inpoint", 0.0) * length;
        const auto number = "chapter" + juce::String::formatted ("%03d", k + 1);
        flacAppendComment (block, number, flacChapterTime (seconds));
        flacAppendComment (block, number + "NAME", marker.getProperty ("id").toString());
    }

    for (auto& entry : comments.entries)
        if (! entry.first.startsWithIgnoreCase ("chapter"))
            Comments::appendTo (block, entry.second);

    appendBlock (block);
    return writeChain();
}

juce::int64 FlacChain::samplesHeld (const juce::String& path, juce::int64 claimed)
{
    if (claimed <= 0)
        return claimed;

    juce::int64 samples = 0;
    if (flacDecodeFrames (path, claimed - 1, samples))
        return claimed;

    // Cut short (or damaged): what the frames that are there hold, and never more than claimed.
    samples = 0;
    flacDecodeFrames (path, -1, samples);
    return juce::jmin (samples, claimed);
}
