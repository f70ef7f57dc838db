#pragma once

#include "QLJuce.h"

/** A checksum of a file's decoded audio, as RollingChecksum text.

    exact = true: the first channel's 32-bit sample words (integer, or float bits for float files).
    exact = false: the thumbprint, two bytes per 2048-frame block from the block's peak levels;
    it is what the category lookup service matches, so its arithmetic must not change.
    Gives "" when the file does not exist or no basic JUCE format reads it. */
juce::String audioChecksumForFile (const juce::File& file, bool exact);
