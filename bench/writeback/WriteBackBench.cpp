// Times writing a record back into files and counts the bytes each write passed to the kernel
// (wchar of /proc/self/io), beside a plain copy of the same file in the same run: a 2 GB sparse
// WAV (same-size QLED, grown QLED, nullMetadataChunks), a 2 GB sparse RF64, a FLAC with and
// without padding and an MP3. WAV and RF64 edits must write well under 1 MiB.
//
//   bench_writeback [folder]      (default: the system's temporary folder)

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/formats/PCMReader.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/text/QLUTF8Text.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <boost/make_shared.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Every call opens the kernel's file afresh, since its text is made at read time. The counter
// covers the whole process and grows by the bytes handed to write calls, whether or not they have
// reached the disk, so only the difference between two readings means anything.
long long writtenBytes()
{
    std::ifstream io ("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    // Reached when the file cannot be opened or has no such key; both readings are then 0 and the
    // row shows 0 bytes.
    return 0;
}

// Runs the work once. The clock stops before the second reading of the counter, and that reading
// is taken before the row is printed, so neither the look-up is timed nor the row's own text
// counted.
void measure (const char* label, const std::function<void()>& work)
{
    const auto before = writtenBytes();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    std::printf ("%-34s %10.2f ms %14lld bytes written\n", label, ms, writtenBytes() - before);
}

// The size field holds the body's length without the pad byte, while the next chunk must start on
// an even offset. A body of 2001 bytes is stored with size 2001 and takes 4 + 4 + 2001 + 1 = 2010
// bytes.
void appendChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body)
{
    out.write (id, 4);
    out.writeInt ((int) body.getSize());
    out.write (body.getData(), body.getSize());
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
}

// The 16-byte PCM format body: 2 channels of 16 bits at 48000 Hz, so a frame is 4 bytes and a
// second 192000. The length must stay 16 for the data to begin at offset 44 in the plain WAV.
juce::MemoryBlock formatBody()
{
    juce::MemoryOutputStream out;
    out.writeShort (1); out.writeShort (2); out.writeInt (48000); out.writeInt (48000 * 4);
    out.writeShort (4); out.writeShort (16);
    return out.getMemoryBlock();
}

/** A WAV or RF64 whose data chunk of audioBytes is a hole, followed by an iXML and a QLED chunk. */
void makeSparseWave (const juce::File& file, juce::int64 audioBytes, bool rf64)
{
    juce::MemoryOutputStream head;
    head.write (rf64 ? "RF64" : "RIFF", 4);
    // In a WAV this is a placeholder, overwritten at offset 4 once the total is known. In an RF64
    // it stays, because all bits set sends the reader to the ds64 chunk for the real size.
    head.writeInt (-1);
    head.write ("WAVE", 4);
    if (rf64)
    {
        juce::MemoryOutputStream ds64;
        // The first field, the RIFF size, is patched later at offset 20: 12 bytes of file header
        // plus 8 of chunk header. The third counts frames, hence the division by 4.
        ds64.writeInt64 (0); ds64.writeInt64 (audioBytes); ds64.writeInt64 (audioBytes / 4); ds64.writeInt (0);
        appendChunk (head, "ds64", ds64.getMemoryBlock());
    }
    appendChunk (head, "fmt ", formatBody());
    head.write ("data", 4);
    // For 2 GB the cast gives a negative int, but its bits read as unsigned are 2147483648, the
    // right size.
    head.writeInt (rf64 ? -1 : (int) audioBytes);

    juce::MemoryOutputStream tail;
    appendChunk (tail, "iXML", juce::MemoryBlock (2000, true));
    appendChunk (tail, "QLED", juce::MemoryBlock (4000, true));

    const auto total = (juce::int64) head.getDataSize() + audioBytes + (juce::int64) tail.getDataSize();
    // Writing the tail far beyond the head leaves a hole that reads as zeros, so no audio is
    // written and a file system with sparse files stores almost nothing.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    (void) ::pwrite (fd, head.getData(), head.getDataSize(), 0);
    (void) ::pwrite (fd, tail.getData(), tail.getDataSize(), (off_t) (head.getDataSize() + (size_t) audioBytes));
    if (rf64)
    {
        const auto riff = total - 8;
        (void) ::pwrite (fd, &riff, 8, 20);
    }
    else
    {
        // The size field leaves out the first 8 bytes of the file. With 2 GB of audio it is 44 +
        // 2147483648 + 6016 - 8 = 2147489700, which still fits 32 unsigned bits.
        const auto riff = (juce::uint32) (total - 8);
        (void) ::pwrite (fd, &riff, 4, 4);
    }
    ::close (fd);
}

// Encodes ten seconds of stereo. The encoder keeps a pointer to the padding block without owning
// it, so the block must outlive the finish call and is deleted here afterwards.
void makeFlac (const juce::File& file, unsigned padding)
{
    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, 48000);
    FLAC__StreamMetadata* pad = nullptr;
    if (padding > 0)
    {
        pad = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PADDING);
        pad->length = padding;
        FLAC__stream_encoder_set_metadata (encoder, &pad, 1);
    }
    FLAC__stream_encoder_init_file (encoder, file.getFullPathName().toRawUTF8(), nullptr, nullptr);
    std::vector<FLAC__int32> samples (48000 * 2 * 10);
    // The values run from -10000 to 9999 and so fit 16 bits; index 3 gives 23757 % 20000 - 10000 =
    // -6243.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (FLAC__int32) ((i * 7919) % 20000) - 10000;
    // The count is in frames, not samples: 480000 frames for the 960000 values.
    FLAC__stream_encoder_process_interleaved (encoder, samples.data(), 48000 * 10);
    FLAC__stream_encoder_finish (encoder);
    FLAC__stream_encoder_delete (encoder);
    if (pad != nullptr)
        FLAC__metadata_object_delete (pad);
}

// Writes 2000 blocks of 4 + 413 = 417 bytes, 834000 in all, with no tag before the first.
void makeMp3 (const juce::File& file)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < 2000; ++i)
    {
        const juce::uint8 header[4] = { 0xFF, 0xFB, 0x90, 0x00 };
        out.write (header, 4);
        out.write (juce::MemoryBlock (413, true).getData(), 413);
    }
    file.replaceWithData (out.getData(), out.getDataSize());
}

// Takes the scanner's route to the file's writer, so the row includes opening the file. When no
// writer is returned nothing is written, and the row shows the opening alone.
void writeRecordInto (const juce::File& file, const juce::String& description)
{
    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, true));
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString (description, "Description");
    record->setString ("Weather", "Category");
    if (io != nullptr)
        io->writeRecord (record, true, false, nullptr, false, false);
}

// The copy lands in the same folder, hence normally on the same file system, and its deletion is
// part of the measured time.
void copyOf (const juce::File& file)
{
    const auto copy = file.getSiblingFile (file.getFileName() + ".copy");
    file.copyFileTo (copy);
    copy.deleteFile();
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QLXMP::initialise();
    QLMetadataChunkReaders::install();

    const auto base = argc > 1 ? juce::File (QLUTF8Text::toString (argv[1])) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A name not yet taken, so the recursive delete at the end removes only what this run made.
    const auto folder = base.getNonexistentChildFile ("writeback-bench", {});
    folder.createDirectory();
    // The cast comes before the shift because 2 << 30 does not fit an int.
    const juce::int64 twoGB = (juce::int64) 2 << 30;

    const auto wave = folder.getChildFile ("big.wav");
    makeSparseWave (wave, twoGB, false);
    measure ("WAV 2 GB: plain copy", [&] { copyOf (wave); });
    // The body has the 4000 bytes that the chunk already holds, so nothing after it has to move.
    measure ("WAV 2 GB: same-size QLED", [&]
    {
        PCMReader reader (wave, "WAVE");
        reader.writeChunk ("QLED", juce::MemoryBlock (4000, true));
    });
    // The description alone is 6 * 2000 = 12000 characters, more than the old chunk can hold. The
    // next row works on the file this one leaves behind.
    measure ("WAV 2 GB: grown QLED (record)", [&] { writeRecordInto (wave, juce::String::repeatedString ("grown ", 2000)); });
    measure ("WAV 2 GB: nullMetadataChunks", [&] { PCMReader (wave, "WAVE").nullMetadataChunks ("blank"); });

    const auto rf64 = folder.getChildFile ("big64.wav");
    makeSparseWave (rf64, twoGB, true);
    measure ("RF64 2 GB: plain copy", [&] { copyOf (rf64); });
    measure ("RF64 2 GB: record", [&] { writeRecordInto (rf64, "Long room tone"); });

    for (unsigned padding : { 8192u, 0u })
    {
        const auto flac = folder.getChildFile (padding > 0 ? "padded.flac" : "tight.flac");
        makeFlac (flac, padding);
        const juce::String name = padding > 0 ? "FLAC with padding" : "FLAC without padding";
        measure ((name + ": plain copy").toRawUTF8(), [&] { copyOf (flac); });
        measure ((name + ": record").toRawUTF8(), [&] { writeRecordInto (flac, "Rain on a roof"); });
    }

    const auto mp3 = folder.getChildFile ("tagged.mp3");
    makeMp3 (mp3);
    measure ("MP3: plain copy", [&] { copyOf (mp3); });
    measure ("MP3: record", [&] { writeRecordInto (mp3, "Crowd murmur"); });

    folder.deleteRecursively();
    return 0;
}
