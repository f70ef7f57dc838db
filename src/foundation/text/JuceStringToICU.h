#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <unicode/utypes.h>

/** The UTF-16 buffer that ICU reads, made from a juce::String.

    Exactly one code unit is stored per character, so a position in the buffer is the character
    position in the juce::String; the price is that a character above U+FFFF keeps only its low
    16 bits. The buffer is zero-terminated, never written after construction, and can be shared
    with ICU objects that outlive this converter.
*/
class JuceStringToICU
{
public:
    explicit JuceStringToICU (const juce::String& source);
    virtual ~JuceStringToICU() = default;

    const UChar* getBuffer() const noexcept               { return buffer.get(); }
    boost::shared_ptr<UChar> getSharedBuffer() const      { return buffer; }
    int getLength() const noexcept                        { return length; }

private:
    boost::shared_ptr<UChar> buffer;
    int length = 0;
};
