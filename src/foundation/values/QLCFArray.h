#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

class QLCFDictionary;
class QLCFString;
class QLCFNumber;
class QLCFData;
class QLCFDate;

/** Tag for the constructors that take over a reference the caller already owns. */
struct QLCFTakeOwnership {};
constexpr QLCFTakeOwnership qlcfTakeOwnership {};

/** Owns one mutable runtime array. Elements are shared, never copied: appending another
    wrapper stores that wrapper's own object. */
class QLCFArray
{
public:
    QLCFArray();
    /** A new mutable array with the given array's elements (shallow). */
    explicit QLCFArray (CFArrayRef elementsToCopy);
    /** One string per element, in order. */
    explicit QLCFArray (const juce::StringArray& strings);
    /** Takes over the caller's reference without retaining it (null: holds nothing). */
    QLCFArray (CFArrayRef owned, QLCFTakeOwnership);
    /** A new mutable array with the other's elements (shallow). */
    QLCFArray (const QLCFArray& other);
    QLCFArray& operator= (const QLCFArray& other);
    virtual ~QLCFArray();

    /** 0 when the wrapper holds nothing. */
    int count() const;
    /** The element, lent (valid while the array holds it); null out of range. */
    CFTypeRef getValueAt (int index) const;

    /** A null object appends nothing. */
    void append (CFTypeRef object);
    void append (const QLCFDictionary& record);
    void append (const QLCFArray& array);
    void append (const QLCFString& string);
    void append (const QLCFNumber& number);
    void append (const QLCFData& data);
    void append (const QLCFDate& date);
    void appendString (const juce::String& text);

    /** The string elements in order; other elements are skipped. */
    juce::StringArray toStringArray() const;

    CFMutableArrayRef getArrayRef() const noexcept  { return array; }

private:
    CFMutableArrayRef array = nullptr;
};
