#pragma once

#include "QLJuce.h"

/** "Bebas Neue" at a height: the compiled-in face (Debian's fonts-bebas-neue, or a condensed bold
    DejaVu face under that name when the package is missing at build time), for the marker
    prompt's caption and the spell checker's placeholder. Registered once. */
juce::Font bebasNeueFont (float height);
