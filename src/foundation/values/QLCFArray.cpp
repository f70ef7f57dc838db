/*
 * Wraps a mutable CFArray whose callbacks retain each element on insertion and release it on
 * removal. The typed appends all pass their wrapper's reference to the CFTypeRef one, which drops
 * nulls, so a wrapper holding nothing adds nothing. Copying a wrapper builds a separate list over
 * the same elements.
 */
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFAssert.h"
#include "foundation/values/QLCFRetain.h"
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFNumber.h"
#include "foundation/values/QLCFString.h"

QLCFArray::QLCFArray() : array (CFArrayCreateMutable (kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks)) {}

// Null gives an empty array that can be appended to, unlike the ownership constructor, which then
// holds nothing and ignores appends. The capacity 0 sets no limit on growth.
QLCFArray::QLCFArray (CFArrayRef elementsToCopy)
    : array (elementsToCopy != nullptr ? CFArrayCreateMutableCopy (kCFAllocatorDefault, 0, elementsToCopy)
                                       : CFArrayCreateMutable (kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks))
{
}

QLCFArray::QLCFArray (const juce::StringArray& strings) : QLCFArray()
{
    for (auto& s : strings)
        appendString (s);
}

// The cast does not make an array mutable: the reference must come from a mutable one if anything
// is to be appended. The destructor gives up the reference taken here.
QLCFArray::QLCFArray (CFArrayRef owned, QLCFTakeOwnership) : array (const_cast<CFMutableArrayRef> (owned)) {}

QLCFArray::QLCFArray (const QLCFArray& other)
    : array (other.array != nullptr ? CFArrayCreateMutableCopy (kCFAllocatorDefault, 0, other.array) : nullptr)
{
}

QLCFArray& QLCFArray::operator= (const QLCFArray& other)
{
    if (this != &other)
    {
        // A new list rather than a shared reference, because the array is mutable: a later append
        // to one wrapper must not show in the other.
        CFMutableArrayRef copy = other.array != nullptr ? CFArrayCreateMutableCopy (kCFAllocatorDefault, 0, other.array) : nullptr;
        qlcfRelease (array);
        array = copy;
    }
    return *this;
}

QLCFArray::~QLCFArray()
{
    qlcfRelease (array);
}

int QLCFArray::count() const
{
    return array != nullptr ? (int) CFArrayGetCount (array) : 0;
}

CFTypeRef QLCFArray::getValueAt (int index) const
{
    // CFArrayGetValueAtIndex has undefined behaviour outside the range, so the index is checked
    // first.
    if (array == nullptr || index < 0 || index >= count())
        return nullptr;
    return CFArrayGetValueAtIndex (array, index);
}

void QLCFArray::append (CFTypeRef object)
{
    if (array != nullptr && object != nullptr)
        CFArrayAppendValue (array, object);
}

void QLCFArray::append (const QLCFDictionary& record) { append (record.getDictionaryRef()); }
void QLCFArray::append (const QLCFArray& other)       { append (other.getArrayRef()); }
void QLCFArray::append (const QLCFString& string)     { append (string.getStringRef()); }
void QLCFArray::append (const QLCFNumber& number)     { append (number.getNumberRef()); }
void QLCFArray::append (const QLCFData& data)         { append (data.getDataRef()); }
void QLCFArray::append (const QLCFDate& date)         { append (date.getDateRef()); }

void QLCFArray::appendString (const juce::String& text)
{
    CFStringRef s = createCFString (text);
    append (s);
    // The array has retained the string by now; this drops the reference from its creation,
    // leaving the array's own.
    CFRelease (s);
}

juce::StringArray QLCFArray::toStringArray() const
{
    juce::StringArray out;
    for (int i = 0; i < count(); ++i)
    {
        CFTypeRef element = getValueAt (i);
        // The type is checked before the cast. A skipped element leaves no gap, so positions in
        // the result can differ from those in the array.
        if (CFGetTypeID (element) == CFStringGetTypeID())
            out.add (stringFromCFString (static_cast<CFStringRef> (element)));
        else
            QL_DEBUG_ASSERT_FALSE;
    }
    return out;
}
