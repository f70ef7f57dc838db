#include "foundation/values/QLCFNumber.h"
#include "foundation/values/QLCFRetain.h"
#include "foundation/values/QLCFString.h"

namespace
{
CFNumberFormatterRef makeFormatter (CFNumberFormatterStyle style, bool limitFraction)
{
    // A fixed locale rather than the user's: the text is stored and read back (atoi, databases),
    // and some locales write other digits or a minus sign U+2212 even with the separators set.
    CFLocaleRef locale = CFLocaleCreate (kCFAllocatorDefault, CFSTR ("en_US_POSIX"));
    CFNumberFormatterRef formatter = CFNumberFormatterCreate (kCFAllocatorDefault, locale, style);
    CFRelease (locale);
    if (formatter == nullptr)
        return nullptr;

    // Whatever the user's locale: "." and no grouping, so the text reads back everywhere.
    CFNumberFormatterSetProperty (formatter, kCFNumberFormatterDecimalSeparator, CFSTR ("."));
    CFNumberFormatterSetProperty (formatter, kCFNumberFormatterGroupingSeparator, CFSTR (""));
    if (limitFraction)
    {
        const int six = 6;
        CFNumberRef digits = CFNumberCreate (kCFAllocatorDefault, kCFNumberIntType, &six);
        CFNumberFormatterSetProperty (formatter, kCFNumberFormatterMaxFractionDigits, digits);
        CFRelease (digits);
    }
    return formatter;
}

bool isFloatingKind (CFNumberType kind)
{
    return kind == kCFNumberFloat32Type || kind == kCFNumberFloat64Type || kind == kCFNumberFloatType
           || kind == kCFNumberDoubleType;
}
}

QLCFNumber::QLCFNumber (CFNumberRef n) : number (qlcfRetained (n)) {}

QLCFNumber::QLCFNumber (int value)         : number (CFNumberCreate (kCFAllocatorDefault, kCFNumberIntType, &value)) {}
QLCFNumber::QLCFNumber (juce::int64 value) : number (CFNumberCreate (kCFAllocatorDefault, kCFNumberLongLongType, &value)) {}
QLCFNumber::QLCFNumber (float value)       : number (CFNumberCreate (kCFAllocatorDefault, kCFNumberFloatType, &value)) {}
QLCFNumber::QLCFNumber (double value)      : number (CFNumberCreate (kCFAllocatorDefault, kCFNumberDoubleType, &value)) {}

QLCFNumber::QLCFNumber (const QLCFNumber& other) : QLCFNumber (other.number) {}

QLCFNumber& QLCFNumber::operator= (const QLCFNumber& other)
{
    qlcfShare (number, other.number);
    return *this;
}

QLCFNumber::~QLCFNumber()
{
    qlcfRelease (number);
}

juce::String QLCFNumber::toString() const
{
    return toString (number);
}

juce::String QLCFNumber::toString (CFNumberRef n)
{
    if (n == nullptr || CFGetTypeID (n) != CFNumberGetTypeID())
        return {};

    // A whole number held as one is written as the integer formatter writes it (its digits, a
    // '-' before a negative one): without it, and the lock each thread writing numbers would
    // queue for.
    const bool floatingKind = isFloatingKind (CFNumberGetType (n));
    juce::int64 whole = 0;
    if (! floatingKind && ! CFNumberIsFloatType (n) && CFNumberGetValue (n, kCFNumberSInt64Type, &whole))
        return juce::String (whole);

    // Each thread has its own: the runtime serialises the use of each formatter, and a scan's
    // reading threads each write a number or two for every file.
    struct Formatters
    {
        const CFNumberFormatterRef integer = makeFormatter (kCFNumberFormatterNoStyle, false);
        const CFNumberFormatterRef decimal = makeFormatter (kCFNumberFormatterDecimalStyle, true);
        ~Formatters()
        {
            qlcfRelease (integer);
            qlcfRelease (decimal);
        }
    };
    thread_local const Formatters formatters;

    CFNumberFormatterRef formatter = floatingKind ? formatters.decimal : formatters.integer;
    CFStringRef text = CFNumberFormatterCreateStringWithNumber (kCFAllocatorDefault, formatter, n);
    juce::String result = stringFromCFString (text);
    qlcfRelease (text);
    return result;
}
