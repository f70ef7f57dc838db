#pragma once

#include "QLJuce.h"

/** "Bebas Neue" at a height: Debian's fonts-bebas-neue when installed, else a condensed bold
    face from the system fonts registered under that name (the marker prompt's caption, the
    spell checker's placeholder). Registered once; the bytes stay for the whole run, as the
    font registry needs. */
juce::Font bebasNeueFont (float height);
