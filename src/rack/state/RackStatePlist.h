#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFArray;

/** The XML property-list form of a rack state array, as the last-state file, preset files, the
    preset database's readable column and the signed metadata keep it. */

/** The array's XML property-list bytes; empty when the array cannot be written. */
juce::MemoryBlock rackStatePlistBytes (const QLCFArray& state);

/** A mutable array (containers and leaves) read from property-list bytes; null when the bytes do
    not parse or their root is not an array. */
boost::shared_ptr<QLCFArray> rackStateFromPlist (const juce::MemoryBlock& bytes);

/** A mutable deep copy of a value when it is an array, else null. */
boost::shared_ptr<QLCFArray> rackStateArrayCopy (const void* cfValue);
