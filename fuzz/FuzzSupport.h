#pragma once

#include "QLJuce.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

/** What every fuzz target shares: a logger that swallows the messages a failed parse writes (a
    fuzzer produces millions of them), views of the input as text or split at its first byte, and
    scratch files for the parsers that read files. */
namespace qlfuzz
{
struct SilentLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** Installs the silent logger once per process. It is never destroyed: JUCE still logs from
    exit handlers, after static objects are gone. */
inline void silenceLogging()
{
    static auto* logger = new SilentLogger();
    juce::Logger::setCurrentLogger (logger);
}

/** Frees the pooled strings no identifier holds any more. An input whose names become
    identifiers (properties, XML attributes) pools them, and libFuzzer runs an input that ends
    with more allocations than frees again, with a leak check of the whole heap: released at the
    end of each input, the pool leaves nothing to check. */
inline void releasePooledStrings()
{
    juce::StringPool::getGlobalPool().garbageCollect();
}

/** The bytes as text: UTF-8 when they are valid UTF-8, else one character per byte (Latin-1).
    JUCE strings must hold valid UTF-8, so text reaches the parsers the way the program's readers
    hand it on: decoded, never as raw bytes. */
inline juce::String text (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    // Strictly: JUCE's own check passes five- and six-byte forms that its strings then read past.
    if (QLUTF8Text::isValid (bytes, (int) size))
        return juce::String::fromUTF8 (bytes, (int) size);

    // Each byte as its Latin-1 character in UTF-8 (a zero byte ends nothing and is left out), made
    // in one pass: appending to a juce::String measures the whole string each time.
    std::string utf8;
    utf8.reserve (size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = data[i];
        if (byte == 0)
            continue;
        if (byte < 0x80)
        {
            utf8.push_back ((char) byte);
        }
        else
        {
            utf8.push_back ((char) (0xc0 | (byte >> 6)));
            utf8.push_back ((char) (0x80 | (byte & 0x3f)));
        }
    }
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

/** Answers every question with its first button (OK, Connect ...) and keeps nothing. */
struct SilentAlerts : QLAlertPresenter
{
    void show (const QLAlert&) override {}
    int ask (const QLAlert&) override  { return 0; }
};

/** Installs the silent alert presenter once per process: a target whose parser tells the user
    about what it read would otherwise open real alert windows, for millions of inputs. */
inline void silenceAlerts()
{
    static auto* alerts = new SilentAlerts();
    QLAlertPresenter::install (alerts);
}

/** The first byte selects a mode; the rest is the payload. */
struct Split
{
    Split (const uint8_t* data, size_t size)
        : selector (size > 0 ? data[0] : 0), bytes (size > 0 ? data + 1 : data), length (size > 0 ? size - 1 : 0) {}

    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
};

/** A sound-file reader's open and reads over the input after its first byte: every frame in
    blocks, from the start or after a seek that the selector picks (bit 0: seek, the rest: where,
    as a fraction of the length), then once more from the start, after an end or a failure. The
    read is bounded: an announced length is no promise of as many frames. */
inline void decodeEveryFrame (juce::AudioFormat& format, const Split& input)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (input.bytes, input.length, false), true));
    if (reader == nullptr)
        return;

    const auto length = juce::jmin (reader->lengthInSamples, (juce::int64) 1 << 20);
    auto start = (juce::int64) 0;
    if ((input.selector & 1) != 0)
        start = length * (input.selector >> 1) / 128;

    const int channels = (int) reader->numChannels;
    std::vector<int> storage ((size_t) channels * 4096);
    std::vector<int*> pointers ((size_t) channels + 1, nullptr);
    for (int c = 0; c < channels; ++c)
        pointers[(size_t) c] = storage.data() + (size_t) c * 4096;
    for (auto at = start; at < length; at += 4096)
        if (! reader->read (pointers.data(), channels, at, 4096, false))
            break;
    reader->read (pointers.data(), channels, 0, 4096, false);
}

/** A folder of this process in /dev/shm (so millions of runs do not wear the disk), made on first
    use and removed when the process exits normally; one that crashed or timed out leaves it, and
    scripts/fuzz.sh removes it at the end of its run. */
inline juce::File scratchFolder (const char* target)
{
    static const juce::File folder = [target]
    {
        auto f = juce::File ("/dev/shm").getChildFile ("ql-fuzz-" + juce::String (target) + "-" + juce::String ((int) getpid()));
        // A process that crashed or was killed leaves its folder behind, and a later process can
        // get its number: each starts from an empty folder.
        f.deleteRecursively();
        f.createDirectory();
        static const std::string path = f.getFullPathName().toStdString();
        std::atexit ([] { std::error_code ignored; std::filesystem::remove_all (path, ignored); });
        return f;
    }();
    return folder;
}

/** Makes the bytes the whole of the file, in place: one open that truncates it and one write
    (a loop only when the system writes less), with no temporary file beside it and no rename.
    False when the file cannot be opened or written. */
inline bool overwriteFile (const juce::File& file, const uint8_t* data, size_t size)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;)
    {
        const auto written = ::write (fd, data + done, size - done);
        ok = written > 0;
        done += ok ? (size_t) written : 0;
    }
    return ::close (fd) == 0 && ok;
}

/** The bytes as the whole of a file of that name in the target's scratch folder: how the file
    parsers of the program get their input. The same path is written over for every input; no
    bytes leave no file (as the parsers have always been given them). */
inline juce::File scratchFile (const char* target, const juce::String& name, const uint8_t* data, size_t size)
{
    auto file = scratchFolder (target).getChildFile (name);
    if (size == 0)
        file.deleteFile();
    else
        overwriteFile (file, data, size);
    return file;
}
}
