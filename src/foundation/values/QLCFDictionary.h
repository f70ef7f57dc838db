#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"
#include "foundation/values/QLCFArray.h"

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDate;
struct lua_State;

/** The record: text keys mapped to runtime values (text, bytes, numbers, booleans, dates,
    arrays, nested records and an explicit null).

    Setters take the value first and the key second. A missing key and a key holding null are
    different states. Copies are shallow: copying makes a new container holding the same
    element objects, and storing another wrapper's record, array or date shares that object.
    A wrapper that holds no dictionary counts 0 entries and answers every key as null.

    Records travel between components as boost::shared_ptr<QLCFDictionary>; a record is built by
    one thread, then handed over and treated as read-only (no locks are taken here). */
class QLCFDictionary
{
public:
    /** Codes of getValueType. */
    enum ValueType
    {
        typeAbsent = 0,     // also kinds with no code of their own, such as URLs
        typeString = 1,
        typeData = 2,
        typeFloat = 3,      // numbers of kind float or double
        typeBoolean = 4,
        typeInteger = 5,    // every other number
        typeDate = 6,
        typeArray = 7,
        typeDictionary = 8,
        typeNull = 9        // also every key of a wrapper that holds no dictionary
    };

    QLCFDictionary();
    /** A new mutable record with the other's entries (shallow). */
    QLCFDictionary (const QLCFDictionary& other);
    QLCFDictionary& operator= (const QLCFDictionary& other);
    /** One string entry per pair; empty texts stay empty strings. */
    explicit QLCFDictionary (const juce::StringPairArray& pairs);
    /** Takes over the caller's reference without retaining it (null: holds nothing). */
    explicit QLCFDictionary (CFDictionaryRef owned);
    virtual ~QLCFDictionary();

    /** A new heap record with a copy of the entries; a wrapper holding nothing clones to one
        holding nothing. */
    std::unique_ptr<QLCFDictionary> clone() const;

    //==============================================================================
    /** The stored object, lent; null when absent, kCFNull when the wrapper holds no dictionary. */
    CFTypeRef getValue (const juce::String& key) const;
    bool hasKey (const juce::String& key) const;
    bool isNull (const juce::String& key) const;
    int getValueType (const juce::String& key) const;
    int count() const;
    /** The keys in the runtime's order, leaving out the empty key; sort them when order matters. */
    juce::StringArray getAllKeys() const;
    /** Every key (the empty one too) in a new array for the caller to release; null for no dictionary. */
    CFArrayRef copyKeys() const;
    /** The getValueType code of a stored object (typeAbsent for null). */
    static int valueTypeOf (CFTypeRef value);

    /** Text of any value: strings as they are; data as its text when it is clean UTF-8, else as
        lower-case hex (binaryAsHex) or the decoded text; numbers as QLCFNumber::toString; dates
        as "yyyy-MM-dd HH:mm:ss Z"; booleans "true"/"false"; null ""; URLs their text. The default
        for an absent key, arrays and records. */
    juce::String getString (const juce::String& key, const juce::String& defaultValue = {}, bool binaryAsHex = true) const;
    /** Numbers truncated; strings by their leading integer (atoi); null gives 0; the default for
        an absent key, an empty string and every other kind. */
    int getInt (const juce::String& key, int defaultValue = 0) const;
    /** Numbers only; 0 otherwise. */
    juce::int64 getInt64 (const juce::String& key) const;
    /** Numbers, and strings read as decimal numbers; the default for everything else, null included. */
    float getFloat (const juce::String& key, float defaultValue = 0.0f) const;
    double getDouble (const juce::String& key, double defaultValue = 0.0) const;
    /** Booleans, and numbers whose integer value is exactly 1; the default for everything else. */
    bool getBool (const juce::String& key, bool defaultValue = false) const;
    /** A copy of non-empty data; null otherwise. */
    std::unique_ptr<juce::MemoryBlock> getData (const juce::String& key) const;
    /** The string elements of an array value; empty when the value is no array. */
    juce::StringArray getStringArray (const juce::String& key) const;

    //==============================================================================
    /** Stores a runtime object (retained). A null object or kCFNull stores null. With overwrite
        false an existing entry is never changed; a null never replaces a value then. */
    void setValue (CFTypeRef object, const juce::String& key, bool overwrite = true);
    void setString (const juce::String& text, const juce::String& key);
    void setInt (int value, const juce::String& key);
    void setInt64 (juce::int64 value, const juce::String& key);
    void setFloat (float value, const juce::String& key);
    void setDouble (double value, const juce::String& key);
    void setBool (bool value, const juce::String& key);
    void setNull (const juce::String& key);
    void setData (const juce::MemoryBlock& block, const juce::String& key);
    void setDate (juce::Time time, const juce::String& key);
    void setStringArray (const juce::StringArray& strings, const juce::String& key);
    /** These three store the other wrapper's own object: later changes show in both. */
    void setDictionary (const QLCFDictionary& record, const juce::String& key);
    void setArray (const QLCFArray& array, const juce::String& key);
    void setDate (const QLCFDate& date, const juce::String& key);
    /** int, int64 and double as numbers, bool as the int 1 or 0, string, void as null; other
        kinds (undefined, array, object, binary, method) store nothing. */
    void setVar (const juce::var& value, const juce::String& key);
    /** juce::String, juce::MemoryBlock, boost::shared_ptr<juce::MemoryBlock>, int64, int, double,
        float and juce::var; any other held type stores nothing. */
    void setAny (const boost::any& value, const juce::String& key);
    void removeValue (const juce::String& key);
    /** Every entry of other with a non-empty key replaces or adds that key here. */
    void addEntriesFrom (CFDictionaryRef other);
    void addEntriesFrom (const QLCFDictionary& other);

    //==============================================================================
    // Conversions (QLCFDictionaryConversions.cpp, QLCFXmlForms.cpp).
    /** The Lua value on top of the stack (left there); see cfValueFromLua. */
    explicit QLCFDictionary (lua_State* L);
    /** The element's children read by dictionaryFromXml; the flag changes nothing. */
    QLCFDictionary (const juce::XmlElement* element, bool flag);
    bool pushToLua (lua_State* L, bool keepEmptyStrings) const;
    /** Numbers become doubles; nulls, empty strings and empty data vanish; data becomes base64. */
    juce::var toVar() const;
    juce::var getVar (const juce::String& key, const juce::var& defaultValue) const;
    /** JSON-like text: blanks removed from names, "_" keys and empty values left out. */
    juce::String toText() const;
    juce::StringPairArray toStringPairArray() const;
    /** One line per key to the debug output. */
    void dump() const;
    std::unique_ptr<juce::XmlElement> toXmlElement (const juce::String& rootName, bool plainTypeNames) const;
    juce::String toXmlString (const juce::String& rootName, bool plainTypeNames) const;

    CFMutableDictionaryRef getDictionaryRef() const noexcept  { return dictionary; }

private:
    CFMutableDictionaryRef dictionary = nullptr;
};

/** True when the key holds a value that is not null and whose text, trimmed, is not empty. */
bool hasNonEmptyValue (const boost::shared_ptr<QLCFDictionary>& record, const juce::String& key);
