#pragma once

#include "QLJuce.h"

/** The per-user folder in which a running import keeps its marker "qlscanner" (the import
    runs write it, the controller looks for it when a database opens). Not created here. */
juce::File getScannerTempFolder();
