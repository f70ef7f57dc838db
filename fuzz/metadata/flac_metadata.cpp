// FLAC files as the gateway reads them: libFLAC's block list read by FlacChain into the chunk store
// (the program's QLED application block and its qlgz sub-chunks, iXML and XMP blocks, RIFF chunks
// carried in "riff" blocks, the Vorbis comments, the picture), the stream's properties, the Vorbis
// comment reader, the chunk readers and the marker list. The first byte picks which readers run:
// all of them, the own chunks only, iXML alone, or the technical values without the blocks.
#include "FuzzSupport.h"

#include "foundation/values/QLCFDictionary.h"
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

    const auto file = qlfuzz::scratchFile ("flac", "sound.flac", input.bytes, input.length);

    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io;
    switch (input.selector & 3)
    {
        case 0:  io.reset (scanner.openMetadataIODefault (true)); break;
        case 1:  io.reset (scanner.openMetadataIO (true, false, true)); break;
        case 2:  io.reset (scanner.openIXmlOnly()); break;
        default: io.reset (scanner.openMetadataIODefault (false)); break;
    }
    if (io != nullptr)
        io->getMetadata()->toXmlString ("MAGIC", false);
    return 0;
}
