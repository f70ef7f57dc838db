#pragma once

#include "QLJuce.h"

/** Files that only the user may read (mode 0600 from their first byte): the preferences file,
    which keeps enciphered secrets, the log, and the archive Save Logs makes of both.

    writePrivateFile: the text as UTF-8 (or the bytes) into a new copy beside the target (0600,
    through writeFileWhole), which then replaces the target. Fails with the reason, the target as
    it was, when any step fails.

    makePrivateFile: creates the file empty when it is missing and sets an existing one to 0600;
    false when neither can be done. */
namespace QLPrivateFile
{
juce::Result writePrivateFile (const juce::File& target, const juce::String& text);
juce::Result writePrivateFile (const juce::File& target, const void* data, size_t size);
bool makePrivateFile (const juce::File& file);
}
