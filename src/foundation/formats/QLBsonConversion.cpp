/*
 * Converts BSON documents to Core Foundation dictionaries and arrays and back, with an optional
 * compressed form of the bytes. Reading walks a document with an iterator, and dictionaryFromBson
 * and arrayFromBson call each other for nested values; writing goes through appendBsonValue, which
 * recurses in the same way. Each value made while reading carries one reference, released by
 * setValue or by the array loop once the container has been given the value. Types without a
 * counterpart are reported and left out, and the rest is still converted.
 */
#include "foundation/formats/QLBsonConversion.h"

#include "foundation/compression/QLGZIPHelpers.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFString.h"

#include <bson/bson.h>

#include <cstdio>

void QLBsonDeleter::operator() (bson_t* document) const
{
    bson_destroy (document);
}

namespace
{
/** The instant 2001-01-01 00:00:00 UTC that absolute times count from, in ms since 1970. */
juce::int64 referenceMilliseconds()
{
    // Months count from 0 and the last argument turns local time off, so this is 978307200000 in
    // any time zone.
    static const juce::int64 reference = juce::Time (2001, 0, 1, 0, 0, 0, 0, false).toMilliseconds();
    return reference;
}

void logUnsupported (bson_type_t type)
{
    juce::Logger::writeToLog ("Unsupported Format:" + juce::String ((int) type));
}

// Points child at the embedded bytes under iter without copying them, so child must not outlive
// the parent's buffer and needs no bson_destroy. The iterator must stand on a document or an
// array.
bool staticDocument (const bson_iter_t& iter, bson_t& child)
{
    uint32_t length = 0;
    const uint8_t* data = nullptr;
    if (BSON_ITER_HOLDS_DOCUMENT (&iter))
        bson_iter_document (&iter, &length, &data);
    else
        bson_iter_array (&iter, &length, &data);
    return data != nullptr && bson_init_static (&child, data, length);
}

// Uses up the caller's reference to value, even when the key cannot be made, so callers pass
// created or retained objects and release nothing themselves. A null value, such as the result of
// an empty nested document, leaves the key out. A repeated key replaces the earlier value.
void setValue (CFMutableDictionaryRef dictionary, const char* key, CFTypeRef value)
{
    if (value == nullptr)
        return;
    auto cfKey = CFStringCreateWithCString (kCFAllocatorDefault, key, kCFStringEncodingUTF8);
    if (cfKey != nullptr)
    {
        CFDictionarySetValue (dictionary, cfKey, value);
        CFRelease (cfKey);
    }
    CFRelease (value);
}

// Uses the stored length instead of looking for the terminator, so a text keeps what follows a
// zero character. Bytes that are not valid UTF-8 give null, which both callers treat as no value.
CFStringRef stringOf (const bson_iter_t& iter)
{
    uint32_t length = 0;
    const char* text = bson_iter_utf8 (&iter, &length);
    return CFStringCreateWithBytes (kCFAllocatorDefault, reinterpret_cast<const UInt8*> (text), (CFIndex) length,
                                    kCFStringEncodingUTF8, false);
}

/** Takes over the new dictionary's reference; null for null. */
CFTypeRef releaseIntoRef (std::unique_ptr<QLCFDictionary> record)
{
    if (record == nullptr || record->getDictionaryRef() == nullptr)
        return nullptr;
    // The wrapper is destroyed on return; this extra retain keeps the dictionary alive and is the
    // reference that setValue or arrayFromBson releases later.
    return CFRetain (record->getDictionaryRef());
}

CFTypeRef releaseIntoRef (std::unique_ptr<QLCFArray> array)
{
    if (array == nullptr || array->getArrayRef() == nullptr)
        return nullptr;
    return CFRetain (array->getArrayRef());
}

juce::String keyText (CFTypeRef key)
{
    return key != nullptr && CFGetTypeID (key) == CFStringGetTypeID() ? stringFromCFString ((CFStringRef) key) : juce::String();
}

std::unique_ptr<juce::MemoryBlock> bytesOf (const QLBsonDocument& document)
{
    // The keys are counted too, because dictionaryToBson returns a document without keys when none
    // of its values could be written.
    if (document == nullptr || bson_count_keys (document.get()) == 0)
        return nullptr;
    return std::make_unique<juce::MemoryBlock> (bson_get_data (document.get()), document->len);
}
}

// Null stands both for a document that cannot be iterated and for one that yields no entry, so an
// empty nested document disappears together with its key.
std::unique_ptr<QLCFDictionary> dictionaryFromBson (const bson_t& document)
{
    bson_iter_t iter;
    if (! bson_iter_init (&iter, &document))
        return nullptr;

    auto dictionary = CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                 &kCFTypeDictionaryValueCallBacks);
    // Malformed data ends the loop just as the end of the document does, and the entries read
    // before it stay.
    while (bson_iter_next (&iter))
    {
        const char* key = bson_iter_key (&iter);
        const auto type = bson_iter_type (&iter);

        switch (type)
        {
            case BSON_TYPE_DOUBLE:
            {
                const double v = bson_iter_double (&iter);
                setValue (dictionary, key, CFNumberCreate (kCFAllocatorDefault, kCFNumberDoubleType, &v));
                break;
            }
            case BSON_TYPE_UTF8:
                setValue (dictionary, key, stringOf (iter));
                break;
            case BSON_TYPE_DOCUMENT:
            {
                bson_t child;
                if (staticDocument (iter, child))
                    setValue (dictionary, key, releaseIntoRef (dictionaryFromBson (child)));
                break;
            }
            case BSON_TYPE_ARRAY:
            {
                bson_t child;
                if (staticDocument (iter, child))
                    setValue (dictionary, key, releaseIntoRef (arrayFromBson (child)));
                break;
            }
            case BSON_TYPE_BINARY:
            {
                uint32_t length = 0;
                const uint8_t* data = nullptr;
                bson_iter_binary (&iter, nullptr, &length, &data);
                setValue (dictionary, key, CFDataCreate (kCFAllocatorDefault, data, (CFIndex) length));
                break;
            }
            case BSON_TYPE_OID:
            {
                // Object ids are kept as text under a fixed key, never under their own ("_id").
                char text[25];
                // The 24 hexadecimal digits and the terminator fill the buffer exactly. Written
                // back, the id is an ordinary text under this key.
                bson_oid_to_string (bson_iter_oid (&iter), text);
                setValue (dictionary, "_bsonid", CFStringCreateWithCString (kCFAllocatorDefault, text, kCFStringEncodingUTF8));
                break;
            }
            case BSON_TYPE_BOOL:
                setValue (dictionary, key, CFRetain (bson_iter_bool (&iter) ? kCFBooleanTrue : kCFBooleanFalse));
                break;
            case BSON_TYPE_DATE_TIME:
            {
                // In double: a stored count near the 64-bit limits would overflow the subtraction.
                const double ms = (double) bson_iter_date_time (&iter) - (double) referenceMilliseconds();
                // A stored 978307201500 lies 1500 ms after the reference and gives an absolute
                // time of 1.5 seconds; earlier instants come out negative.
                setValue (dictionary, key, CFDateCreate (kCFAllocatorDefault, ms / 1000.0));
                break;
            }
            case BSON_TYPE_NULL:
                setValue (dictionary, key, CFRetain (kCFNull));
                break;
            case BSON_TYPE_INT32:
            {
                const SInt32 v = bson_iter_int32 (&iter);
                setValue (dictionary, key, CFNumberCreate (kCFAllocatorDefault, kCFNumberSInt32Type, &v));
                break;
            }
            case BSON_TYPE_INT64:
            {
                const SInt64 v = bson_iter_int64 (&iter);
                setValue (dictionary, key, CFNumberCreate (kCFAllocatorDefault, kCFNumberSInt64Type, &v));
                break;
            }
            default:
                logUnsupported (type);
                break;
        }
    }

    if (CFDictionaryGetCount (dictionary) == 0)
    {
        CFRelease (dictionary);
        return nullptr;
    }
    return std::make_unique<QLCFDictionary> (dictionary);
}

// Converts texts, documents and arrays; elements of other types are logged and skipped. Element
// keys are not looked at, so positions close up: "a", 5, "b" becomes an array of "a" and "b".
std::unique_ptr<QLCFArray> arrayFromBson (const bson_t& document)
{
    if (bson_count_keys (&document) == 0)
        return nullptr;

    bson_iter_t iter;
    if (! bson_iter_init (&iter, &document))
        return nullptr;

    auto array = std::make_unique<QLCFArray>();
    while (bson_iter_next (&iter))
    {
        const auto type = bson_iter_type (&iter);
        CFTypeRef element = nullptr;

        if (type == BSON_TYPE_UTF8)
        {
            element = stringOf (iter);
        }
        else if (type == BSON_TYPE_DOCUMENT || type == BSON_TYPE_ARRAY)
        {
            bson_t child;
            if (staticDocument (iter, child))
                element = type == BSON_TYPE_DOCUMENT ? releaseIntoRef (dictionaryFromBson (child))
                                                     : releaseIntoRef (arrayFromBson (child));
        }
        else
        {
            logUnsupported (type);
        }

        if (element != nullptr)
        {
            array->append (element);
            CFRelease (element);
        }
    }
    // The array can be empty here, when no element could be converted; bsonToCFArray turns that
    // into null.
    return array;
}

std::unique_ptr<QLCFDictionary> dictionaryFromBsonBytes (const void* bytes, size_t length)
{
    bson_t document;
    // bson_init_static borrows the bytes and refuses them unless the length stored at their start
    // equals the given one and the last byte is zero. They need to last just for this call, as the
    // CF objects hold copies.
    if (bytes == nullptr || ! bson_init_static (&document, static_cast<const uint8_t*> (bytes), length))
        return nullptr;
    return dictionaryFromBson (document);
}

std::unique_ptr<QLCFDictionary> dictionaryFromBsonBlock (const juce::MemoryBlock* block)
{
    return block != nullptr ? dictionaryFromBsonBytes (block->getData(), block->getSize()) : nullptr;
}

std::unique_ptr<QLCFArray> bsonToCFArray (const void* bytes, size_t length)
{
    bson_t document;
    if (bytes == nullptr || ! bson_init_static (&document, static_cast<const uint8_t*> (bytes), length))
        return nullptr;
    auto array = arrayFromBson (document);
    if (array == nullptr || array->count() == 0)
        return nullptr;
    return array;
}

// Adds one value under key, choosing the BSON type from the CF type. The caller gets no sign that
// a value was left out; its key is simply missing from the document.
void appendBsonValue (bson_t& document, const juce::String& key, CFTypeRef value)
{
    if (value == nullptr)
        return;

    const char* k = key.toRawUTF8();
    const int keyLength = (int) key.getNumBytesAsUTF8();
    const auto type = CFGetTypeID (value);

    if (type == CFStringGetTypeID())
    {
        const auto text = stringFromCFString ((CFStringRef) value);
        bson_append_utf8 (&document, k, keyLength, text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }
    else if (type == CFBooleanGetTypeID())
    {
        bson_append_bool (&document, k, keyLength, value == kCFBooleanTrue);
    }
    else if (type == CFNumberGetTypeID())
    {
        const auto number = (CFNumberRef) value;
        const auto kind = CFNumberGetType (number);
        switch (kind)
        {
            case kCFNumberFloat32Type: case kCFNumberFloat64Type: case kCFNumberFloatType: case kCFNumberDoubleType:
            {
                double v = 0;
                CFNumberGetValue (number, kCFNumberDoubleType, &v);
                bson_append_double (&document, k, keyLength, v);
                break;
            }
            case kCFNumberSInt8Type: case kCFNumberSInt16Type: case kCFNumberSInt32Type: case kCFNumberSInt64Type:
            case kCFNumberCharType: case kCFNumberShortType: case kCFNumberIntType: case kCFNumberLongType:
            case kCFNumberLongLongType:
            {
                SInt64 v = 0;
                CFNumberGetValue (number, kCFNumberSInt64Type, &v);
                // Integers are written as 64 bits whatever their width, so a number read from an
                // INT32 goes back as an INT64.
                bson_append_int64 (&document, k, keyLength, v);
                break;
            }
            default:
                std::fprintf (stderr, " = UNKNOWN TYPE %d\n", (int) kind);
                break;
        }
    }
    else if (type == CFDictionaryGetTypeID())
    {
        // An empty dictionary gives null here and its key is left out. The append copies the
        // child's bytes, so the child can be freed when this if ends.
        if (auto child = dictionaryToBson ((CFDictionaryRef) value))
            bson_append_document (&document, k, keyLength, child.get());
    }
    else if (type == CFDateGetTypeID())
    {
        // Whole seconds since 1970 (toward zero); dates before 1970-01-01 00:00:01 are not written,
        // nor dates whose milliseconds do not fit the 64 bits BSON holds them in.
        const double seconds = CFDateGetAbsoluteTime ((CFDateRef) value) + kCFAbsoluteTimeIntervalSince1970;
        // The cast comes before the multiplication and drops the fraction: 978307201.5 seconds is
        // stored as 978307201000 ms. At the upper bound the product is 9.0e18, below the 64-bit
        // limit of about 9.22e18.
        if (seconds >= 1.0 && seconds < 9.0e15)
            bson_append_date_time (&document, k, keyLength, (juce::int64) seconds * 1000);
    }
    else if (type == CFDataGetTypeID())
    {
        const auto data = (CFDataRef) value;
        if (CFDataGetLength (data) > 0)
            bson_append_binary (&document, k, keyLength, BSON_SUBTYPE_BINARY, CFDataGetBytePtr (data), (uint32_t) CFDataGetLength (data));
    }
    else if (type == CFNullGetTypeID())
    {
        bson_append_null (&document, k, keyLength);
    }
    else if (type == CFArrayGetTypeID())
    {
        // Elements keep the index they had in the source array, even when others are left out.
        bson_t child;
        // child writes into the parent's buffer, so nothing else may be appended to document until
        // bson_append_array_end. Unlike an empty dictionary, an empty array is written.
        bson_append_array_begin (&document, k, keyLength, &child);
        const auto array = (CFArrayRef) value;
        for (CFIndex i = 0, n = CFArrayGetCount (array); i < n; ++i)
        {
            const auto element = CFArrayGetValueAtIndex (array, i);
            const auto index = juce::String ((int) i);
            const auto elementType = CFGetTypeID (element);
            // Elements of other types are passed over: "a", 5, "b" is written under the keys "0"
            // and "2".
            if (elementType == CFDictionaryGetTypeID() || elementType == CFStringGetTypeID() || elementType == CFNullGetTypeID())
                appendBsonValue (child, index, element);
        }
        bson_append_array_end (&document, &child);
    }
    else
    {
        std::fprintf (stderr, " unknown %lu\n", (unsigned long) type);
    }
}

QLBsonDocument dictionaryToBson (CFDictionaryRef dictionary)
{
    if (dictionary == nullptr || CFDictionaryGetCount (dictionary) == 0)
        return nullptr;

    QLBsonDocument document (bson_new());
    const auto count = CFDictionaryGetCount (dictionary);
    std::vector<const void*> keys ((size_t) count), values ((size_t) count);
    // The pointers are borrowed and hold while the dictionary is unchanged. CF promises no order
    // for them, so equal dictionaries may give different bytes.
    CFDictionaryGetKeysAndValues (dictionary, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i)
        appendBsonValue (*document, keyText (keys[i]), values[i]);
    return document;
}

// Takes dictionaries and texts; a null element is left out here, though appendBsonValue writes it
// in a nested array. The result is null when no element was written.
QLBsonDocument arrayToBson (CFArrayRef array)
{
    if (array == nullptr)
        return nullptr;

    QLBsonDocument document (bson_new());
    for (CFIndex i = 0, n = CFArrayGetCount (array); i < n; ++i)
    {
        const auto element = CFArrayGetValueAtIndex (array, i);
        const auto type = CFGetTypeID (element);
        if (type == CFDictionaryGetTypeID() || type == CFStringGetTypeID())
            appendBsonValue (*document, juce::String ((int) i), element);
    }

    if (bson_count_keys (document.get()) == 0)
        return nullptr;
    return document;
}

std::unique_ptr<juce::MemoryBlock> cfArrayToBson (const QLCFArray& array)
{
    return bytesOf (arrayToBson (array.getArrayRef()));
}

std::unique_ptr<juce::MemoryBlock> cfDictionaryToBson (const QLCFDictionary& dictionary)
{
    return bytesOf (dictionaryToBson (dictionary.getDictionaryRef()));
}

std::unique_ptr<juce::MemoryBlock> cfDictionaryToGzippedBson (const QLCFDictionary& dictionary)
{
    // Null means there was nothing to write, so no compressed form of an empty document is made.
    auto bson = cfDictionaryToBson (dictionary);
    if (bson == nullptr)
        return nullptr;
    return zlibCompressBytes (bson->getData(), bson->getSize());
}

std::unique_ptr<QLCFDictionary> dictionaryFromGzippedBson (const void* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return nullptr;
    auto inflated = zlibDecompressBytes (bytes, length);
    // A null from the decompression is passed on, the same answer as for bytes that yield no
    // entries.
    return inflated != nullptr ? dictionaryFromBsonBytes (inflated->getData(), inflated->getSize()) : nullptr;
}

std::unique_ptr<QLCFDictionary> dictionaryFromGzippedBsonBlock (const juce::MemoryBlock* block)
{
    return block != nullptr ? dictionaryFromGzippedBson (block->getData(), block->getSize()) : nullptr;
}
