#pragma once

#include "QLJuce.h"

#include <memory>

/** The built-in colour scheme: a "CustomColours" element of 24 colour names (those of the user
    colour scheme) with ARGB texts. The customisation falls back on it when the configuration
    gives no scheme of its own. Parsed anew on each call; the caller shares the element. */
std::shared_ptr<juce::XmlElement> defaultCustomColoursXml();
