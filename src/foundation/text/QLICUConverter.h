#pragma once

#include "QLJuce.h"

#include <functional>
#include <unicode/utypes.h>

/** Text of `count` UTF-16 units (-1: up to the first zero unit), without a leading U+FEFF.
    A count of 0 or less other than -1 gives the empty text. */
juce::String stringFromUTF16 (const UChar* units, int count);

/** The text with its combining marks removed ("NFD; [:Mn:] Remove; NFC"): é becomes e, while
    letters that do not decompose (ø, ß) stay. The text comes back unchanged if ICU fails. */
juce::String removeDiacritics (const juce::String& text);

/** Unicode services that JUCE lacks, over ICU's C interface.

    Every ICU object is opened and closed inside the call, so all operations are reentrant.
    Only encode() uses the text given at construction; the rest are static.
*/
class QLICUConverter
{
public:
    explicit QLICUConverter (const juce::String& textToEncode);
    virtual ~QLICUConverter() = default;

    static juce::String toLowerCase (const juce::String& text);

    /** Gives `text` the capitalisation of `model`: ABC upper, abc lower, Abc or ABc title case;
        a model with an upper-case letter after a lower-case one, or without letters, leaves it. */
    static juce::String applyCaseStyle (const juce::String& model, const juce::String& text);

    static int compareIgnoreCase (const juce::String& a, const juce::String& b);

    /** Reports every word-break range (blanks and punctuation included) as (start, end) character
        positions; the first '.' inside a range is reported as a range of its own. */
    static void forEachWord (const juce::String& text, const std::function<void (int, int)>& callback);

    /** The held text in the named charset, followed by four zero bytes; empty when the text is
        empty or the charset is unknown. */
    juce::MemoryBlock encode (const char* charsetName) const;

    static juce::String decode (const void* bytes, const char* charsetName, int byteCount);
    static juce::MemoryBlock toLatin1 (const juce::String& text);

    /** The ICU name of the byte-order mark at the start of the bytes (UTF-8, UTF-16LE ...),
        with its length in signatureLength; empty when there is none. */
    static juce::String detectBOMEncoding (const void* bytes, int& signatureLength, int byteCount);

private:
    juce::String text;
};
