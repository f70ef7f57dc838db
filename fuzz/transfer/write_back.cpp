// One write of a fixed record into a sound file through the program's write-back: the gateway's
// writer (QLAudioScanner::openMetadataIO and MetadataIO::writeRecord, as the controller calls it)
// or the transfers' embedder (embedMetadataInFiles, which reads the file back itself). The first
// byte picks the file's kind by its extension (bits 0-2, modulo 5: WAV, RF64, AIFF, FLAC, MP3),
// the path (bit 3: the embedder) and whether the file is read-only by its mode (bit 4).
//
// The write must either be refused, with the file byte for byte as it was and nothing left beside
// it, or leave a file the program's own reader opens again with the record's values; a WAV, RF64
// or AIFF file must keep its sound bytes, and one that is read-only must be refused. Anything
// else aborts.
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/formats/PCMReader.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

// Debian's id3lib frees the frames of a tag it renders with a delete whose size differs from their
// allocation (ID3_Tag::Render copies its frames); every MP3 write here renders one. AddressSanitizer
// can only switch that check off for the whole process, as the sanitizer run does for the tests that
// render a tag; every other report stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace
{
struct WriteBackKind
{
    const char* name;
    const char* type;   // the gateway's type; "WAVE" and "AIFF" go to the chunk editor
};

const WriteBackKind writeBackKinds[] = {
    { "sound.wav", "WAVE" }, { "sound.bwf", "WAVE" }, { "sound.aif", "AIFF" }, { "sound.flac", "FLAC" }, { "sound.mp3", "MP3 " },
};

[[noreturn]] void writeBackFailure (const char* what)
{
    std::fprintf (stderr, "write_back: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

boost::shared_ptr<QLCFDictionary> writeBackRecord()
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Fuzzed write", "Description");
    record->setString ("Door slam", "FXName");
    record->setString ("DOORS", "Category");
    return record;
}

/** The sound bytes of a WAV or AIFF image as a walk of it indexes them, read from the same
    bytes; empty without any. */
juce::MemoryBlock writeBackAudio (const PCMReader& walk, juce::InputStream& in)
{
    const auto key = walk.getFormType() == 0x57415645u ? "data" : "SSND";
    const auto offset = walk.getChunkOffset (key), size = walk.getChunkSize (key);
    juce::MemoryBlock bytes;
    if (offset == 0 || size <= 0 || size > 64 * 1024 * 1024)
        return bytes;
    bytes.setSize ((size_t) size);
    if (! in.setPosition (offset + 8) || in.read (bytes.getData(), (int) size) != (int) size)
        bytes.reset();
    return bytes;
}

/** Byte for byte the same (JUCE's comparison hands two empty blocks' null data to memcmp). */
bool writeBackSame (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

/** Anything beside the file in the scratch folder: a temporary copy or a kept original. */
bool writeBackLeftSomething (const juce::File& file)
{
    for (const auto& other : file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (other != file)
            return true;
    return false;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Once per process: the readers, the silent logger and the folder the inputs are written in.
    static const juce::File folder = []
    {
        qlfuzz::silenceLogging();
        QLMetadataChunkReaders::install();
        auto made = qlfuzz::scratchFolder ("write-back").getChildFile ("case");
        made.createDirectory();
        return made;
    }();
    // The preferences the conversion and the embedder read, held for the whole run: the model
    // goes with its last holder, and each input made it (and read its file) again.
    static auto* app = []
    {
        QLApplication::setSupportFolderOverride (qlfuzz::scratchFolder ("write-back").getChildFile ("support"));
        // Never destroyed: the model writes its files when it goes, which at exit would run
        // after the statics it uses.
        return new QLApplication::Ptr (QLApplication::getInstance());
    }();
    juce::ignoreUnused (app);
    PCMReader::renamePauseMs = 0;
    const qlfuzz::Split input (data, size);

    const auto& kind = writeBackKinds[(input.selector & 7) % 5];
    const bool embedder = (input.selector & 8) != 0;
    const bool readOnly = (input.selector & 16) != 0;
    const bool chunkEditor = juce::String (kind.type) == "WAVE" || juce::String (kind.type) == "AIFF";

    // Every input leaves the folder holding its file alone (anything else aborts below): the
    // file of another name that the last one left goes, and this one is written over in place.
    static juce::File last;
    const auto file = folder.getChildFile (kind.name);
    if (last != file && last != juce::File())
        last.deleteFile();
    last = file;
    if (! qlfuzz::overwriteFile (file, input.bytes, input.length))
        writeBackFailure ("the input could not be written to its file");
    juce::MemoryBlock before;
    if (input.length > 0)
        before.append (input.bytes, input.length);
    // The sound bytes before the write, from the input in memory: the same walk as over the file.
    juce::MemoryBlock audioBefore;
    if (chunkEditor)
    {
        juce::MemoryInputStream in (input.bytes, input.length, false);
        audioBefore = writeBackAudio (PCMReader (std::make_shared<juce::MemoryInputStream> (input.bytes, input.length, false)), in);
    }
    if (readOnly)
        ::chmod (file.getFullPathName().toRawUTF8(), 0444);

    bool written = false;
    if (embedder)
    {
        QLCFDictionary record (*writeBackRecord());
        written = embedMetadataInFiles (file, record, 0, nullptr, 0, 0, 0).wasOk();
    }
    else
    {
        QLAudioScanner scanner (file);
        std::unique_ptr<MetadataIO> io (scanner.isValid() ? scanner.openMetadataIO (true, false, false) : nullptr);
        written = io != nullptr && io->writeRecord (writeBackRecord(), true, false, nullptr, true, false);
    }
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);

    if (! written)
    {
        juce::MemoryBlock after;
        if (file.existsAsFile())
            file.loadFileAsData (after);   // false for an empty file
        if (! file.existsAsFile() || ! writeBackSame (after, before))
            writeBackFailure ("a refused write changed the file");
        if (writeBackLeftSomething (file))
            writeBackFailure ("a refused write left a file beside the one it refused");
        return 0;
    }

    if (readOnly && chunkEditor)
        writeBackFailure ("a read-only file was written");
    if (writeBackLeftSomething (file))
        writeBackFailure ("a write left a file beside the one it wrote");

    // Written: the program's own reader opens the file again and finds the record in it.
    QLAudioScanner again (file);
    std::unique_ptr<MetadataIO> reader (again.isValid() ? again.openMetadataIODefault (true) : nullptr);
    if (reader == nullptr || reader->getMetadata() == nullptr)
        writeBackFailure ("a written file no longer opens");
    if (reader->getMetadata()->getString ("Description") != "Fuzzed write")
        writeBackFailure ("a written file does not hold the record's Description");

    if (chunkEditor)
    {
        PCMReader walk (file, kind.type);
        if (walk.getWalkFailed() != 0)
            writeBackFailure ("a written WAV or AIFF file has a chunk list that cannot be walked");
        juce::FileInputStream in (file);
        if (audioBefore.getSize() > 0 && ! (in.openedOk() && writeBackSame (writeBackAudio (walk, in), audioBefore)))
            writeBackFailure ("a write changed the sound bytes");
    }
    return 0;
}
