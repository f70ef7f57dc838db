#include "foundation/text/JuceStringToICU.h"

JuceStringToICU::JuceStringToICU (const juce::String& source)
    : length (source.length())
{
    // Room for the characters and a zero tail, so readers that look one unit past the end are safe.
    const auto capacity = (size_t) length + 4;
    buffer = boost::shared_ptr<UChar> (new UChar[capacity](), [] (UChar* p) { delete[] p; });

    auto* out = buffer.get();
    for (auto p = source.getCharPointer(); ! p.isEmpty();)
        *out++ = (UChar) (p.getAndAdvance() & 0xffff);
}
