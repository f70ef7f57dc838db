// WAV, broadcast wave, RF64, AIFF and AIFC files as the gateway reads them: the type detection,
// PCMReader's audio properties and chunk walk into the chunk store, and the parser's chunk readers
// (ANNO, bext, ID3, zfil, iXML and its USER fields, LIST INFO, adtl, cue, nmix and the program's
// own QLGZ, QLED, QLXL and QUIL), then the record and its marker list. The first byte picks the
// file's extension (bits 0-1) and which readers run (bits 2-3: all of them, the own chunks only
// as the embedder opens files, iXML alone as the split-set reader does, or the technical values
// without chunks).
#include "FuzzSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/formats/PCMReader.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static const bool installed = [] { QLMetadataChunkReaders::install(); return true; }();
    juce::ignoreUnused (installed);
    const qlfuzz::Split input (data, size);

    static const char* const extensions[] = { ".wav", ".aif", ".bwf", ".caf" };
    const auto file = qlfuzz::scratchFile ("riff", juce::String ("sound") + extensions[input.selector & 3], input.bytes, input.length);

    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io;
    switch ((input.selector >> 2) & 3)
    {
        case 0:  io.reset (scanner.openMetadataIODefault (true)); break;
        case 1:  io.reset (scanner.openMetadataIO (true, false, true)); break;
        case 2:  io.reset (scanner.openIXmlOnly()); break;
        default: io.reset (scanner.openMetadataIODefault (false)); break;
    }
    if (io == nullptr)
        return 0;

    io->getMetadata()->toXmlString ("MAGIC", false);
    if (auto* pcm = dynamic_cast<PCMReader*> (io.get()))
        for (auto& key : pcm->getIndexedKeys())
            pcm->getChunkSize (key);
    return 0;
}
