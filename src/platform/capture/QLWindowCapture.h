#pragma once

#include "QLJuce.h"

/** A picture of what a desktop window shows now, as the rack and the sampler keep of each open
    plug-in editor: an RGB image of the window's size, or a null image (with an assertion for a
    missing peer or window) when the window cannot be read. Message thread only. */
juce::Image captureComponentPeer (juce::ComponentPeer* peer);
