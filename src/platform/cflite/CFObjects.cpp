// Object lifetime, equality and the value kinds: strings, data, numbers, booleans, null,
// arrays and dictionaries.

#include "platform/cflite/CFLiteObjects.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

using namespace cflite;

//==============================================================================
// Allocators are tokens only.

namespace
{
// No allocator here ever allocates; each token exists to have an address of its own. Only
// kCFAllocatorNull is compared against, in CFDataCreateWithBytesNoCopy, where it means the caller
// keeps ownership of the bytes.
struct AllocatorToken { int id; };
const AllocatorToken nullAllocator { 1 };
const AllocatorToken mallocAllocator { 2 };
}

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = nullptr;
const CFAllocatorRef kCFAllocatorMalloc = reinterpret_cast<CFAllocatorRef> (&mallocAllocator);
const CFAllocatorRef kCFAllocatorNull = reinterpret_cast<CFAllocatorRef> (&nullAllocator);

//==============================================================================
// Singletons

namespace
{
// constexpr makes these complete before dynamic initialisation starts, so static initialisers
// elsewhere can already use them. Their constructors set the immortal flag, which is what keeps
// CFRetain and CFRelease from writing to const objects.
constexpr __CFBoolean trueObject { true };
constexpr __CFBoolean falseObject { false };
constexpr __CFNull nullObject {};
}

// The singletons are immortal, so handing out non-const pointers to the const objects is
// harmless: their counters are never touched.
const CFBooleanRef kCFBooleanTrue = &trueObject;
const CFBooleanRef kCFBooleanFalse = &falseObject;
const CFNullRef kCFNull = &nullObject;

//==============================================================================
// Lifetime

CFTypeRef CFRetain (CFTypeRef cf)
{
    // The immortal test has to come before the counter is touched, as the singletons are const
    // objects. Relaxed order is enough for the increment: whoever retains already holds a
    // reference, so the object cannot go away meanwhile and no other data is published by it.
    if (cf != nullptr && ! object (cf)->immortal)
        const_cast<Object*> (object (cf))->refs.fetch_add (1, std::memory_order_relaxed);
    return cf;
}

// Drops one reference and destroys the object with the last one. Null is accepted, which lets
// destructors and callers release optional members without a check.
void CFRelease (CFTypeRef cf)
{
    if (cf == nullptr || object (cf)->immortal)
        return;

    auto* o = const_cast<Object*> (object (cf));
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // Acquire-release order makes everything other threads wrote before their own release visible
    // here before the destructor runs.
    if (o->refs.fetch_sub (1, std::memory_order_acq_rel) != 1)
        return;

    // Object has no virtual destructor, so deletion must go through the concrete type. A new kind
    // needs a case here, or its objects reach the default and are never freed. Booleans and null
    // are absent because they are immortal and have returned above.
    switch (o->type)
    {
        case kindString:          delete static_cast<__CFString*> (o); break;
        case kindData:            delete static_cast<__CFData*> (o); break;
        case kindNumber:          delete static_cast<__CFNumber*> (o); break;
        case kindDate:            delete static_cast<__CFDate*> (o); break;
        case kindArray:           delete static_cast<__CFArray*> (o); break;
        case kindDictionary:      delete static_cast<__CFDictionary*> (o); break;
        case kindURL:             delete static_cast<__CFURL*> (o); break;
        case kindLocale:          delete static_cast<__CFLocale*> (o); break;
        case kindTimeZone:        delete static_cast<__CFTimeZone*> (o); break;
        case kindNumberFormatter: delete static_cast<__CFNumberFormatter*> (o); break;
        case kindDateFormatter:   delete static_cast<__CFDateFormatter*> (o); break;
        default:                  break;
    }
}

CFIndex CFGetRetainCount (CFTypeRef cf)
{
    if (cf == nullptr)
        return 0;
    // Immortal objects report the largest CFIndex instead of their stored count, which stays at 1.
    // For other objects the number is a snapshot that another thread may change at once.
    return object (cf)->immortal ? std::numeric_limits<CFIndex>::max() : object (cf)->refs.load();
}

CFTypeID CFGetTypeID (CFTypeRef cf)
{
    // Null gives 0, which cannot be mistaken for a real type since no Kind has that value.
    return cf != nullptr ? object (cf)->type : 0;
}

CFTypeID CFStringGetTypeID (void)           { return kindString; }
CFTypeID CFDataGetTypeID (void)             { return kindData; }
CFTypeID CFNumberGetTypeID (void)           { return kindNumber; }
CFTypeID CFBooleanGetTypeID (void)          { return kindBoolean; }
CFTypeID CFNullGetTypeID (void)             { return kindNull; }
CFTypeID CFDateGetTypeID (void)             { return kindDate; }
CFTypeID CFArrayGetTypeID (void)            { return kindArray; }
CFTypeID CFDictionaryGetTypeID (void)       { return kindDictionary; }
CFTypeID CFURLGetTypeID (void)              { return kindURL; }
CFTypeID CFLocaleGetTypeID (void)           { return kindLocale; }
CFTypeID CFTimeZoneGetTypeID (void)         { return kindTimeZone; }
CFTypeID CFNumberFormatterGetTypeID (void)  { return kindNumberFormatter; }
CFTypeID CFDateFormatterGetTypeID (void)    { return kindDateFormatter; }

// Returns a new string that the caller must release; describe() wraps it in a Ref for that reason.
// An unknown ID gives the generic "CFType" rather than null.
CFStringRef CFCopyTypeIDDescription (CFTypeID typeID)
{
    const char* name = "CFType";
    switch (typeID)
    {
        case kindString:          name = "CFString"; break;
        case kindData:            name = "CFData"; break;
        case kindNumber:          name = "CFNumber"; break;
        case kindBoolean:         name = "CFBoolean"; break;
        case kindNull:            name = "CFNull"; break;
        case kindDate:            name = "CFDate"; break;
        case kindArray:           name = "CFArray"; break;
        case kindDictionary:      name = "CFDictionary"; break;
        case kindURL:             name = "CFURL"; break;
        case kindLocale:          name = "CFLocale"; break;
        case kindTimeZone:        name = "CFTimeZone"; break;
        case kindNumberFormatter: name = "CFNumberFormatter"; break;
        case kindDateFormatter:   name = "CFDateFormatter"; break;
        default:                  break;
    }
    return makeStringFromUtf8 (name);
}

//==============================================================================
// Text helpers

namespace cflite
{
// Converts in one ICU call, without measuring first. Malformed input clears valid and gives an
// empty string, so callers that must tell bad input from empty input have to look at the flag.
std::u16string utf16FromUtf8 (const char* bytes, size_t length, bool& valid)
{
    valid = true;
    // Empty input is valid and returns before ICU is called, so a null pointer with length 0 is
    // fine.
    if (length == 0)
        return {};

    // No more units than bytes. Most texts are short: they are decoded on the stack and the
    // string made once at its length, rather than made at the bytes' length, filled and cut.
    char16_t onStack[256];
    std::unique_ptr<char16_t[]> onHeap;
    auto* units = onStack;
    // Up to 256 bytes decode into the stack buffer; a 300-byte text takes the heap buffer, which
    // onHeap frees on each way out.
    if (length > sizeof (onStack) / sizeof (onStack[0]))
    {
        onHeap.reset (new char16_t[length]);
        units = onHeap.get();
    }
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The capacity is the byte count, which cannot overflow: one byte gives at most one unit, and
    // a four-byte sequence gives two. Plain ASCII can fill the buffer exactly and leave no room
    // for a terminator; ICU reports that as a warning, which U_FAILURE does not count, and the
    // length comes from written.
    u_strFromUTF8 (reinterpret_cast<UChar*> (units), (int32_t) length, &written, bytes, (int32_t) length, &status);
    if (U_FAILURE (status))
    {
        valid = false;
        return {};
    }
    return std::u16string (units, (size_t) written);
}

std::string utf8FromUtf16 (const std::u16string& text)
{
    if (text.empty())
        return {};

    // Three bytes per unit is the worst case. The euro sign is one unit and takes three bytes; a
    // surrogate pair is two units and takes four of the six reserved. The string is cut to the
    // real length afterwards.
    std::string out (text.size() * 3, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    // An unpaired surrogate cannot be written as UTF-8; it becomes U+FFFD rather than losing the text.
    u_strToUTF8WithSub (&out[0], (int32_t) out.size(), &written, reinterpret_cast<const UChar*> (text.data()),
                        (int32_t) text.size(), 0xFFFD, nullptr, &status);
    if (U_FAILURE (status))
        return {};
    out.resize ((size_t) written);
    return out;
}

// The new object starts with a count of 1, which belongs to the caller. The string is immutable,
// so CFStringCreateCopy can share it.
CFStringRef makeString (std::u16string text)
{
    return new __CFString (std::move (text));
}

CFStringRef makeStringFromUtf8 (const std::string& text)
{
    // The flag is only there to satisfy the call: invalid bytes already give empty text, which is
    // the result promised in the header.
    bool valid = true;
    return makeString (utf16FromUtf8 (text.data(), text.size(), valid));
}

// Gives the text by reference, without copying. For null or an object of another kind it is a
// shared empty string, which is why most string calls below need no check of their own. The
// reference holds only while the string is alive and its text unchanged.
const std::u16string& textOf (CFStringRef s)
{
    static const std::u16string none;
    return isKind (s, kindString) ? s->text : none;
}

std::string utf8Of (CFStringRef s)
{
    return utf8FromUtf16 (textOf (s));
}
}

//==============================================================================
// Equality and hashing

namespace
{
// Mixes in one byte at a time, xor first and then multiply, so the order of the bytes matters. A
// size of 0 returns the seed h without reading data, which may then be null.
CFHashCode hashBytes (const void* data, size_t size, CFHashCode h = 1469598103934665603ull)
{
    auto* p = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool numberIsIntegral (const __CFNumber* n, SInt64& asInt)
{
    if (! n->isFloat)
    {
        asInt = n->i;
        return true;
    }
    // The bound stays a little under the SInt64 maximum of about 9.22e18, because casting a double
    // outside the range is undefined. Infinity would pass the floor comparison, so it is ruled out
    // by isfinite first.
    if (std::isfinite (n->d) && std::floor (n->d) == n->d && std::fabs (n->d) < 9.2e18)
    {
        asInt = (SInt64) n->d;
        return true;
    }
    return false;
}

double numberAsDouble (const __CFNumber* n)
{
    return n->isFloat ? n->d : (double) n->i;
}
}

// Compares by value within one kind. Objects of different kinds are never equal, so kCFBooleanTrue
// does not equal the number 1. CFHash must stay in step with the rules here, since dictionaries
// use both to find their keys.
Boolean CFEqual (CFTypeRef a, CFTypeRef b)
{
    // Identity settles two nulls and the same singleton at once. Booleans, null and the formatters
    // have no case in the switch, so this is the only way they can compare equal.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || object (a)->type != object (b)->type)
        return false;

    switch (object (a)->type)
    {
        case kindString:
            return static_cast<CFStringRef> (a)->text == static_cast<CFStringRef> (b)->text;

        case kindData:
        {
            auto* x = static_cast<CFDataRef> (a);
            auto* y = static_cast<CFDataRef> (b);
            // The lengths are compared first, so memcmp never reads past the shorter block. The
            // zero test matters because bytes() may be null for empty data, and memcmp must not be
            // given a null pointer even for no bytes.
            return x->size() == y->size() && (x->size() == 0 || std::memcmp (x->bytes(), y->bytes(), (size_t) x->size()) == 0);
        }

        case kindNumber:
            // Goes through the numeric comparison, so the stored type plays no part: an SInt8 5,
            // an SInt64 5 and a float 5.0 are all equal.
            return CFNumberCompare (static_cast<CFNumberRef> (a), static_cast<CFNumberRef> (b), nullptr) == kCFCompareEqualTo;

        case kindDate:
            return static_cast<CFDateRef> (a)->at == static_cast<CFDateRef> (b)->at;

        case kindArray:
        {
            auto& x = static_cast<CFArrayRef> (a)->items;
            auto& y = static_cast<CFArrayRef> (b)->items;
            if (x.size() != y.size())
                return false;
            for (size_t i = 0; i < x.size(); ++i)
                if (! CFEqual (x[i], y[i]))
                    return false;
            return true;
        }

        case kindDictionary:
        {
            auto* x = static_cast<CFDictionaryRef> (a);
            auto* y = static_cast<CFDictionaryRef> (b);
            // With equal counts and distinct keys on each side, finding every key of x in y with
            // an equal value is enough; no second pass from y is needed. Insertion order does not
            // matter, because the lookup goes through y's index.
            if (x->entries.size() != y->entries.size())
                return false;
            for (auto& e : x->entries)
            {
                auto found = y->index.find (e.first);
                if (found == y->index.end() || ! CFEqual (e.second, y->entries[found->second].second))
                    return false;
            }
            return true;
        }

        case kindURL:
            // The strings are compared through CFEqual rather than textOf, so two URLs without a
            // string are equal, while one without a string differs from one with an empty string.
            return CFEqual (static_cast<CFURLRef> (a)->string, static_cast<CFURLRef> (b)->string);

        case kindLocale:
            return static_cast<CFLocaleRef> (a)->identifier == static_cast<CFLocaleRef> (b)->identifier;

        case kindTimeZone:
            return *static_cast<CFTimeZoneRef> (a)->zone == *static_cast<CFTimeZoneRef> (b)->zone;

        default:
            return false;
    }
}

// Objects that serve as dictionary keys must give the same hash whenever CFEqual calls them equal.
// Null hashes to 0.
CFHashCode CFHash (CFTypeRef cf)
{
    if (cf == nullptr)
        return 0;

    switch (object (cf)->type)
    {
        case kindString:
        {
            auto& t = static_cast<CFStringRef> (cf)->text;
            return hashBytes (t.data(), t.size() * sizeof (char16_t));
        }
        case kindData:
        {
            auto* d = static_cast<CFDataRef> (cf);
            return hashBytes (d->bytes(), (size_t) d->size());
        }
        case kindNumber:
        {
            // Equal numbers of different kinds must hash alike.
            auto* n = static_cast<CFNumberRef> (cf);
            SInt64 asInt = 0;
            // Integers and whole floats hash their SInt64 form, so 3 and 3.0 agree, and -0.0
            // agrees with 0. What is left is a float with a fraction, a very large one or one that
            // is not finite, and those hash the bytes of the double.
            if (numberIsIntegral (n, asInt))
                return hashBytes (&asInt, sizeof (asInt));
            double d = n->d;
            return hashBytes (&d, sizeof (d));
        }
        case kindDate:
        {
            double at = static_cast<CFDateRef> (cf)->at;
            return hashBytes (&at, sizeof (at));
        }
        case kindArray:
            // The count alone is cheap and consistent, as equal arrays have equal counts. The
            // price is collisions: all arrays of three items share one hash, and CFEqual has to
            // tell them apart. Dictionaries below do the same.
            return (CFHashCode) static_cast<CFArrayRef> (cf)->items.size();
        case kindDictionary:
            return (CFHashCode) static_cast<CFDictionaryRef> (cf)->entries.size();
        case kindURL:
            return CFHash (static_cast<CFURLRef> (cf)->string);
        default:
            return (CFHashCode) reinterpret_cast<uintptr_t> (cf);
    }
}

//==============================================================================
// Descriptions

namespace
{
// Seventeen significant digits are enough to read a double back unchanged, at the cost of a longer
// text: 0.1 prints as 0.10000000000000001.
std::string numberText (const __CFNumber* n)
{
    char buffer[64];
    if (n->isFloat)
        std::snprintf (buffer, sizeof (buffer), "%.17g", n->d);
    else
        std::snprintf (buffer, sizeof (buffer), "%lld", (long long) n->i);
    return buffer;
}

// Appends the text of cf to out and calls itself for the contents of arrays and dictionaries. The
// caller has already written the indentation of the first line, so depth only affects the lines
// that follow. Strings go in as they are, without quotes or escapes.
void describe (CFTypeRef cf, std::string& out, int depth)
{
    const std::string indent ((size_t) depth * 2, ' ');
    if (cf == nullptr)
    {
        out += "(null)";
        return;
    }

    switch (object (cf)->type)
    {
        case kindString:  out += utf8Of (static_cast<CFStringRef> (cf)); break;
        case kindNumber:  out += numberText (static_cast<CFNumberRef> (cf)); break;
        case kindBoolean: out += static_cast<CFBooleanRef> (cf)->value ? "true" : "false"; break;
        case kindNull:    out += "<CFNull>"; break;
        case kindURL:     out += utf8Of (static_cast<CFURLRef> (cf)->string); break;
        case kindDate:
        {
            char buffer[64];
            std::snprintf (buffer, sizeof (buffer), "<CFDate %.3f>", static_cast<CFDateRef> (cf)->at);
            out += buffer;
            break;
        }
        case kindData:
        {
            auto* d = static_cast<CFDataRef> (cf);
            out += "<";
            // Two hex digits and the terminator that snprintf writes. The bytes 01 ff print as
            // <01ff>; only the first 64 bytes are shown, and longer data gets an ellipsis.
            char hex[3];
            for (CFIndex i = 0; i < d->size() && i < 64; ++i)
            {
                std::snprintf (hex, sizeof (hex), "%02x", d->bytes()[i]);
                out += hex;
            }
            if (d->size() > 64)
                out += "...";
            out += ">";
            break;
        }
        case kindArray:
        {
            out += "(\n";
            for (auto item : static_cast<CFArrayRef> (cf)->items)
            {
                // Items stand two spaces deeper than the container, and the recursion gets depth +
                // 1 so that a nested closing bracket lines up with its own item. At depth 1,
                // indent is two spaces and the items start with four.
                out += indent + "  ";
                describe (item, out, depth + 1);
                out += ",\n";
            }
            out += indent + ")";
            break;
        }
        case kindDictionary:
        {
            out += "{\n";
            for (auto& e : static_cast<CFDictionaryRef> (cf)->entries)
            {
                out += indent + "  ";
                describe (e.first, out, depth + 1);
                out += " = ";
                describe (e.second, out, depth + 1);
                out += ";\n";
            }
            out += indent + "}";
            break;
        }
        default:
        {
            // CFCopyTypeIDDescription hands over a reference, and Ref gives it back when this
            // block ends. Locales, time zones and formatters end up here and show only their type
            // name, for example <CFLocale>.
            Ref name (CFCopyTypeIDDescription (object (cf)->type));
            out += "<" + utf8Of (static_cast<CFStringRef> (name.cf)) + ">";
            break;
        }
    }
}
}

CFStringRef CFCopyDescription (CFTypeRef cf)
{
    std::string text;
    describe (cf, text, 0);
    // The UTF-8 collected by describe() is well formed, because unpaired surrogates were replaced
    // on the way in. That matters here, as a single malformed sequence would make the whole
    // description an empty string.
    return makeStringFromUtf8 (text);
}

void CFShow (CFTypeRef cf)
{
    std::string text;
    describe (cf, text, 0);
    std::fprintf (stderr, "%s\n", text.c_str());
}

//==============================================================================
// Strings

namespace
{
// Names the ICU converter for the encodings that are not decoded by hand. Null means unsupported,
// which openStrictConverter passes on and which makes both decodeBytes and encodeText return
// false.
const char* converterName (CFStringEncoding encoding)
{
    switch (encoding)
    {
        case kCFStringEncodingMacRoman:      return "macintosh";
        case kCFStringEncodingWindowsLatin1: return "windows-1252";
        case kCFStringEncodingISOLatin1:     return "ISO-8859-1";
        default:                             return nullptr;
    }
}

// Lets unique_ptr own ICU's C handle, so the early returns in the conversion functions cannot leak
// it. unique_ptr does not call the deleter for null.
struct ConverterCloser { void operator() (UConverter* c) const { ucnv_close (c); } };

/** A converter for a single-byte encoding that fails on unmappable input instead of substituting. */
std::unique_ptr<UConverter, ConverterCloser> openStrictConverter (CFStringEncoding encoding)
{
    const char* name = converterName (encoding);
    if (name == nullptr)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter (ucnv_open (name, &status));
    if (U_FAILURE (status))
        return nullptr;
    // ICU substitutes by default, which would report success for text that had lost characters.
    // Both directions are set to stop, as the same helper serves decoding and encoding. The calls
    // share one status: after a failure the second does nothing, and the check at the end catches
    // either.
    ucnv_setToUCallBack (converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack (converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_SUCCESS (status) ? std::move (converter) : nullptr;
}

// Turns bytes into UTF-16 and returns false if they are not valid in the encoding. After false,
// out may hold part of the text, as with ASCII input that goes wrong halfway, so callers must drop
// it.
bool decodeBytes (const UInt8* bytes, size_t length, CFStringEncoding encoding, std::u16string& out)
{
    out.clear();
    // No bytes decode to an empty text in any encoding, even an unsupported one. The early return
    // also protects the look at bytes[0] and bytes[1] in the UTF-16 case.
    if (length == 0)
        return true;

    switch (encoding)
    {
        case kCFStringEncodingUTF8:
        {
            bool valid = true;
            out = utf16FromUtf8 (reinterpret_cast<const char*> (bytes), length, valid);
            return valid;
        }
        case kCFStringEncodingASCII:
            for (size_t i = 0; i < length; ++i)
            {
                if (bytes[i] > 0x7f)
                    return false;
                out += (char16_t) bytes[i];
            }
            return true;

        case kCFStringEncodingUTF16:
        case kCFStringEncodingUTF16BE:
        case kCFStringEncodingUTF16LE:
        {
            if (length % 2 != 0)
                return false;
            // Without a byte order mark, kCFStringEncodingUTF16 is read as little-endian, which is
            // also the order encodeText writes for it.
            bool bigEndian = encoding == kCFStringEncodingUTF16BE;
            size_t start = 0;
            if (encoding == kCFStringEncodingUTF16)
            {
                // The even length checked above and the non-empty input guarantee two readable
                // bytes. The mark is skipped, not kept as a character: FE FF 00 41 gives just "A".
                // With an explicit BE or LE encoding the bytes are not examined, and a mark stays
                // in the text as U+FEFF.
                if (bytes[0] == 0xFE && bytes[1] == 0xFF)      { bigEndian = true; start = 2; }
                else if (bytes[0] == 0xFF && bytes[1] == 0xFE) { bigEndian = false; start = 2; }
            }
            for (size_t i = start; i + 1 < length; i += 2)
                out += bigEndian ? (char16_t) ((bytes[i] << 8) | bytes[i + 1]) : (char16_t) ((bytes[i + 1] << 8) | bytes[i]);
            return true;
        }
        default:
            break;
    }

    auto converter = openStrictConverter (encoding);
    if (converter == nullptr)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // Two units per byte leave ample room for single-byte encodings. The status is checked before
    // written is used, because a byte the converter cannot map stops the conversion with a
    // failure.
    out.resize (length * 2);
    int32_t written = ucnv_toUChars (converter.get(), reinterpret_cast<UChar*> (&out[0]), (int32_t) out.size(),
                                     reinterpret_cast<const char*> (bytes), (int32_t) length, &status);
    if (U_FAILURE (status))
        return false;
    out.resize ((size_t) written);
    return true;
}

// Turns UTF-16 into bytes without a terminator or a byte order mark. Unlike utf8FromUtf16 it is
// strict: a character that the encoding cannot hold makes it return false instead of being
// replaced. As with decodeBytes, out may then hold part of the result.
bool encodeText (const std::u16string& text, CFStringEncoding encoding, std::string& out)
{
    out.clear();
    switch (encoding)
    {
        case kCFStringEncodingUTF8:
        {
            std::string bytes (text.size() * 3, '\0');
            int32_t written = 0;
            UErrorCode status = U_ZERO_ERROR;
            // An empty string has no capacity, so ICU gets a null destination, which it allows
            // together with a capacity of 0. An unpaired surrogate is an error for this call, so
            // the conversion fails as a whole.
            u_strToUTF8 (bytes.empty() ? nullptr : &bytes[0], (int32_t) bytes.size(), &written,
                         reinterpret_cast<const UChar*> (text.data()), (int32_t) text.size(), &status);
            if (U_FAILURE (status))
                return false;
            bytes.resize ((size_t) written);
            out = std::move (bytes);
            return true;
        }
        case kCFStringEncodingASCII:
            for (auto c : text)
            {
                if (c > 0x7f)
                    return false;
                out += (char) c;
            }
            return true;

        case kCFStringEncodingUTF16:
        case kCFStringEncodingUTF16LE:
            for (auto c : text)
            {
                // The bytes are split off by shifting, so the output does not depend on the
                // machine's byte order. "A" (0x0041) becomes 41 00 here and 00 41 in the
                // big-endian case.
                out += (char) (c & 0xff);
                out += (char) (c >> 8);
            }
            return true;

        case kCFStringEncodingUTF16BE:
            for (auto c : text)
            {
                out += (char) (c >> 8);
                out += (char) (c & 0xff);
            }
            return true;

        default:
            break;
    }

    auto converter = openStrictConverter (encoding);
    if (converter == nullptr)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The extra unit keeps the buffer non-empty for empty text, so &out[0] has a real byte behind
    // it. The final resize removes the spare room and any terminator ICU wrote.
    out.resize (text.size() * 2 + 1);
    int32_t written = ucnv_fromUChars (converter.get(), &out[0], (int32_t) out.size(),
                                       reinterpret_cast<const UChar*> (text.data()), (int32_t) text.size(), &status);
    if (U_FAILURE (status))
        return false;
    out.resize ((size_t) written);
    return true;
}

// Gate for all calls that change a string. It returns null for null, for other kinds and for
// immutable strings, and the changing calls then do nothing. This upholds the sharing in
// CFStringCreateCopy: a string held as its own copy must never change.
__CFString* mutableString (CFMutableStringRef s)
{
    return isKind (s, kindString) && s->isMutable ? s : nullptr;
}
}

CFStringRef __CFStringMakeConstantString (const char* cStr)
{
    // Interned for the life of the process, as the string literals they stand for.
    static std::mutex lock;
    // The table is allocated and never deleted, so the strings remain usable while other static
    // objects are destroyed at exit.
    static std::map<std::string, __CFString*>* table = new std::map<std::string, __CFString*>();

    // Held over both lookup and insertion, so two threads asking for the same text get one object.
    // The same text therefore always yields the same pointer, and a null argument shares the entry
    // of "".
    std::lock_guard<std::mutex> guard (lock);
    std::string key (cStr != nullptr ? cStr : "");
    auto& slot = (*table)[key];
    if (slot == nullptr)
    {
        bool valid = true;
        // The true makes the object immortal, so callers may release it as often as they like
        // without emptying the table's slot. Bytes that are not valid UTF-8 are interned under
        // their own key with empty text.
        slot = new __CFString (utf16FromUtf8 (key.data(), key.size(), valid), true);
    }
    return slot;
}

// The length comes from strlen, so the input ends at its first zero byte. Null input and bytes
// invalid in the encoding both return null, not an empty string.
CFStringRef CFStringCreateWithCString (CFAllocatorRef, const char* cStr, CFStringEncoding encoding)
{
    if (cStr == nullptr)
        return nullptr;
    std::u16string text;
    if (! decodeBytes (reinterpret_cast<const UInt8*> (cStr), std::strlen (cStr), encoding, text))
        return nullptr;
    return makeString (std::move (text));
}

CFStringRef CFStringCreateWithBytes (CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding, Boolean)
{
    // A null pointer is accepted with a count of 0 and gives an empty string. The negative test
    // must come before the cast to size_t, which would turn -1 into a huge length.
    if (numBytes < 0 || (bytes == nullptr && numBytes > 0))
        return nullptr;
    std::u16string text;
    if (! decodeBytes (bytes, (size_t) numBytes, encoding, text))
        return nullptr;
    return makeString (std::move (text));
}

CFStringRef CFStringCreateWithCharacters (CFAllocatorRef, const UniChar* chars, CFIndex numChars)
{
    // Null or a count of zero or less gives an empty string here, where CFStringCreateWithBytes
    // returns null for a negative count. The units are copied unchecked, so unpaired surrogates
    // can enter a string this way.
    if (chars == nullptr || numChars <= 0)
        return makeString ({});
    return makeString (std::u16string (reinterpret_cast<const char16_t*> (chars), (size_t) numChars));
}

CFStringRef CFStringCreateCopy (CFAllocatorRef, CFStringRef theString)
{
    // A string that cannot change is its own copy: records copy every key they are given.
    if (isKind (theString, kindString) && ! theString->isMutable)
        return static_cast<CFStringRef> (CFRetain (theString));
    // Reached by mutable strings, which need a snapshot of their present text, and by null or
    // other kinds, which give a new empty string. In each case the caller owns one reference, just
    // as after the retain above.
    return makeString (textOf (theString));
}

CFStringRef CFStringCreateWithFormat (CFAllocatorRef, CFDictionaryRef, CFStringRef format, ...)
{
    // %@ is not a printf conversion: split the format at each %@ and let vsnprintf do the rest.
    std::string fmt = utf8Of (format);
    // Each pass copies the literal text up to the next %, finds the end of the conversion and
    // appends its result. For "%@: %.2f" the first pass handles %@ itself, the second copies ": "
    // and gives "%.2f" alone to snprintf. Arguments must be fetched in format order, one for each
    // conversion that takes one.
    std::string out;

    va_list args;
    va_start (args, format);

    size_t pos = 0;
    while (pos < fmt.size())
    {
        size_t next = fmt.find ('%', pos);
        if (next == std::string::npos)
        {
            out += fmt.substr (pos);
            break;
        }
        out += fmt.substr (pos, next - pos);

        // Steps over flags, width, precision and length modifiers to the conversion letter. In
        // "%-8.3lf" the scan passes "-8.3l" and stops at f, and spec becomes the whole "%-8.3lf".
        size_t end = next + 1;
        while (end < fmt.size() && std::strchr ("0123456789.-+ #*'hlLqjzt", fmt[end]) != nullptr)
            ++end;
        // The format ended before a conversion letter, so there is nothing to fetch; the
        // unfinished piece is left out of the result.
        if (end >= fmt.size())
            break;

        const char conversion = fmt[end];
        const std::string spec = fmt.substr (next, end - next + 1);
        char buffer[512];

        if (conversion == '%')
            out += '%';
        else if (conversion == '@')
        {
            // The argument is borrowed and not released. A string is appended directly, while
            // other objects, and null as "(null)", go through describe(). None of this passes
            // through buffer, so its size does not limit it.
            CFTypeRef arg = va_arg (args, CFTypeRef);
            if (isKind (arg, kindString))
                out += utf8Of (static_cast<CFStringRef> (arg));
            else
            {
                std::string description;
                describe (arg, description, 0);
                out += description;
            }
        }
        else
        {
            // The length modifiers decide which type to fetch.
            const bool isLong = spec.find ('l') != std::string::npos || spec.find ('q') != std::string::npos
                                || spec.find ('j') != std::string::npos || spec.find ('z') != std::string::npos;
            const bool isLongDouble = spec.find ('L') != std::string::npos;
            std::string cleanSpec = spec;
            if (std::strchr ("diouxXc", conversion) != nullptr)
            {
                // The fetched type must match what the caller passed, or every later va_arg is
                // misread. char and short arrive promoted to int, so %c, %hd and %hhu all take the
                // int branch.
                if (isLong)
                    std::snprintf (buffer, sizeof (buffer), cleanSpec.c_str(), va_arg (args, long long));
                else
                    std::snprintf (buffer, sizeof (buffer), cleanSpec.c_str(), va_arg (args, int));
            }
            else if (std::strchr ("eEfFgGaA", conversion) != nullptr)
            {
                // A float passed through the ellipsis arrives as a double, so there is no separate
                // case for it. Only a capital L selects long double.
                if (isLongDouble)
                    std::snprintf (buffer, sizeof (buffer), cleanSpec.c_str(), va_arg (args, long double));
                else
                    std::snprintf (buffer, sizeof (buffer), cleanSpec.c_str(), va_arg (args, double));
            }
            else if (conversion == 's')
                std::snprintf (buffer, sizeof (buffer), cleanSpec.c_str(), va_arg (args, const char*));
            else if (conversion == 'p')
                std::snprintf (buffer, sizeof (buffer), cleanSpec.c_str(), va_arg (args, void*));
            else
                buffer[0] = 0;
            // snprintf limits each converted argument to 511 characters here. A letter not handled
            // above left buffer empty and fetched no argument, so it adds nothing.
            out += buffer;
        }
        pos = end + 1;
    }
    va_end (args);

    return makeStringFromUtf8 (out);
}

// The capacity argument is ignored, so the string has no maximum length. The second flag makes it
// mutable, which is what mutableString looks for; a string from makeString can never be changed
// later.
CFMutableStringRef CFStringCreateMutable (CFAllocatorRef, CFIndex)
{
    return new __CFString (std::u16string(), false, true);
}

CFMutableStringRef CFStringCreateMutableCopy (CFAllocatorRef, CFIndex, CFStringRef theString)
{
    return new __CFString (textOf (theString), false, true);
}

// Appending null or an object of another kind adds nothing, as textOf gives empty text. A string
// may be appended to itself.
void CFStringAppend (CFMutableStringRef theString, CFStringRef appendedString)
{
    if (auto* s = mutableString (theString))
        s->text += textOf (appendedString);
}

void CFStringAppendCString (CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding)
{
    std::u16string text;
    // The text is decoded in full into a local before the target is touched, so bytes that turn
    // out invalid halfway leave the string as it was.
    if (auto* s = mutableString (theString))
        if (cStr != nullptr && decodeBytes (reinterpret_cast<const UInt8*> (cStr), std::strlen (cStr), encoding, text))
            s->text += text;
}

CFIndex CFStringGetLength (CFStringRef theString)
{
    // Counts UTF-16 units, not characters: an emoji outside the basic plane counts as 2. Indexes
    // and ranges in the calls below use the same units.
    return (CFIndex) textOf (theString).size();
}

UniChar CFStringGetCharacterAtIndex (CFStringRef theString, CFIndex idx)
{
    auto& t = textOf (theString);
    return idx >= 0 && (size_t) idx < t.size() ? (UniChar) t[(size_t) idx] : 0;
}

// Exposes the string's own storage without copying, and the caller must not free it. The units end
// in a zero. Any change to a mutable string may move the storage, so the pointer must be fetched
// again after one.
const UniChar* CFStringGetCharactersPtr (CFStringRef theString)
{
    return isKind (theString, kindString) ? reinterpret_cast<const UniChar*> (theString->text.c_str()) : nullptr;
}

// Fills all range.length units of buffer, which must have that much room. Positions past the end
// are written as 0: range {3, 4} on a five-unit text gives two units and then two zeros. No
// terminator is added.
void CFStringGetCharacters (CFStringRef theString, CFRange range, UniChar* buffer)
{
    auto& t = textOf (theString);
    if (buffer == nullptr || range.location < 0 || range.length <= 0)
        return;
    for (CFIndex i = 0; i < range.length; ++i)
    {
        size_t at = (size_t) (range.location + i);
        buffer[i] = at < t.size() ? (UniChar) t[at] : 0;
    }
}

Boolean CFStringGetCString (CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (buffer == nullptr || bufferSize <= 0)
        return false;
    std::string bytes;
    // The terminator has to fit as well: "hello" needs a bufferSize of 6. On failure the buffer is
    // set to an empty C string, never to a shortened text, so a caller that ignores the result
    // still finds a terminated buffer.
    if (! encodeText (textOf (theString), encoding, bytes) || (CFIndex) bytes.size() + 1 > bufferSize)
    {
        buffer[0] = 0;
        return false;
    }
    std::memcpy (buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = 0;
    return true;
}

// An upper bound in bytes for length UTF-16 units, without a terminator. A caller sizing a buffer
// for CFStringGetCString must add 1: ten units in UTF-8 need 31.
CFIndex CFStringGetMaximumSizeForEncoding (CFIndex length, CFStringEncoding encoding)
{
    switch (encoding)
    {
        case kCFStringEncodingUTF8:     return length * 3;
        case kCFStringEncodingUTF16:
        case kCFStringEncodingUTF16BE:
        case kCFStringEncodingUTF16LE:  return length * 2;
        default:                        return length;
    }
}

// Null and objects of other kinds compare as empty text, so null and "" come out equal, unlike in
// CFEqual.
CFComparisonResult CFStringCompare (CFStringRef a, CFStringRef b, CFStringCompareFlags options)
{
    auto& x = textOf (a);
    auto& y = textOf (b);
    int32_t result = 0;
    if ((options & kCFCompareCaseInsensitive) != 0)
    {
        UErrorCode status = U_ZERO_ERROR;
        // Compares with full Unicode case folding, in which one character may match several: sharp
        // s folds to "ss" and so equals "SS". The folding is the default one and ignores the
        // user's locale.
        result = u_strCaseCompare (reinterpret_cast<const UChar*> (x.data()), (int32_t) x.size(),
                                   reinterpret_cast<const UChar*> (y.data()), (int32_t) y.size(), U_FOLD_CASE_DEFAULT, &status);
    }
    else
    {
        // The false asks for code unit order instead of code point order. Characters outside the
        // basic plane therefore sort before U+E000 and above, because their surrogates begin at
        // 0xD800.
        result = u_strCompare (reinterpret_cast<const UChar*> (x.data()), (int32_t) x.size(),
                               reinterpret_cast<const UChar*> (y.data()), (int32_t) y.size(), false);
    }
    return result < 0 ? kCFCompareLessThan : (result > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

namespace
{
enum class CaseChange { upper, lower, title };

// Shared body of the three case calls. It works into a separate buffer and replaces the text only
// after success, so a failure leaves the string as it was. The locale passed to the public calls
// is ignored: the empty name selects ICU's root rules, which keeps results the same on every
// machine.
void changeCase (CFMutableStringRef theString, CaseChange change)
{
    auto* s = mutableString (theString);
    if (s == nullptr || s->text.empty())
        return;

    // Case changes can lengthen the text (German sharp s becomes SS), so size the output by asking first.
    auto run = [&] (std::u16string& out, UErrorCode& status) -> int32_t
    {
        auto* dest = out.empty() ? nullptr : reinterpret_cast<UChar*> (&out[0]);
        auto* src = reinterpret_cast<const UChar*> (s->text.data());
        auto capacity = (int32_t) out.size();
        auto length = (int32_t) s->text.size();
        switch (change)
        {
            case CaseChange::upper: return u_strToUpper (dest, capacity, src, length, "", &status);
            case CaseChange::lower: return u_strToLower (dest, capacity, src, length, "", &status);
            // The null iterator makes ICU use its own standard one to find where words start. The
            // rest of each word is put in lower case.
            case CaseChange::title: return u_strToTitle (dest, capacity, src, length, nullptr, "", &status);
        }
        return 0;
    };

    // Eight spare units let most texts succeed at the first try. Nine sharp s in upper case need
    // 18 units but get 17, so ICU reports an overflow together with the needed length, and the
    // second run has exactly that much.
    std::u16string out (s->text.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = run (out, status);
    if (status == U_BUFFER_OVERFLOW_ERROR)
    {
        out.assign ((size_t) needed, u'\0');
        // The status must be cleared before the second run, since ICU functions return at once
        // when handed a failure. After an exact fit the missing terminator is only a warning and
        // passes the check below.
        status = U_ZERO_ERROR;
        needed = run (out, status);
    }
    if (U_FAILURE (status))
        return;
    out.resize ((size_t) needed);
    s->text = std::move (out);
}
}

void CFStringCapitalize (CFMutableStringRef theString, CFLocaleRef) { changeCase (theString, CaseChange::title); }
void CFStringUppercase (CFMutableStringRef theString, CFLocaleRef)  { changeCase (theString, CaseChange::upper); }
void CFStringLowercase (CFMutableStringRef theString, CFLocaleRef)  { changeCase (theString, CaseChange::lower); }

//==============================================================================
// Data

__CFData::~__CFData()
{
    // Only memory taken over with CFDataCreateWithBytesNoCopy is freed here; owned cleans up after
    // itself. The buffer is released with std::free, so it must have come from malloc.
    if (external != nullptr && freeExternal)
        std::free (const_cast<UInt8*> (external));
}

// Copies the bytes, so the caller's buffer can go away afterwards. Null or a length of zero or
// less gives empty data rather than null.
CFDataRef CFDataCreate (CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    auto* d = new __CFData();
    if (bytes != nullptr && length > 0)
        d->owned.assign (bytes, bytes + length);
    return d;
}

// Keeps the pointer instead of copying, so the bytes must stay valid and unchanged for the life of
// the object. Any deallocator except kCFAllocatorNull, including the default null, hands the
// buffer over to be freed with std::free.
CFDataRef CFDataCreateWithBytesNoCopy (CFAllocatorRef, const UInt8* bytes, CFIndex length, CFAllocatorRef bytesDeallocator)
{
    auto* d = new __CFData();
    if (bytes != nullptr && length > 0)
    {
        d->external = bytes;
        d->externalLength = length;
        d->freeExternal = bytesDeallocator != kCFAllocatorNull;
    }
    else if (bytes != nullptr && bytesDeallocator != kCFAllocatorNull)
    {
        // With no usable length the object does not keep the pointer, so a buffer that was handed
        // over must be freed now; the destructor would not know of it.
        std::free (const_cast<UInt8*> (bytes));
    }
    return d;
}

CFMutableDataRef CFDataCreateMutable (CFAllocatorRef, CFIndex capacity)
{
    auto* d = new __CFData();
    if (capacity > 0)
        d->owned.reserve ((size_t) capacity);
    return d;
}

CFMutableDataRef CFDataCreateMutableCopy (CFAllocatorRef, CFIndex, CFDataRef theData)
{
    auto* d = new __CFData();
    if (isKind (theData, kindData) && theData->size() > 0)
        d->owned.assign (theData->bytes(), theData->bytes() + theData->size());
    return d;
}

// Works on any data object, since data has no flag for mutability as strings do. Growing the
// vector can move it, so a pointer from CFDataGetBytePtr is no longer valid after an append.
void CFDataAppendBytes (CFMutableDataRef theData, const UInt8* bytes, CFIndex length)
{
    if (! isKind (theData, kindData) || bytes == nullptr || length <= 0)
        return;
    if (theData->external != nullptr)
    {
        // Appending to no-copy data takes a private copy first.
        std::vector<UInt8> copy (theData->external, theData->external + theData->externalLength);
        if (theData->freeExternal)
            std::free (const_cast<UInt8*> (theData->external));
        // bytes() and size() prefer external while it is set, so it has to be cleared for the copy
        // in owned to become visible. The copy is taken before the old buffer is freed.
        theData->external = nullptr;
        theData->externalLength = 0;
        theData->owned = std::move (copy);
    }
    theData->owned.insert (theData->owned.end(), bytes, bytes + length);
}

CFIndex CFDataGetLength (CFDataRef theData)
{
    return isKind (theData, kindData) ? theData->size() : 0;
}

const UInt8* CFDataGetBytePtr (CFDataRef theData)
{
    return isKind (theData, kindData) ? theData->bytes() : nullptr;
}

//==============================================================================
// Numbers

namespace
{
// Reads through memcpy because the caller's pointer carries no promise of alignment for T. It must
// point to at least sizeof (T) bytes.
template <typename T>
T readAs (const void* p)
{
    T v;
    std::memcpy (&v, p, sizeof (T));
    return v;
}

// Stores the number as a T, held to T's range, and returns false if it had to be held or was NaN.
// The value is written in both cases: 300 read as SInt8 stores 127 and returns false. A dropped
// fraction does not count, so 2.7 stores 2 and returns true.
template <typename T>
Boolean writeInteger (const __CFNumber* n, void* valuePtr)
{
    using L = std::numeric_limits<T>;
    T out = 0;
    Boolean exact = true;
    if (n->isFloat)
    {
        const double d = n->d;
        // NaN fails every comparison and would fall through to the cast below, which is undefined
        // for it, so it is handled first.
        if (std::isnan (d))
        {
            out = 0;
            exact = false;
        }
        else if (d <= (double) L::min() - 1.0)
        {
            out = L::min();
            exact = false;
        }
        else if (d >= (double) L::max() + 1.0)
        {
            out = L::max();
            exact = false;
        }
        else
        {
            out = (T) d; // truncates toward zero
        }
    }
    else
    {
        if (n->i < (SInt64) L::min())      { out = L::min(); exact = false; }
        else if (n->i > (SInt64) L::max()) { out = L::max(); exact = false; }
        else                               out = (T) n->i;
    }
    std::memcpy (valuePtr, &out, sizeof (T));
    return exact;
}
}

// Widens every integer type to SInt64 and every float type to double, so the other calls deal with
// two forms only. The requested type is remembered in kind and affects what CFNumberGetType and
// CFNumberGetByteSize report, not the value.
CFNumberRef CFNumberCreate (CFAllocatorRef, CFNumberType theType, const void* valuePtr)
{
    if (valuePtr == nullptr)
        return nullptr;

    auto* n = new __CFNumber();
    n->kind = theType;
    switch (theType)
    {
        case kCFNumberSInt8Type:     n->i = readAs<SInt8> (valuePtr); break;
        case kCFNumberSInt16Type:    n->i = readAs<SInt16> (valuePtr); break;
        case kCFNumberSInt32Type:    n->i = readAs<SInt32> (valuePtr); break;
        case kCFNumberSInt64Type:    n->i = readAs<SInt64> (valuePtr); break;
        case kCFNumberCharType:      n->i = readAs<signed char> (valuePtr); break;
        case kCFNumberShortType:     n->i = readAs<short> (valuePtr); break;
        case kCFNumberIntType:       n->i = readAs<int> (valuePtr); break;
        case kCFNumberLongType:      n->i = readAs<long> (valuePtr); break;
        case kCFNumberLongLongType:  n->i = readAs<long long> (valuePtr); break;
        case kCFNumberCFIndexType:   n->i = readAs<CFIndex> (valuePtr); break;
        case kCFNumberNSIntegerType: n->i = readAs<long> (valuePtr); break;
        case kCFNumberFloat32Type:
        case kCFNumberFloatType:     n->isFloat = true; n->d = readAs<float> (valuePtr); break;
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
        case kCFNumberCGFloatType:   n->isFloat = true; n->d = readAs<double> (valuePtr); break;
        default:
            // n was already allocated when the type proved unknown, and nobody else refers to it
            // yet, so it is deleted directly.
            delete n;
            return nullptr;
    }
    return n;
}

CFNumberType CFNumberGetType (CFNumberRef number)
{
    // Null and objects of other kinds report SInt32, which also makes CFNumberGetByteSize answer 4
    // for them.
    return isKind (number, kindNumber) ? number->kind : kCFNumberSInt32Type;
}

CFIndex CFNumberGetByteSize (CFNumberRef number)
{
    switch (CFNumberGetType (number))
    {
        case kCFNumberSInt8Type:
        case kCFNumberCharType:      return 1;
        case kCFNumberSInt16Type:
        case kCFNumberShortType:     return 2;
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
        case kCFNumberFloat32Type:
        case kCFNumberFloatType:     return 4;
        default:                     return 8;
    }
}

Boolean CFNumberIsFloatType (CFNumberRef number)
{
    return isKind (number, kindNumber) && number->isFloat;
}

// theType decides how many bytes are written to valuePtr, whatever type the number was created
// with. For an object that is not a number, or an unknown type, nothing is written at all; in the
// other cases a value is stored even when the result is false.
Boolean CFNumberGetValue (CFNumberRef number, CFNumberType theType, void* valuePtr)
{
    if (! isKind (number, kindNumber) || valuePtr == nullptr)
        return false;

    switch (theType)
    {
        case kCFNumberSInt8Type:     return writeInteger<SInt8> (number, valuePtr);
        case kCFNumberSInt16Type:    return writeInteger<SInt16> (number, valuePtr);
        case kCFNumberSInt32Type:    return writeInteger<SInt32> (number, valuePtr);
        case kCFNumberSInt64Type:    return writeInteger<SInt64> (number, valuePtr);
        case kCFNumberCharType:      return writeInteger<signed char> (number, valuePtr);
        case kCFNumberShortType:     return writeInteger<short> (number, valuePtr);
        case kCFNumberIntType:       return writeInteger<int> (number, valuePtr);
        case kCFNumberLongType:      return writeInteger<long> (number, valuePtr);
        case kCFNumberLongLongType:  return writeInteger<long long> (number, valuePtr);
        case kCFNumberCFIndexType:   return writeInteger<CFIndex> (number, valuePtr);
        case kCFNumberNSIntegerType: return writeInteger<long> (number, valuePtr);
        case kCFNumberFloat32Type:
        case kCFNumberFloatType:
        {
            const double d = numberAsDouble (number);
            const float f = (float) d;
            std::memcpy (valuePtr, &f, sizeof (f));
            // Only an overflow counts as failure: 1e300 becomes infinity as a float and returns
            // false, while an infinity that was already stored returns true. Rounding, as with
            // 0.1, is not reported.
            return ! (std::isinf (f) && ! std::isinf (d));
        }
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
        case kCFNumberCGFloatType:
        {
            const double d = numberAsDouble (number);
            std::memcpy (valuePtr, &d, sizeof (d));
            return true;
        }
        default:
            return false;
    }
}

CFComparisonResult CFNumberCompare (CFNumberRef a, CFNumberRef b, void*)
{
    if (! isKind (a, kindNumber) || ! isKind (b, kindNumber))
        return kCFCompareEqualTo;

    // Two integers are compared as integers, because large ones lose digits as doubles:
    // 9007199254740993 and 9007199254740992 would come out equal. Only a pair with a float in it
    // takes the route through double.
    if (! a->isFloat && ! b->isFloat)
        return a->i < b->i ? kCFCompareLessThan : (a->i > b->i ? kCFCompareGreaterThan : kCFCompareEqualTo);

    const double x = numberAsDouble (a);
    const double y = numberAsDouble (b);
    return x < y ? kCFCompareLessThan : (x > y ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

//==============================================================================
// Booleans

Boolean CFBooleanGetValue (CFBooleanRef boolean)
{
    // Gives false for null and for objects of other kinds, including numbers, so a stored number 1
    // does not read as true here.
    return isKind (boolean, kindBoolean) && boolean->value;
}

//==============================================================================
// Arrays

namespace
{
// These adapt the public calls to the signatures of the callback tables. The containers below do
// not call through the tables: they retain, release, compare and hash with the CF functions
// directly, whatever table is passed.
const void* retainCallBack (CFAllocatorRef, const void* value) { return CFRetain (value); }
void releaseCallBack (CFAllocatorRef, const void* value)       { CFRelease (value); }
CFStringRef describeCallBack (const void* value)               { return CFCopyDescription (value); }
Boolean equalCallBack (const void* a, const void* b)           { return CFEqual (a, b); }
CFHashCode hashCallBack (const void* value)                    { return CFHash (value); }

// Checks only the kind, as arrays carry no flag for mutability. An array made by CFArrayCreate can
// be changed through these calls if it is passed as a mutable reference.
__CFArray* mutableArray (CFMutableArrayRef a) { return isKind (a, kindArray) ? a : nullptr; }
}

const CFArrayCallBacks kCFTypeArrayCallBacks = { 0, retainCallBack, releaseCallBack, describeCallBack, equalCallBack };

// Each slot holds one reference taken when the item was added, and all are given back here.
__CFArray::~__CFArray()
{
    for (auto item : items)
        CFRelease (item);
}

// Null values are skipped, so {a, null, b} gives a count of 2 with b at index 1. All the array
// calls keep nulls out, which lets a null from CFArrayGetValueAtIndex mean only that there is no
// such item.
CFArrayRef CFArrayCreate (CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks*)
{
    auto* a = new __CFArray();
    for (CFIndex i = 0; values != nullptr && i < numValues; ++i)
        if (values[i] != nullptr)
            a->items.push_back (CFRetain (values[i]));
    return a;
}

CFArrayRef CFArrayCreateCopy (CFAllocatorRef alloc, CFArrayRef theArray)
{
    // Always makes a new array, even though CFStringCreateCopy may return the original, because
    // nothing marks an array as unchangeable. The copy is shallow: both arrays refer to the same
    // items.
    return CFArrayCreateMutableCopy (alloc, 0, theArray);
}

CFMutableArrayRef CFArrayCreateMutable (CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks*)
{
    auto* a = new __CFArray();
    // The capacity only reserves memory and sets no limit; the array starts with a count of 0.
    if (capacity > 0)
        a->items.reserve ((size_t) capacity);
    return a;
}

CFMutableArrayRef CFArrayCreateMutableCopy (CFAllocatorRef, CFIndex, CFArrayRef theArray)
{
    auto* a = new __CFArray();
    if (isKind (theArray, kindArray))
        for (auto item : theArray->items)
            a->items.push_back (CFRetain (item));
    return a;
}

CFIndex CFArrayGetCount (CFArrayRef theArray)
{
    return isKind (theArray, kindArray) ? (CFIndex) theArray->items.size() : 0;
}

// Returns a borrowed pointer, which stays valid while the array holds the item or the caller
// retains it. Null, another kind or an index out of range gives null.
const void* CFArrayGetValueAtIndex (CFArrayRef theArray, CFIndex idx)
{
    if (! isKind (theArray, kindArray) || idx < 0 || (size_t) idx >= theArray->items.size())
        return nullptr;
    return theArray->items[(size_t) idx];
}

// Writes range.length pointers, which values must have room for. Positions outside the array are
// set to null, and nothing is retained.
void CFArrayGetValues (CFArrayRef theArray, CFRange range, const void** values)
{
    if (values == nullptr)
        return;
    for (CFIndex i = 0; i < range.length; ++i)
        values[i] = CFArrayGetValueAtIndex (theArray, range.location + i);
}

CFIndex CFArrayGetFirstIndexOfValue (CFArrayRef theArray, CFRange range, const void* value)
{
    // Stops at the shorter of the range and the real count, so a range that reaches past the end
    // is fine. Items are matched by CFEqual, not by address, so another string with the same text
    // is found.
    for (CFIndex i = range.location; i < range.location + range.length && i < CFArrayGetCount (theArray); ++i)
        if (CFEqual (CFArrayGetValueAtIndex (theArray, i), value))
            return i;
    return kCFNotFound;
}

Boolean CFArrayContainsValue (CFArrayRef theArray, CFRange range, const void* value)
{
    return CFArrayGetFirstIndexOfValue (theArray, range, value) != kCFNotFound;
}

void CFArrayAppendValue (CFMutableArrayRef theArray, const void* value)
{
    if (auto* a = mutableArray (theArray))
        if (value != nullptr)
            a->items.push_back (CFRetain (value));
}

void CFArrayInsertValueAtIndex (CFMutableArrayRef theArray, CFIndex idx, const void* value)
{
    auto* a = mutableArray (theArray);
    // An index equal to the count is allowed and appends. Anything beyond is ignored, so the array
    // never gets gaps.
    if (a == nullptr || value == nullptr || idx < 0 || (size_t) idx > a->items.size())
        return;
    a->items.insert (a->items.begin() + idx, CFRetain (value));
}

void CFArraySetValueAtIndex (CFMutableArrayRef theArray, CFIndex idx, const void* value)
{
    auto* a = mutableArray (theArray);
    if (a == nullptr || value == nullptr || idx < 0 || (size_t) idx > a->items.size())
        return;
    if ((size_t) idx == a->items.size())
    {
        a->items.push_back (CFRetain (value));
        return;
    }
    // The new value is retained before the old one is released. If both are the same object and
    // the array holds its only reference, the other order would destroy it before it is stored
    // again.
    CFRetain (value);
    CFRelease (a->items[(size_t) idx]);
    a->items[(size_t) idx] = value;
}

void CFArrayRemoveValueAtIndex (CFMutableArrayRef theArray, CFIndex idx)
{
    auto* a = mutableArray (theArray);
    if (a == nullptr || idx < 0 || (size_t) idx >= a->items.size())
        return;
    CFRelease (a->items[(size_t) idx]);
    a->items.erase (a->items.begin() + idx);
}

void CFArrayRemoveAllValues (CFMutableArrayRef theArray)
{
    if (auto* a = mutableArray (theArray))
    {
        for (auto item : a->items)
            CFRelease (item);
        a->items.clear();
    }
}

void CFArrayAppendArray (CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange)
{
    if (mutableArray (theArray) == nullptr || ! isKind (otherArray, kindArray))
        return;
    // Copy first: otherArray may be theArray itself.
    std::vector<CFTypeRef> items;
    for (CFIndex i = 0; i < otherRange.length; ++i)
        if (auto v = CFArrayGetValueAtIndex (otherArray, otherRange.location + i))
            items.push_back (v);
    // The collected pointers carry no references of their own. They stay valid because the loop
    // only adds to theArray, so the original slots keep holding the items; each append then takes
    // its own reference.
    for (auto v : items)
        CFArrayAppendValue (theArray, v);
}

//==============================================================================
// Dictionaries

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = { 0, retainCallBack, releaseCallBack, describeCallBack,
                                                                 equalCallBack, hashCallBack };
// The functions equal those of the table above; what counts is the address.
// CFDictionaryCreateMutable compares the pointer to decide whether string keys are copied, so a
// copy of this struct is not recognised and its keys would only be retained.
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = { 0, retainCallBack, releaseCallBack, describeCallBack,
                                                                       equalCallBack, hashCallBack };
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = { 0, retainCallBack, releaseCallBack, describeCallBack,
                                                                     equalCallBack };

namespace
{
__CFDictionary* mutableDictionary (CFMutableDictionaryRef d) { return isKind (d, kindDictionary) ? d : nullptr; }

// Returns the key with one reference that belongs to the dictionary, on either path. For an
// immutable string the copy is only a retain, so copying costs something just for mutable ones.
CFTypeRef storedKey (const __CFDictionary* d, CFTypeRef key)
{
    // A mutable string used as a key could change under the dictionary, so string keys are copied.
    if (d->copyStringKeys && isKind (key, kindString))
        return CFStringCreateCopy (nullptr, static_cast<CFStringRef> (key));
    return CFRetain (key);
}

// The key must not be present yet. With a key already there, emplace would leave the index as it
// was while entries still grew, and the two would no longer match. Callers look the key up first
// or copy from a dictionary whose keys are distinct.
void addEntry (__CFDictionary* d, CFTypeRef key, CFTypeRef value)
{
    CFTypeRef k = storedKey (d, key);
    d->entries.emplace_back (k, CFRetain (value));
    // The index refers to the stored key, not the caller's, because its pointer must live as long
    // as the entry. The position is taken after the push: the first entry gets 0. The index holds
    // no reference of its own.
    d->index.emplace (k, d->entries.size() - 1);
}

// Keeps the stored key and its place in the order and swaps only the value. Retaining first covers
// the case where the old and new values are the same object.
void replaceEntry (__CFDictionary* d, size_t position, CFTypeRef value)
{
    CFRetain (value);
    CFRelease (d->entries[position].second);
    d->entries[position].second = value;
}

__CFDictionary* copyDictionary (CFDictionaryRef source)
{
    auto* d = new __CFDictionary();
    if (isKind (source, kindDictionary))
    {
        // Must be set before the first addEntry, since storedKey reads it; the copy then treats
        // keys added later just as the source does.
        d->copyStringKeys = source->copyStringKeys;
        d->entries.reserve (source->entries.size());
        // Goes through entries rather than the index, so the copy keeps the insertion order. A
        // source that is null or of another kind leaves the new dictionary empty.
        for (auto& e : source->entries)
            addEntry (d, e.first, e.second);
    }
    return d;
}
}

__CFDictionary::~__CFDictionary()
{
    // The index holds bare pointers to the same keys, so it is emptied while they are still alive.
    index.clear();
    for (auto& e : entries)
    {
        CFRelease (e.first);
        CFRelease (e.second);
    }
}

CFDictionaryRef CFDictionaryCreate (CFAllocatorRef alloc, const void** keys, const void** values, CFIndex numValues,
                                    const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks)
{
    auto* d = CFDictionaryCreateMutable (alloc, numValues, keyCallBacks, valueCallBacks);
    // Pairs with a null key or value are skipped by CFDictionarySetValue. For a repeated key the
    // last value wins at the first one's position: a=1, b=2, a=3 gives a=3, b=2.
    for (CFIndex i = 0; keys != nullptr && values != nullptr && i < numValues; ++i)
        CFDictionarySetValue (d, keys[i], values[i]);
    return d;
}

CFDictionaryRef CFDictionaryCreateCopy (CFAllocatorRef, CFDictionaryRef theDict)
{
    return copyDictionary (theDict);
}

CFMutableDictionaryRef CFDictionaryCreateMutable (CFAllocatorRef, CFIndex capacity, const CFDictionaryKeyCallBacks* keyCallBacks,
                                                  const CFDictionaryValueCallBacks*)
{
    auto* d = new __CFDictionary();
    // Decided once, at creation. Any other table, and null too, makes the dictionary retain string
    // keys without copying them, so such keys must not change while they are stored.
    d->copyStringKeys = keyCallBacks == &kCFCopyStringDictionaryKeyCallBacks;
    if (capacity > 0)
    {
        d->entries.reserve ((size_t) capacity);
        d->index.reserve ((size_t) capacity);
    }
    return d;
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy (CFAllocatorRef, CFIndex, CFDictionaryRef theDict)
{
    return copyDictionary (theDict);
}

CFIndex CFDictionaryGetCount (CFDictionaryRef theDict)
{
    return isKind (theDict, kindDictionary) ? (CFIndex) theDict->entries.size() : 0;
}

// Finds the key by value through CFHash and CFEqual, then follows the position into entries. The
// result is borrowed. Since the calls that add entries refuse null values, null always means the
// key is absent, and the two calls below rely on this.
const void* CFDictionaryGetValue (CFDictionaryRef theDict, const void* key)
{
    if (! isKind (theDict, kindDictionary) || key == nullptr)
        return nullptr;
    auto found = theDict->index.find (key);
    return found != theDict->index.end() ? theDict->entries[found->second].second : nullptr;
}

Boolean CFDictionaryGetValueIfPresent (CFDictionaryRef theDict, const void* key, const void** value)
{
    const void* v = CFDictionaryGetValue (theDict, key);
    // The output is written on a miss as well, as null, so an earlier value in the caller's
    // variable does not survive.
    if (value != nullptr)
        *value = v;
    return v != nullptr;
}

Boolean CFDictionaryContainsKey (CFDictionaryRef theDict, const void* key)
{
    return CFDictionaryGetValue (theDict, key) != nullptr;
}

// Either array may be null if it is not wanted; the others need room for CFDictionaryGetCount
// pointers. Keys and values with the same index belong together, in insertion order, and nothing
// is retained.
void CFDictionaryGetKeysAndValues (CFDictionaryRef theDict, const void** keys, const void** values)
{
    if (! isKind (theDict, kindDictionary))
        return;
    size_t i = 0;
    for (auto& e : theDict->entries)
    {
        if (keys != nullptr)
            keys[i] = e.first;
        if (values != nullptr)
            values[i] = e.second;
        ++i;
    }
}

void CFDictionaryApplyFunction (CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context)
{
    if (! isKind (theDict, kindDictionary) || applier == nullptr)
        return;
    // A snapshot keeps the walk safe when the applier changes other dictionaries.
    auto entries = theDict->entries;
    for (auto& e : entries)
        applier (e.first, e.second, context);
}

// Adds only: if the key is present, the existing value stays. CFDictionaryReplaceValue is the
// opposite and acts only on a key that exists, while CFDictionarySetValue does whichever applies.
void CFDictionaryAddValue (CFMutableDictionaryRef theDict, const void* key, const void* value)
{
    auto* d = mutableDictionary (theDict);
    if (d == nullptr || key == nullptr || value == nullptr || d->index.count (key) != 0)
        return;
    addEntry (d, key, value);
}

void CFDictionaryReplaceValue (CFMutableDictionaryRef theDict, const void* key, const void* value)
{
    auto* d = mutableDictionary (theDict);
    if (d == nullptr || key == nullptr || value == nullptr)
        return;
    auto found = d->index.find (key);
    if (found != d->index.end())
        replaceEntry (d, found->second, value);
}

void CFDictionarySetValue (CFMutableDictionaryRef theDict, const void* key, const void* value)
{
    auto* d = mutableDictionary (theDict);
    if (d == nullptr || key == nullptr || value == nullptr)
        return;
    auto found = d->index.find (key);
    if (found != d->index.end())
        replaceEntry (d, found->second, value);
    else
        addEntry (d, key, value);
}

void CFDictionaryRemoveValue (CFMutableDictionaryRef theDict, const void* key)
{
    auto* d = mutableDictionary (theDict);
    if (d == nullptr || key == nullptr)
        return;
    auto found = d->index.find (key);
    if (found == d->index.end())
        return;

    const size_t position = found->second;
    // Keeps the two pointers past the erase, so their references can be given back at the end. The
    // position was copied out above because found is no longer valid once the index entry is
    // erased.
    auto entry = d->entries[position];
    d->index.erase (found);
    d->entries.erase (d->entries.begin() + (std::ptrdiff_t) position);
    // Everything behind the gap has moved down one place, so its index entries must follow.
    // Removing b from a, b, c erases position 1 and turns c's 2 into 1. Removal thus takes time in
    // proportion to the size of the dictionary, which is the price of keeping the order.
    for (auto& slot : d->index)
        if (slot.second > position)
            --slot.second;

    // Released last, when neither entries nor index refers to them: erasing from the index may
    // still hash or compare the stored key. The key argument may also be the stored key itself,
    // and it is not used after this point.
    CFRelease (entry.first);
    CFRelease (entry.second);
}

void CFDictionaryRemoveAllValues (CFMutableDictionaryRef theDict)
{
    if (auto* d = mutableDictionary (theDict))
    {
        // Takes the entries out first and empties the dictionary, then releases, so the index
        // never holds a key that is already gone. The clear() is needed because a moved-from
        // vector is not guaranteed to be empty.
        auto entries = std::move (d->entries);
        d->entries.clear();
        d->index.clear();
        for (auto& e : entries)
        {
            CFRelease (e.first);
            CFRelease (e.second);
        }
    }
}
