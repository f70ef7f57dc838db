#pragma once

#include "QLJuce.h"

/** True for a preference or record key whose value must never leave the program in clear: a key
    naming a password, a secret or a token (case ignored). The saved logs mask such values, and
    the transfer options embedded into delivered files leave them out. */
bool qlIsSecretKey (const juce::String& key);
