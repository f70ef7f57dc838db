#pragma once

#include "QLJuce.h"

/** The program's name as its application object reports it; "Quillon Razi" when no application
    object exists (tools and tests), so stores write the same name either way. */
juce::String getQLApplicationName();
