/*
 * Wraps a format writer and corrects the header of its file once that writer has closed it.
 * Samples and flushes pass straight through; the destructor then has mendHeader walk the chunks
 * near the start of the file and overwrite a size or format tag in place. Nothing is moved or
 * resized, and a header that is already right is left alone, so mending twice is harmless. A
 * failure is logged and, when there is a status, recorded there.
 */
#include "audition/writers/QLPCMHeaderWriter.h"

#include "platform/files/QLCheckedFileOutputStream.h"

#include <cstring>

namespace
{
bool qlWriteAt (const juce::File& file, juce::int64 position, const void* bytes, size_t size)
{
    juce::FileOutputStream out (file);
    // An existing file opens without being truncated, positioned at its end, hence the seek. Small
    // writes sit in the stream's buffer, so the status is read only after the flush, when a disk
    // error can show.
    return out.openedOk() && out.setPosition (position) && out.write (bytes, size) && (out.flush(), out.getStatus().wasOk());
}

// The header's chunks lie in the first bytes; those after the sample data are never mended.
constexpr int qlHeaderBytes = 1 << 16;
}

// The base gets no stream because the wrapped writer keeps its own; the base would otherwise
// delete it as well.
QLPCMHeaderWriter::QLPCMHeaderWriter (juce::AudioFormatWriter* w, const juce::File& f, bool integer,
                                      std::shared_ptr<QLWriteStatus> s)
    : juce::AudioFormatWriter (nullptr, w->getFormatName(), w->getSampleRate(), (unsigned int) w->getNumChannels(),
                               (unsigned int) w->getBitsPerSample()),
      writer (w), file (f), integerWav (integer), status (std::move (s))
{
    // This flag tells callers which sample form to pass, so for an integer WAV they must hand over
    // integers even if the wrapped writer calls itself floating point.
    usesFloatingPointData = integerWav ? false : w->isFloatingPoint();
}

QLPCMHeaderWriter::~QLPCMHeaderWriter()
{
    // Must come before mending: closing rewrites the header, which would undo an earlier
    // correction.
    writer.reset();   // writes the framework's last header and closes the file
    if (! mendHeader (file, integerWav))
    {
        juce::Logger::writeToLog ("Unable to complete the header of " + file.getFullPathName());
        if (status != nullptr)
            status->fail ("Unable to complete the header of " + file.getFullPathName());
    }
}

bool QLPCMHeaderWriter::write (const int** samples, int numSamples)
{
    // The framework's 32-bit WAV writer copies the 32 bits of each sample as they come, so
    // integers reach the file unchanged whatever its header said meanwhile.
    return writer->write (samples, numSamples);
}

bool QLPCMHeaderWriter::flush()
{
    return writer->flush();
}

bool QLPCMHeaderWriter::mendHeader (const juce::File& file, bool integerWav)
{
    juce::MemoryBlock header;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;
        header.setSize ((size_t) juce::jmin ((juce::int64) qlHeaderBytes, in.getTotalLength()), true);
        if (in.read (header.getData(), (int) header.getSize()) != (int) header.getSize())
            return false;
    }
    const auto* bytes = static_cast<const juce::uint8*> (header.getData());
    const auto size = (juce::int64) header.getSize();
    // Both formats open with 12 bytes: an identifier, a size and a form type. The chunks start
    // right after them.
    if (size < 12)
        return false;

    if (std::memcmp (bytes, "FORM", 4) == 0)
    {
        // COMM gives the samples; SSND counts its 8 header bytes and exactly their bytes.
        juce::int64 sampleBytes = -1;
        for (juce::int64 at = 12; at + 8 <= size;)
        {
            const auto chunkSize = (juce::int64) juce::ByteOrder::bigEndianInt (bytes + at + 4);
            if (std::memcmp (bytes + at, "COMM", 4) == 0 && at + 16 <= size)
            {
                const auto channels = (juce::int64) juce::ByteOrder::bigEndianShort (bytes + at + 8);
                const auto frames = (juce::int64) juce::ByteOrder::bigEndianInt (bytes + at + 10);
                const auto bits = (juce::int64) juce::ByteOrder::bigEndianShort (bytes + at + 14);
                // Bits round up to whole bytes, so 12-bit samples take 2. For 8-bit mono with 101
                // frames this gives 101, and SSND must then say 109, not 110.
                sampleBytes = frames * channels * ((bits + 7) / 8);
            }
            else if (std::memcmp (bytes + at, "SSND", 4) == 0)
            {
                // The size can be worked out only if COMM came before SSND.
                if (sampleBytes < 0)
                    return false;
                const auto wanted = (juce::uint32) (8 + sampleBytes);
                if ((juce::int64) wanted == chunkSize)
                    return true;
                const juce::uint8 field[4] = { (juce::uint8) (wanted >> 24), (juce::uint8) (wanted >> 16),
                                               (juce::uint8) (wanted >> 8), (juce::uint8) wanted };
                return qlWriteAt (file, at + 4, field, 4);
            }
            // Chunks start on even offsets, so an odd size is followed by a pad byte: a 5-byte
            // chunk at 12 puts the next at 26. The 8 header bytes keep the walk moving even when a
            // size is zero.
            at += 8 + chunkSize + (chunkSize & 1);
        }
        return false;
    }

    if ((std::memcmp (bytes, "RIFF", 4) == 0 || std::memcmp (bytes, "RF64", 4) == 0) && std::memcmp (bytes + 8, "WAVE", 4) == 0)
    {
        if (! integerWav)
            return true;
        for (juce::int64 at = 12; at + 8 <= size;)
        {
            const auto chunkSize = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + at + 4);
            if (std::memcmp (bytes + at, "fmt ", 4) == 0 && at + 10 <= size)
            {
                // Integer PCM: the tag 1, or under the extensible tag (0xFFFE) the sub-format
                // GUID that begins with 1 (KSDATAFORMAT_SUBTYPE_PCM).
                const auto tag = juce::ByteOrder::littleEndianShort (bytes + at + 8);
                const juce::uint8 pcm[2] = { 1, 0 };
                // Tag 3 means IEEE float. Only the two tag bytes change; the samples are already
                // integers.
                if (tag == 3)
                    return qlWriteAt (file, at + 8, pcm, 2);
                // The sub-format GUID starts 24 bytes into the chunk's data, and its first two
                // bytes hold the same kind of tag.
                if (tag == 0xfffe && at + 8 + 26 <= size)
                    return juce::ByteOrder::littleEndianShort (bytes + at + 8 + 24) == 1 || qlWriteAt (file, at + 8 + 24, pcm, 2);
                return tag == 1;
            }
            at += 8 + chunkSize + (chunkSize & 1);
        }
        return false;
    }

    return false;
}
