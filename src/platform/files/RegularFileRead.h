#pragma once

#include "QLJuce.h"

/** Reading a whole file that the program did not make (a folder's picture, a dropped image).

    A name is no promise of what it names: a FIFO called cover.jpg blocks whoever opens it for
    reading until someone writes, a link to /dev/zero never ends, and a real picture may be of
    any size. So the file is opened without blocking (O_NONBLOCK, which a FIFO without a writer
    does not hold up), checked on the open descriptor (fstat: what was opened is what is read,
    whatever the name points to meanwhile), read only when it is a regular file, and only up to
    the bound the caller gives for its kind; a file that grows past the bound while it is read is
    refused too. Nothing is written. Any thread. */
namespace qlfiles
{
enum class ReadOutcome
{
    read,         // the bytes hold the whole file
    missing,      // nothing of that name
    notRegular,   // a FIFO, a device, a socket, a folder
    tooLarge,     // more than the bound
    failed        // it could not be opened or read
};

/** The bound for a settings file of the program's own (preferences, key maps, the facility's
    settings, metatags): far above what the program writes, far below what fills memory. */
constexpr juce::int64 maxSettingsFileBytes = 64 * 1024 * 1024;

/** Reads the whole file into bytes when it is a regular file of at most maxBytes; bytes are
    empty otherwise. */
ReadOutcome readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

/** readRegularFile for a file of text: the bytes as UTF-8, empty unless the outcome is `read`. */
ReadOutcome readRegularText (const juce::File& file, juce::int64 maxBytes, juce::String& text);

/** Why the outcome left the file unread, in words for a log line ("is not a regular file", ...);
    empty for `read`. */
juce::String describe (ReadOutcome outcome, juce::int64 maxBytes);
}
