#pragma once
/*
    cflite: a small CoreFoundation-compatible object runtime of our own.

    The record classes (foundation/values) are written against the C interface of a CF-style
    runtime: reference-counted immutable or mutable objects of a few kinds, told apart by a type
    id, with property-list reading and writing. This layer provides exactly that interface, with
    the same function names, argument orders and ownership rules ("Create"/"Copy" hand a reference
    to the caller, "Get" lends one), so the code above it reads like ordinary CF client code.

    What is deliberately simple here:
    - Containers are always mutable; "immutable" creators just build a container nobody changes.
    - Dictionaries enumerate in insertion order (deterministic, but callers must not rely on it).
    - Allocators are accepted and ignored, except kCFAllocatorNull for no-copy data.
    - Date and number formatting sit on ICU; property lists are the standard XML form.

    Thread safety: reference counts are atomic; everything else follows CF's rule that an object
    must not be mutated while another thread uses it.
*/

#include <cstddef>
#include <cstdint>

extern "C" {

//==============================================================================
// Basic types

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef int16_t SInt16;
typedef int32_t SInt32;
typedef int64_t SInt64;
typedef uint16_t UInt16;
typedef uint32_t UInt32;
typedef uint16_t UniChar;
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef UInt32 CFStringEncoding;
typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;

typedef const void* CFTypeRef;
typedef CFTypeRef CFPropertyListRef;

typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFData* CFDataRef;
typedef struct __CFData* CFMutableDataRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef const struct __CFNull* CFNullRef;
typedef const struct __CFDate* CFDateRef;
typedef const struct __CFArray* CFArrayRef;
typedef struct __CFArray* CFMutableArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;
typedef const struct __CFURL* CFURLRef;
typedef const struct __CFLocale* CFLocaleRef;
typedef const struct __CFTimeZone* CFTimeZoneRef;
typedef struct __CFNumberFormatter* CFNumberFormatterRef;
typedef struct __CFDateFormatter* CFDateFormatterRef;
typedef struct __CFError* CFErrorRef;

struct CFRange
{
    CFIndex location;
    CFIndex length;
};
typedef struct CFRange CFRange;

static inline CFRange CFRangeMake (CFIndex location, CFIndex length)
{
    CFRange r = { location, length };
    return r;
}

typedef enum
{
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
} CFComparisonResult;

typedef CFOptionFlags CFStringCompareFlags;
enum
{
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64
};

enum
{
    kCFNotFound = -1
};

//==============================================================================
// Allocators: accepted everywhere and ignored, except that kCFAllocatorNull given as the
// bytes deallocator of no-copy data means "never free these bytes".

extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;
extern const CFAllocatorRef kCFAllocatorNull;

//==============================================================================
// Every object

CFTypeRef CFRetain (CFTypeRef cf);
void CFRelease (CFTypeRef cf);
CFIndex CFGetRetainCount (CFTypeRef cf);
CFTypeID CFGetTypeID (CFTypeRef cf);
/** Name of a kind ("CFString", "CFNumber", ...); the caller releases it. */
CFStringRef CFCopyTypeIDDescription (CFTypeID typeID);
/** Readable description of an object; the caller releases it. */
CFStringRef CFCopyDescription (CFTypeRef cf);
/** Writes the object's description to the debug output. */
void CFShow (CFTypeRef cf);
/** Value equality: strings by text, numbers by value, containers element by element. */
Boolean CFEqual (CFTypeRef a, CFTypeRef b);
CFHashCode CFHash (CFTypeRef cf);

CFTypeID CFStringGetTypeID (void);
CFTypeID CFDataGetTypeID (void);
CFTypeID CFNumberGetTypeID (void);
CFTypeID CFBooleanGetTypeID (void);
CFTypeID CFNullGetTypeID (void);
CFTypeID CFDateGetTypeID (void);
CFTypeID CFArrayGetTypeID (void);
CFTypeID CFDictionaryGetTypeID (void);
CFTypeID CFURLGetTypeID (void);
CFTypeID CFLocaleGetTypeID (void);
CFTypeID CFTimeZoneGetTypeID (void);
CFTypeID CFNumberFormatterGetTypeID (void);
CFTypeID CFDateFormatterGetTypeID (void);

//==============================================================================
// Strings: UTF-16 text inside; lengths and indexes are in UTF-16 code units.

typedef enum
{
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingWindowsLatin1 = 0x0500,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingUTF16BE = 0x10000100,
    kCFStringEncodingUTF16LE = 0x14000100
} CFStringBuiltInEncodings;

/** An interned string that lives for the whole process (what CFSTR gives). */
CFStringRef __CFStringMakeConstantString (const char* cStr);
#define CFSTR(cStr) __CFStringMakeConstantString ("" cStr "")

/** Null when the bytes are not valid in the encoding (UTF-8, ASCII, Latin-1, UTF-16 kinds). */
CFStringRef CFStringCreateWithCString (CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes (CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                     CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters (CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars);
CFStringRef CFStringCreateCopy (CFAllocatorRef alloc, CFStringRef theString);
/** Supports the printf conversions of C plus %@ (an object's description). */
CFStringRef CFStringCreateWithFormat (CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...);
CFMutableStringRef CFStringCreateMutable (CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy (CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString);
void CFStringAppend (CFMutableStringRef theString, CFStringRef appendedString);
void CFStringAppendCString (CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding);
CFIndex CFStringGetLength (CFStringRef theString);
UniChar CFStringGetCharacterAtIndex (CFStringRef theString, CFIndex idx);
/** The string's own UTF-16 buffer; valid while the string is unchanged and alive. */
const UniChar* CFStringGetCharactersPtr (CFStringRef theString);
void CFStringGetCharacters (CFStringRef theString, CFRange range, UniChar* buffer);
/** Writes a zero-terminated form; false when the buffer is too small or a character does not fit. */
Boolean CFStringGetCString (CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CFIndex CFStringGetMaximumSizeForEncoding (CFIndex length, CFStringEncoding encoding);
/** Compares UTF-16 code units (kCFCompareCaseInsensitive folds case first). */
CFComparisonResult CFStringCompare (CFStringRef a, CFStringRef b, CFStringCompareFlags options);
void CFStringCapitalize (CFMutableStringRef theString, CFLocaleRef locale);
void CFStringUppercase (CFMutableStringRef theString, CFLocaleRef locale);
void CFStringLowercase (CFMutableStringRef theString, CFLocaleRef locale);

//==============================================================================
// Data

CFDataRef CFDataCreate (CFAllocatorRef alloc, const UInt8* bytes, CFIndex length);
/** Refers to the caller's bytes; they are freed on release unless bytesDeallocator is kCFAllocatorNull. */
CFDataRef CFDataCreateWithBytesNoCopy (CFAllocatorRef alloc, const UInt8* bytes, CFIndex length,
                                       CFAllocatorRef bytesDeallocator);
CFMutableDataRef CFDataCreateMutable (CFAllocatorRef alloc, CFIndex capacity);
CFMutableDataRef CFDataCreateMutableCopy (CFAllocatorRef alloc, CFIndex capacity, CFDataRef theData);
void CFDataAppendBytes (CFMutableDataRef theData, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength (CFDataRef theData);
const UInt8* CFDataGetBytePtr (CFDataRef theData);

//==============================================================================
// Numbers: each remembers the kind it was created with.

// CFIndex-wide, so that any number a caller passes is a value of the type and CFNumberCreate can
// refuse an unknown kind instead of reading an enum out of its range.
typedef enum : CFIndex
{
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14,
    kCFNumberNSIntegerType = 15,
    kCFNumberCGFloatType = 16,
    kCFNumberMaxType = 16
} CFNumberType;

/** Reads a value of theType from valuePtr; null for an unknown type. */
CFNumberRef CFNumberCreate (CFAllocatorRef alloc, CFNumberType theType, const void* valuePtr);
/** The kind given to CFNumberCreate. */
CFNumberType CFNumberGetType (CFNumberRef number);
CFIndex CFNumberGetByteSize (CFNumberRef number);
Boolean CFNumberIsFloatType (CFNumberRef number);
/** Converts to theType (floating point to integer truncates toward zero). Returns false, with a
    saturated value written, when the value is out of the target's range or not a number. */
Boolean CFNumberGetValue (CFNumberRef number, CFNumberType theType, void* valuePtr);
CFComparisonResult CFNumberCompare (CFNumberRef a, CFNumberRef b, void* context);

//==============================================================================
// Booleans and null: process-wide singletons, compared by identity.

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
extern const CFNullRef kCFNull;
Boolean CFBooleanGetValue (CFBooleanRef boolean);

//==============================================================================
// Arrays: elements are retained.

typedef const void* (*CFArrayRetainCallBack) (CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack) (CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack) (const void* value);
typedef Boolean (*CFArrayEqualCallBack) (const void* value1, const void* value2);
struct CFArrayCallBacks
{
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
};
typedef struct CFArrayCallBacks CFArrayCallBacks;
/** The only element behaviour this runtime has: CF objects, retained. */
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFArrayRef CFArrayCreate (CFAllocatorRef alloc, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks);
CFArrayRef CFArrayCreateCopy (CFAllocatorRef alloc, CFArrayRef theArray);
CFMutableArrayRef CFArrayCreateMutable (CFAllocatorRef alloc, CFIndex capacity, const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutableCopy (CFAllocatorRef alloc, CFIndex capacity, CFArrayRef theArray);
CFIndex CFArrayGetCount (CFArrayRef theArray);
/** Null when the index is out of range. */
const void* CFArrayGetValueAtIndex (CFArrayRef theArray, CFIndex idx);
void CFArrayGetValues (CFArrayRef theArray, CFRange range, const void** values);
Boolean CFArrayContainsValue (CFArrayRef theArray, CFRange range, const void* value);
CFIndex CFArrayGetFirstIndexOfValue (CFArrayRef theArray, CFRange range, const void* value);
/** A null value is ignored. */
void CFArrayAppendValue (CFMutableArrayRef theArray, const void* value);
void CFArrayInsertValueAtIndex (CFMutableArrayRef theArray, CFIndex idx, const void* value);
void CFArraySetValueAtIndex (CFMutableArrayRef theArray, CFIndex idx, const void* value);
void CFArrayRemoveValueAtIndex (CFMutableArrayRef theArray, CFIndex idx);
void CFArrayRemoveAllValues (CFMutableArrayRef theArray);
void CFArrayAppendArray (CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange);

//==============================================================================
// Dictionaries: keys compared by value (CFEqual) and copied on insert when they are strings,
// values retained. Enumeration follows insertion order.

typedef const void* (*CFDictionaryRetainCallBack) (CFAllocatorRef allocator, const void* value);
typedef void (*CFDictionaryReleaseCallBack) (CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack) (const void* value);
typedef Boolean (*CFDictionaryEqualCallBack) (const void* value1, const void* value2);
typedef CFHashCode (*CFDictionaryHashCallBack) (const void* value);
struct CFDictionaryKeyCallBacks
{
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
};
typedef struct CFDictionaryKeyCallBacks CFDictionaryKeyCallBacks;
struct CFDictionaryValueCallBacks
{
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
};
typedef struct CFDictionaryValueCallBacks CFDictionaryValueCallBacks;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

typedef void (*CFDictionaryApplierFunction) (const void* key, const void* value, void* context);

CFDictionaryRef CFDictionaryCreate (CFAllocatorRef alloc, const void** keys, const void** values, CFIndex numValues,
                                    const CFDictionaryKeyCallBacks* keyCallBacks,
                                    const CFDictionaryValueCallBacks* valueCallBacks);
CFDictionaryRef CFDictionaryCreateCopy (CFAllocatorRef alloc, CFDictionaryRef theDict);
CFMutableDictionaryRef CFDictionaryCreateMutable (CFAllocatorRef alloc, CFIndex capacity,
                                                  const CFDictionaryKeyCallBacks* keyCallBacks,
                                                  const CFDictionaryValueCallBacks* valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutableCopy (CFAllocatorRef alloc, CFIndex capacity, CFDictionaryRef theDict);
CFIndex CFDictionaryGetCount (CFDictionaryRef theDict);
/** The value lent by the dictionary; null when the key is absent. */
const void* CFDictionaryGetValue (CFDictionaryRef theDict, const void* key);
Boolean CFDictionaryGetValueIfPresent (CFDictionaryRef theDict, const void* key, const void** value);
Boolean CFDictionaryContainsKey (CFDictionaryRef theDict, const void* key);
/** Fills the buffers (either may be null) with count entries, in enumeration order. */
void CFDictionaryGetKeysAndValues (CFDictionaryRef theDict, const void** keys, const void** values);
void CFDictionaryApplyFunction (CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context);
/** Adds only when the key is absent. */
void CFDictionaryAddValue (CFMutableDictionaryRef theDict, const void* key, const void* value);
/** Replaces only when the key is present. */
void CFDictionaryReplaceValue (CFMutableDictionaryRef theDict, const void* key, const void* value);
/** Adds or replaces. */
void CFDictionarySetValue (CFMutableDictionaryRef theDict, const void* key, const void* value);
void CFDictionaryRemoveValue (CFMutableDictionaryRef theDict, const void* key);
void CFDictionaryRemoveAllValues (CFMutableDictionaryRef theDict);

//==============================================================================
// URLs

typedef enum
{
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2
} CFURLPathStyle;

/** Null when the text holds characters that are not legal in a URL (blanks, non-ASCII, ...).
    The base URL is not used: the URL is the text as given. */
CFURLRef CFURLCreateWithString (CFAllocatorRef alloc, CFStringRef URLString, CFURLRef baseURL);
CFURLRef CFURLCreateWithBytes (CFAllocatorRef alloc, const UInt8* URLBytes, CFIndex length,
                               CFStringEncoding encoding, CFURLRef baseURL);
/** A file URL ("file:///...") for a path written in the given style. */
CFURLRef CFURLCreateWithFileSystemPath (CFAllocatorRef alloc, CFStringRef filePath, CFURLPathStyle pathStyle,
                                        Boolean isDirectory);
/** The path of a file URL in the given style; null for a URL that is no file location. */
CFStringRef CFURLCopyFileSystemPath (CFURLRef anURL, CFURLPathStyle pathStyle);
/** The URL's text (lent). */
CFStringRef CFURLGetString (CFURLRef anURL);
/** Percent-escapes (as UTF-8 bytes) every character that is not legal in a URL, plus the
    characters in legalURLCharactersToBeEscaped, except those in charactersToLeaveUnescaped. */
CFStringRef CFURLCreateStringByAddingPercentEscapes (CFAllocatorRef alloc, CFStringRef originalString,
                                                     CFStringRef charactersToLeaveUnescaped,
                                                     CFStringRef legalURLCharactersToBeEscaped,
                                                     CFStringEncoding encoding);

//==============================================================================
// Locales and time zones

CFLocaleRef CFLocaleCopyCurrent (void);
CFLocaleRef CFLocaleCreate (CFAllocatorRef alloc, CFStringRef localeIdentifier);
CFStringRef CFLocaleGetIdentifier (CFLocaleRef locale);
/** Array of language identifiers, the user's first; the caller releases it. */
CFArrayRef CFLocaleCopyPreferredLanguages (void);

/** The zone of the process as it is now (follows TZ). */
CFTimeZoneRef CFTimeZoneCopyDefault (void);
CFTimeZoneRef CFTimeZoneCopySystem (void);
CFTimeZoneRef CFTimeZoneCreateWithName (CFAllocatorRef alloc, CFStringRef name, Boolean tryAbbrev);
CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT (CFAllocatorRef alloc, CFTimeInterval ti);
CFStringRef CFTimeZoneGetName (CFTimeZoneRef tz);
CFTimeInterval CFTimeZoneGetSecondsFromGMT (CFTimeZoneRef tz, CFAbsoluteTime at);
/** The first moment after `at` at which the zone's offset from GMT (or its rule) changes; 0 when
    it never changes again. */
CFAbsoluteTime CFTimeZoneGetNextDaylightSavingTimeTransition (CFTimeZoneRef tz, CFAbsoluteTime at);

//==============================================================================
// Dates: absolute time is seconds since 2001-01-01 00:00:00 UTC.

extern const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;
extern const CFTimeInterval kCFAbsoluteTimeIntervalSince1904;

struct CFGregorianDate
{
    SInt32 year;
    SInt8 month;
    SInt8 day;
    SInt8 hour;
    SInt8 minute;
    double second;
};
typedef struct CFGregorianDate CFGregorianDate;

CFAbsoluteTime CFAbsoluteTimeGetCurrent (void);
CFDateRef CFDateCreate (CFAllocatorRef alloc, CFAbsoluteTime at);
CFAbsoluteTime CFDateGetAbsoluteTime (CFDateRef theDate);
CFComparisonResult CFDateCompare (CFDateRef a, CFDateRef b, void* context);
/** Calendar fields of a moment in the zone (null: GMT). */
CFGregorianDate CFAbsoluteTimeGetGregorianDate (CFAbsoluteTime at, CFTimeZoneRef tz);
CFAbsoluteTime CFGregorianDateGetAbsoluteTime (CFGregorianDate gdate, CFTimeZoneRef tz);

//==============================================================================
// Date formatters over ICU, with Unicode date-field patterns ("yyyy-MM-dd HH:mm:ss Z").

typedef enum
{
    kCFDateFormatterNoStyle = 0,
    kCFDateFormatterShortStyle = 1,
    kCFDateFormatterMediumStyle = 2,
    kCFDateFormatterLongStyle = 3,
    kCFDateFormatterFullStyle = 4
} CFDateFormatterStyle;

/** Property keys of CFDateFormatterSetProperty. */
extern const CFStringRef kCFDateFormatterTwoDigitStartDate; // a CFDate
extern const CFStringRef kCFDateFormatterTimeZone;          // a CFTimeZone
extern const CFStringRef kCFDateFormatterIsLenient;         // a CFBoolean

/** A null locale means the root locale (no locale-specific behaviour); the zone is the default zone. */
CFDateFormatterRef CFDateFormatterCreate (CFAllocatorRef alloc, CFLocaleRef locale, CFDateFormatterStyle dateStyle,
                                          CFDateFormatterStyle timeStyle);
void CFDateFormatterSetFormat (CFDateFormatterRef formatter, CFStringRef formatString);
CFStringRef CFDateFormatterGetFormat (CFDateFormatterRef formatter);
void CFDateFormatterSetProperty (CFDateFormatterRef formatter, CFStringRef key, CFTypeRef value);
/** Null when the text does not match; with a null rangep the whole text must match. */
CFDateRef CFDateFormatterCreateDateFromString (CFAllocatorRef alloc, CFDateFormatterRef formatter, CFStringRef string,
                                               CFRange* rangep);
CFStringRef CFDateFormatterCreateStringWithDate (CFAllocatorRef alloc, CFDateFormatterRef formatter, CFDateRef date);
CFStringRef CFDateFormatterCreateStringWithAbsoluteTime (CFAllocatorRef alloc, CFDateFormatterRef formatter,
                                                         CFAbsoluteTime at);

//==============================================================================
// Number formatters over ICU.

typedef enum
{
    kCFNumberFormatterNoStyle = 0,
    kCFNumberFormatterDecimalStyle = 1,
    kCFNumberFormatterCurrencyStyle = 2,
    kCFNumberFormatterPercentStyle = 3,
    kCFNumberFormatterScientificStyle = 4,
    kCFNumberFormatterSpellOutStyle = 5
} CFNumberFormatterStyle;

extern const CFStringRef kCFNumberFormatterDecimalSeparator;  // a CFString
extern const CFStringRef kCFNumberFormatterGroupingSeparator; // a CFString
extern const CFStringRef kCFNumberFormatterMaxFractionDigits; // a CFNumber
extern const CFStringRef kCFNumberFormatterMinFractionDigits; // a CFNumber

CFNumberFormatterRef CFNumberFormatterCreate (CFAllocatorRef alloc, CFLocaleRef locale, CFNumberFormatterStyle style);
void CFNumberFormatterSetProperty (CFNumberFormatterRef formatter, CFStringRef key, CFTypeRef value);
CFStringRef CFNumberFormatterCreateStringWithNumber (CFAllocatorRef alloc, CFNumberFormatterRef formatter,
                                                     CFNumberRef number);
CFStringRef CFNumberFormatterCreateStringWithValue (CFAllocatorRef alloc, CFNumberFormatterRef formatter,
                                                    CFNumberType numberType, const void* valuePtr);

//==============================================================================
// Property lists in the standard XML form (the Apple property-list DTD).

typedef enum
{
    kCFPropertyListOpenStepFormat = 1,
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200
} CFPropertyListFormat;

typedef enum
{
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2
} CFPropertyListMutabilityOptions;

/** True when the value and everything inside it can be written (no null, no URL; string keys). */
Boolean CFPropertyListIsValid (CFPropertyListRef plist, CFPropertyListFormat format);
/** Null when the value is not valid for the XML form. */
CFDataRef CFPropertyListCreateXMLData (CFAllocatorRef alloc, CFPropertyListRef propertyList);
/** Null when the bytes are no property list; then *errorString (when given) receives a
    description for the caller to release. Every container and leaf read is a fresh object. */
CFPropertyListRef CFPropertyListCreateFromXMLData (CFAllocatorRef alloc, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                   CFStringRef* errorString);
/** Like CFPropertyListCreateFromXMLData; *format receives kCFPropertyListXMLFormat_v1_0 and
    *error is always set to null (a failure is told by the null result alone). */
CFPropertyListRef CFPropertyListCreateWithData (CFAllocatorRef alloc, CFDataRef data, CFOptionFlags options,
                                                CFPropertyListFormat* format, CFErrorRef* error);
/** Only the XML format is written; null otherwise. *error is always set to null. */
CFDataRef CFPropertyListCreateData (CFAllocatorRef alloc, CFPropertyListRef propertyList, CFPropertyListFormat format,
                                    CFOptionFlags options, CFErrorRef* error);
/** A deep copy; containers (and, with kCFPropertyListMutableContainersAndLeaves, strings and data)
    are fresh objects. */
CFPropertyListRef CFPropertyListCreateDeepCopy (CFAllocatorRef alloc, CFPropertyListRef propertyList,
                                                CFOptionFlags mutabilityOption);

} // extern "C"
