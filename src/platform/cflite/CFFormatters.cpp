// Locales, time zones, absolute dates and the ICU-backed date and number formatters.

#include "platform/cflite/CFLiteObjects.h"
#include "platform/system/QLPreferredLanguages.h"

#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/basictz.h>
#include <unicode/tztrans.h>
#include <unicode/uloc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

using namespace cflite;

// Carries the CF-style locale, time zone, date and number calls over to ICU, and does the calendar
// arithmetic between seconds and Gregorian fields itself. Text and moments pass through a few
// small converters on their way in and out, because ICU counts milliseconds from 1970 and this
// interface counts seconds from 2001. Each formatter wraps one ICU format object behind its own
// mutex. Date formatters that follow the default zone compare TZ with the value they last saw
// before they parse or format, and fetch a new zone when it differs. An argument of the wrong kind
// gives null, zero, the root locale or no action, not an error.
const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
// 35430 days of 86400 seconds, from the start of 1904 to the start of 2001.
const CFTimeInterval kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

const CFStringRef kCFDateFormatterTwoDigitStartDate = CFSTR ("kCFDateFormatterTwoDigitStartDate");
const CFStringRef kCFDateFormatterTimeZone = CFSTR ("kCFDateFormatterTimeZone");
const CFStringRef kCFDateFormatterIsLenient = CFSTR ("kCFDateFormatterIsLenient");
const CFStringRef kCFNumberFormatterDecimalSeparator = CFSTR ("kCFNumberFormatterDecimalSeparator");
const CFStringRef kCFNumberFormatterGroupingSeparator = CFSTR ("kCFNumberFormatterGroupingSeparator");
const CFStringRef kCFNumberFormatterMaxFractionDigits = CFSTR ("kCFNumberFormatterMaxFractionDigits");
const CFStringRef kCFNumberFormatterMinFractionDigits = CFSTR ("kCFNumberFormatterMinFractionDigits");

namespace
{
// Both sides hold UTF-16 code units, so the text is copied as it is, without any conversion.
icu::UnicodeString unicodeOf (CFStringRef s)
{
    auto& t = textOf (s);
    return icu::UnicodeString (reinterpret_cast<const UChar*> (t.data()), (int32_t) t.size());
}

CFStringRef stringOf (const icu::UnicodeString& u)
{
    return makeString (std::u16string (reinterpret_cast<const char16_t*> (u.getBuffer()), (size_t) u.length()));
}

// Absolute time 0 (the start of 2001) becomes 978307200000 ms. The two functions are inverses, and
// every moment exchanged with ICU goes through them.
UDate udateOf (CFAbsoluteTime at)             { return (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0; }
CFAbsoluteTime absoluteOf (UDate d)           { return d / 1000.0 - kCFAbsoluteTimeIntervalSince1970; }

// The identifier is interpreted by ICU here, not when the locale object is made.
icu::Locale localeOf (CFLocaleRef locale)
{
    if (! isKind (locale, kindLocale))
        return icu::Locale::getRoot();
    return icu::Locale::createFromName (locale->identifier.c_str());
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (exact for every year).
int64_t daysFromCivil (int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so that a leap day is the last day of its year and shifts no
    // month after it. January and February therefore belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too: year -1 gives (-1 - 399) / 400 = -1, where plain
    // division would give 0 and leave a negative year of the era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned) (y - era * 400);
    // Months count from March = 0, and (153 * month + 2) / 5 gives the days before each one: 0 for
    // March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2001-01-01 the year becomes 2000, era 5, day 306 of the era: 5 * 146097 + 306 - 719468 =
    // 11323, which times 86400 is the 978307200 above.
    return era * 146097 + (int64_t) doe - 719468;
}

void civilFromDays (int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned) (z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on one day only, the
    // final one of the era: 146096 - 100 + 4 - 1 = 145999 gives year 399, whereas 146000 would
    // give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = (int64_t) yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of daysFromCivil. Day 306 gives 1532 / 153 = 10, which is January,
    // and day 306 - 306 + 1 = 1; the year then goes up by one, because January belongs to the next
    // calendar year.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}
}

//==============================================================================
// Locales

CFLocaleRef CFLocaleCopyCurrent (void)
{
    // A fresh object on each call, holding the name of ICU's default locale at this moment; the
    // caller releases it.
    return new __CFLocale (uloc_getDefault());
}

CFLocaleRef CFLocaleCreate (CFAllocatorRef, CFStringRef localeIdentifier)
{
    if (! isKind (localeIdentifier, kindString))
        return nullptr;
    // The identifier is kept as given and not checked, so an unknown name still yields a locale
    // object.
    return new __CFLocale (utf8Of (localeIdentifier));
}

CFStringRef CFLocaleGetIdentifier (CFLocaleRef locale)
{
    if (! isKind (locale, kindLocale))
        return nullptr;
    // The string is made on the first request and kept in the object, because a "Get" call lends
    // its result and something has to own it. The cast is needed to fill this cache through a
    // const reference.
    auto* l = const_cast<__CFLocale*> (locale);
    if (l->identifierString == nullptr)
        l->identifierString = makeStringFromUtf8 (l->identifier);
    return l->identifierString;
}

CFArrayRef CFLocaleCopyPreferredLanguages (void)
{
    // The runtime's list as the environment names it ("de_AT"); empty under the C locale, where
    // callers fall back to their own default.
    auto* languages = CFArrayCreateMutable (nullptr, 1, &kCFTypeArrayCallBacks);
    for (const auto& name : qlPreferredLanguages())
    {
        // The array retains what is appended, so the reference made here is held in a Ref instead
        // of being handed over.
        Ref language (makeStringFromUtf8 (name));
        CFArrayAppendValue (languages, language.cf);
    }
    return languages;
}

//==============================================================================
// Time zones

namespace cflite
{
// The caller gets a clone of its own, which it may hand to an ICU object that takes ownership
// without touching the cached zone.
std::unique_ptr<icu::TimeZone> currentDefaultZone()
{
    // ICU caches its own default zone for the life of the process; this one follows TZ as it is
    // now, so a zone change (tzset) is seen by every later formatter and conversion.
    static std::mutex lock;
    // The value of TZ that the cached zone was detected under; guarded by the lock, as the zone
    // is.
    static std::string cachedKey;
    static std::unique_ptr<icu::TimeZone> cached;

    const char* tz = std::getenv ("TZ");
    // The "=" keeps an empty TZ (key "=") apart from an unset one (empty key).
    std::string key = tz != nullptr ? std::string ("=") + tz : std::string();

    std::lock_guard<std::mutex> guard (lock);
    // The null test is needed for the first call: with TZ unset the key is empty and equals the
    // initial cachedKey.
    if (cached == nullptr || key != cachedKey)
    {
        cached.reset (icu::TimeZone::detectHostTimeZone());
        cachedKey = key;
    }
    // Cloned while the lock is still held, since another thread could otherwise replace the cached
    // zone during the copy.
    return std::unique_ptr<icu::TimeZone> (cached->clone());
}
}

CFTimeZoneRef CFTimeZoneCopyDefault (void)
{
    // A snapshot: the object keeps this zone even if TZ changes later.
    return new __CFTimeZone (currentDefaultZone());
}

CFTimeZoneRef CFTimeZoneCopySystem (void)
{
    return CFTimeZoneCopyDefault();
}

CFTimeZoneRef CFTimeZoneCreateWithName (CFAllocatorRef, CFStringRef name, Boolean)
{
    if (! isKind (name, kindString))
        return nullptr;
    std::unique_ptr<icu::TimeZone> zone (icu::TimeZone::createTimeZone (unicodeOf (name)));
    // For a name it does not know ICU returns its "unknown" zone, which behaves like GMT, and not
    // null. Without this comparison a misspelt name would pass for a GMT zone.
    if (zone == nullptr || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return new __CFTimeZone (std::move (zone));
}

CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT (CFAllocatorRef, CFTimeInterval ti)
{
    // Fractions of a second are dropped, toward zero.
    auto seconds = (int32_t) ti;
    char id[32];
    // 19800 seconds give "GMT+0530" and -12600 give "GMT-0330". The sign is written separately, so
    // hours and minutes are taken from the absolute value.
    std::snprintf (id, sizeof (id), "GMT%c%02d%02d", seconds < 0 ? '-' : '+', std::abs (seconds) / 3600, (std::abs (seconds) / 60) % 60);
    std::unique_ptr<icu::TimeZone> zone (icu::TimeZone::createTimeZone (icu::UnicodeString (id)));
    // The name has room for hours and minutes only, so the exact offset is set afterwards: 3661
    // seconds are named "GMT+0101" but keep an offset of 3661000 ms.
    zone->setRawOffset (seconds * 1000);
    return new __CFTimeZone (std::move (zone));
}

CFStringRef CFTimeZoneGetName (CFTimeZoneRef tz)
{
    if (! isKind (tz, kindTimeZone))
        return nullptr;
    // Made once and lent from then on, in the same way as the identifier of a locale.
    auto* z = const_cast<__CFTimeZone*> (tz);
    if (z->name == nullptr)
    {
        icu::UnicodeString id;
        z->zone->getID (id);
        z->name = stringOf (id);
    }
    return z->name;
}

CFTimeInterval CFTimeZoneGetSecondsFromGMT (CFTimeZoneRef tz, CFAbsoluteTime at)
{
    if (! isKind (tz, kindTimeZone))
        return 0.0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the moment is in UTC, not local wall time. ICU returns the standard
    // offset and the daylight saving part separately in milliseconds: 3600000 + 3600000 gives
    // 7200.0 seconds.
    tz->zone->getOffset (udateOf (at), false, raw, dst, status);
    return U_SUCCESS (status) ? (raw + dst) / 1000.0 : 0.0;
}

CFAbsoluteTime CFTimeZoneGetNextDaylightSavingTimeTransition (CFTimeZoneRef tz, CFAbsoluteTime at)
{
    if (! isKind (tz, kindTimeZone))
        return 0.0;
    // Transitions are offered by ICU's BasicTimeZone only; a zone of another class gives 0.0, as
    // does one with no further change.
    auto* zone = dynamic_cast<const icu::BasicTimeZone*> (tz->zone.get());
    icu::TimeZoneTransition transition;
    // The false excludes a transition exactly at the given moment, so a caller can pass each
    // result back in to step to the next one.
    if (zone == nullptr || ! zone->getNextTransition (udateOf (at), false, transition))
        return 0.0;
    return absoluteOf (transition.getTime());
}

//==============================================================================
// Dates

CFAbsoluteTime CFAbsoluteTimeGetCurrent (void)
{
    using namespace std::chrono;
    // Read from the system clock, so the value can jump, even backwards, when the clock is set. It
    // is no measure of elapsed time.
    const double since1970 = (double) duration_cast<microseconds> (system_clock::now().time_since_epoch()).count() / 1.0e6;
    return since1970 - kCFAbsoluteTimeIntervalSince1970;
}

CFDateRef CFDateCreate (CFAllocatorRef, CFAbsoluteTime at)
{
    return new __CFDate (at);
}

CFAbsoluteTime CFDateGetAbsoluteTime (CFDateRef theDate)
{
    // The 0.0 for an object of another kind is also a valid moment, the start of 2001, and
    // CFDateCompare below orders such an object accordingly.
    return isKind (theDate, kindDate) ? theDate->at : 0.0;
}

CFComparisonResult CFDateCompare (CFDateRef a, CFDateRef b, void*)
{
    const double x = CFDateGetAbsoluteTime (a), y = CFDateGetAbsoluteTime (b);
    return x < y ? kCFCompareLessThan : (x > y ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

CFGregorianDate CFAbsoluteTimeGetGregorianDate (CFAbsoluteTime at, CFTimeZoneRef tz)
{
    const double local = at + (tz != nullptr ? CFTimeZoneGetSecondsFromGMT (tz, at) : 0.0);
    const double since1970 = local + kCFAbsoluteTimeIntervalSince1970;
    // Rounds down, not toward zero, so that moments before 1970 land on the right day: -1 second
    // is day -1 with 86399 seconds, 1969-12-31 23:59:59.
    const double dayStart = std::floor (since1970 / 86400.0);
    const double secondsOfDay = since1970 - dayStart * 86400.0;

    int64_t y = 0;
    unsigned m = 1, d = 1;
    civilFromDays ((int64_t) dayStart, y, m, d);

    CFGregorianDate g;
    g.year = (SInt32) y;
    g.month = (SInt8) m;
    g.day = (SInt8) d;
    const int whole = (int) std::floor (secondsOfDay);
    g.hour = (SInt8) (whole / 3600);
    g.minute = (SInt8) ((whole / 60) % 60);
    // The fraction stays in the seconds: 3725.5 seconds of the day give hour 1, minute 2 and
    // second 5.5.
    g.second = secondsOfDay - (double) (g.hour * 3600 + g.minute * 60);
    return g;
}

CFAbsoluteTime CFGregorianDateGetAbsoluteTime (CFGregorianDate gdate, CFTimeZoneRef tz)
{
    // Months and days outside their ranges roll over, as in CF.
    int64_t year = gdate.year;
    // Zero-based, so that whole years can be divided out. Month 14 becomes 13, which is February
    // of the next year; month 0 becomes -1, and (-1 - 11) / 12 = -1 with remainder 11 makes it
    // December of the year before.
    int64_t month = gdate.month - 1;
    year += month >= 0 ? month / 12 : (month - 11) / 12;
    month = ((month % 12) + 12) % 12;
    // Counting from the first of the month lets the day run over either end: day 0 is the last day
    // of the previous month, and January 32 is February 1.
    const int64_t days = daysFromCivil (year, (unsigned) month + 1, 1) + (gdate.day - 1);
    const double wall = (double) days * 86400.0 + gdate.hour * 3600.0 + gdate.minute * 60.0 + gdate.second
                        - kCFAbsoluteTimeIntervalSince1970;
    if (tz == nullptr)
        return wall;
    // The offset belongs to the moment, which depends on the offset: two rounds settle it.
    double at = wall - CFTimeZoneGetSecondsFromGMT (tz, wall);
    // Take a zone that goes from -5 to -4 hours at 07:00 UTC, and wall time 03:30 just after. The
    // first round reads the offset at 03:30 UTC, still -5, and gives 08:30; the second reads it at
    // 08:30, now -4, and gives the right 07:30.
    return wall - CFTimeZoneGetSecondsFromGMT (tz, at);
}

//==============================================================================
// Date formatters

namespace
{
icu::DateFormat::EStyle icuStyle (CFDateFormatterStyle style)
{
    // kNone leaves that half, date or time, out of the format.
    switch (style)
    {
        case kCFDateFormatterShortStyle:  return icu::DateFormat::kShort;
        case kCFDateFormatterMediumStyle: return icu::DateFormat::kMedium;
        case kCFDateFormatterLongStyle:   return icu::DateFormat::kLong;
        case kCFDateFormatterFullStyle:   return icu::DateFormat::kFull;
        default:                          return icu::DateFormat::kNone;
    }
}

// Call with the formatter's lock held.
void followDefaultZone (__CFDateFormatter* f)
{
    // Cleared once a zone has been set as a property, which from then on must not be overwritten.
    if (! f->followsDefaultZone)
        return;
    const char* tz = std::getenv ("TZ");
    std::string key = tz != nullptr ? std::string ("=") + tz : std::string();
    // Real keys are empty or begin with "=", so the starting mark "unset" matches none of them,
    // not even for a TZ of that very text, and the first call adopts a zone.
    if (key == f->zoneId && f->zoneId != "unset")
        return;
    // adoptTimeZone takes ownership of the pointer, hence the release.
    f->format->adoptTimeZone (currentDefaultZone().release());
    f->zoneId = key;
}
}

CFDateFormatterRef CFDateFormatterCreate (CFAllocatorRef, CFLocaleRef locale, CFDateFormatterStyle dateStyle,
                                          CFDateFormatterStyle timeStyle)
{
    const icu::Locale where = localeOf (locale);
    std::unique_ptr<icu::DateFormat> base;
    // With no style at all, a short format serves only as a carrier for the locale. Its pattern is
    // emptied below, and CFDateFormatterSetFormat can supply one.
    if (dateStyle == kCFDateFormatterNoStyle && timeStyle == kCFDateFormatterNoStyle)
        base.reset (icu::DateFormat::createDateTimeInstance (icu::DateFormat::kShort, icu::DateFormat::kShort, where));
    else
        base.reset (icu::DateFormat::createDateTimeInstance (icuStyle (dateStyle), icuStyle (timeStyle), where));

    // Reading and replacing the pattern need SimpleDateFormat. The base pointer gives up ownership
    // only after the cast has succeeded, so on failure the format is still freed.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*> (base.get());
    if (simple == nullptr)
        return nullptr;
    base.release();

    auto* f = new __CFDateFormatter();
    f->format.reset (simple);
    if (dateStyle == kCFDateFormatterNoStyle && timeStyle == kCFDateFormatterNoStyle)
        f->format->applyPattern (icu::UnicodeString());
    // Strict parsing: a text must fit the pattern, not merely resemble it.
    f->format->setLenient (false);
    f->zoneId = "unset";
    // No lock is taken here, because no other thread can know the new formatter yet.
    followDefaultZone (f);
    return f;
}

void CFDateFormatterSetFormat (CFDateFormatterRef formatter, CFStringRef formatString)
{
    if (! isKind (formatter, kindDateFormatter) || ! isKind (formatString, kindString))
        return;
    std::lock_guard<std::mutex> guard (formatter->lock);
    formatter->format->applyPattern (unicodeOf (formatString));
}

CFStringRef CFDateFormatterGetFormat (CFDateFormatterRef formatter)
{
    if (! isKind (formatter, kindDateFormatter))
        return nullptr;
    std::lock_guard<std::mutex> guard (formatter->lock);
    icu::UnicodeString pattern;
    formatter->format->toPattern (pattern);
    // The formatter owns the string it lends, and replaces it on each call. A caller that needs
    // the text beyond the next CFDateFormatterGetFormat must retain it.
    if (formatter->pattern != nullptr)
        CFRelease (formatter->pattern);
    formatter->pattern = stringOf (pattern);
    return formatter->pattern;
}

void CFDateFormatterSetProperty (CFDateFormatterRef formatter, CFStringRef key, CFTypeRef value)
{
    if (! isKind (formatter, kindDateFormatter) || key == nullptr || value == nullptr)
        return;
    std::lock_guard<std::mutex> guard (formatter->lock);

    // Each key is tested together with the kind of its value, so a known key with a value of the
    // wrong kind is ignored like an unknown key.
    if (CFEqual (key, kCFDateFormatterTwoDigitStartDate) && isKind (value, kindDate))
    {
        UErrorCode status = U_ZERO_ERROR;
        // Two-digit years are placed in the hundred years from this date: with a start of
        // 1950-01-01, "50" is read as 1950 and "49" as 2049.
        formatter->format->set2DigitYearStart (udateOf (static_cast<CFDateRef> (value)->at), status);
    }
    else if (CFEqual (key, kCFDateFormatterTimeZone) && isKind (value, kindTimeZone))
    {
        // setTimeZone copies the zone, unlike adoptTimeZone, so the caller's object stays its own.
        formatter->format->setTimeZone (*static_cast<CFTimeZoneRef> (value)->zone);
        formatter->followsDefaultZone = false;
    }
    else if (CFEqual (key, kCFDateFormatterIsLenient) && isKind (value, kindBoolean))
    {
        formatter->format->setLenient (static_cast<CFBooleanRef> (value)->value);
    }
}

CFDateRef CFDateFormatterCreateDateFromString (CFAllocatorRef, CFDateFormatterRef formatter, CFStringRef string, CFRange* rangep)
{
    if (! isKind (formatter, kindDateFormatter) || ! isKind (string, kindString))
        return nullptr;

    icu::UnicodeString text = unicodeOf (string);
    int32_t start = 0;
    int32_t end = text.length();
    if (rangep != nullptr)
    {
        start = (int32_t) std::max<CFIndex> (0, rangep->location);
        end = (int32_t) std::min<CFIndex> (text.length(), rangep->location + rangep->length);
        // Only the tail is cut off. The front stays, so that positions in the text remain those of
        // the caller's string and parsing can begin at start.
        text = icu::UnicodeString (text, 0, end);
    }

    auto* f = const_cast<__CFDateFormatter*> (formatter);
    std::lock_guard<std::mutex> guard (f->lock);
    followDefaultZone (f);

    icu::ParsePosition position (start);
    const UDate parsed = f->format->parse (text, position);
    // Failure has to be read from the position, because the returned value alone could also be a
    // real date. A parse that consumed nothing counts as failure too.
    if (position.getErrorIndex() >= 0 || position.getIndex() == start)
        return nullptr;
    // Without a range, leftover text is a mismatch: "2001-01-01x" against "yyyy-MM-dd" stops at 10
    // of 11 and gives null.
    if (rangep == nullptr && position.getIndex() != end)
        return nullptr;
    // Tells the caller how much text was used. On failure the range is left as it was.
    if (rangep != nullptr)
        rangep->length = position.getIndex() - start;
    return CFDateCreate (nullptr, absoluteOf (parsed));
}

CFStringRef CFDateFormatterCreateStringWithAbsoluteTime (CFAllocatorRef, CFDateFormatterRef formatter, CFAbsoluteTime at)
{
    if (! isKind (formatter, kindDateFormatter))
        return nullptr;
    auto* f = const_cast<__CFDateFormatter*> (formatter);
    std::lock_guard<std::mutex> guard (f->lock);
    // Done under the same lock as the formatting, so no other thread can change the zone or
    // pattern between the two steps.
    followDefaultZone (f);
    icu::UnicodeString out;
    f->format->format (udateOf (at), out);
    return stringOf (out);
}

CFStringRef CFDateFormatterCreateStringWithDate (CFAllocatorRef alloc, CFDateFormatterRef formatter, CFDateRef date)
{
    if (! isKind (date, kindDate))
        return nullptr;
    return CFDateFormatterCreateStringWithAbsoluteTime (alloc, formatter, date->at);
}

//==============================================================================
// Number formatters

CFNumberFormatterRef CFNumberFormatterCreate (CFAllocatorRef, CFLocaleRef locale, CFNumberFormatterStyle style)
{
    const icu::Locale where = localeOf (locale);
    UNumberFormatStyle icu = UNUM_DECIMAL;
    switch (style)
    {
        case kCFNumberFormatterCurrencyStyle:   icu = UNUM_CURRENCY; break;
        case kCFNumberFormatterPercentStyle:    icu = UNUM_PERCENT; break;
        case kCFNumberFormatterScientificStyle: icu = UNUM_SCIENTIFIC; break;
        case kCFNumberFormatterSpellOutStyle:   icu = UNUM_SPELLOUT; break;
        // Also takes in the "no style" case, whose pattern is replaced further down.
        default:                                icu = UNUM_DECIMAL; break;
    }

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format (icu::NumberFormat::createInstance (where, icu, status));
    if (U_FAILURE (status) || format == nullptr)
        return nullptr;

    // The number is rounded, not cut: 1234.56 comes out as "1235".
    if (style == kCFNumberFormatterNoStyle)
        if (auto* decimal = dynamic_cast<icu::DecimalFormat*> (format.get()))
        {
            // No style: plain integers, no grouping, no fraction.
            status = U_ZERO_ERROR;
            decimal->applyPattern (icu::UnicodeString (u"#"), status);
        }

    auto* f = new __CFNumberFormatter();
    f->format = std::move (format);
    return f;
}

void CFNumberFormatterSetProperty (CFNumberFormatterRef formatter, CFStringRef key, CFTypeRef value)
{
    if (! isKind (formatter, kindNumberFormatter) || key == nullptr || value == nullptr)
        return;
    std::lock_guard<std::mutex> guard (formatter->lock);
    // Null for formats that are not pattern-based, such as spelled-out numbers; separators are
    // then ignored, while the digit limits below still go to the general format.
    auto* decimal = dynamic_cast<icu::DecimalFormat*> (formatter->format.get());

    const bool isDecimalSeparator = CFEqual (key, kCFNumberFormatterDecimalSeparator);
    const bool isGroupingSeparator = CFEqual (key, kCFNumberFormatterGroupingSeparator);
    if ((isDecimalSeparator || isGroupingSeparator) && decimal != nullptr && isKind (value, kindString))
    {
        // ICU lends its symbols as const, so a copy is changed and set back as a whole.
        icu::DecimalFormatSymbols symbols (*decimal->getDecimalFormatSymbols());
        const icu::UnicodeString text = unicodeOf (static_cast<CFStringRef> (value));
        if (isDecimalSeparator)
        {
            symbols.setSymbol (icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, text);
            // Currency patterns use separate monetary symbols; without this the property would
            // have no effect on the currency style.
            symbols.setSymbol (icu::DecimalFormatSymbols::kMonetarySeparatorSymbol, text);
        }
        else
        {
            symbols.setSymbol (icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, text);
            symbols.setSymbol (icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol, text);
            // An empty separator means no grouping at all.
            decimal->setGroupingUsed (text.length() > 0);
        }
        decimal->setDecimalFormatSymbols (symbols);
        return;
    }

    int digits = 0;
    // CFNumberGetValue returns false for a value outside int, so the saturated number it writes is
    // not used as a limit.
    if (isKind (value, kindNumber) && CFNumberGetValue (static_cast<CFNumberRef> (value), kCFNumberIntType, &digits))
    {
        // ICU keeps the minimum no greater than the maximum by moving the other limit, so the
        // later call wins: a minimum of 2 set after a maximum of 0 raises the maximum to 2.
        if (CFEqual (key, kCFNumberFormatterMaxFractionDigits))
            formatter->format->setMaximumFractionDigits (digits);
        else if (CFEqual (key, kCFNumberFormatterMinFractionDigits))
            formatter->format->setMinimumFractionDigits (digits);
    }
}

CFStringRef CFNumberFormatterCreateStringWithNumber (CFAllocatorRef, CFNumberFormatterRef formatter, CFNumberRef number)
{
    if (! isKind (formatter, kindNumberFormatter) || ! isKind (number, kindNumber))
        return nullptr;
    auto* f = const_cast<__CFNumberFormatter*> (formatter);
    std::lock_guard<std::mutex> guard (f->lock);
    icu::UnicodeString out;
    // Integers go to ICU as 64-bit values, because a double would lose digits above 2^53:
    // 9007199254740993 would print as 9007199254740992.
    if (number->isFloat)
        f->format->format (number->d, out);
    else
        f->format->format ((int64_t) number->i, out);
    return stringOf (out);
}

CFStringRef CFNumberFormatterCreateStringWithValue (CFAllocatorRef alloc, CFNumberFormatterRef formatter, CFNumberType numberType,
                                                    const void* valuePtr)
{
    // The temporary number has to live until the string is built. It is null for an unknown number
    // type, and so is the result.
    Ref number (CFNumberCreate (alloc, numberType, valuePtr));
    if (number.cf == nullptr)
        return nullptr;
    return CFNumberFormatterCreateStringWithNumber (alloc, formatter, static_cast<CFNumberRef> (number.cf));
}
