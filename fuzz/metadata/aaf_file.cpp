// AAF files in the program's own file form, as the gateway reads them (QLAAFReader: the first
// master mob's name and comments, the properties of its sound essence) and as the transfers read a
// file's mob comments (QLAAF::readMobComments).
#include "FuzzSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/aaf/QLAAF.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static const bool installed = [] { QLMetadataChunkReaders::install(); return true; }();
    juce::ignoreUnused (installed);

    const auto file = qlfuzz::scratchFile ("aaf", "edit.aaf", data, size);

    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIODefault (true));
    if (io != nullptr)
        io->getMetadata()->toXmlString ("MAGIC", false);

    juce::Result result = juce::Result::ok();
    QLAAF::readMobComments (file.getFullPathName(), &result);
    return 0;
}
