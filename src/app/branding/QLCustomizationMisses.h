#pragma once

#include "QLJuce.h"

/** The image and path names that views asked the customisation for and its packs do not hold
    ("image:" or "path:" and the name, in the order first asked), for the whole process: what a
    view then draws without its icon. Kept by `QLCustomization::getImage` and `getPath`. */
juce::StringArray getCustomizationMissingNames();
