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

/** The bound for a script the program runs from a file (a Lua module, a configuration chunk):
    far above any script written by hand. */
constexpr juce::int64 maxScriptFileBytes = 16 * 1024 * 1024;

/** Reads the whole file into bytes when it is a regular file of at most maxBytes; bytes are
    empty otherwise. */
ReadOutcome readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

/** readRegularFile for a file of text: the bytes as UTF-8, empty unless the outcome is `read`.
    Bytes that are not well-formed UTF-8 read as U+FFFD (QLUTF8Text), never as they are: the
    framework's strings read past the end of malformed bytes. */
ReadOutcome readRegularText (const juce::File& file, juce::int64 maxBytes, juce::String& text);

/** What becomes of a regular file over its bound that the program itself keeps and rewrites. */
enum class WhenTooLarge
{
    keep,       // left where it is (a file the program only reads: its resources, the user's own)
    setAside    // moved to "<name>.unreadable" beside it, as the preferences file is: the next
                // save writes a fresh file instead of failing over it or destroying it
};

/** readRegularFile for a file the program reads at start (its support folder, its resources,
    the user's home): a refusal other than `missing` is written to the log once, naming the file
    and why ("Not read: <path> is not a regular file"), so that the start goes on without it. */
ReadOutcome readStartFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes,
                           WhenTooLarge whenTooLarge = WhenTooLarge::keep);

/** readStartFile for a file of text, decoded as readRegularText decodes. */
ReadOutcome readStartText (const juce::File& file, juce::int64 maxBytes, juce::String& text,
                           WhenTooLarge whenTooLarge = WhenTooLarge::keep);

/** Writes "Not read: <path> <why>" to the log, once for each such line in the run: a file that
    several readers refuse (each Lua state that loads a list, each connection to a store) is told
    once. */
void logRefusal (const juce::String& path, const juce::String& why);

/** Moves a file the program could not use to "<name>.unreadable" beside it (one already there is
    replaced); false, and a log line, when it cannot be moved. */
bool setAside (const juce::File& file);

/** Why the outcome left the file unread, in words for a log line ("is not a regular file", ...);
    empty for `read`. */
juce::String describe (ReadOutcome outcome, juce::int64 maxBytes);
}
