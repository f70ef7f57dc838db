#pragma once

#include "QLJuce.h"

/** When the file was made: its birth time where the file system keeps one (statx), else the
    time of its last status change, which is all that juce::File::getCreationTime gives on
    Linux. A file that cannot be read gives the time 0. */
juce::Time qlFileCreationTime (const juce::File& file);
