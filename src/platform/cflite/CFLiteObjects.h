#pragma once
// Private to cflite: the object layouts behind the opaque CF reference types.

#include "platform/cflite/CFLite.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace cflite
{
enum Kind : CFTypeID
{
    kindString = 7,
    kindData = 20,
    kindNumber = 22,
    kindBoolean = 21,
    kindNull = 16,
    kindDate = 42,
    kindArray = 19,
    kindDictionary = 18,
    kindURL = 29,
    kindLocale = 43,
    kindTimeZone = 44,
    kindNumberFormatter = 50,
    kindDateFormatter = 51
};

/** Common head of every object. Immortal objects (singletons, constant strings) ignore
    retain and release. No virtual functions, so the singletons can be constant-initialised. */
struct Object
{
    constexpr Object (CFTypeID kind, bool isImmortal) noexcept : refs (1), type (kind), immortal (isImmortal) {}

    std::atomic<long> refs;
    CFTypeID type;
    bool immortal;
};

inline const Object* object (CFTypeRef cf) noexcept  { return static_cast<const Object*> (cf); }
inline bool isKind (CFTypeRef cf, CFTypeID kind) noexcept  { return cf != nullptr && object (cf)->type == kind; }

/** Holds one reference and releases it; for objects kept inside other objects. */
struct Ref
{
    Ref() = default;
    explicit Ref (CFTypeRef adopted) noexcept : cf (adopted) {}
    Ref (const Ref&) = delete;
    Ref& operator= (const Ref&) = delete;
    ~Ref() { if (cf != nullptr) CFRelease (cf); }
    CFTypeRef cf = nullptr;
};

std::u16string utf16FromUtf8 (const char* bytes, size_t length, bool& valid);
std::string utf8FromUtf16 (const std::u16string& text);
CFStringRef makeString (std::u16string text);
CFStringRef makeStringFromUtf8 (const std::string& text); // invalid bytes give an empty string
const std::u16string& textOf (CFStringRef s);
std::string utf8Of (CFStringRef s);

/** The zone TZ names now; cached while TZ stays the same. The caller owns the clone. */
std::unique_ptr<icu::TimeZone> currentDefaultZone();
}

struct __CFString : cflite::Object
{
    explicit __CFString (std::u16string t, bool isImmortal = false, bool canChange = false)
        : Object (cflite::kindString, isImmortal), text (std::move (t)), isMutable (canChange) {}
    std::u16string text;
    /** Made by CFStringCreateMutable or CFStringCreateMutableCopy: the only strings that the
        changing calls change, and the only ones a copy must copy (a copy of any other is the
        string itself, retained). */
    const bool isMutable;
};

struct __CFData : cflite::Object
{
    __CFData() : Object (cflite::kindData, false) {}
    ~__CFData();
    const UInt8* bytes() const noexcept  { return external != nullptr ? external : owned.data(); }
    CFIndex size() const noexcept  { return external != nullptr ? externalLength : (CFIndex) owned.size(); }

    std::vector<UInt8> owned;
    const UInt8* external = nullptr;
    CFIndex externalLength = 0;
    bool freeExternal = false;
};

struct __CFNumber : cflite::Object
{
    __CFNumber() : Object (cflite::kindNumber, false) {}
    CFNumberType kind = kCFNumberSInt32Type;
    bool isFloat = false;
    SInt64 i = 0;
    double d = 0.0;
};

struct __CFBoolean : cflite::Object
{
    constexpr explicit __CFBoolean (bool v) noexcept : Object (cflite::kindBoolean, true), value (v) {}
    bool value;
};

struct __CFNull : cflite::Object
{
    constexpr __CFNull() noexcept : Object (cflite::kindNull, true) {}
};

struct __CFDate : cflite::Object
{
    explicit __CFDate (CFAbsoluteTime t) : Object (cflite::kindDate, false), at (t) {}
    CFAbsoluteTime at;
};

struct __CFArray : cflite::Object
{
    __CFArray() : Object (cflite::kindArray, false) {}
    ~__CFArray();
    std::vector<CFTypeRef> items;
};

struct __CFDictionary : cflite::Object
{
    struct KeyHash { size_t operator() (CFTypeRef k) const { return (size_t) CFHash (k); } };
    struct KeyEqual { bool operator() (CFTypeRef a, CFTypeRef b) const { return CFEqual (a, b) != 0; } };

    __CFDictionary() : Object (cflite::kindDictionary, false) {}
    ~__CFDictionary();

    // Entries in insertion order; index maps each key to its position in entries.
    std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
    std::unordered_map<CFTypeRef, size_t, KeyHash, KeyEqual> index;
    bool copyStringKeys = true;
};

struct __CFURL : cflite::Object
{
    __CFURL() : Object (cflite::kindURL, false) {}
    ~__CFURL() { if (string != nullptr) CFRelease (string); }
    CFStringRef string = nullptr;
};

struct __CFLocale : cflite::Object
{
    explicit __CFLocale (std::string id) : Object (cflite::kindLocale, false), identifier (std::move (id)) {}
    ~__CFLocale() { if (identifierString != nullptr) CFRelease (identifierString); }
    std::string identifier;
    CFStringRef identifierString = nullptr;
};

struct __CFTimeZone : cflite::Object
{
    explicit __CFTimeZone (std::unique_ptr<icu::TimeZone> z) : Object (cflite::kindTimeZone, false), zone (std::move (z)) {}
    ~__CFTimeZone() { if (name != nullptr) CFRelease (name); }
    std::unique_ptr<icu::TimeZone> zone;
    CFStringRef name = nullptr;
};

struct __CFNumberFormatter : cflite::Object
{
    __CFNumberFormatter() : Object (cflite::kindNumberFormatter, false) {}
    std::mutex lock;
    std::unique_ptr<icu::NumberFormat> format;
};

struct __CFDateFormatter : cflite::Object
{
    __CFDateFormatter() : Object (cflite::kindDateFormatter, false) {}
    ~__CFDateFormatter() { if (pattern != nullptr) CFRelease (pattern); }
    std::mutex lock;
    std::unique_ptr<icu::SimpleDateFormat> format;
    bool followsDefaultZone = true; // until a zone is set explicitly
    std::string zoneId;             // the zone currently applied
    CFStringRef pattern = nullptr;  // last pattern handed out by CFDateFormatterGetFormat
};

