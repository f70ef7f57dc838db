#pragma once

#include "QLJuce.h"

/** The shared interface face of the scanning panels and preference pages (the sampler's
    "Barlow SemiBold"), at the given height; JUCE's default sans face while the sampler fonts
    are not installed. */
juce::Font scanningInterfaceFont (float height);
