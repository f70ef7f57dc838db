/*
 * Wraps ICU's case mapping, comparison, word breaking, transliteration and charset conversion for
 * juce::String. Text usually goes through utf16Of, calls ICU and comes back through
 * stringFromUTF16; word breaking uses a buffer with one unit per character instead, so that its
 * positions fit the juce::String. Calls whose output size is unknown either measure first or retry
 * with the size ICU reports. ICU does nothing when handed a status that already holds an error, so
 * the status is reset between such calls.
 */
#include "foundation/text/QLICUConverter.h"
#include "foundation/text/JuceStringToICU.h"
#include "platform/text/QLUTF8Text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utrans.h>
#include <limits>
#include <memory>

#include <vector>

namespace
{
// Stricter than ICU's own U_SUCCESS: warnings other than the default-locale one count as failure.
// Callers that can meet a "not terminated" warning must allow for it, as mapText does, or leave
// room for the terminator.
bool icuSucceeded (UErrorCode status) noexcept
{
    return status == U_ZERO_ERROR || status == U_USING_DEFAULT_WARNING;
}

// Proper UTF-16 (surrogate pairs kept) for the ICU calls whose result is text again; only the
// position-based services use JuceStringToICU's one-unit-per-character buffer.
std::vector<UChar> utf16Of (const juce::String& text)
{
    // A character above U+FFFF takes two units, so the reserved size is only a starting guess:
    // U+1F600 becomes D83D DE00.
    std::vector<UChar> units;
    units.reserve ((size_t) text.length() + 1);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (UChar32) p.getAndAdvance();
        if (U_IS_BMP (c))
        {
            units.push_back ((UChar) c);
        }
        else
        {
            units.push_back (U16_LEAD (c));
            units.push_back (U16_TRAIL (c));
        }
    }

    // The terminator is part of the vector, so callers that pass a length use size() - 1, while
    // unitsToCharset relies on the zero to find the end.
    units.push_back (0);
    return units;
}

// Runs an ICU string-to-string call, growing the output when ICU asks for more room.
template <typename Call>
juce::String mapText (const juce::String& text, Call&& call)
{
    if (text.isEmpty())
        return text;

    const auto source = utf16Of (text);
    const auto sourceLength = (int32_t) source.size() - 1;
    // Twice the source length covers most mappings. Upper-casing U+0390 gives three units: the
    // first try has capacity 2, overflows and reports 3, and the second try runs with 3.
    auto capacity = sourceLength * 2;

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::vector<UChar> out ((size_t) capacity + 1, 0);
        auto status = U_ZERO_ERROR;
        auto length = call (out.data(), capacity, source.data(), sourceLength, &status);

        if (status == U_BUFFER_OVERFLOW_ERROR && length > capacity)
        {
            capacity = length;
            continue;
        }

        // Output that fills the capacity exactly brings the "not terminated" warning. That is
        // harmless here, because the length is known and the vector holds one extra zero.
        if (! icuSucceeded (status) && status != U_STRING_NOT_TERMINATED_WARNING)
        {
            jassertfalse;
            return {};
        }

        if (length == -1)
            length = u_strlen (out.data());

        return length > 0 ? stringFromUTF16 (out.data(), length) : juce::String();
    }

    return {};
}

juce::MemoryBlock unitsToCharset (UConverter* converter, const UChar* source)
{
    juce::MemoryBlock result;
    auto status = U_ZERO_ERROR;
    // This call only measures. The overflow error it normally sets is expected, so the status is
    // cleared before the real conversion.
    const auto required = ucnv_fromUChars (converter, nullptr, 0, source, -1, &status);

    if (required > 0)
    {
        // The spare bytes let ICU write its terminator. An exact fit would bring a warning that
        // icuSucceeded refuses, and the converted bytes would be dropped.
        std::vector<char> bytes ((size_t) required + 4, 0);
        status = U_ZERO_ERROR;
        const auto written = ucnv_fromUChars (converter, bytes.data(), (int32_t) bytes.size(), source, -1, &status);

        if (icuSucceeded (status) && written > 0)
            result.append (bytes.data(), (size_t) written);
        else
            jassertfalse;

        // Readers of these blocks treat them as terminated text in any width up to 32 bits.
        const char zeros[4] = {};
        // Added even if the second call failed, so the block is then just four zeros. "A" in
        // ISO-8859-1 gives 1 + 4 = 5 bytes, and empty text gives an empty block.
        result.append (zeros, sizeof (zeros));
    }

    return result;
}
} // namespace

juce::String stringFromUTF16 (const UChar* units, int count)
{
    if (units == nullptr)
        return {};

    if (count == -1)
        count = u_strlen (units);

    if (count <= 0)
        return {};

    // The count was checked first, so reading the first unit is valid. A text holding nothing but
    // the mark ends up with count 0 and becomes empty.
    if (units[0] == 0xfeff)
    {
        ++units;
        --count;
    }

    auto* start = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (units);
    return juce::String (juce::CharPointer_UTF16 (start), juce::CharPointer_UTF16 (start + count));
}

juce::String removeDiacritics (const juce::String& text)
{
    if (text.isEmpty())
        return text;

    // Plain ASCII has no marks to remove and is its own normal form: most names are, and they
    // never reach ICU, whose first transliterator builds its whole registry.
    if (juce::CharPointer_ASCII::isValidString (text.toRawUTF8(), std::numeric_limits<int>::max()))
        return text;

    // A transliterator serves one thread at a time, and opening one parses its rules again, so
    // each thread keeps the one it opened.
    struct Closer { void operator() (UTransliterator* t) const { utrans_close (t); } };
    thread_local std::unique_ptr<UTransliterator, Closer> transliterator;

    if (transliterator == nullptr)
    {
        static const UChar* const id = u"NFD; [:Mn:] Remove; NFC";
        auto status = U_ZERO_ERROR;
        transliterator.reset (utrans_openU (id, -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status));

        if (transliterator != nullptr && ! icuSucceeded (status))
            transliterator.reset();

        // The pointer stays null after a failed open, so the next call on this thread tries again.
        if (transliterator == nullptr)
            return text;
    }

    auto units = utf16Of (text);
    auto length = (int32_t) units.size() - 1;
    // Decomposition can lengthen the text before the marks are removed, so leave it room.
    units.resize ((size_t) length * 4 + 16, 0);
    // ICU updates both length and limit in place, so length afterwards describes the result. For
    // "é" it starts at 1 in a buffer of 1 * 4 + 16 = 20 units, and is 1 again once the mark is
    // gone.
    auto limit = length;
    auto status = U_ZERO_ERROR;
    utrans_transUChars (transliterator.get(), units.data(), &length, (int32_t) units.size() - 1, 0, &limit, &status);

    // Running out of room is reported here too, and the caller gets the original text rather than
    // a partial result.
    if (! icuSucceeded (status))
        return text;

    return stringFromUTF16 (units.data(), length);
}

QLICUConverter::QLICUConverter (const juce::String& textToEncode)
    : text (textToEncode)
{
}

juce::String QLICUConverter::toLowerCase (const juce::String& text)
{
    return mapText (text, [] (UChar* dest, int32_t capacity, const UChar* src, int32_t length, UErrorCode* status)
    {
        // The locale is fixed so that the result does not depend on the machine's language; under
        // Turkish rules "I" would become a dotless i.
        return u_strToLower (dest, capacity, src, length, "en", status);
    });
}

juce::String QLICUConverter::applyCaseStyle (const juce::String& model, const juce::String& text)
{
    enum class Style { undecided, upper, lower, capitalised };
    auto style = Style::undecided;

    // Walks the model's letters and skips characters without case. "Abc" goes from upper to
    // capitalised and stays there; "McD" gets as far as capitalised, then D ends the walk
    // undecided. A lone "A" counts as upper, so it upper-cases the whole text.
    for (auto p = model.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (UChar32) p.getAndAdvance();

        if (u_isupper (c))
        {
            if (style == Style::undecided)
                style = Style::upper;
            else if (style != Style::upper)
            {
                // An upper-case letter after a lower-case one: no single style fits.
                style = Style::undecided;
                break;
            }
        }
        else if (u_islower (c))
        {
            if (style == Style::undecided)
                style = Style::lower;
            else if (style == Style::upper)
                style = Style::capitalised;
        }
    }

    switch (style)
    {
        case Style::upper:
            return mapText (text, [] (UChar* d, int32_t cap, const UChar* s, int32_t len, UErrorCode* st)
                            { return u_strToUpper (d, cap, s, len, "en", st); });
        case Style::lower:
            return mapText (text, [] (UChar* d, int32_t cap, const UChar* s, int32_t len, UErrorCode* st)
                            { return u_strToLower (d, cap, s, len, "en", st); });
        case Style::capitalised:
            // Without a break iterator of its own, ICU finds the words itself: each word gets a
            // capital and the rest is lowered, so "ABC dEF" becomes "Abc Def".
            return mapText (text, [] (UChar* d, int32_t cap, const UChar* s, int32_t len, UErrorCode* st)
                            { return u_strToTitle (d, cap, s, len, nullptr, "en", st); });
        case Style::undecided:
            break;
    }

    return text;
}

int QLICUConverter::compareIgnoreCase (const juce::String& a, const juce::String& b)
{
    const auto ua = utf16Of (a);
    const auto ub = utf16Of (b);
    auto status = U_ZERO_ERROR;
    // Full case folding can change lengths, so "Straße" equals "STRASSE". The result is negative,
    // zero or positive, ordered by folded code units and not by any language's collation.
    const auto result = u_strCaseCompare (ua.data(), (int32_t) ua.size() - 1,
                                          ub.data(), (int32_t) ub.size() - 1,
                                          U_FOLD_CASE_DEFAULT, &status);
    jassert (icuSucceeded (status));
    return result;
}

void QLICUConverter::forEachWord (const juce::String& text, const std::function<void (int, int)>& callback)
{
    // The break iterator reads this buffer without copying it, so icuText must live until
    // ubrk_close.
    const JuceStringToICU icuText (text);
    auto status = U_ZERO_ERROR;
    auto* words = ubrk_open (UBRK_WORD, "en", icuText.getBuffer(), icuText.getLength(), &status);

    if (words == nullptr || ! icuSucceeded (status))
    {
        if (words != nullptr)
            ubrk_close (words);
        return;
    }

    // Each end becomes the next start, so the ranges cover the text without gaps; empty text
    // yields none.
    for (auto b = ubrk_first (words), c = ubrk_next (words); c != UBRK_DONE; b = c, c = ubrk_next (words))
    {
        // The break rules keep "b.c" together; the program wants the dot as a range of its own.
        const auto d = text.indexOfChar (b, '.');

        // For "b.c" the range 0 to 3 has its dot at 1 and is reported as (0,1), (1,2), (2,3). A
        // range that starts with the dot is passed on whole, as is one without a dot, where d is
        // -1 or lies beyond c.
        if (b < d && d < c)
        {
            callback (b, d);
            callback (d, d + 1);
            callback (d + 1, c);
        }
        else
        {
            callback (b, c);
        }
    }

    ubrk_close (words);
}

juce::MemoryBlock QLICUConverter::encode (const char* charsetName) const
{
    auto status = U_ZERO_ERROR;
    auto* converter = ucnv_open (charsetName, &status);

    if (converter == nullptr || ! icuSucceeded (status))
    {
        // ICU can return a converter together with a warning that is refused here, so it still has
        // to be closed.
        if (converter != nullptr)
            ucnv_close (converter);
        return {};
    }

    const auto units = utf16Of (text);
    auto result = unitsToCharset (converter, units.data());
    ucnv_close (converter);
    return result;
}

juce::MemoryBlock QLICUConverter::toLatin1 (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto utf8Length = (int32_t) text.getNumBytesAsUTF8();

    auto status = U_ZERO_ERROR;
    int32_t unitCount = 0;
    // Measures the UTF-16 length; the overflow error is the normal outcome and only other errors
    // end the call.
    u_strFromUTF8 (nullptr, 0, &unitCount, utf8, utf8Length, &status);

    if (U_FAILURE (status) && status != U_BUFFER_OVERFLOW_ERROR)
        return {};

    // The extra unit keeps the text zero-terminated, which unitsToCharset needs.
    std::vector<UChar> units ((size_t) unitCount + 1, 0);
    status = U_ZERO_ERROR;
    u_strFromUTF8 (units.data(), unitCount + 1, &unitCount, utf8, utf8Length, &status);

    if (U_FAILURE (status))
        return {};

    status = U_ZERO_ERROR;
    auto* converter = ucnv_open ("ISO-8859-1", &status);

    if (converter == nullptr || ! icuSucceeded (status))
    {
        jassertfalse;
        if (converter != nullptr)
            ucnv_close (converter);
        return {};
    }

    auto result = unitsToCharset (converter, units.data());
    ucnv_close (converter);
    return result;
}

juce::String QLICUConverter::decode (const void* bytes, const char* charsetName, int byteCount)
{
    auto status = U_ZERO_ERROR;
    auto* converter = ucnv_open (charsetName, &status);

    if (converter == nullptr || ! icuSucceeded (status))
    {
        jassertfalse;
        if (converter != nullptr)
            ucnv_close (converter);
        return {};
    }

    juce::String result;
    const auto* source = static_cast<const char*> (bytes);
    status = U_ZERO_ERROR;
    // Measuring pass with no output buffer. Zero input bytes bring the "not terminated" warning,
    // which is why the assertion accepts it.
    const auto required = ucnv_toUChars (converter, nullptr, 0, source, byteCount, &status);
    jassert (status == U_ZERO_ERROR || status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING);

    if (required > 0)
    {
        // As in unitsToCharset, the spare units avoid an exact fit, whose warning would be taken
        // for failure.
        std::vector<UChar> units ((size_t) required + 4, 0);
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode (converter);
        const auto written = ucnv_toUChars (converter, units.data(), (int32_t) units.size(), source, byteCount, &status);

        if (icuSucceeded (status) && written > 0)
            result = stringFromUTF16 (units.data(), written);
        else
            jassertfalse;
    }

    ucnv_close (converter);
    return result;
}

juce::String QLICUConverter::detectBOMEncoding (const void* bytes, int& signatureLength, int byteCount)
{
    // Cleared first, so a caller can skip this many bytes whether or not a mark is found: EF BB BF
    // gives "UTF-8" and 3.
    signatureLength = 0;
    auto status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto* name = ucnv_detectUnicodeSignature (static_cast<const char*> (bytes), byteCount, &length, &status);

    if (name == nullptr || U_FAILURE (status))
        return {};

    signatureLength = length;
    return QLUTF8Text::toString (name);
}
