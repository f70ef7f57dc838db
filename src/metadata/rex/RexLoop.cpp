/*
 * Opens a REX file through the library's call table, converts its lengths into frames and its
 * creator fields into text. The constructor loads the file into memory, creates the handle and
 * then fills info and creator. A handle that was created is released by the destructor, under the
 * same lock. framesFor builds on framePosition and turns its out-of-range answers into 0.
 */
#include "metadata/rex/RexLoop.h"
#include "platform/text/QLUTF8Text.h"

#include <unicode/ustring.h>

#include <cstring>

namespace
{
void rexLoopAssertion (const char* what)
{
    juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in core/QLRexReader: ") + what);
}

// Strictly, through ICU: JUCE's own check lets through forms (five- and six-byte sequences) that
// its strings then read past their end.
bool rexIsUtf8 (const char* bytes, int length)
{
    // With no output buffer ICU just measures the text, so a buffer overflow is the normal answer
    // for valid text, and the not-terminated warning the one for empty text. Malformed bytes give
    // a different error.
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8 (nullptr, 0, &units, bytes, length, &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS (status);
}

// The library copies the file's bytes: they reach JUCE, which needs valid UTF-8, only as checked.
juce::String rexCreatorField (const char (&field)[256])
{
    // The length stops at 256, as a full field may have no terminating zero.
    const auto length = (int) strnlen (field, sizeof (field));
    if (rexIsUtf8 (field, length))
        return QLUTF8Text::toString (field, length);

    // Bytes that are not UTF-8 are taken one by one as code points of the same value: 0xE9 becomes
    // U+00E9. The uint8 cast keeps them from turning negative.
    juce::String text;
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) field[i]);
    return text;
}
}

RexLoop::RexLoop (const juce::File& file)
{
    const qlrex::ScopedLock sl;
    // Done before the early returns, so getCreatorText gives empty text for a file that did not
    // open.
    std::memset (&creator, 0, sizeof (creator));

    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || bytes.getSize() == 0)
        return;

    const auto& calls = qlrex::calls();
    if (calls.create == nullptr)
        return;

    if (calls.create (&handle, static_cast<const char*> (bytes.getData()), (int32_t) bytes.getSize()) != qlrex::kSuccess)
    {
        rexLoopAssertion ("REXCreate failed");
        // Set to null so that the destructor does not destroy a handle that was never created.
        handle = nullptr;
        info = {};
        return;
    }

    if (calls.getInfo (handle, (int32_t) sizeof (info), &info) != qlrex::kSuccess)
        rexLoopAssertion ("REXGetInfo failed");
    // Zeroed again on failure, since the call may have filled part of the struct.
    if (calls.getCreatorInfo (handle, (int32_t) sizeof (creator), &creator) != qlrex::kSuccess)
        std::memset (&creator, 0, sizeof (creator));
}

RexLoop::~RexLoop()
{
    if (handle == nullptr)
        return;
    const qlrex::ScopedLock sl;
    if (qlrex::calls().destroy != nullptr)
        qlrex::calls().destroy (&handle);
}

// Converts a length in the loop's own units to frames, or gives -1 when it cannot. A rate of 0 or
// less means the loop's own sample rate. With info.tempo at 120000, a length of 15360 at 44100
// gives 44100 * 1000 * 15360 / (120000 * 256) = 22050.
double RexLoop::framePosition (juce::int64 length, double rate) const
{
    const auto sampleRate = rate > 0.0 ? rate : (double) info.sampleRate;
    if (info.tempo <= 0 || length < 0 || ! (sampleRate >= 1.0 && sampleRate <= maxSampleRate))
        return -1.0;
    // In double throughout: the product overflows 64-bit integers long before any limit.
    return sampleRate * 1000.0 * (double) length / ((double) info.tempo * 256.0);
}

juce::int64 RexLoop::framesFor (juce::int64 length, double rate) const
{
    const auto frames = framePosition (length, rate);
    const auto sampleRate = rate > 0.0 ? rate : (double) info.sampleRate;
    // Catches the -1 as well as lengths over maxSeconds, which also keeps the cast in range; the
    // cast drops the fraction of a frame.
    if (! (frames >= 0.0 && frames <= sampleRate * maxSeconds))
        return 0;
    return (juce::int64) frames;
}

juce::String RexLoop::getCreatorText() const
{
    juce::StringArray parts { rexCreatorField (creator.name), rexCreatorField (creator.copyright), rexCreatorField (creator.url),
                              rexCreatorField (creator.email), rexCreatorField (creator.freeText) };
    // Five empty fields join to four spaces, which trim reduces to an empty string.
    return parts.joinIntoString (" ").trim();
}
