#include "metadata/formats/PCMReader.h"

#include "foundation/audio/QLChunkWalk.h"
#include "platform/files/QLFileReadStream.h"

#include <cstring>
#include <limits>

namespace
{
constexpr juce::uint32 pcmFourCC (const char (&code)[5])
{
    return QLChunkWalk::code (code);
}

bool pcmReadExactly (juce::InputStream& in, void* destination, int numBytes)
{
    return in.read (destination, numBytes) == numBytes;
}

juce::uint32 pcmReadBigEndian (juce::InputStream& in)
{
    juce::uint8 b[4] = {};
    return pcmReadExactly (in, b, 4) ? juce::ByteOrder::bigEndianInt (b) : 0;
}

const char* channelLayoutForMask (int mask)
{
    switch (mask)
    {
        case 0x7:    return "L/R/C";
        case 0x33:   return "L/R/Ls/Rs";
        case 0x37:   return "L/R/C/Ls/Rs";
        case 0x3F:   return "L/R/C/LFE/Ls/Rs";
        case 0x637:  return "L/R/C/Lss/Rss/Lsr/Rsr";
        case 0x63F:  return "L/R/C/LFE/Lss/Rss/Lsr/Rsr";
        case 0x50FF: return "L/R/C/Lsr/Rsr/Lss/Rss/LFE/Lts/Rts";
        case 0x563F: return "L/R/C/LFE/Lsr/Rsr/Lss/Rss/Lts/Rts";
        default:     return nullptr;
    }
}

/** The first look's stream: the file read through a buffer, its length asked once (the buffer
    and the walk ask at every step). Holds the direct stream it reads. */
class PCMFirstLookStream : public juce::InputStream
{
public:
    PCMFirstLookStream (std::shared_ptr<juce::InputStream> directStream, int bufferBytes)
        : direct (std::move (directStream)), lengthOnce (*direct), buffered (&lengthOnce, bufferBytes, false)
    {
    }

    juce::int64 getTotalLength() override             { return buffered.getTotalLength(); }
    bool isExhausted() override                        { return buffered.isExhausted(); }
    int read (void* destination, int maxBytes) override { return buffered.read (destination, maxBytes); }
    juce::int64 getPosition() override                 { return buffered.getPosition(); }
    bool setPosition (juce::int64 position) override   { return buffered.setPosition (position); }

private:
    struct LengthOnce : public juce::InputStream
    {
        explicit LengthOnce (juce::InputStream& s) : source (s), length (s.getTotalLength()) {}

        juce::int64 getTotalLength() override             { return length; }
        bool isExhausted() override                        { return length >= 0 && source.getPosition() >= length; }
        int read (void* destination, int maxBytes) override { return source.read (destination, maxBytes); }
        juce::int64 getPosition() override                 { return source.getPosition(); }
        bool setPosition (juce::int64 position) override   { return source.setPosition (position); }

        juce::InputStream& source;
        const juce::int64 length;
    };

    std::shared_ptr<juce::InputStream> direct;
    LengthOnce lengthOnce;
    juce::BufferedInputStream buffered;
};
}

PCMReader::PCMReader (const juce::File& f, const juce::String& type)
    : MetadataIO (f, type)
{
    auto stream = QLFileReadStream::takeHandedOver (file);
    if (stream == nullptr)
        stream = std::make_shared<QLFileReadStream> (file);
    if (! stream->openedOk())
    {
        if (! file.existsAsFile())
            juce::Logger::writeToLog ("File not found:" + file.getFullPathName());
        juce::Logger::writeToLog ("PCMReader->inputStream error:" + stream->getStatus().getErrorMessage());
        readAudioProperties();
        return;
    }
    inputStream = stream;
    openForm();
}

PCMReader::PCMReader (std::shared_ptr<juce::InputStream> stream)
    : MetadataIO (juce::File(), "WAVE"), source (std::move (stream))
{
    if (source == nullptr)
        return;
    inputStream = openInput();
    openForm();
}

void PCMReader::openForm()
{
    // The first look reads a file through a buffer: the walk reads eight bytes at a time and
    // seeks between them, a call to the system each without one, and a short file is then read
    // whole at once. Afterwards the reader reads the file directly again, so that nothing it
    // reads later (after a write) can come from a stale buffer.
    const auto direct = inputStream;
    if (source == nullptr && direct != nullptr)
        inputStream = std::make_shared<PCMFirstLookStream> (direct, firstLookBufferBytes);
    struct DirectAgain
    {
        ~DirectAgain()
        {
            if (reader.inputStream != nullptr)
                reader.inputStream = direct;
        }
        PCMReader& reader;
        std::shared_ptr<juce::InputStream> direct;
    } directAgain { *this, direct };

    // The file's head first, then its form: the buffer is filled once, from the start.
    const bool rf64AtStart = isRF64File();
    formType = readFormType();
    if (formType == 0)
    {
        inputStream.reset();
        readAudioProperties();
        return;
    }

    // The first look reads through the stream just opened; a later walk (after a write) opens
    // the file anew.
    const juce::ScopedValueSetter<bool> firstLook (readingFirstLook, true);

    rf64 = rf64AtStart;

    static const juce::StringArray knownMetadataChunkIds {
        "QUIL", "bext", "QLXL", "ovwf", "QLED", "ID3 ", "id3 ", "nmix", "oXML", "nmen", "nmaw",
        "ANNO", "cate", "AUTH", "COMT", "FVER", "NAME", "cart", "iXML", "axml", "minf", "elm1",
        "regn", "umid", "DGDA", "umid", "omfi", "film", "aton", "cue ", "plst", "zfil", "cmcd",
        "INST", "inst", "acid", "smpl", "MARK", "APPL", "COMM", "fmt ", "ds64", "XMP ", "_PMX",
        "LIST"
    };
    metadataChunkIds = &knownMetadataChunkIds;

    // The walk goes first: the audio properties are read from the format chunks it stored.
    WalkChunks (true);
    readAudioProperties();
}

PCMReader::~PCMReader() = default;

namespace
{
/** A stream of its own position over a stream that several readers share: each read goes to
    its position first. */
class PCMSharedStreamView : public juce::InputStream
{
public:
    explicit PCMSharedStreamView (std::shared_ptr<juce::InputStream> shared) : source (std::move (shared)) {}

    juce::int64 getTotalLength() override  { return source->getTotalLength(); }
    bool isExhausted() override             { const auto total = getTotalLength(); return total >= 0 && position >= total; }
    juce::int64 getPosition() override      { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        const auto total = getTotalLength();
        if (newPosition < 0 || (total >= 0 && newPosition > total))
            return false;
        position = newPosition;
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        if (maxBytes <= 0 || ! source->setPosition (position))
            return 0;
        const int got = source->read (destination, maxBytes);
        if (got <= 0)
            return 0;
        position += got;
        return got;
    }

private:
    std::shared_ptr<juce::InputStream> source;
    juce::int64 position = 0;
};
}

std::unique_ptr<juce::InputStream> PCMReader::openInput() const
{
    if (source != nullptr)
        return std::make_unique<PCMSharedStreamView> (source);
    auto stream = std::make_unique<QLFileReadStream> (file);
    if (! stream->openedOk())
        return {};
    return stream;
}

bool PCMReader::hasInput() const
{
    return source != nullptr || file.existsAsFile();
}

//==============================================================================
juce::uint32 PCMReader::readFormType()
{
    if (inputStream == nullptr || inputStream->getTotalLength() <= 12 || ! inputStream->setPosition (8))
        return 0;
    return pcmReadBigEndian (*inputStream);
}

bool PCMReader::isRF64File()
{
    if (inputStream == nullptr || ! inputStream->setPosition (0))
        return false;
    return pcmReadBigEndian (*inputStream) == pcmFourCC ("RF64");
}

void PCMReader::registerChunk (const juce::String& key, const juce::MemoryBlock* body, juce::int64 offset, juce::int64 size)
{
    auto chunkKey = key;
    if (key == "LIST" && body != nullptr && body->getSize() > 4)
        chunkKey = key + juce::String (juce::CharPointer_ASCII (static_cast<const char*> (body->getData())), 4);

    if (body != nullptr)
        size = (juce::int64) body->getSize();

    chunkTable[chunkKey] = std::make_shared<PCMTAG> (PCMTAG { offset, size });

    if (body != nullptr)
        chunks.set (chunkKey, *body);
}

void PCMReader::forgetChunk (const juce::String& key)
{
    chunkTable.erase (key);
    chunks.remove (key);
}

juce::int64 PCMReader::getChunkOffset (const juce::String& key) const
{
    const auto found = chunkTable.find (key);
    return found != chunkTable.end() ? found->second->offset : 0;
}

juce::int64 PCMReader::getChunkSize (const juce::String& key) const
{
    const auto found = chunkTable.find (key);
    return found != chunkTable.end() ? found->second->size : 0;
}

juce::StringArray PCMReader::getIndexedKeys() const
{
    juce::StringArray keys;
    for (auto& entry : chunkTable)
        keys.add (entry.first);
    return keys;
}

//==============================================================================
juce::int64 PCMReader::metadataChunkBound (const juce::String& id)
{
    // An ID3 chunk carries the embedded picture, which the scan then bounds and scales as it
    // does a folder picture; every other chunk read here is text or a packed record of a few
    // kilobytes, and a rack state or marker list of a few megabytes is already extreme.
    if (id == "ID3 " || id == "id3 ")
        return (juce::int64) 64 << 20;
    return (juce::int64) 16 << 20;
}

void PCMReader::WalkChunks (bool loadBodies)
{
    if (! readingFirstLook || inputStream == nullptr)
        inputStream = openInput();

    if (loadBodies)
    {
        chunks.clear();
        readNotes.clear();
    }
    chunkTable.clear();

    if (inputStream == nullptr)
    {
        juce::Logger::writeToLog ("Unable to open input stream. (WalkChunks):" + file.getFullPathName());
        return;
    }

    if (formType != pcmFourCC ("WAVE") && formType != pcmFourCC ("AIFF") && formType != pcmFourCC ("AIFC"))
        return;

    auto& in = *inputStream;
    auto leaveOut = [this] (const juce::String& chunkKey, juce::int64 bound, juce::int64 size)
    {
        const auto note = "Metadata chunk left out, larger than " + juce::String (bound >> 20) + " MB (" + juce::String (size)
                          + " bytes): \"" + chunkKey + "\" in " + file.getFullPathName();
        juce::Logger::writeToLog (note);
        readNotes.add (note);
    };

    using Walk = QLChunkWalk;
    const auto end = Walk::walk (in, { bigEndianSizes(), rf64 }, [&] (const Walk::Chunk& chunk)
    {
        if (chunk.cutShort)
            juce::Logger::writeToLog ("chunkSize goes beyond forksize, resetting data chunk length");

        // Fillers are neither indexed nor loaded.
        if (chunk.id == pcmFourCC ("filr"))
            return Walk::Step::next;

        registerChunk (chunk.key, nullptr, chunk.offset, chunk.size);
        if (! loadBodies || chunk.cutShort)
            return Walk::Step::next;

        const auto size = chunk.size;
        if (chunk.id == pcmFourCC ("APPL"))
        {
            const bool xmp = size > 4 && pcmReadBigEndian (in) == pcmFourCC ("XMP ");
            if (xmp && size - 4 > metadataChunkBound ("XMP "))
            {
                leaveOut ("APPL", metadataChunkBound ("XMP "), size);
            }
            else if (xmp)
            {
                juce::MemoryBlock packet ((size_t) (size - 4));
                if (! pcmReadExactly (in, packet.getData(), (int) packet.getSize()))
                    return Walk::Step::fail;
                chunks.set ("XMP ", packet);
                juce::MemoryBlock withSignature ("XMP ", 4);
                withSignature.append (packet.getData(), packet.getSize());
                chunks.set ("APPL", withSignature);
            }
        }
        else if (const auto id = chunk.key.substring (0, 4); metadataChunkIds != nullptr && metadataChunkIds->contains (id))
        {
            // Read once into the block the store keeps, and only within the bound of its kind:
            // a chunk past it stays indexed (a rewrite copies it from the file) but is not parsed.
            if (size > metadataChunkBound (id))
            {
                leaveOut (chunk.key, metadataChunkBound (id), size);
            }
            else
            {
                auto body = std::make_shared<juce::MemoryBlock> ((size_t) size);
                if (in.read (body->getData(), (int) size) <= 0)
                    return Walk::Step::fail;
                chunks.set (chunk.key, std::move (body));
            }
        }
        return Walk::Step::next;
    });

    walkFailed = end == Walk::End::complete ? 0 : 1;
    walkRepairable = end == Walk::End::repairable;
}

//==============================================================================
juce::MemoryBlock PCMReader::formatChunksImage (bool& endsWithAudioHeader)
{
    endsWithAudioHeader = false;
    const bool wave = formType == pcmFourCC ("WAVE");
    const auto format = chunks.get (wave ? "fmt " : "COMM");
    // The first look reads the stream it walked; any later read opens the file anew.
    std::unique_ptr<juce::InputStream> opened;
    auto* input = readingFirstLook && inputStream != nullptr && inputStream->setPosition (0) ? inputStream.get() : nullptr;
    if (input == nullptr)
    {
        opened = openInput();
        input = opened.get();
    }
    char head[12] = {};
    if (format == nullptr || input == nullptr || input->read (head, 12) != 12)
        return {};
    auto& in = *input;

    juce::MemoryOutputStream image;
    image.write (head, 12);
    auto writeChunk = [&image, wave] (const char* id, const juce::MemoryBlock& body)
    {
        image.write (id, 4);
        if (wave)
            image.writeInt ((int) body.getSize());
        else
            image.writeIntBigEndian ((int) body.getSize());
        image.write (body.getData(), body.getSize());
        if ((body.getSize() & 1) != 0)
            image.writeByte (0);
    };

    const auto audio = audioChunkKey();
    if (wave && rf64)
        if (auto ds64 = chunks.get ("ds64"))
        {
            // The data size it gives is the one the walk kept (what the file holds): JUCE adds the
            // claimed size to a stream position, which a size near 2^63 overflows.
            juce::MemoryBlock copy (*ds64);
            if (copy.getSize() >= 16)
            {
                auto kept = (juce::uint64) juce::jmax ((juce::int64) 0, getChunkSize (audio));
                for (size_t i = 8; i < 16; ++i, kept >>= 8)
                    copy[i] = (char) (kept & 0xff);
            }
            writeChunk ("ds64", copy);
        }
    writeChunk (wave ? "fmt " : "COMM", *format);

    // The audio chunk's header as the file has it, and for SSND the offset and block size that
    // open its body; but its size no larger than the walk kept, which is what the file holds: a
    // chunk claiming 4 GB in a file of a few hundred bytes must not give a sound of hours. (An
    // RF64 data header's size is the placeholder; its ds64 above already holds the kept size.)
    if (chunkTable.count (audio) != 0 && in.setPosition (getChunkOffset (audio)))
    {
        juce::uint8 audioHead[16] = {};
        const auto got = in.read (audioHead, wave ? 8 : 16);
        if (got >= 8 && ! rf64)
        {
            const auto claimed = wave ? juce::ByteOrder::littleEndianInt (audioHead + 4) : juce::ByteOrder::bigEndianInt (audioHead + 4);
            const auto kept = juce::jlimit ((juce::int64) 0, (juce::int64) 0xffffffff, getChunkSize (audio));
            if ((juce::int64) claimed > kept)
            {
                const auto size = (juce::uint32) kept;
                for (int i = 0; i < 4; ++i)
                    audioHead[4 + i] = (juce::uint8) (wave ? (size >> (8 * i)) : (size >> (8 * (3 - i))));
            }
        }
        image.write (audioHead, (size_t) juce::jmax (0, got));
        endsWithAudioHeader = got == (wave ? 8 : 16);
    }
    return image.getMemoryBlock();
}

namespace
{
std::unique_ptr<juce::AudioFormatReader> pcmReaderOver (bool wave, juce::InputStream* stream)
{
    // Each thread's own: a format holds nothing of a read, and making one copies its name and
    // its extensions for every file.
    thread_local juce::WavAudioFormat waveFormat;
    thread_local juce::AiffAudioFormat aiffFormat;
    juce::AudioFormat& reading = wave ? static_cast<juce::AudioFormat&> (waveFormat) : aiffFormat;
    return std::unique_ptr<juce::AudioFormatReader> (reading.createReaderFor (stream, true));
}

/** The format chunks' image followed by the bytes of the file's audio chunk: what JUCE's reader
    is given to decode a WAV or AIFF file without seeing its other chunks. */
class PCMAudioStream : public juce::InputStream
{
public:
    PCMAudioStream (juce::MemoryBlock headImage, juce::InputStream* bodyStream, juce::int64 audioStart, juce::int64 audioLength,
                    bool fileCutShort)
        : image (std::move (headImage)), body (bodyStream, 1 << 18, true),
          start (audioStart), length (audioLength), cutShort (fileCutShort)
    {
    }

    /** Set once a read of the audio comes back short: the file holds less than its chunk counts.
        Only reads after arm count: the framework's look at the header may read past the end. */
    const std::atomic<bool>* getShortReadFlag() const noexcept  { return &shortRead; }
    void arm() noexcept  { armed = true; shortRead = false; }

    juce::int64 getTotalLength() override  { return (juce::int64) image.getSize() + length; }
    bool isExhausted() override            { return position >= getTotalLength(); }
    juce::int64 getPosition() override     { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        const auto headSize = (juce::int64) image.getSize();
        while (done < maxBytes && position < getTotalLength())
        {
            const int want = (int) juce::jmin ((juce::int64) (maxBytes - done), getTotalLength() - position);
            int got = 0;
            if (position < headSize)
            {
                got = (int) juce::jmin ((juce::int64) want, headSize - position);
                std::memcpy (out + done, static_cast<const char*> (image.getData()) + position, (size_t) got);
            }
            else
            {
                if (! body.setPosition (start + position - headSize))
                    break;
                got = body.read (out + done, want);
                if (got <= 0)
                    break;
            }
            done += got;
            position += got;
        }
        // Within the audio the reader asks only for what the file holds; less than that, or
        // reaching the end of a file whose audio chunk counted more, is a file cut short.
        if (armed && position >= (juce::int64) image.getSize() && (done < maxBytes || (cutShort && position >= getTotalLength())))
            shortRead = true;
        return done;
    }

private:
    juce::MemoryBlock image;
    juce::BufferedInputStream body;
    juce::int64 start, length, position = 0;
    bool cutShort, armed = false;
    std::atomic<bool> shortRead { false };
};
}

std::shared_ptr<juce::AudioFormatReader> PCMReader::createReaderForFormatChunks()
{
    bool withAudioHeader = false;
    auto image = formatChunksImage (withAudioHeader);
    if (image.isEmpty())
        return {};
    return std::shared_ptr<juce::AudioFormatReader> (pcmReaderOver (formType == pcmFourCC ("WAVE"),
                                                                    new juce::MemoryInputStream (std::move (image))).release());
}

std::unique_ptr<juce::AudioFormatReader> PCMReader::createAudioDecoder (const std::atomic<bool>** shortRead)
{
    if (shortRead != nullptr)
        *shortRead = nullptr;
    if (! isEditableForm() || ! hasInput())
        return {};
    bool withAudioHeader = false;
    auto image = formatChunksImage (withAudioHeader);
    const auto audio = audioChunkKey();
    if (image.isEmpty() || ! withAudioHeader || chunkTable.count (audio) == 0)
        return {};

    // The audio chunk's bytes as the walk kept them (what the file holds); an SSND body starts
    // with its offset and block size, which the image already holds.
    const bool wave = formType == pcmFourCC ("WAVE");
    const auto headerSize = wave ? 8 : 16;
    const auto audioStart = getChunkOffset (audio) + headerSize;
    const auto audioLength = juce::jmax ((juce::int64) 0, getChunkSize (audio) - (wave ? 0 : 8));
    // The size the audio chunk's header claims, against what the walk kept: a file cut short
    // still plays what it holds, and its end is then reported as the damage it is.
    bool cutShort = false;
    {
        const auto in = openInput();
        juce::uint8 size[4] = {};
        if (in != nullptr && in->setPosition (getChunkOffset (audio) + 4) && in->read (size, 4) == 4)
        {
            const auto claimed = (juce::int64) (wave ? juce::ByteOrder::littleEndianInt (size) : juce::ByteOrder::bigEndianInt (size));
            cutShort = claimed != (juce::int64) 0xffffffff && claimed > getChunkSize (audio);
        }
    }
    auto body = openInput();
    if (body == nullptr)
        return {};
    auto* stream = new PCMAudioStream (std::move (image), body.release(), audioStart, audioLength, cutShort);
    auto reader = pcmReaderOver (wave, stream);
    // A reader that did not open has deleted the stream.
    if (reader != nullptr)
    {
        stream->arm();
        if (shortRead != nullptr)
            *shortRead = stream->getShortReadFlag();
    }
    return reader;
}

bool PCMReader::readAudioProperties()
{
    if (! (readingFirstLook && inputStream != nullptr) && ! hasInput())
        return true;

    // The file never reaches JUCE's WAV and AIFF readers whole: they trust every chunk size
    // (allocating bext, smpl, inst and cue chunks at the size claimed, up to 4 GB each, and
    // looping over the marker and comment counts an AIFF claims). They read a copy of its format
    // chunks; the walk has read the metadata. A file that is no RIFF or FORM file of a form the
    // walk reads has no audio values here (JUCE's other decoders are not given what a WAV or
    // AIFF reader was asked to read).
    if (! isEditableForm())
    {
        juce::Logger::writeToLog ("Not a WAVE, AIFF or AIFC file; no audio values read: " + file.getFullPathName());
        return false;
    }

    const auto reader = createReaderForFormatChunks();
    if (reader == nullptr)
        return false;
    return storeAudioProperties (*reader);
}

namespace
{
// Made once: an Identifier made from text takes the lock of JUCE's one pool of names, which
// every thread reading files at once would queue for.
const juce::Identifier sampleRateId ("SampleRate");
const juce::Identifier bitDepthId ("BitDepth");
const juce::Identifier channelsId ("Channels");
const juce::Identifier totalFramesId ("TotalFrames");
const juce::Identifier timeId ("_Time");
const juce::Identifier channelLayoutId ("ChannelLayout");
}

bool PCMReader::storeAudioProperties (const juce::AudioFormatReader& reader)
{
    const auto sampleRate = (int) reader.sampleRate;
    const auto totalFrames = (juce::int64) reader.lengthInSamples;
    metadataValues.setProperty (sampleRateId, sampleRate, nullptr);
    metadataValues.setProperty (bitDepthId, (int) reader.bitsPerSample, nullptr);
    metadataValues.setProperty (channelsId, (int) reader.numChannels, nullptr);
    metadataValues.setProperty (totalFramesId, totalFrames, nullptr);
    if (sampleRate != 0 && totalFrames != 0)
        metadataValues.setProperty (timeId, (double) totalFrames / sampleRate, nullptr);

    if (auto* layout = channelLayoutForMask (reader.metadataValues.getValue ("ChannelMask", "0").getIntValue()))
        metadataValues.setProperty (channelLayoutId, layout, nullptr);

    return true;
}
