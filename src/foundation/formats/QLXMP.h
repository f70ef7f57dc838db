#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;

/** XMP packets for audio files: a few record fields mapped onto the standard xmp, dc and xmpDM
    properties, on top of the packet the file already holds (whose other properties are kept). */
namespace QLXMP
{
/** Starts the XMP layer; called once at program start-up before any packet is read or written. */
void initialise();
}

/** The serialised packet, or null when the existing packet does not parse or any step fails. */
std::unique_ptr<juce::MemoryBlock> makeXmpPacket (const boost::shared_ptr<QLCFDictionary>& record,
                                                  const juce::MemoryBlock* existingPacket);
