// Conversions of a whole record: Lua, juce::var, JSON-like text, string pairs and debug output.
#include "foundation/values/QLCFDictionary.h"

#include "foundation/util/QLHelpers.h"
#include "foundation/values/QLCFConversionSupport.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFLuaConversion.h"
#include "foundation/values/QLCFAssert.h"
#include "foundation/values/QLCFString.h"

#include <boost/lexical_cast.hpp>

#include <cmath>

namespace
{
// Recursive worker of toVar. A void result means "leave out": the record and array branches drop
// void children, so nulls, empty strings and empty data vanish at any depth, while an empty nested
// record or array stays as an empty object or array.
juce::var toVarValue (CFTypeRef value)
{
    if (value == nullptr)
        return {};

    const CFTypeID kind = CFGetTypeID (value);

    if (kind == CFStringGetTypeID())
    {
        auto text = stringFromCFString ((CFStringRef) value);
        return text.isEmpty() ? juce::var() : juce::var (text);
    }
    if (kind == CFDataGetTypeID())
    {
        const CFIndex length = CFDataGetLength ((CFDataRef) value);
        if (length < 1)
            return {};
        return base64Encode (CFDataGetBytePtr ((CFDataRef) value), (size_t) length);
    }
    if (kind == CFNumberGetTypeID())
    {
        // A whole number is given as one, also when it is stored as a real number (the library's
        // EntryDate holds whole seconds in a real column): JSON has one kind of number, and its
        // readers expect "Channels": 2 and "EntryDate": 820338378, not 2.0 and 8.20338378e8.
        const auto number = (CFNumberRef) value;
        if (CFNumberIsFloatType (number))
        {
            double real = 0;
            CFNumberGetValue (number, kCFNumberDoubleType, &real);
            // The finite test comes first because casting NaN or infinity to an integer is
            // undefined. The bound is 2^53, up to which a double holds whole numbers exactly:
            // 820338378.0 becomes the integer 820338378, while 2.5 and 1e300 stay real.
            const bool exactlyWhole = std::isfinite (real) && real == std::floor (real) && std::abs (real) <= 9007199254740992.0;
            return exactlyWhole ? juce::var ((juce::int64) real) : juce::var (real);
        }
        long long whole = 0;
        CFNumberGetValue (number, kCFNumberLongLongType, &whole);
        // A number of the char kind is taken as a truth value, so a stored 1 comes out as true
        // rather than 1.
        if (CFNumberGetType (number) == kCFNumberCharType)
            return whole != 0;
        return (juce::int64) whole;
    }
    if (kind == CFDateGetTypeID())
        return QLCFDate ((CFDateRef) value).format (false);
    if (kind == CFBooleanGetTypeID())
        return (bool) CFBooleanGetValue ((CFBooleanRef) value);
    if (kind == CFDictionaryGetTypeID())
    {
        auto* object = new juce::DynamicObject();
        // The var takes a counted reference at once, so the object is already owned while the
        // recursion below fills it.
        juce::var result (object);
        for (auto& key : qlcfconv::keysOf ((CFDictionaryRef) value))
        {
            auto converted = toVarValue (qlcfconv::valueOf ((CFDictionaryRef) value, key));
            if (! converted.isVoid())
                object->setProperty (key, converted);
        }
        return result;
    }
    if (kind == CFArrayGetTypeID())
    {
        juce::var result { juce::Array<juce::var>() };
        const CFIndex count = CFArrayGetCount ((CFArrayRef) value);
        for (CFIndex i = 0; i < count; ++i)
        {
            auto converted = toVarValue (CFArrayGetValueAtIndex ((CFArrayRef) value, i));
            // Leaving an element out moves the later ones down: [1, null, 3] becomes [1, 3].
            if (! converted.isVoid())
                result.append (converted);
        }
        return result;
    }
    return {};   // null and kinds without a var form
}

//==============================================================================
juce::String escapedText (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8() + 8);
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        // The slash is escaped too, so a/b is written a\/b. A character without a case here,
        // including the remaining control characters, is copied unchanged.
        switch (c)
        {
            case '\\': out << "\\\\"; break;
            case '"':  out << "\\\""; break;
            case '/':  out << "\\/"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\v': out << "\\v"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:   out += c; break;
        }
    }
    return out;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + escapedText (text) + "\"";
}

// Second mark for "nothing to show", next to the empty string: data gives it when its bytes are
// not wanted, and the record and array branches compare against it to leave the entry out.
const char* const emptyQuotes = "\"\"";

// Recursive worker of toText. The two flags are handed down unchanged, so they hold for the whole
// tree.
juce::String toTextValue (CFTypeRef value, bool keepEmptyStrings, bool includeData)
{
    if (value == nullptr)
        return {};

    const CFTypeID kind = CFGetTypeID (value);

    if (kind == CFDictionaryGetTypeID())
    {
        juce::String out ("{");
        bool any = false;
        for (auto& key : qlcfconv::keysOf ((CFDictionaryRef) value))
        {
            // The stripped name is only for the tests and the output; the lookup below needs the
            // original key. "Track No" is written as "TrackNo", and " _id" is skipped because the
            // underscore is looked for after the blanks are gone.
            const auto name = key.removeCharacters (" ");
            if (name.isEmpty() || name.startsWithChar ('_'))
                continue;
            const auto text = toTextValue (qlcfconv::valueOf ((CFDictionaryRef) value, key), keepEmptyStrings, includeData);
            // An empty nested record gives "{}", which is neither of these, so its key is still
            // written.
            if (text.isEmpty() || text == emptyQuotes)
                continue;
            if (any)
                out << ",";
            out << "\"" << name << "\" : " << text;
            any = true;
        }
        return out + "}";
    }
    if (kind == CFStringGetTypeID())
    {
        const auto text = stringFromCFString ((CFStringRef) value);
        if (text.isEmpty() && ! keepEmptyStrings)
            return {};
        return quoted (qlcfconv::withoutDroppedControls (text));
    }
    if (kind == CFDataGetTypeID())
    {
        const CFIndex length = CFDataGetLength ((CFDataRef) value);
        if (includeData && length > 0)
            return quoted (base64Encode (CFDataGetBytePtr ((CFDataRef) value), (size_t) length));
        return emptyQuotes;
    }
    if (kind == CFNumberGetTypeID())
    {
        const auto type = CFNumberGetType ((CFNumberRef) value);
        // Written straight from the integer, because a double cannot hold every 64-bit value:
        // 9007199254740993 would come out as 9007199254740992. Narrower integers fit a double
        // exactly and may take the path below.
        if (type == kCFNumberLongLongType || type == kCFNumberSInt64Type)
        {
            long long whole = 0;
            CFNumberGetValue ((CFNumberRef) value, kCFNumberLongLongType, &whole);
            return juce::String ((juce::int64) whole);
        }
        double number = 0;
        CFNumberGetValue ((CFNumberRef) value, kCFNumberDoubleType, &number);
        return juce::String (boost::lexical_cast<std::string> (number));
    }
    if (kind == CFDateGetTypeID())
        return quoted (QLCFDate ((CFDateRef) value).format (false));
    if (kind == CFArrayGetTypeID())
    {
        juce::String out ("[");
        const CFIndex count = CFArrayGetCount ((CFArrayRef) value);
        for (CFIndex i = 0; i < count; ++i)
        {
            const auto text = toTextValue (CFArrayGetValueAtIndex ((CFArrayRef) value, i), keepEmptyStrings, includeData);
            if (text == emptyQuotes)
                continue;
            if (out.length() > 1)
                out << ",";
            out << text;
        }
        return out + "]";
    }
    if (kind == CFBooleanGetTypeID())
        return CFBooleanGetValue ((CFBooleanRef) value) ? "true" : "false";
    if (kind != CFNullGetTypeID())
        QL_DEBUG_ASSERT_FALSE;
    return {};
}
}

//==============================================================================
// A table of array shape gives an array: the record holds it all the same (the runtime answers
// it as an empty dictionary), so pushing the record back to Lua still gives the array.
QLCFDictionary::QLCFDictionary (lua_State* L)
    : QLCFDictionary (static_cast<CFDictionaryRef> (cfValueFromLua (L)))
{
    QL_DEBUG_ASSERT (CFGetTypeID (dictionary) == CFDictionaryGetTypeID());
}

// Nulls go over as nil, and setting a Lua field to nil stores nothing, so keys holding null are
// missing from the resulting table. A wrapper without a dictionary returns false and leaves the
// stack as it was, so check the result before popping.
bool QLCFDictionary::pushToLua (lua_State* L, bool keepEmptyStrings) const
{
    return pushCFValueToLua (dictionary, L, keepEmptyStrings, true);
}

juce::var QLCFDictionary::toVar() const
{
    return toVarValue (dictionary);
}

// Converts one entry, by other rules than toVar: data becomes its text or hex instead of base64,
// and empty strings are kept. Only an absent key, an array or a record gives the default.
juce::var QLCFDictionary::getVar (const juce::String& key, const juce::var& defaultValue) const
{
    CFTypeRef value = getValue (key);
    if (value == nullptr)
        return defaultValue;

    const CFTypeID kind = CFGetTypeID (value);
    if (kind == CFStringGetTypeID() || kind == CFDataGetTypeID() || kind == CFDateGetTypeID())
        return getString (key, {}, true);
    if (kind == CFNumberGetTypeID())
    {
        // Real numbers stay real here even when whole: 2.0 is returned as a double, where toVar
        // gives the integer 2.
        if (qlcfconv::isFloatKind ((CFNumberRef) value))
            return getDouble (key, 0.0);
        // Gives the integer 1 or 0 for a stored truth value, where toVar gives a boolean.
        if (CFNumberGetType ((CFNumberRef) value) == kCFNumberCharType)
            return getInt (key, 0);
        return (juce::int64) getInt64 (key);
    }
    if (kind == CFBooleanGetTypeID())
        return (bool) CFBooleanGetValue ((CFBooleanRef) value);
    // A stored null gives a void var, not the default. A wrapper without a dictionary ends here
    // too, since getValue answers kCFNull for it.
    if (kind == CFNullGetTypeID())
        return {};

    QL_DEBUG_ASSERT_FALSE;
    return defaultValue;
}

juce::String QLCFDictionary::toText() const
{
    // No dictionary gives an empty text, while a dictionary without entries gives "{}".
    if (dictionary == nullptr)
        return {};
    return toTextValue (dictionary, false, false);
}

juce::StringPairArray QLCFDictionary::toStringPairArray() const
{
    // The true makes keys compare without regard to case, so "Title" and "title" share one pair,
    // which keeps the value set last.
    juce::StringPairArray pairs (true);
    if (dictionary == nullptr)
        return pairs;

    const CFIndex count = CFDictionaryGetCount (dictionary);
    std::vector<const void*> keys ((size_t) count);
    // The keys are lent by the dictionary and must not be released here.
    CFDictionaryGetKeysAndValues (dictionary, keys.data(), nullptr);
    for (auto* key : keys)
    {
        const auto name = stringFromCFString ((CFStringRef) key);
        const auto text = getString (name, {});
        // getString answers arrays and records with the empty default, so they are left out
        // together with nulls and empty strings.
        if (text.isNotEmpty())
            pairs.set (name, text);
    }
    return pairs;
}

void QLCFDictionary::dump() const
{
    // The "Picture" value is never converted, which keeps the image bytes from being printed as
    // one huge hex line.
    for (auto& key : getAllKeys())
        juce::Logger::outputDebugString (key.paddedRight (' ', 32) + " = "
                                         + (key == "Picture" ? juce::String ("has artwork") : getString (key, {})));
}
