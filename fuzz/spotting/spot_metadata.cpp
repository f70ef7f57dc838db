// The spot list's stored metadata: an assets row's METADATA blob, plain (mdvers 1) or zlib (any
// other mdvers), read back as a record; and the backup files the spot list restores from, read as
// the value tree the restore walks.
#include "FuzzSupport.h"

#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/spotlists/QLSpotManager.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const juce::MemoryBlock blob (input.bytes, input.length);

    if (auto record = decodeSpotMetadata (blob, (input.selector & 1) != 0 ? 1 : 0))
        encodeSpotMetadata (*record);

    if ((input.selector & 2) != 0)
        if (auto xml = parseJuceXml (qlfuzz::text (input.bytes, input.length)))
            juce::ValueTree::fromXml (*xml).toXmlString();
    return 0;
}
