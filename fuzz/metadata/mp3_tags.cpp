// MP3 files as the gateway reads them. Opened for reading (the scanner, the record view), TagLib
// reads the ID3v2 tag and the audio properties: the frame tree, genre, front cover, the program's
// own GEOB object and TPE4 text. Opened for writing (the embedder and the edits, which read the
// file's tag first), id3lib parses the tag into its frame tree; the tag is never written back
// here, since nothing asks for an update. The first byte picks: bit 0 writing, bit 1 the technical
// values alone, bit 2 the own chunks only. Every text of the record is then read whole.
#include "FuzzSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Once per process: the readers and the silent logger stay for every input.
    static const bool installed = []
    {
        qlfuzz::silenceLogging();
        QLMetadataChunkReaders::install();
        return true;
    }();
    juce::ignoreUnused (installed);
    const qlfuzz::Split input (data, size);

    // The readers take a path: one file, written over in place for each input.
    const auto file = qlfuzz::scratchFile ("mp3", "sound.mp3", input.bytes, input.length);

    const bool forReading = (input.selector & 1) == 0;
    const bool readMetadata = (input.selector & 2) == 0;
    const bool ownChunksOnly = (input.selector & 4) != 0;

    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (readMetadata, forReading, ownChunksOnly));
    if (io == nullptr || io->getMetadata() == nullptr)
        return 0;

    // Every text the readers put into the record is read whole, character by character, as
    // whoever takes the record next reads it (a text that is no UTF-8 is read past its end).
    const auto& record = *io->getMetadata();
    size_t characters = 0;
    for (const auto& key : record.getAllKeys())
        if (record.getValueType (key) == QLCFDictionary::typeString)
            characters += (size_t) record.getString (key).length();
    static volatile size_t sink = 0;
    sink = characters;
    return 0;
}
