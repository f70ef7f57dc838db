#include "metadata/parser/QLMetadataParser.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/KeyedMemoryBlock.h"

void QLMetadataParser::writeXmp (Record record, KeyedMemoryBlock& chunks)
{
    // The file's own packet is the base, so properties the program does not map survive.
    auto existing = chunks.get ("XMP ");
    if (existing == nullptr)
        existing = chunks.get ("_PMX");

    const auto packet = makeXmpPacket (record, existing.get());
    if (packet == nullptr || packet->getSize() == 0)
        return;

    chunks.set ("_PMX", *packet);
    juce::MemoryBlock appl ("XMP ", 4);
    appl.append (packet->getData(), packet->getSize());
    chunks.set ("APPL", appl);
}
