#pragma once

#include "QLJuce.h"

/** Files that only the user may read (mode 0600 from their first byte): the preferences file,
    which keeps enciphered secrets, and the log.

    writePrivateFile: the text as UTF-8 into a new file beside the target (made 0600, exclusively,
    never through a link), then renamed over the target. False, with the
    target as it was, when any step fails.

    makePrivateFile: creates the file empty when it is missing and sets an existing one to 0600;
    false when neither can be done. */
namespace QLPrivateFile
{
bool writePrivateFile (const juce::File& target, const juce::String& text);
bool makePrivateFile (const juce::File& file);
}
