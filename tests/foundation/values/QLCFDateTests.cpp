/*
 * Pins down how QLCFDate reads date texts, writes them back and converts between seconds since
 * 2001, Unix seconds and juce::Time. Tests whose result depends on the machine zone set it first
 * and build their expected times afterwards, because local() and the parser both go by the zone of
 * the moment. The later tests compare the class with a second source, either a Core Foundation
 * formatter built for the purpose or juce::Time's own conversion of local fields, over many zones
 * and awkward moments.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "foundation/values/QLCFString.h"

#include <optional>
#include <thread>
#include <tuple>

namespace
{
// juce::Time counts months from 0, so May, given here as 5, is passed on as 4. The final true
// reads the fields as wall-clock time in the machine zone, so a ScopedTimeZone must be in place
// before the call.
juce::Time local (int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return juce::Time (y, mo - 1, d, h, mi, s, 0, true);
}

// The final false reads the fields as UTC, so the result names one fixed moment whatever zone a
// test has set.
juce::Time utc (int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return juce::Time (y, mo - 1, d, h, mi, s, 0, false);
}

// A text that does not parse is reported but does not stop the caller. Its absolute time is 0.0,
// so the result is then 2001-01-01 00:00 UTC.
juce::Time parsed (const char* text)
{
    QLCFDate date = QLCFDate::parse (text);
    EXPECT_TRUE (date.isValid()) << text;
    // Absolute time counts seconds from 2001 and juce::Time milliseconds from 1970, so the
    // 978307200 seconds in between are added first. Rounding instead of truncating keeps a tiny
    // floating-point error from costing a millisecond.
    return juce::Time ((juce::int64) std::llround ((date.getAbsoluteTime() + kCFAbsoluteTimeIntervalSince1970) * 1000.0));
}

// The expected times are built anew on each call, so the same table serves every zone a caller
// sets.
void expectShapesParse()
{
    struct Case { const char* text; juce::Time expected; };
    // Two-digit years land in the 2000s, and 03/05/2019 is read day first as 3 May. A two-digit
    // zone is added to the hour and the sum taken as local time: 10:20:30 with +03 gives 13:20:30,
    // with -02 it gives 8:20:30.
    const Case cases[] = {
        { "2019-05-03", local (2019, 5, 3) },
        { "2019/05/03", local (2019, 5, 3) },
        { "19-05-03", local (2019, 5, 3) },
        { "99/12/31", local (2099, 12, 31) },
        { "03.05.2019", local (2019, 5, 3) },
        { "03/05/2019", local (2019, 5, 3) },
        { "2019:05:03 10:20:30", local (2019, 5, 3, 10, 20, 30) },
        { "2019-05-03 10:20:30", local (2019, 5, 3, 10, 20, 30) },
        { "2019-05-03 10:20:30 +01", local (2019, 5, 3, 11, 20, 30) },
        { "20190503 10:20:30 +03", local (2019, 5, 3, 13, 20, 30) },
        { "20190503 10:20:30 -02", local (2019, 5, 3, 8, 20, 30) },
        { "2019-05-03T10:20:30Z-02", local (2019, 5, 3, 8, 20, 30) },
    };
    for (auto& c : cases)
        EXPECT_EQ (parsed (c.text), c.expected) << c.text;
}
}

TEST (QLCFDateTest, ParsesEachShapeByLengthInUtc)
{
    qltest::ScopedTimeZone zone ("UTC");
    expectShapesParse();
}

// Berlin is two hours ahead of UTC in May, so a text wrongly read as UTC would be 7200 seconds off
// here, while under the UTC zone it would go unnoticed.
TEST (QLCFDateTest, ParsesEachShapeByLengthInWholeHourZone)
{
    qltest::ScopedTimeZone zone ("Europe/Berlin");
    expectShapesParse();
}

// The digits of a four-digit zone have no effect. The machine offset is added in their place: 10 +
// 0 gives hour 10 in UTC, and 10 + 3 gives hour 13 in the second block.
TEST (QLCFDateTest, FourDigitZoneUsesTheMachineOffsetInstead)
{
    {
        qltest::ScopedTimeZone zone ("UTC");
        EXPECT_EQ (parsed ("2019-05-03 10:20:30 +0100"), local (2019, 5, 3, 10, 20, 30));
        // A '-' zone is only seen where the date itself has no '-'.
        EXPECT_EQ (parsed ("2019-05-03 10:20:30 -02"), local (2019, 5, 3, 10, 20, 30));
    }
    {
        // The offset of the moment of parsing, not of the date parsed.
        qltest::ScopedTimeZone zone ("Etc/GMT-3");
        // Signs in Etc names run the other way, so Etc/GMT-3 is three hours ahead of UTC. It has
        // no summer time, which keeps the expected hour the same in every season.
        EXPECT_EQ (parsed ("2019-05-03 10:20:30 +0100"), local (2019, 5, 3, 13, 20, 30));
    }
}

TEST (QLCFDateTest, TextsThatFitNoShapeGiveNoDate)
{
    qltest::ScopedTimeZone zone ("UTC");
    // Some of these have the punctuation of a known shape but impossible fields: 03.13.2019 read
    // day first has month 13, and 25:20:30 has hour 25. They must be refused, not carried over
    // into the next year or day.
    for (auto* text : { "", "2019.05.03", "yesterday", "03.13.2019", "2019:05:03 25:20:30", "19-13-40",
                        "Recorded on the beach in 2019" })
    {
        QLCFDate date = QLCFDate::parse (text);
        EXPECT_FALSE (date.isValid()) << text;
        EXPECT_EQ (date.getAbsoluteTime(), 0.0);
        // Both scales answer 0 for an invalid date although their zeros are 31 years apart; a
        // valid date at absolute time 0.0 gives 978307200 here. Only isValid tells an invalid date
        // from a real one at either zero.
        EXPECT_EQ (date.toUnixSeconds(), 0);
        EXPECT_EQ (date.toTime (true), juce::Time (0));
        EXPECT_EQ (date.format (true), "");
    }
}

TEST (QLCFDateTest, FormatWritesDayAndDateTimeForms)
{
    {
        qltest::ScopedTimeZone zone ("UTC");
        QLCFDate date (utc (2019, 5, 3, 10, 20, 30));
        EXPECT_EQ (date.format (true), "2019-05-03");
        EXPECT_EQ (date.format(), "2019-05-03 10:20:30 +0000");
    }
    {
        qltest::ScopedTimeZone zone ("Europe/Berlin");
        QLCFDate date (utc (2019, 5, 3, 10, 20, 30));
        // The offset written is the one in force on the date itself, so May gives +0200 even when
        // the test runs in winter.
        EXPECT_EQ (date.format(), "2019-05-03 12:20:30 +0200");
        // 23:30 UTC is already 01:30 on 4 May in Berlin, so the day form has to take its day from
        // the local fields.
        EXPECT_EQ (QLCFDate (utc (2019, 5, 3, 23, 30)).format (true), "2019-05-04");
    }
}

TEST (QLCFDateTest, ToTimeReadsGmtFieldsAndGivesUpAfterYear3000)
{
    qltest::ScopedTimeZone zone ("Europe/Berlin");
    // The 750 milliseconds must be dropped, as rounding them would give 10:20:31 below.
    QLCFDate date (utc (2019, 5, 3, 10, 20, 30) + juce::RelativeTime::milliseconds (750));

    EXPECT_EQ (date.toTime (false), utc (2019, 5, 3, 10, 20, 30));
    // With true, the GMT fields are kept and read as local time. In Berlin the result is therefore
    // the moment 08:20:30 UTC, two hours before the stored one.
    EXPECT_EQ (date.toTime (true), local (2019, 5, 3, 10, 20, 30));
    // A year past the limit gives the same Time (0) as an invalid date. The year 3000 itself still
    // converts, as the next line shows.
    EXPECT_EQ (QLCFDate (utc (3500, 1, 1)).toTime (false), juce::Time (0));
    EXPECT_EQ (QLCFDate (utc (3000, 6, 1)).toTime (false), utc (3000, 6, 1));
}

TEST (QLCFDateTest, AbsoluteTimeCountsFrom2001)
{
    EXPECT_EQ (QLCFDate (utc (2001, 1, 1)).getAbsoluteTime(), 0.0);
    EXPECT_EQ (QLCFDate (utc (2001, 1, 2)).getAbsoluteTime(), 86400.0);
    // 1970 to 2001 is 11323 days, and 11323 * 86400 is 978307200.
    EXPECT_EQ (QLCFDate (0.0).toUnixSeconds(), 978307200);
    EXPECT_EQ (QLCFDate (utc (1970, 1, 1)).toUnixSeconds(), 0);

    const auto now = (double) currentAbsoluteSeconds();
    // The two clock readings are taken one after the other, so a second may pass between them; the
    // tolerance of 2 allows for that.
    EXPECT_NEAR (now, QLCFDate (juce::Time::getCurrentTime()).getAbsoluteTime(), 2.0);
}

TEST (QLCFDateTest, UnixSecondsBeyond32BitsKeepTheirLow32Bits)
{
    // 2099-12-31 00:00 UTC is 4102358400 seconds after 1970; read from a two-digit-year text it
    // once overflowed the conversion to 32 bits.
    EXPECT_EQ (QLCFDate (utc (2099, 12, 31)).toUnixSeconds(), (juce::int32) (4102358400LL - 4294967296LL));
    // Adding 2 to the 32nd twice leaves the low 32 bits alone and gives 3225272192, which as a
    // signed 32-bit value is -1069695104.
    EXPECT_EQ (QLCFDate (utc (1800, 1, 1)).toUnixSeconds(), (juce::int32) (-5364662400LL + 2 * 4294967296LL));
    // A value too large for any integer type has to be caught before the conversion, and gives 0.
    EXPECT_EQ (QLCFDate (1.0e300).toUnixSeconds(), 0);

    const auto twoDigitYear = QLCFDate::parse ("99/12/31");
    ASSERT_TRUE (twoDigitYear.isValid());
    // The machine zone does not matter here: an offset of some hours cannot move 4102358400 out of
    // the range from 2 to the 31st up to 2 to the 32nd, where the low 32 bits read as negative.
    EXPECT_LT (twoDigitYear.toUnixSeconds(), 0);
}

// Berlin is ahead of UTC in both seasons, so a GMT text read as local time would come out two
// hours early in May and one hour early in November. Text of another form gives Time (0).
TEST (QLCFDateTest, HttpDatesParseAsUtc)
{
    qltest::ScopedTimeZone zone ("Europe/Berlin");
    EXPECT_EQ (QLCFDate::fromHttpDate ("Fri, 03 May 2019 10:20:30 GMT"), utc (2019, 5, 3, 10, 20, 30));
    EXPECT_EQ (QLCFDate::fromHttpDate ("Sun, 06 Nov 1994 08:49:37 GMT"), utc (1994, 11, 6, 8, 49, 37));
    EXPECT_EQ (QLCFDate::fromHttpDate ("03 May 2019"), juce::Time (0));
    EXPECT_EQ (QLCFDate::fromHttpDate (""), juce::Time (0));
}

TEST (QLCFDateTest, RecordsStoreDatesAndTextThem)
{
    qltest::ScopedTimeZone zone ("UTC");
    QLCFDictionary record;
    record.setDate (utc (2019, 5, 3, 10, 20, 30), "when");
    // An invalid date still makes an entry, but one that holds null, so the key exists without a
    // date.
    record.setDate (QLCFDate::parse ("not a date"), "bad");

    EXPECT_EQ (record.getValueType ("when"), 6);
    // Reading a stored date as text gives the same form as format(), in the machine zone.
    EXPECT_EQ (record.getString ("when"), "2019-05-03 10:20:30 +0000");
    EXPECT_TRUE (record.isNull ("bad"));
}

TEST (QLCFDateTest, ZoneOffsetFollowsTheMachineZone)
{
    {
        qltest::ScopedTimeZone zone ("UTC");
        EXPECT_EQ (secondsFromGMT(), 0.0);
    }
    {
        qltest::ScopedTimeZone zone ("Etc/GMT+5");
        // Etc/GMT+5 lies five hours behind UTC, hence the negative offset.
        EXPECT_EQ (secondsFromGMT(), -5 * 3600.0);
        // currentTimeAsTime differs from the real time by the offset with its sign turned: the
        // zone is at -5 hours, the result is 5 hours ahead.
        EXPECT_LT (std::abs ((currentTimeAsTime() - juce::Time::getCurrentTime()).inSeconds() - 5 * 3600.0), 5.0);
    }
}

// The zone list returns to UTC at the end, so a formatter left over from an earlier zone would be
// noticed as well as one that was never updated.
TEST (QLCFDateTest, RepeatedParsesFollowAZoneChangeOnEveryThread)
{
    // The formatters of the common shapes are kept per thread; they must still read wall-clock
    // texts in the zone of the moment, and give every thread the same answer.
    for (auto* zone : { "UTC", "Europe/Berlin", "Etc/GMT+5", "UTC" })
    {
        qltest::ScopedTimeZone scoped (zone);
        // The first round parses right after the zone change, the later ones with whatever the
        // thread has kept since.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (parsed ("2019-05-03 10:20:30"), local (2019, 5, 3, 10, 20, 30)) << zone;
            EXPECT_EQ (parsed ("2019-05-03"), local (2019, 5, 3)) << zone;
        }

        juce::Time onOtherThread;
        // The thread must be joined inside this round, while the zone is still set and before
        // onOtherThread is read.
        std::thread other ([&] { onOtherThread = parsed ("2019:05:03 10:20:30"); });
        other.join();
        EXPECT_EQ (onOtherThread, local (2019, 5, 3, 10, 20, 30)) << zone;
    }
    EXPECT_FALSE (QLCFDate::parse ("2019-05-03 1x:20:30").isValid());
}

namespace
{
// What the formatter of the stored "yyyy-MM-dd HH:mm:ss" shape reads a text as: null, or the absolute time.
std::optional<double> formatterReading (const juce::String& text)
{
    // The two styles are only placeholders, since the pattern set next replaces them. A new
    // formatter for each text carries nothing over from an earlier zone.
    CFDateFormatterRef formatter = CFDateFormatterCreate (nullptr, nullptr, kCFDateFormatterShortStyle, kCFDateFormatterShortStyle);
    CFDateFormatterSetFormat (formatter, CFSTR ("yyyy-MM-dd HH:mm:ss"));
    CFStringRef string = CFStringCreateWithCString (nullptr, text.toRawUTF8(), kCFStringEncodingUTF8);
    CFDateRef date = CFDateFormatterCreateDateFromString (nullptr, formatter, string, nullptr);
    CFRelease (string);
    CFRelease (formatter);
    // CFRelease must not be given null, so a text that did not parse leaves before the release
    // below.
    if (date == nullptr)
        return std::nullopt;
    // The time is read out while the date object is still owned; after the release it may be gone.
    const double at = CFDateGetAbsoluteTime (date);
    CFRelease (date);
    return at;
}
}

// The constructor from a stored text must agree with the formatter in both respects: which texts
// it accepts and, for those, the exact moment.
TEST (QLCFDateTest, StoredDateTimesReadByDigitsMatchTheFormatter)
{
    // Invalid fields, the skipped and repeated hours of summer time and the days around each
    // change, half-hour and 45-minute zones, a zone that skipped a whole day, and texts that only
    // resemble the shape.
    const char* const texts[] = {
        "2019-05-03 10:20:30", "2019-01-01 00:00:00", "2019-12-31 23:59:59", "1970-01-01 00:00:00",
        "2038-01-19 03:14:08", "2999-12-31 23:59:59", "1600-03-01 12:00:00", "1599-12-31 23:59:59",
        "0000-01-01 00:00:00", "9999-12-31 23:59:59", "1900-06-15 08:00:00", "1847-12-01 00:00:00",
        "2019-02-29 10:00:00", "2020-02-29 10:00:00", "2100-02-29 10:00:00", "2000-02-29 10:00:00",
        "2019-04-31 10:00:00", "2019-00-10 10:00:00", "2019-13-01 10:00:00", "2019-05-00 10:00:00",
        "2019-05-32 10:00:00", "2019-05-03 24:00:00", "2019-05-03 23:60:00", "2019-05-03 23:59:60",
        "2019-03-29 01:30:00", "2019-03-30 01:30:00", "2019-03-31 00:59:59", "2019-03-31 01:00:00",
        "2019-03-31 01:30:00", "2019-03-31 02:00:00", "2019-03-31 02:30:00", "2019-03-31 03:00:00",
        "2019-04-01 02:30:00", "2019-04-02 02:30:00", "2019-04-03 02:30:00", "2019-10-26 01:30:00",
        "2019-10-27 00:59:59", "2019-10-27 01:00:00", "2019-10-27 01:30:00", "2019-10-27 02:00:00",
        "2019-10-27 02:30:00", "2019-10-27 03:00:00", "2019-10-29 01:30:00", "2019-03-10 02:30:00",
        "2019-11-03 01:30:00", "2019-04-07 01:45:00", "2019-10-06 02:15:00", "2011-12-29 23:59:59",
        "2011-12-30 12:00:00", "2011-12-31 00:00:00", "2019-05-03 1x:20:30", "2019-05-03T10:20:30",
        "2019/05/03 10:20:30", "2019-05-03 10:20:3 ", " 2019-05-03 10:20:3", "+019-05-03 10:20:30",
        "2019-5-03  10:20:30", "-2019-05-03 10:20:3",
    };

    // The same text is a different case in each zone. 2019-03-31 02:30:00 does not exist in Berlin
    // but is ordinary in New York, and 2011-12-30 is the day that Apia skipped.
    for (auto* zoneName : { "UTC", "Europe/London", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                            "Asia/Kathmandu", "Pacific/Apia", "America/Sao_Paulo" })
    {
        qltest::ScopedTimeZone zone (zoneName);
        auto expectSame = [&] (const juce::String& text)
        {
            const QLCFDate date (text);
            const auto expected = formatterReading (text);
            // The ASSERT leaves only this lambda, so after a mismatch the remaining texts are
            // still compared.
            ASSERT_EQ (date.isValid(), expected.has_value()) << zoneName << " " << text;
            if (expected.has_value())
                EXPECT_EQ (date.getAbsoluteTime(), *expected) << zoneName << " " << text << " off by " << (date.getAbsoluteTime() - *expected);
        };

        for (auto* text : texts)
            expectSame (juce::String (text));

        // And a spread of ordinary times over four centuries, each zone's changes among them.
        juce::Random random (42);
        // The generator is seeded again for each zone, so all zones get the same 1500 texts.
        for (int i = 0; i < 1500; ++i)
        {
            // nextInt excludes its limit, so years run from 1600 to 2999. The day goes up to 31 in
            // every month, which also yields dates such as 31 April that both readers must treat
            // alike.
            const auto text = juce::String::formatted ("%04d-%02d-%02d %02d:%02d:%02d", 1600 + random.nextInt (1400), 1 + random.nextInt (12),
                                                       1 + random.nextInt (31), random.nextInt (24), random.nextInt (60), random.nextInt (60));
            expectSame (text);
        }
    }
}

namespace
{
// What the runtime's formatter writes for an absolute time with the pattern.
juce::String formatterText (double at, const char* pattern)
{
    CFDateFormatterRef formatter = CFDateFormatterCreate (nullptr, nullptr, kCFDateFormatterShortStyle, kCFDateFormatterShortStyle);
    CFStringRef format = CFStringCreateWithCString (nullptr, pattern, kCFStringEncodingUTF8);
    CFDateFormatterSetFormat (formatter, format);
    CFStringRef text = CFDateFormatterCreateStringWithAbsoluteTime (nullptr, formatter, at);
    // The text is copied into the result before it is released. Creating it may have failed, hence
    // the null check that follows.
    const auto result = stringFromCFString (text);
    if (text != nullptr)
        CFRelease (text);
    CFRelease (format);
    CFRelease (formatter);
    return result;
}
}

TEST (QLCFDateTest, DatesAreWrittenAsTheFormatterWritesThemAndReadBackAsTheirText)
{
    // Moments over the years the calendar writes with four digits and beyond them, fractions of a
    // second on both sides of a whole one, the changes of summer time, and zones of half hours,
    // 45 minutes and local mean times of seconds (whose texts the formatter itself writes).
    std::vector<double> moments { 0.0, -0.25, -1.0, -0.000001, 0.999999, 1.5, 7.0e8 + 0.9999999, -978307200.0, -978307200.5,
                                  -12212553600.0 /* 1600 */, -12212553600.5, 252423993599.0 /* 9999-12-31 */, 252423993600.0,
                                  -13000000000.0, 3.0e11, 5.73177599e8 /* 2019-03-31 around 01:00 UTC */, 5.93830799e8 };
    juce::Random random (7);
    // The moments spread about 440 years to either side of 2001, each with a fraction of a second
    // added.
    for (int i = 0; i < 600; ++i)
        moments.push_back ((random.nextDouble() * 2.0 - 1.0) * 1.4e10 + random.nextDouble());
    // A step of 1800.5 seconds makes whole and half seconds alternate.
    for (double change = 5.7312e8; change < 5.7312e8 + 86400.0 * 3; change += 1800.0 + 0.5)
        moments.push_back (change);

    for (auto* zoneName : { "UTC", "Europe/Berlin", "Europe/Amsterdam", "America/New_York", "America/St_Johns", "Asia/Kolkata",
                            "Asia/Kathmandu", "Australia/Lord_Howe", "Africa/Monrovia", "Pacific/Kiritimati" })
    {
        qltest::ScopedTimeZone zone (zoneName);
        for (const double at : moments)
        {
            const QLCFDate date (at);
            EXPECT_EQ (date.format (true), formatterText (at, "yyyy-MM-dd")) << zoneName << " " << at;
            EXPECT_EQ (date.format(), formatterText (at, "yyyy-MM-dd HH:mm:ss Z")) << zoneName << " " << at;

            const auto readBack = QLCFDate::parse (date.format());
            // parsedFromOwnText has to equal parsing the written text, not the original moment.
            // The text has lost the fraction, and its four-digit zone is replaced by the machine
            // offset when it is read.
            const auto direct = date.parsedFromOwnText();
            ASSERT_EQ (direct.isValid(), readBack.isValid()) << zoneName << " " << at;
            EXPECT_EQ (direct.getAbsoluteTime(), readBack.getAbsoluteTime()) << zoneName << " " << at;
        }
    }
}

TEST (QLCFDateTest, LocalWallClockMomentsAreWhatTheCLibraryGivesAcrossEveryKindOfOffsetChange)
{
    // Each zone changes its offset in a way of its own: a whole hour at 02:00, at midnight, half an
    // hour, an offset of 5:45, none at all. Every ten minutes over the days around each change,
    // and fields out of range that carry over, give what mktime gives for them.
    struct Case { const char* zone; int year, month, day; };
    // Months count from 0 here, as localWallClockSeconds takes them: 2 is March and 9 is October.
    const Case cases[] = {
        { "Europe/Berlin", 2026, 2, 29 },     { "Europe/Berlin", 2026, 9, 25 },
        { "America/New_York", 2026, 2, 8 },   { "America/New_York", 2026, 10, 1 },
        { "America/Santiago", 2026, 3, 4 },   { "America/Santiago", 2026, 8, 5 },
        { "Australia/Lord_Howe", 2026, 3, 5 }, { "Australia/Lord_Howe", 2026, 9, 4 },
        { "Asia/Kathmandu", 2026, 0, 1 },      { "UTC", 2026, 5, 1 },
    };
    // local() takes months from 1, hence the + 1. Its times have no milliseconds, so the division
    // is exact.
    const auto direct = [] (int y, int mo, int d, int h, int mi, int s) { return local (y, mo + 1, d, h, mi, s).toMilliseconds() / 1000; };

    for (const auto& c : cases)
    {
        const qltest::ScopedTimeZone zone (c.zone);
        int compared = 0;
        // Where the case names the 1st, the loop starts at day 0, which must carry back to the
        // last day of the month before.
        for (int day = c.day - 1; day <= c.day + 1; ++day)
            for (int minutes = 0; minutes < 24 * 60; minutes += 10)
            {
                // 80 minutes give 1:20:20, so the seconds vary along with the minutes.
                const int hour = minutes / 60, minute = minutes % 60, second = (minutes * 7) % 60;
                const auto ours = QLCFDate::localWallClockSeconds (c.year, c.month, day, hour, minute, second);
                ASSERT_EQ (ours, direct (c.year, c.month, day, hour, minute, second))
                    << c.zone << " " << c.year << "-" << c.month + 1 << "-" << day << " " << hour << ":" << minute << ":" << second;
                ++compared;
            }
        // Three days of 144 ten-minute steps; the count proves that the loops ran in full.
        EXPECT_EQ (compared, 3 * 144);

        // These carry over: 1:75:00 means 2:15:00, 2:30:61 means 2:31:01, hour 25 is 1:00 the next
        // day, -1:59:59 is 23:59:59 the day before, and 3:-5 is 2:55. Some results fall into an
        // hour the zone skips.
        for (const auto& [hour, minute, second] : { std::tuple { 1, 75, 0 }, { 2, 30, 61 }, { 25, 0, 0 }, { -1, 59, 59 }, { 3, -5, 0 } })
            EXPECT_EQ (QLCFDate::localWallClockSeconds (c.year, c.month, c.day, hour, minute, second),
                       direct (c.year, c.month, c.day, hour, minute, second))
                << c.zone << " " << hour << ":" << minute << ":" << second;
    }

    // The same fields asked again after the zone changed are the new zone's moment.
    const auto inBerlin = [&]
    {
        const qltest::ScopedTimeZone zone ("Europe/Berlin");
        return QLCFDate::localWallClockSeconds (2026, 6, 1, 12, 0, 0);
    }();
    const qltest::ScopedTimeZone zone ("America/New_York");
    // In July noon is 10:00 UTC in Berlin and 16:00 UTC in New York. An answer remembered from the
    // first zone would miss the 6 hours.
    EXPECT_EQ (QLCFDate::localWallClockSeconds (2026, 6, 1, 12, 0, 0), inBerlin + 6 * 3600);
}
