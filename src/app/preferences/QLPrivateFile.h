#pragma once

#include "QLJuce.h"

/** Files that only the user may read (mode 0600 from their first byte): the preferences file,
    which keeps enciphered secrets, and the log.

    writePrivateFile: the text as UTF-8 into a new copy beside the target (0600, through
    writeFileWhole), which then replaces the target. Fails with the reason, the target as it
    was, when any step fails.

    makePrivateFile: creates the file empty when it is missing and sets an existing one to 0600;
    false when neither can be done. */
namespace QLPrivateFile
{
juce::Result writePrivateFile (const juce::File& target, const juce::String& text);
bool makePrivateFile (const juce::File& file);
}
