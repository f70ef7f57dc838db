/*
 * Wraps one Core Foundation dictionary as a record keyed by text, with typed getters and setters
 * over it. Reads go through getValue, which hands back a borrowed object that each getter then
 * tests by its runtime type and converts, or answers with a default. Typed setters turn their
 * argument into a runtime object and pass it to setValue, which lets the dictionary retain it. A
 * wrapper may hold no dictionary: it then answers each key as null and ignores writes. Key texts
 * become runtime strings through a name table shared by all threads, with a lock-free copy per
 * thread.
 */
#include "foundation/values/QLCFDictionary.h"
#include "foundation/text/QLUTF8Text.h"
#include "foundation/values/QLCFAssert.h"
#include "foundation/values/QLCFRetain.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFNumber.h"
#include "foundation/values/QLCFString.h"


#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
// The key callbacks copy each key and the value callbacks retain each value, so a caller may
// release its own references once an entry is added. Capacity 0 sets no limit on growth.
CFMutableDictionaryRef makeDictionary()
{
    return CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks);
}

/** The names records are keyed by are few and asked for constantly, on every thread: each is
    made once for the whole process, as a constant string (which counting references passes
    over), and each thread finds the ones it has used without a lock. Past the bound, and for a
    long name, the runtime form is made for the one lookup: a file's own field names must not
    fill the table. */
CFStringRef keptKeyNamed (const juce::String& text)
{
    constexpr size_t longestKept = 64;
    constexpr size_t namesKept = 4096;
    // The view points into the caller's text, so it serves for searching only; whatever is kept
    // needs its own copy. The length limit counts UTF-8 bytes, not characters: 64 ASCII letters
    // fit, while 33 two-byte letters (66 bytes) do not.
    const std::string_view name (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (name.empty() || name.size() > longestKept)
        return nullptr;

    struct Names
    {
        // A deque keeps its elements in place when it grows at the end. In a vector, growth would
        // move the strings and leave the map's views, and the pointers taken from c_str(),
        // dangling.
        std::deque<std::string> spelled;   // the views below point into these
        std::unordered_map<std::string_view, CFStringRef> strings;
    };
    // Filled only with names the shared table has accepted, so it is held to the same bound. Its
    // strings are borrowed from that table and need no release when the thread ends.
    thread_local Names known;
    if (const auto found = known.strings.find (name); found != known.strings.end())
        return found->second;

    // Taken when this thread has not met the name before. Once the table is full, a short name
    // that is not in it takes the lock on each lookup, since nothing is remembered for it.
    static std::mutex lock;
    static Names& process = *new Names();   // outlives every thread that asks
    CFStringRef kept = nullptr;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (const auto found = process.strings.find (name); found != process.strings.end())
            kept = found->second;
        else if (process.strings.size() < namesKept)
        {
            // The copy must be stored first: both the constant string and the map's view are made
            // from it, not from the caller's text. A name takes its place when it is first asked
            // for, even if no record has such a key.
            process.spelled.emplace_back (name);
            kept = __CFStringMakeConstantString (process.spelled.back().c_str());
            process.strings.emplace (process.spelled.back(), kept);
        }
    }
    if (kept != nullptr)
    {
        known.spelled.emplace_back (name);
        known.strings.emplace (known.spelled.back(), kept);
    }
    // Null when the table is full and the name is not in it; Key then makes a string of its own.
    return kept;
}

/** Holds the runtime form of a key for one lookup. */
struct Key
{
    // The order of the members matters: string is declared before owned, so it is already set when
    // owned is worked out from it. owned records that no kept string was found, before the body
    // replaces the null.
    explicit Key (const juce::String& text) : string (keptKeyNamed (text)), owned (string == nullptr)
    {
        if (owned)
            string = createCFString (text);
    }
    // Kept strings belong to the whole process, so only one made for this lookup is released.
    ~Key()
    {
        if (owned)
            CFRelease (string);
    }
    // A copy would release the same owned string a second time.
    Key (const Key&) = delete;
    Key& operator= (const Key&) = delete;
    CFStringRef string;
    const bool owned;
};

bool isType (CFTypeRef value, CFTypeID type)
{
    // The null test comes first because CFGetTypeID needs a real object; getters can therefore
    // pass the result for an absent key straight in.
    return value != nullptr && CFGetTypeID (value) == type;
}

bool isFloatingKind (CFNumberRef number)
{
    const CFNumberType kind = CFNumberGetType (number);
    return kind == kCFNumberFloatType || kind == kCFNumberDoubleType;
}

juce::String textOfData (CFDataRef data, bool binaryAsHex)
{
    const auto* bytes = reinterpret_cast<const char*> (CFDataGetBytePtr (data));
    const size_t size = (size_t) CFDataGetLength (data);
    if (size == 0)
        return {};

    // The bytes are taken as text only when they are clean UTF-8 that fills the whole block:
    // a zero byte inside (binary data, or a C string with its terminator) makes them binary.
    size_t textLength = 0;
    // Stops at the first zero byte or at the end. The four bytes 61 62 63 00 give textLength 3 and
    // size 4, so the size test below fails: the result is "61626300" with binaryAsHex and "abc"
    // without it.
    while (textLength < size && bytes[textLength] != 0)
        ++textLength;

    if (QLUTF8Text::isValid (bytes, (int) textLength))
    {
        juce::String text = QLUTF8Text::toString (bytes, (int) textLength);
        if (text.getNumBytesAsUTF8() == size)
            return text;
    }

    if (binaryAsHex)
        return juce::String::toHexString (bytes, (int) size, 0);

    // Decoded anyway, with U+FFFD for what is not UTF-8.
    return QLUTF8Text::toString (bytes, (int) textLength);
}
}

//==============================================================================
QLCFDictionary::QLCFDictionary() : dictionary (makeDictionary()) {}

// A copy of a wrapper holding nothing holds nothing too, so it keeps answering every key as null.
QLCFDictionary::QLCFDictionary (const QLCFDictionary& other)
    : dictionary (other.dictionary != nullptr ? CFDictionaryCreateMutableCopy (kCFAllocatorDefault, 0, other.dictionary)
                                              : nullptr)
{
}

QLCFDictionary& QLCFDictionary::operator= (const QLCFDictionary& other)
{
    if (this != &other)
    {
        // The copy is shallow: it has its own set of entries but shares the value objects, so
        // adding or removing keys in one record does not show in the other, while a nested mutable
        // object is common to both.
        CFMutableDictionaryRef copy = other.dictionary != nullptr
                                          ? CFDictionaryCreateMutableCopy (kCFAllocatorDefault, 0, other.dictionary)
                                          : nullptr;
        qlcfRelease (dictionary);
        dictionary = copy;
    }
    return *this;
}

// Starts from the empty record of the default constructor, because the setters need a dictionary
// to write to.
QLCFDictionary::QLCFDictionary (const juce::StringPairArray& pairs) : QLCFDictionary()
{
    for (int i = 0; i < pairs.size(); ++i)
        setString (pairs.getAllValues()[i], pairs.getAllKeys()[i]);
}

// Takes over the caller's reference: nothing is retained here, and the destructor releases it.
// Since const is cast away, the object must have been created mutable if setters are to be used on
// this wrapper.
QLCFDictionary::QLCFDictionary (CFDictionaryRef owned) : dictionary (const_cast<CFMutableDictionaryRef> (owned)) {}

QLCFDictionary::~QLCFDictionary()
{
    qlcfRelease (dictionary);
}

std::unique_ptr<QLCFDictionary> QLCFDictionary::clone() const
{
    // The cast selects the constructor that takes ownership. A wrapper holding nothing yields
    // another such wrapper, not an empty record that would accept writes.
    if (dictionary == nullptr)
        return std::make_unique<QLCFDictionary> (CFDictionaryRef (nullptr));
    return std::make_unique<QLCFDictionary> (CFDictionaryRef (CFDictionaryCreateMutableCopy (kCFAllocatorDefault, 0, dictionary)));
}

//==============================================================================
CFTypeRef QLCFDictionary::getValue (const juce::String& key) const
{
    // Three answers are possible: null for an absent key, kCFNull for a stored null or a wrapper
    // without a dictionary, and otherwise the value. The value is borrowed: retain it if it must
    // outlive its entry in the record.
    if (dictionary == nullptr)
        return kCFNull;
    Key k (key);
    return CFDictionaryGetValue (dictionary, k.string);
}

bool QLCFDictionary::hasKey (const juce::String& key) const
{
    // A key that holds a stored null counts as present, and so does any key of a wrapper without a
    // dictionary. Use isNull to tell these from real values.
    return getValue (key) != nullptr;
}

bool QLCFDictionary::isNull (const juce::String& key) const
{
    // Comparing pointers is enough, as there is a single kCFNull object.
    return getValue (key) == kCFNull;
}

int QLCFDictionary::getValueType (const juce::String& key) const
{
    return valueTypeOf (getValue (key));
}

int QLCFDictionary::valueTypeOf (CFTypeRef value)
{
    if (value == nullptr)
        return typeAbsent;

    const CFTypeID type = CFGetTypeID (value);
    if (type == CFStringGetTypeID())     return typeString;
    if (type == CFDataGetTypeID())       return typeData;
    if (type == CFNumberGetTypeID())     return isFloatingKind (static_cast<CFNumberRef> (value)) ? typeFloat : typeInteger;
    if (type == CFBooleanGetTypeID())    return typeBoolean;
    if (type == CFDateGetTypeID())       return typeDate;
    if (type == CFArrayGetTypeID())      return typeArray;
    if (type == CFDictionaryGetTypeID()) return typeDictionary;
    if (type == CFNullGetTypeID())       return typeNull;
    // A type outside the list, such as a URL, reads as absent here although hasKey is true for it
    // and getString can turn it into text.
    return typeAbsent;
}

int QLCFDictionary::count() const
{
    return dictionary != nullptr ? (int) CFDictionaryGetCount (dictionary) : 0;
}

// Works on a snapshot from copyKeys, in no defined order. Keys that are empty or not strings are
// left out, so the list can be shorter than count().
juce::StringArray QLCFDictionary::getAllKeys() const
{
    juce::StringArray keys;
    CFArrayRef all = copyKeys();
    if (all == nullptr)
        return keys;

    for (CFIndex i = 0; i < CFArrayGetCount (all); ++i)
    {
        auto key = static_cast<CFStringRef> (CFArrayGetValueAtIndex (all, i));
        if (isType (key, CFStringGetTypeID()) && CFStringGetLength (key) > 0)
            keys.add (stringFromCFString (key));
    }
    CFRelease (all);
    return keys;
}

// The caller owns the array and must release it. The array retains the keys, so it stays usable
// while the record changes. No dictionary gives null, an empty one an empty array.
CFArrayRef QLCFDictionary::copyKeys() const
{
    if (dictionary == nullptr)
        return nullptr;
    std::vector<const void*> keys ((size_t) CFDictionaryGetCount (dictionary));
    CFDictionaryGetKeysAndValues (dictionary, keys.data(), nullptr);
    return CFArrayCreate (kCFAllocatorDefault, keys.data(), (CFIndex) keys.size(), &kCFTypeArrayCallBacks);
}

juce::String QLCFDictionary::getString (const juce::String& key, const juce::String& defaultValue, bool binaryAsHex) const
{
    CFTypeRef value = getValue (key);
    // The default stands for an absent key, and at the end for a type with no text form. A stored
    // null gives empty text instead, so a default of "x" is not used for it.
    if (value == nullptr)
        return defaultValue;

    const CFTypeID type = CFGetTypeID (value);
    if (type == CFStringGetTypeID())  return stringFromCFString (static_cast<CFStringRef> (value));
    if (type == CFDataGetTypeID())    return textOfData (static_cast<CFDataRef> (value), binaryAsHex);
    if (type == CFNumberGetTypeID())  return QLCFNumber::toString (static_cast<CFNumberRef> (value));
    if (type == CFDateGetTypeID())    return QLCFDate (static_cast<CFDateRef> (value)).format (false);
    if (type == CFBooleanGetTypeID()) return CFBooleanGetValue (static_cast<CFBooleanRef> (value)) ? "true" : "false";
    if (type == CFNullGetTypeID())    return {};
    if (type == CFURLGetTypeID())     return stringFromCFString (CFURLGetString (static_cast<CFURLRef> (value)));
    // Arrays and dictionaries quietly give the default; another unlisted type also reaches the
    // assertion.
    if (type != CFArrayGetTypeID() && type != CFDictionaryGetTypeID())
        QL_DEBUG_ASSERT_FALSE;
    return defaultValue;
}

int QLCFDictionary::getInt (const juce::String& key, int defaultValue) const
{
    CFTypeRef value = getValue (key);
    // Null must be tested before the default is considered: a stored null is 0 even when the
    // caller passes another default, while an absent key gives the default.
    if (value == kCFNull)
        return 0;
    if (value == nullptr)
        return defaultValue;

    const CFTypeID type = CFGetTypeID (value);
    if (type == CFNumberGetTypeID())
    {
        int result = 0;
        // The conversion reports failure when the number does not fit an int exactly, so 2.5 or a
        // value beyond 32 bits gives the default, not a rounded or clipped number.
        return CFNumberGetValue (static_cast<CFNumberRef> (value), kCFNumberIntType, &result) ? result : defaultValue;
    }
    if (type == CFStringGetTypeID())
    {
        const juce::String text = getString (key, {});
        // Only empty text gives the default. atoi reads leading digits, so "12abc" gives 12 and
        // "abc" gives 0.
        return text.isNotEmpty() ? std::atoi (text.toRawUTF8()) : defaultValue;
    }

    // Reached by the remaining types, booleans among them: the type's name is printed and the
    // default returned. The description comes from a Copy function, so it is released here.
    CFStringRef description = CFCopyTypeIDDescription (type);
    CFShow (description);
    CFRelease (description);
    QL_DEBUG_ASSERT_FALSE;
    return defaultValue;
}

// Reads numbers only: text, null and an absent key all give 0, with no parsing as in getInt.
juce::int64 QLCFDictionary::getInt64 (const juce::String& key) const
{
    CFTypeRef value = getValue (key);
    long long result = 0;
    if (isType (value, CFNumberGetTypeID()))
        CFNumberGetValue (static_cast<CFNumberRef> (value), kCFNumberLongLongType, &result);
    return result;
}

float QLCFDictionary::getFloat (const juce::String& key, float defaultValue) const
{
    return (float) getDouble (key, (double) defaultValue);
}

// Unlike getInt, a stored null gives the default. Text gives the number it starts with, so "2.5"
// gives 2.5, and text without a number gives 0, not the default.
double QLCFDictionary::getDouble (const juce::String& key, double defaultValue) const
{
    CFTypeRef value = getValue (key);
    if (isType (value, CFNumberGetTypeID()))
    {
        double result = defaultValue;
        CFNumberGetValue (static_cast<CFNumberRef> (value), kCFNumberDoubleType, &result);
        return result;
    }
    if (isType (value, CFStringGetTypeID()))
        return getString (key, "0.0").getDoubleValue();
    return defaultValue;
}

bool QLCFDictionary::getBool (const juce::String& key, bool defaultValue) const
{
    CFTypeRef value = getValue (key);
    if (isType (value, CFBooleanGetTypeID()))
        return CFBooleanGetValue (static_cast<CFBooleanRef> (value));
    if (isType (value, CFNumberGetTypeID()))
    {
        int result = 0;
        CFNumberGetValue (static_cast<CFNumberRef> (value), kCFNumberIntType, &result);
        // Of the whole numbers only 1 is true; 2 and -1 are false. This matches the 1 and 0 that
        // setVar stores. Text such as "true" is not read and gives the default.
        return result == 1;
    }
    return defaultValue;
}

// Empty data is answered like an absent key, with null. The block holds its own copy of the bytes
// and may outlive the record.
std::unique_ptr<juce::MemoryBlock> QLCFDictionary::getData (const juce::String& key) const
{
    CFTypeRef value = getValue (key);
    if (! isType (value, CFDataGetTypeID()) || CFDataGetLength (static_cast<CFDataRef> (value)) == 0)
        return nullptr;
    auto data = static_cast<CFDataRef> (value);
    return std::make_unique<juce::MemoryBlock> (CFDataGetBytePtr (data), (size_t) CFDataGetLength (data));
}

juce::StringArray QLCFDictionary::getStringArray (const juce::String& key) const
{
    CFTypeRef value = getValue (key);
    if (! isType (value, CFArrayGetTypeID()))
        return {};

    juce::StringArray out;
    auto array = static_cast<CFArrayRef> (value);
    for (CFIndex i = 0; i < CFArrayGetCount (array); ++i)
    {
        CFTypeRef element = CFArrayGetValueAtIndex (array, i);
        // Elements that are not strings are skipped, so positions in the result can differ from
        // those in the stored array.
        if (isType (element, CFStringGetTypeID()))
            out.add (stringFromCFString (static_cast<CFStringRef> (element)));
    }
    return out;
}

//==============================================================================
void QLCFDictionary::setValue (CFTypeRef object, const juce::String& key, bool overwrite)
{
    if (dictionary == nullptr)
        return;

    Key k (key);
    // A dictionary value must be a real object, so null is stored as kCFNull. A QLCFDate whose
    // text did not parse thus leaves a null under its key.
    CFTypeRef value = object == nullptr ? kCFNull : object;
    // Add does nothing for a key that exists and replace does nothing for one that does not, hence
    // the test. With overwrite false an existing entry stays as it is, even if it holds null.
    if (! CFDictionaryContainsKey (dictionary, k.string))
        CFDictionaryAddValue (dictionary, k.string, value);
    else if (overwrite)
        CFDictionaryReplaceValue (dictionary, k.string, value);
}

void QLCFDictionary::setString (const juce::String& text, const juce::String& key)
{
    CFStringRef s = createCFString (text);
    setValue (s, key);
    // The record has retained the string by now, so this gives up only the reference made here.
    CFRelease (s);
}

// The temporary number lives until the end of the statement, long enough for the dictionary to
// retain its object; the date and array setters rely on the same rule.
void QLCFDictionary::setInt (int value, const juce::String& key)             { setValue (QLCFNumber (value).getNumberRef(), key); }
void QLCFDictionary::setInt64 (juce::int64 value, const juce::String& key)   { setValue (QLCFNumber (value).getNumberRef(), key); }
void QLCFDictionary::setFloat (float value, const juce::String& key)         { setValue (QLCFNumber (value).getNumberRef(), key); }
void QLCFDictionary::setDouble (double value, const juce::String& key)       { setValue (QLCFNumber (value).getNumberRef(), key); }
// Stores a real boolean, which getBool and getString read but getInt does not; setVar stores a
// bool as a number instead.
void QLCFDictionary::setBool (bool value, const juce::String& key)           { setValue (value ? kCFBooleanTrue : kCFBooleanFalse, key); }
void QLCFDictionary::setNull (const juce::String& key)                       { setValue (kCFNull, key); }
void QLCFDictionary::setDate (juce::Time time, const juce::String& key)      { setValue (QLCFDate (time).getDateRef(), key); }
void QLCFDictionary::setDate (const QLCFDate& date, const juce::String& key) { setValue (date.getDateRef(), key); }
void QLCFDictionary::setArray (const QLCFArray& array, const juce::String& key) { setValue (array.getArrayRef(), key); }

void QLCFDictionary::setDictionary (const QLCFDictionary& record, const juce::String& key)
{
    setValue (record.getDictionaryRef(), key);
}

// The bytes are copied, so the block may change or go away afterwards. An empty block is stored as
// empty data: hasKey is then true while getData returns null.
void QLCFDictionary::setData (const juce::MemoryBlock& block, const juce::String& key)
{
    CFDataRef data = CFDataCreate (kCFAllocatorDefault, static_cast<const UInt8*> (block.getData()), (CFIndex) block.getSize());
    setValue (data, key);
    CFRelease (data);
}

void QLCFDictionary::setStringArray (const juce::StringArray& strings, const juce::String& key)
{
    setArray (QLCFArray (strings), key);
}

// A var of another kind, such as an array or object, leaves the record unchanged.
void QLCFDictionary::setVar (const juce::var& value, const juce::String& key)
{
    // Bools become the numbers 1 and 0: that is how the rest of the program stores them.
    if (value.isVoid())        setNull (key);
    else if (value.isBool())   setInt ((bool) value ? 1 : 0, key);
    else if (value.isInt())    setInt ((int) value, key);
    else if (value.isInt64())  setInt64 ((juce::int64) value, key);
    else if (value.isDouble()) setDouble ((double) value, key);
    else if (value.isString()) setString (value.toString(), key);
}

// any_cast matches the exact type and converts nothing, so each accepted type has its own branch.
// An empty value or an unlisted type, such as an unsigned int, changes nothing.
void QLCFDictionary::setAny (const boost::any& value, const juce::String& key)
{
    if (auto* s = boost::any_cast<juce::String> (&value))
        setString (*s, key);
    else if (auto* block = boost::any_cast<juce::MemoryBlock> (&value))
        setData (*block, key);
    else if (auto* shared = boost::any_cast<boost::shared_ptr<juce::MemoryBlock>> (&value))
    {
        // A null pointer leaves the key as it was; it neither stores null nor removes the entry.
        if (*shared != nullptr)
            setData (**shared, key);
    }
    else if (auto* i64 = boost::any_cast<juce::int64> (&value))
        setInt64 (*i64, key);
    else if (auto* l = boost::any_cast<long> (&value)) // int64_t on this platform
        setInt64 ((juce::int64) *l, key);
    else if (auto* i = boost::any_cast<int> (&value))
        setInt (*i, key);
    else if (auto* d = boost::any_cast<double> (&value))
        setDouble (*d, key);
    else if (auto* f = boost::any_cast<float> (&value))
        setFloat (*f, key);
    else if (auto* v = boost::any_cast<juce::var> (&value))
        setVar (*v, key);
}

void QLCFDictionary::removeValue (const juce::String& key)
{
    if (dictionary == nullptr)
        return;
    Key k (key);
    CFDictionaryRemoveValue (dictionary, k.string);
}

void QLCFDictionary::addEntriesFrom (CFDictionaryRef other)
{
    if (other == nullptr || dictionary == nullptr || ! isType (other, CFDictionaryGetTypeID()))
        return;

    // Keys and values are collected first, so merging a record into itself is harmless.
    const CFIndex n = CFDictionaryGetCount (other);
    std::vector<const void*> keys ((size_t) n), values ((size_t) n);
    CFDictionaryGetKeysAndValues (other, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        auto key = static_cast<CFStringRef> (keys[i]);
        // Entries from the other record win, nulls included: merging {b: 3} into {a: 1, b: 2}
        // gives {a: 1, b: 3}. Empty and non-string keys are skipped, and the values are shared,
        // not copied.
        if (isType (key, CFStringGetTypeID()) && CFStringGetLength (key) > 0)
            setValue (values[i], stringFromCFString (key), true);
    }
}

void QLCFDictionary::addEntriesFrom (const QLCFDictionary& other)
{
    addEntriesFrom (other.getDictionaryRef());
}

//==============================================================================
bool hasNonEmptyValue (const boost::shared_ptr<QLCFDictionary>& record, const juce::String& key)
{
    // The isNull test also covers a wrapper without a dictionary, for which hasKey is true.
    if (record == nullptr || ! record->hasKey (key) || record->isNull (key))
        return false;
    // Judged by text: only spaces count as empty, and so does an array or dictionary, for which
    // getString returns the empty default. A stored false counts as a value, since its text is
    // "false".
    return record->getString (key, {}).trim().isNotEmpty();
}
