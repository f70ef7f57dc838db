#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFRetain.h"
#include "foundation/values/QLCFAssert.h"
#include "foundation/values/QLCFString.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
const juce::Time& referenceTime()
{
    static const juce::Time reference (2001, 0, 1, 0, 0, 0, 0, false);
    return reference;
}

double absoluteTimeOf (juce::Time time)
{
    return (double) (time.toMilliseconds() - referenceTime().toMilliseconds()) / 1000.0;
}

/** The integer at the start of characters [start, end), read as atoi reads it. */
int numberAt (const juce::String& text, int start, int end)
{
    return std::atoi (text.substring (start, end).toRawUTF8());
}

CFDateFormatterRef makeFormatter (CFLocaleRef locale, CFDateFormatterStyle style, const char* pattern)
{
    CFDateFormatterRef formatter = CFDateFormatterCreate (kCFAllocatorDefault, locale, style, style);
    if (formatter != nullptr && pattern != nullptr)
    {
        CFStringRef format = CFStringCreateWithCString (kCFAllocatorDefault, pattern, kCFStringEncodingUTF8);
        CFDateFormatterSetFormat (formatter, format);
        CFRelease (format);
    }
    return formatter;
}

CFDateRef parseWith (CFDateFormatterRef formatter, const juce::String& text)
{
    CFStringRef string = createCFString (text);
    CFDateRef date = CFDateFormatterCreateDateFromString (kCFAllocatorDefault, formatter, string, nullptr);
    CFRelease (string);
    return date;
}

// Making a formatter costs many times more than a parse, and a library's folder look-up parses
// one date per record: each thread keeps one formatter per four-digit-year pattern. A formatter
// follows the default zone (TZ) by itself at every parse, so a kept one reads dates exactly as a
// new one would.
struct QLCFDateFormatterCache
{
    ~QLCFDateFormatterCache()
    {
        for (auto& entry : entries)
            CFRelease (entry.second);
    }

    CFDateFormatterRef get (const char* pattern)
    {
        for (auto& entry : entries)
            if (entry.first == pattern)
                return entry.second;

        CFDateFormatterRef formatter = makeFormatter (nullptr, kCFDateFormatterShortStyle, pattern);
        if (formatter != nullptr)
            entries.emplace_back (pattern, formatter);
        return formatter;
    }

    std::vector<std::pair<const char*, CFDateFormatterRef>> entries;
};

CFDateRef parseWithFormatter (const juce::String& text)
{
    const int length = text.length();
    const char* pattern = nullptr;
    bool twoDigitYears = false;

    if (length == 8)
    {
        twoDigitYears = true;
        pattern = text[2] == '-' ? "yy-MM-dd" : "yy/MM/dd";
    }
    else if (length == 10)
    {
        pattern = text[2] == '/' ? "dd/MM/yyyy" : (text[2] == '.' ? "dd.MM.yyyy" : "yyyy-MM-dd");
    }
    else if (length == 19)
    {
        pattern = text[4] == ':' ? "yyyy:MM:dd HH:mm:ss" : "yyyy-MM-dd HH:mm:ss";
    }

    if (pattern != nullptr && ! twoDigitYears)
    {
        thread_local QLCFDateFormatterCache formatters;
        CFDateFormatterRef formatter = formatters.get (pattern);
        return formatter != nullptr ? parseWith (formatter, text) : nullptr;
    }

    // Two-digit years (their century starts in the zone of the moment) and the formatter's own
    // short style: rare, made for each text.
    CFDateFormatterRef formatter = makeFormatter (nullptr, kCFDateFormatterShortStyle, pattern);
    if (formatter == nullptr)
        return nullptr;

    if (twoDigitYears)
    {
        CFDateRef start = CFDateCreate (kCFAllocatorDefault, absoluteTimeOf (juce::Time (2000, 0, 1, 0, 0, 0, 0, true)));
        CFDateFormatterSetProperty (formatter, kCFDateFormatterTwoDigitStartDate, start);
        CFRelease (start);
    }

    CFDateRef date = parseWith (formatter, text);
    CFRelease (formatter);
    return date;
}

/** The default zone (TZ) as a thread keeps it: asked of the runtime again only when TZ has
    changed, as the formatters follow it at each use. */
class FollowedDefaultZone
{
public:
    FollowedDefaultZone() = default;
    FollowedDefaultZone (const FollowedDefaultZone&) = delete;
    FollowedDefaultZone& operator= (const FollowedDefaultZone&) = delete;

    ~FollowedDefaultZone()
    {
        if (zone != nullptr)
            CFRelease (zone);
    }

    /** The zone now; true when it differs from the one of the previous call. */
    CFTimeZoneRef get (bool* changed = nullptr)
    {
        const char* tz = std::getenv ("TZ");
        const bool same = zone != nullptr && (tz != nullptr) == hasTZ && (tz == nullptr || zoneKey == tz);
        if (changed != nullptr)
            *changed = ! same;
        if (same)
            return zone;

        if (zone != nullptr)
            CFRelease (zone);
        zone = CFTimeZoneCopyDefault();
        hasTZ = tz != nullptr;
        zoneKey = tz != nullptr ? tz : "";
        return zone;
    }

private:
    CFTimeZoneRef zone = nullptr;
    bool hasTZ = false;
    std::string zoneKey;
};

/** A moment's calendar fields in the default zone and the zone's offset then, as the program's
    date formatters (ICU's Gregorian calendar) compute them: milliseconds since 1970, the zone's
    offset added, then whole days and the milliseconds of the day. */
struct LocalFields
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    juce::int64 offsetMs = 0;
};

/** The fields of the moment, for the years 1600 to 9999 (the calendar's Gregorian years of four
    digits) and zones whose offset then is whole minutes; false for any other moment, whose text
    the formatter must make. */
bool localFieldsOf (CFAbsoluteTime at, LocalFields& fields)
{
    thread_local FollowedDefaultZone defaultZone;
    auto* zone = defaultZone.get();
    if (zone == nullptr || ! std::isfinite (at))
        return false;

    constexpr double millisPerDay = 86400000.0;
    const double utcMillis = (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0;
    fields.offsetMs = std::llround (CFTimeZoneGetSecondsFromGMT (zone, at) * 1000.0);
    const double localMillis = utcMillis + (double) fields.offsetMs;
    const double days = std::floor (localMillis / millisPerDay);
    if (fields.offsetMs % 60000 != 0 || ! (std::abs (days) < 4.0e6))
        return false;

    const auto millisInDay = (juce::int64) (localMillis - days * millisPerDay);
    const auto secondsInDay = juce::jlimit ((juce::int64) 0, (juce::int64) 86399, millisInDay / 1000);
    const CFGregorianDate date = CFAbsoluteTimeGetGregorianDate ((days * 86400.0) - kCFAbsoluteTimeIntervalSince1970, nullptr);
    if (date.year < 1600 || date.year > 9999)
        return false;

    fields.year = (int) date.year;
    fields.month = date.month;
    fields.day = date.day;
    fields.hour = (int) (secondsInDay / 3600);
    fields.minute = (int) (secondsInDay / 60 % 60);
    fields.second = (int) (secondsInDay % 60);
    return true;
}

/** Two digits of a field of 0 to 99. */
void appendTwoDigits (char*& out, int value)
{
    *out++ = (char) ('0' + value / 10);
    *out++ = (char) ('0' + value % 10);
}

/** The formatter's text of the fields: "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss Z" (the zone as
    +hhmm or -hhmm). */
juce::String textOf (const LocalFields& f, bool dateOnly)
{
    char text[32];
    char* out = text;
    appendTwoDigits (out, f.year / 100);
    appendTwoDigits (out, f.year % 100);
    *out++ = '-';
    appendTwoDigits (out, f.month);
    *out++ = '-';
    appendTwoDigits (out, f.day);
    if (! dateOnly)
    {
        *out++ = ' ';
        appendTwoDigits (out, f.hour);
        *out++ = ':';
        appendTwoDigits (out, f.minute);
        *out++ = ':';
        appendTwoDigits (out, f.second);
        *out++ = ' ';
        *out++ = f.offsetMs < 0 ? '-' : '+';
        const auto minutes = std::abs (f.offsetMs) / 60000;
        appendTwoDigits (out, (int) (minutes / 60));
        appendTwoDigits (out, (int) (minutes % 60));
    }
    return juce::String (juce::CharPointer_ASCII (text), (size_t) (out - text));
}

// The stored shape "yyyy-MM-dd HH:mm:ss" (the record writer's modification dates, and MySQL's
// datetime text) comes back once per file from every folder look-up of a rescan, and the formatter
// takes microseconds for each: such a text is read by its digits here, and turned into a moment
// with the zone's offset, which is the one answer the formatter gives whenever the wall-clock time
// lies two days or more from any change of that offset (no offset is near two days, so the time
// is then neither skipped nor repeated). Every other text, a field out of its range, a year
// before 1600 (the calendar's Julian years) or a time near a change goes to the formatter.
class StoredDateZone
{
public:
    /** The absolute time of a wall-clock time in the default zone (seconds since 1970 as if it were
        UTC); false when it is too near a change of the zone's offset. */
    bool absoluteTimeOf (double wall1970, CFAbsoluteTime& result)
    {
        followDefaultZone();
        if (zone == nullptr)
            return false;

        const double wall = wall1970 - kCFAbsoluteTimeIntervalSince1970;
        const Window* window = nullptr;
        for (int i = 0; i < numWindows && window == nullptr; ++i)
            if (windows[i].from <= wall && wall < windows[i].to)
                window = windows + i;

        if (window == nullptr && (window = findWindow (wall)) == nullptr)
            return false;

        // As the formatter computes it: milliseconds of the wall clock less the zone's, then seconds.
        result = (wall1970 * 1000.0 - window->offsetMs) / 1000.0 - kCFAbsoluteTimeIntervalSince1970;
        return true;
    }

private:
    struct Window
    {
        double from, to, offsetMs;   // wall-clock times [from, to) whose moment has that offset
    };

    static constexpr double margin = 2 * 86400.0;

    // The formatters follow TZ as it is at each parse; so does this.
    void followDefaultZone()
    {
        bool changed = false;
        zone = defaultZone.get (&changed);
        if (changed)
        {
            numWindows = 0;
            nextSlot = 0;
        }
    }

    const Window* findWindow (double wall)
    {
        // From a year back, step over the changes that end before the margin around the time.
        double start = wall - 400 * 86400.0;
        double next = CFTimeZoneGetNextDaylightSavingTimeTransition (zone, start);
        while (next != 0.0 && next <= wall - margin)
        {
            start = next;
            next = CFTimeZoneGetNextDaylightSavingTimeTransition (zone, start);
        }

        if (next != 0.0 && next <= wall + margin)
            return nullptr;

        auto& window = windows[nextSlot];
        nextSlot = (nextSlot + 1) % maxWindows;
        numWindows = juce::jmin (numWindows + 1, maxWindows);
        window.from = start + margin;
        window.to = next != 0.0 ? next - margin : std::numeric_limits<double>::infinity();
        window.offsetMs = std::round (CFTimeZoneGetSecondsFromGMT (zone, wall) * 1000.0);
        return &window;
    }

    static constexpr int maxWindows = 4;
    FollowedDefaultZone defaultZone;
    CFTimeZoneRef zone = nullptr;
    Window windows[maxWindows];
    int numWindows = 0, nextSlot = 0;
};

int daysInMonth (int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

/** "yyyy-MM-dd HH:mm:ss" read by its digits; null when the formatter must read the text. */
CFDateRef parseStoredDateTime (const juce::String& text)
{
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    int digits[14];
    int n = 0;
    auto c = text.getCharPointer();

    for (const char* expected = shape; *expected != 0; ++expected)
    {
        const juce::juce_wchar character = c.getAndAdvance();
        if (*expected == 'd')
        {
            if (character < '0' || character > '9')
                return nullptr;
            digits[n++] = (int) (character - '0');
        }
        else if (character != (juce::juce_wchar) *expected)
        {
            return nullptr;
        }
    }
    if (! c.isEmpty())
        return nullptr;

    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5], day = digits[6] * 10 + digits[7];
    const int hour = digits[8] * 10 + digits[9], minute = digits[10] * 10 + digits[11], second = digits[12] * 10 + digits[13];

    if (year < 1600 || month < 1 || month > 12 || day < 1 || day > daysInMonth (year, month)
        || hour > 23 || minute > 59 || second > 59)
        return nullptr;

    const CFGregorianDate fields { year, (SInt8) month, (SInt8) day, (SInt8) hour, (SInt8) minute, (double) second };
    const double wall1970 = CFGregorianDateGetAbsoluteTime (fields, nullptr) + kCFAbsoluteTimeIntervalSince1970;
    thread_local StoredDateZone zone;
    CFAbsoluteTime at = 0;
    return zone.absoluteTimeOf (wall1970, at) ? CFDateCreate (kCFAllocatorDefault, at) : nullptr;
}

/** The moment of a long form's fields: the wall-clock time read as local time, with the zone's
    hours added after a '+' or taken away after a '-' (a sign of another character moves nothing);
    no hours (0) stand for the machine's own offset now. */
CFDateRef longFormMoment (int year, int month, int day, int hour, int minute, int second, juce::juce_wchar sign, int zoneHours)
{
    if (zoneHours == 0)
    {
        const double offset = secondsFromGMT();
        zoneHours = std::abs ((int) (offset / 3600.0));
        sign = offset < 0 ? '-' : '+';
    }

    juce::Time moment (1000 * QLCFDate::localWallClockSeconds (year, juce::jlimit (0, 11, month - 1), day, hour, minute, second));
    if (zoneHours != 0 && sign == '+')
        moment += juce::RelativeTime::hours (zoneHours);
    else if (zoneHours != 0 && sign == '-')
        moment -= juce::RelativeTime::hours (zoneHours);

    return CFDateCreate (kCFAllocatorDefault, absoluteTimeOf (moment));
}

/** "2019-05-03 10:20:30 +01" and its compact kin ("20190503 102030 +01"). Only whole zone hours
    are read, and they are added to (or taken from) the wall-clock time read as local time. */
CFDateRef parseLongForm (const juce::String& text)
{
    const int length = text.length();
    const int year = numberAt (text, 0, 4);
    int month, day, hour, minute, second;
    if (text.indexOfChar ('-') == 4)
    {
        month = numberAt (text, 5, 7);
        day = numberAt (text, 8, 10);
        hour = numberAt (text, 11, 13);
        minute = numberAt (text, 14, 16);
        second = numberAt (text, 17, 19);
    }
    else
    {
        month = numberAt (text, 4, 6);
        day = numberAt (text, 6, 8);
        hour = numberAt (text, 9, 11);
        minute = numberAt (text, 12, 14);
        second = numberAt (text, 15, 17);
    }

    juce::juce_wchar sign = 0;
    int zoneHours = 0;
    const int z = text.indexOfChar ('Z');
    if (z >= 0)
    {
        sign = text[z + 1];
        zoneHours = numberAt (text, z + 2, z + 4);
    }
    if (text.containsChar ('+') || text.indexOfChar ('-') == length - 3)
    {
        sign = text[length - 3];
        zoneHours = numberAt (text, length - 2, length);
    }
    return longFormMoment (year, month, day, hour, minute, second, sign, zoneHours);
}

CFDateRef parseText (const juce::String& text)
{
    const int length = text.length();
    if (length == 0)
        return nullptr;
    if (length >= 21)
    {
        // Every field is read with atoi, so any long text would give some date; one that does
        // not even start with a year (a sentence typed into a date field) gives none instead.
        if (! text.substring (0, 4).containsOnly ("0123456789"))
            return nullptr;
        return parseLongForm (text);
    }
    if (length == 10 && (text[4] == '/' || text[4] == '-'))
    {
        const juce::Time midnight (numberAt (text, 0, 4), numberAt (text, 5, 7) - 1, numberAt (text, 8, 10), 0, 0, 0, 0, true);
        return CFDateCreate (kCFAllocatorDefault, absoluteTimeOf (midnight));
    }
    if (length == 19)
        if (auto* stored = parseStoredDateTime (text))
            return stored;
    return parseWithFormatter (text);
}

juce::Time timeFromGMTFields (CFAbsoluteTime at, bool useLocalTime)
{
    const CFGregorianDate g = CFAbsoluteTimeGetGregorianDate (at, nullptr);
    if (g.year > 3000)
        return juce::Time (0);
    return juce::Time ((int) g.year, g.month - 1, g.day, g.hour, g.minute, (int) g.second, 0, useLocalTime);
}
}

//==============================================================================
QLCFDate::QLCFDate (CFDateRef d) : date (qlcfRetained (d)) {}

QLCFDate::QLCFDate (juce::Time time) : date (CFDateCreate (kCFAllocatorDefault, absoluteTimeOf (time))) {}

QLCFDate::QLCFDate (double absoluteTime) : date (CFDateCreate (kCFAllocatorDefault, absoluteTime)) {}

QLCFDate::QLCFDate (const juce::String& text) : date (parseText (text)) {}

QLCFDate::QLCFDate (const QLCFDate& other) : QLCFDate (other.date) {}

QLCFDate& QLCFDate::operator= (const QLCFDate& other)
{
    qlcfShare (date, other.date);
    return *this;
}

QLCFDate::~QLCFDate()
{
    qlcfRelease (date);
}

QLCFDate QLCFDate::parse (const juce::String& text)
{
    return QLCFDate (text);
}

double QLCFDate::getAbsoluteTime() const
{
    return date != nullptr ? CFDateGetAbsoluteTime (date) : 0.0;
}

juce::int32 QLCFDate::toUnixSeconds() const
{
    if (date == nullptr)
        return 0;

    // Dates after 2038 (or before 1902) do not fit 32 bits; converting such a double straight to
    // int32 is undefined, so the count goes through 64 bits and keeps its low 32 bits.
    const double seconds = CFDateGetAbsoluteTime (date) + kCFAbsoluteTimeIntervalSince1970;
    if (! (std::abs (seconds) < 9.0e18))
        return 0;
    return (juce::int32) (juce::uint32) (juce::int64) seconds;
}

juce::Time QLCFDate::toTime (bool useLocalTime) const
{
    return date != nullptr ? timeFromGMTFields (CFDateGetAbsoluteTime (date), useLocalTime) : juce::Time (0);
}

juce::String QLCFDate::format (bool dateOnly) const
{
    if (date == nullptr)
        return {};

    // The text the formatter would write, made from the calendar's fields without it (and
    // without the lock every thread formatting dates would queue for).
    LocalFields fields;
    if (localFieldsOf (CFDateGetAbsoluteTime (date), fields))
        return textOf (fields, dateOnly);

    // Shared by every thread after their one-time creation; the runtime serialises their use.
    static const CFDateFormatterRef dayFormatter = makeFormatter (nullptr, kCFDateFormatterShortStyle, "yyyy-MM-dd");
    static const CFDateFormatterRef dateTimeFormatter = makeFormatter (nullptr, kCFDateFormatterShortStyle, "yyyy-MM-dd HH:mm:ss Z");

    CFStringRef text = CFDateFormatterCreateStringWithDate (kCFAllocatorDefault, dateOnly ? dayFormatter : dateTimeFormatter, date);
    if (text == nullptr)
    {
        QL_DEBUG_ASSERT_FALSE;
        return {};
    }
    juce::String result = stringFromCFString (text);
    CFRelease (text);
    return result;
}

QLCFDate QLCFDate::parsedFromOwnText() const
{
    LocalFields f;
    if (date == nullptr || ! localFieldsOf (CFDateGetAbsoluteTime (date), f))
        return parse (format());

    // What parse reads of "yyyy-MM-dd HH:mm:ss +hhmm": after a '+', the zone's minutes stand as
    // its hours and the sign is the hour's last digit (so it moves nothing); after a '-' it finds
    // no zone at all.
    const auto minutes = std::abs (f.offsetMs) / 60000;
    const int zoneHours = f.offsetMs >= 0 ? (int) (minutes % 60) : 0;
    const auto sign = (juce::juce_wchar) ('0' + (int) (minutes / 60 % 10));
    QLCFDate read ((CFDateRef) nullptr);
    read.date = longFormMoment (f.year, f.month, f.day, f.hour, f.minute, f.second, sign, zoneHours);
    return read;
}

juce::int64 QLCFDate::localWallClockSeconds (int year, int month, int day, int hour, int minute, int second)
{
    // juce::Time reads local fields through mktime, the offset left for it to find.
    const auto ask = [] (int y, int mo, int d, int h, int mi, int s)
    {
        return juce::Time (y, mo, d, h, mi, s, 0, true).toMilliseconds() / 1000;
    };

    // Minutes and seconds out of range carry into another hour, which may be one of a change.
    if (minute < 0 || minute > 59 || second < 0 || second > 59)
        return ask (year, month, day, hour, minute, second);

    // The last hour this thread met, for the zone TZ named then (the C library reads TZ anew at
    // every call, and follows nothing else while it stays the same).
    struct LastHour
    {
        int year = 0, month = 0, day = 0, hour = 0;
        std::string zone;
        bool zoneSet = false;
        bool plain = false;
        juce::int64 start = 0;
    };
    thread_local LastHour last;

    const char* zone = std::getenv ("TZ");
    const bool zoneSet = zone != nullptr;
    const bool sameZone = last.zoneSet == zoneSet && (! zoneSet || last.zone == zone);

    if (! sameZone || last.year != year || last.month != month || last.day != day || last.hour != hour)
    {
        last.year = year;
        last.month = month;
        last.day = day;
        last.hour = hour;
        last.zoneSet = zoneSet;
        last.zone = zoneSet ? zone : "";
        // An hour an hour after the one before it and an hour before the next holds no change of
        // offset, no leap second and no repeated or skipped wall-clock time.
        last.start = ask (year, month, day, hour, 0, 0);
        const auto before = ask (year, month, day, hour - 1, 0, 0);
        const auto after = ask (year, month, day, hour + 1, 0, 0);
        last.plain = last.start != -1 && before != -1 && after != -1 && last.start - before == 3600 && after - last.start == 3600;
    }

    if (! last.plain)
        return ask (year, month, day, hour, minute, second);

    return last.start + minute * 60 + second;
}

juce::Time QLCFDate::fromHttpDate (const juce::String& text)
{
    CFLocaleRef locale = CFLocaleCreate (kCFAllocatorDefault, CFSTR ("en_US_POSIX"));
    CFDateFormatterRef formatter = makeFormatter (locale, kCFDateFormatterLongStyle, "EEE, dd MMM yyyy HH:mm:ss z");
    CFRelease (locale);
    if (formatter == nullptr)
        return juce::Time (0);

    CFStringRef string = createCFString (text);
    CFDateRef parsed = CFDateFormatterCreateDateFromString (kCFAllocatorDefault, formatter, string, nullptr);
    CFRelease (string);
    CFRelease (formatter);
    if (parsed == nullptr)
        return juce::Time (0);

    const juce::Time result = timeFromGMTFields (CFDateGetAbsoluteTime (parsed), false);
    CFRelease (parsed);
    return result;
}

//==============================================================================
juce::int32 currentAbsoluteSeconds()
{
    return (juce::int32) CFAbsoluteTimeGetCurrent();
}

juce::Time currentTimeAsTime()
{
    QLCFDate now (CFAbsoluteTimeGetCurrent());
    return now.isValid() ? now.toTime (true) : juce::Time::getCurrentTime();
}

double secondsFromGMT()
{
    thread_local FollowedDefaultZone zone;
    return CFTimeZoneGetSecondsFromGMT (zone.get(), CFAbsoluteTimeGetCurrent());
}
