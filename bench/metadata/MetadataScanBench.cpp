// Times the metadata gateway on the files a scan meets: WAV files carrying bext, LIST INFO, iXML
// and the program's own chunks, read through QLAudioScanner::getMetadata, beside a plain walk
// that reads only the same chunk headers and metadata bodies, in the same run; prints
// milliseconds per file and the ratio. It then reads sparse RF64 files of 4 MB and 4 GB of audio
// and prints the bytes each read took (from /proc/self/io), which must not grow with the audio.
//
//   bench_metadata_scan [files]      (default 2000)

#include "foundation/values/QLCFDictionary.h"
#include "BenchSupport.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/parser/QLMetadataParser.h"
#include "scanning/gateway/KeyedMemoryBlock.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <boost/make_shared.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
// The length field holds the body size without the pad byte that follows an odd body, so a 5-byte
// body takes 8 + 5 + 1 = 14 bytes. plainWalk steps from chunk to chunk by the same rule, so the
// two must change together.
void appendChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body)
{
    out.write (id, 4);
    out.writeInt ((int) body.getSize());
    out.write (body.getData(), body.getSize());
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
}

// The byte count leaves out the string's terminating zero, so the block ends with the last byte of
// the text.
juce::MemoryBlock textBlock (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Sixteen bytes of PCM format: stereo, 48 kHz, 16 bits. Two channels of two bytes make 4 bytes a
// frame, the figure behind the frame count in writeSparseRF64.
juce::MemoryBlock formatChunk()
{
    juce::MemoryOutputStream out;
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (16);
    return out.getMemoryBlock();
}

// The first 602 bytes are the fixed part of a bext chunk and the 32 behind them hold the coding
// history. The block starts zeroed, so a text shorter than its field ends in zeros: the 27
// characters at offset 602 leave 5.
juce::MemoryBlock bextChunk (int i)
{
    juce::MemoryBlock bext (602 + 32, true);
    const auto description = "Door slam number " + juce::String (i) + ", heavy wooden door, close perspective";
    bext.copyFrom (description.toRawUTF8(), 0, description.getNumBytesAsUTF8());
    bext.copyFrom ("Bench Recorder", 256, 14);
    bext.copyFrom ("A=PCM,F=48000,W=16,M=stereo", 602, 27);
    return bext;
}

// Entries are padded to an even length behind the 4-byte type, so the whole block has an even
// size. writeSparseRF64 relies on this when it adds the block to its RIFF size without a pad byte.
juce::MemoryBlock infoChunk (int i)
{
    juce::MemoryOutputStream out;
    out.write ("INFO", 4);
    auto add = [&out] (const char* id, const juce::String& text)
    {
        // The stored size counts the terminating zero but not the pad. "DOORS" gives 6 and needs
        // no pad; "wood, heavy, close" has 18 characters, gives 19 and gets one more zero byte.
        const auto n = (int) text.getNumBytesAsUTF8() + 1;
        out.write (id, 4);
        out.writeInt (n);
        out.write (text.toRawUTF8(), (size_t) n - 1);
        out.writeByte (0);
        if ((n & 1) != 0)
            out.writeByte (0);
    };
    add ("INAM", "Door Slam " + juce::String (i));
    add ("IART", "Bench Foley");
    add ("ICMT", "wood, heavy, close");
    add ("IGNR", "DOORS");
    return out.getMemoryBlock();
}

juce::MemoryBlock ixmlChunk (int i)
{
    return textBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>2.0</IXML_VERSION>"
                      "<PROJECT>Bench</PROJECT><SCENE>" + juce::String (i) + "</SCENE><TAKE>1</TAKE>"
                      "<TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>L</NAME></TRACK>"
                      "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><NAME>R</NAME></TRACK></TRACK_LIST>"
                      "<USER><CATID>DOORWood</CATID><FXNAME>Door Slam</FXNAME><USERCOMMENTS>bench</USERCOMMENTS></USER></BWFXML>");
}

// Five named fields and twenty numbered ones make 25 entries. writeBenchWave calls this twice, so
// QLED and QLGZ are made from separate dictionaries with equal contents.
boost::shared_ptr<QLCFDictionary> storedRecord (int i)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Door slam " + juce::String (i), "Description");
    record->setString ("DOORS", "Category");
    record->setString ("WOOD", "SubCategory");
    record->setString ("door wood slam heavy", "Keywords");
    record->setString ("Bench Library", "Library");
    for (int f = 0; f < 20; ++f)
        record->setString ("stored value " + juce::String (f), "Field" + juce::String (f));
    return record;
}

void writeBenchWave (const juce::File& file, int i)
{
    // Both writers put their chunk in this one store, and the bodies are fetched from it by id
    // below, so the writers have to run first.
    KeyedMemoryBlock own;
    QLMetadataParser::writeQledChunk (storedRecord (i), own);
    QLMetadataParser::writeQlgzChunk (storedRecord (i), own);

    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    appendChunk (body, "fmt ", formatChunk());
    appendChunk (body, "bext", bextChunk (i));
    appendChunk (body, "LIST", infoChunk (i));
    appendChunk (body, "iXML", ixmlChunk (i));
    appendChunk (body, "QLED", *own.get ("QLED"));
    appendChunk (body, "QLGZ", *own.get ("QLGZ"));
    appendChunk (body, "data", juce::MemoryBlock (48000, true));   // a quarter of a second

    juce::FileOutputStream out (file);
    // A juce::FileOutputStream opens an existing file at its end; without the rewind and truncate
    // a second write would append to the old contents.
    out.setPosition (0);
    out.truncate();
    out.write ("RIFF", 4);
    // The RIFF size covers the "WAVE" type and the chunks, but not the 8 bytes of "RIFF" and the
    // size itself.
    out.writeInt ((int) body.getDataSize());
    out.write (body.getData(), body.getDataSize());
}

/** An RF64 file with a data chunk of audioBytes that takes no disk space, and metadata behind it. */
void writeSparseRF64 (const juce::File& file, juce::int64 audioBytes)
{
    // O_TRUNC drops any earlier contents, so the range skipped below is a hole and not old data.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    juce::MemoryOutputStream head;
    head.write ("RF64", 4);
    // All bits set in a 32-bit size field tells an RF64 reader to take the real size from ds64.
    // The data chunk's size does the same.
    head.writeInt (-1);
    head.write ("WAVE", 4);
    juce::MemoryOutputStream ds64;
    const auto tail = infoChunk (1);
    // Everything after the first 8 bytes of the file: the type, ds64 with its 28-byte body, fmt
    // with 16, the data header and audio, then LIST. A chunk added to the file needs its term here
    // too.
    const juce::int64 riffSize = 4 + (8 + 28) + (8 + 16) + 8 + audioBytes + 8 + (juce::int64) tail.getSize();
    ds64.writeInt64 (riffSize);
    ds64.writeInt64 (audioBytes);
    // The frame count at 4 bytes a frame: 4 MB of audio gives 1048576.
    ds64.writeInt64 (audioBytes / 4);
    ds64.writeInt (0);
    appendChunk (head, "ds64", ds64.getMemoryBlock());
    appendChunk (head, "fmt ", formatChunk());
    // Written by hand because appendChunk would store the body's true size and its bytes, and here
    // the body is only a gap.
    head.write ("data", 4);
    head.writeInt (-1);
    (void) ::write (fd, head.getData(), head.getDataSize());

    juce::MemoryOutputStream behind;
    appendChunk (behind, "LIST", tail);
    (void) ::pwrite (fd, behind.getData(), behind.getDataSize(), (off_t) (head.getDataSize() + (size_t) audioBytes));
    ::close (fd);
}

/** The chunk walk alone: every header, and the bodies of the chunks the gateway loads. */
size_t plainWalk (const juce::File& file)
{
    // Ids are matched as exact four-character strings, so the trailing spaces count. For a chunk
    // not listed, such as data or QLGZ, only the header is read.
    static const juce::StringArray loaded { "bext", "LIST", "iXML", "QLED", "fmt ", "ds64", "cue ", "nmix", "zfil", "ANNO" };
    juce::FileInputStream in (file);
    if (! in.openedOk() || in.getTotalLength() <= 12)
        return 0;

    size_t bytes = 0;
    const auto length = in.getTotalLength();
    // The first chunk header follows "RIFF", the size and "WAVE", 12 bytes in all.
    juce::int64 pos = 12;
    char header[8];
    while (pos + 8 <= length && in.setPosition (pos) && in.read (header, 8) == 8)
    {
        const juce::String id (juce::CharPointer_ASCII (header), 4);
        // The value is read as unsigned before it is widened, so a size of 2 GB or more stays
        // positive.
        const auto size = (juce::int64) juce::ByteOrder::littleEndianInt (header + 4);
        if (loaded.contains (id))
        {
            juce::MemoryBlock body ((size_t) size);
            bytes += (size_t) in.read (body.getData(), (int) size);
        }
        // Steps over header, body and pad byte: a 16-byte fmt body at position 12 puts the next
        // header at 36.
        pos += 8 + size + (size & 1);
    }
    return bytes;
}

// rchar counts the bytes the process got from read calls, cached or not, so the page cache doesn't
// hide reads. A difference of two calls includes the first call's own small read of the counters.
// Without the /proc entry both calls return -1 and the difference is 0.
juce::int64 bytesReadSoFar()
{
    std::ifstream io ("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

double msSince (juce::int64 startTicks)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks) * 1000.0;
}
}

int main (int argc, char** argv)
{
    // atoi gives 0 for text that isn't a number, which jmax raises to 1, so the divisions by count
    // below never divide by zero.
    const int count = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 2000;
    juce::ScopedJuceInitialiser_GUI juce;
    QLMetadataChunkReaders::install();

    const auto folder = qlbench::runFolder ("ql_bench_metadata");
    folder.deleteRecursively();
    folder.createDirectory();

    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
    {
        files.add (folder.getChildFile ("DoorSlam" + juce::String (i) + ".wav"));
        writeBenchWave (files.getLast(), i);
    }

    // One untimed pass warms the page cache for both readers alike.
    for (auto& f : files)
        plainWalk (f);

    size_t walked = 0, fields = 0;
    auto start = juce::Time::getHighResolutionTicks();
    for (auto& f : files)
        walked += plainWalk (f);
    const double walkMs = msSince (start);

    // The time includes building and destroying each scanner and record. A null record adds no
    // fields, but its file still counts in the mean.
    start = juce::Time::getHighResolutionTicks();
    for (auto& f : files)
        if (auto record = QLAudioScanner (f).getMetadata())
            fields += (size_t) record->count();
    const double gatewayMs = msSince (start);

    std::printf ("%d WAV files with bext, LIST INFO, iXML, QLED and QLGZ\n", count);
    std::printf ("  gateway getMetadata: %.3f ms per file (%zu record entries)\n", gatewayMs / count, fields);
    std::printf ("  plain chunk walk:    %.3f ms per file (%zu body bytes)\n", walkMs / count, walked);
    // The tiny floor keeps the division defined if the walk measures as zero.
    std::printf ("  ratio:               %.1f\n", gatewayMs / juce::jmax (walkMs, 1e-9));

    // The cast applies before the shift, so 4 << 30 is worked out in 64 bits as 4294967296, which
    // a 32-bit int can't hold.
    for (const juce::int64 audio : { (juce::int64) 4 << 20, (juce::int64) 4 << 30 })
    {
        // Shifting back down by 20 gives megabytes, so the names are sparse4MB.wav and
        // sparse4096MB.wav.
        const auto rf64 = folder.getChildFile ("sparse" + juce::String (audio >> 20) + "MB.wav");
        writeSparseRF64 (rf64, audio);
        // The counter is read before the clock starts, and again only after ms is taken, so
        // reading it isn't part of the time.
        const auto before = bytesReadSoFar();
        start = juce::Time::getHighResolutionTicks();
        const auto record = QLAudioScanner (rf64).getMetadata();
        const double ms = msSince (start);
        std::printf ("RF64 with %lld MB of audio: %lld bytes read, %.3f ms, TotalFrames %lld, INAM \"%s\"\n",
                     (long long) (audio >> 20), (long long) (bytesReadSoFar() - before), ms,
                     (long long) (record != nullptr ? record->getInt64 ("TotalFrames") : -1),
                     record != nullptr ? record->getString ("INAM").toRawUTF8() : "");
    }

    folder.deleteRecursively();
    return 0;
}
