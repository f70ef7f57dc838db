/*
 * Loads a file into memory, opens it in the REX library and converts the library's lengths and
 * texts for its callers. The constructor takes the REX lock itself, and each early return leaves
 * the handle null, which isOpen reports as closed.
 */
#include "metadata/services/RexLoop.h"

#include <cstring>

namespace
{
void rexLoopAssertion (const char* what)
{
    juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in core/QLRexReader: ") + what);
}

juce::String rexCreatorField (const char (&field)[256])
{
    // The bound matters for a field filled to its last byte: without a terminator, reading stops
    // after 256 bytes.
    return juce::String::fromUTF8 (field, (int) strnlen (field, sizeof (field)));
}
}

RexLoop::RexLoop (const juce::File& file)
{
    const qlrex::ScopedLock sl;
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
        // A null handle also keeps the destructor from destroying a loop that was never made.
        handle = nullptr;
        info = {};
        return;
    }

    if (calls.getInfo (handle, (int32_t) sizeof (info), &info) != qlrex::kSuccess)
        rexLoopAssertion ("REXGetInfo failed");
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

juce::int64 RexLoop::framesFor (juce::int64 length, double rate) const
{
    if (info.tempo == 0)
        return 0;
    const auto sampleRate = rate > 0.0 ? rate : (double) info.sampleRate;
    // With tempo 120000, rate 44100 and length 15360 this is 44100 * 1000 * 15360 / (120000 * 256)
    // = 22050 frames; fractions are cut off.
    return (juce::int64) (sampleRate * 1000.0 * (double) length / ((double) info.tempo * 256.0));
}

juce::String RexLoop::getCreatorText() const
{
    juce::StringArray parts { rexCreatorField (creator.name), rexCreatorField (creator.copyright), rexCreatorField (creator.url),
                              rexCreatorField (creator.email), rexCreatorField (creator.freeText) };
    return parts.joinIntoString (" ").trim();
}
