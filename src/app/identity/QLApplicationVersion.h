#pragma once

#include "QLJuce.h"

/** The program's version as its application object reports it; "1.0.0" when no application
    object exists (tools and tests). The start-up code owns the real value; everything that
    stamps files with the program's version asks here. */
juce::String getQLApplicationVersion();
