#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

#include <memory>

/** The two XML forms of records.

    The element form (QLCFDictionary::toXmlElement and the QLCFDictionary constructor from an
    element) is the program's own: one element per key, the kind in a "type" attribute. The
    property-list form is the standard XML property list that the runtime writes and reads. */

/** A new record read from the element's children; the caller releases it. A null element gives
    an empty record. */
CFMutableDictionaryRef dictionaryFromXml (const juce::XmlElement* element);

/** XML property-list bytes of a value; null when none can be written. A record that is invalid
    only because of top-level nulls is written without those keys. The caller releases it. */
CFDataRef propertyListToXmlData (CFPropertyListRef value);

/** Those bytes as UTF-8 text; empty for a null value or no data. */
juce::String propertyListToString (CFPropertyListRef value);

/** Those bytes; null when there are none. */
std::unique_ptr<juce::MemoryBlock> propertyListToMemoryBlock (CFPropertyListRef value);

/** The value read from XML property-list bytes, every container and leaf mutable; null when the
    bytes do not parse. The caller releases it. */
CFPropertyListRef propertyListFromMemoryBlock (const juce::MemoryBlock& block);
