#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

/** Owns one runtime date (absolute time: seconds since 2001-01-01 00:00:00 UTC), or nothing
    when a text did not parse. Dates never change, so copies share the object. */
class QLCFDate
{
public:
    /** Retains the given date (null: holds nothing). */
    explicit QLCFDate (CFDateRef date);
    explicit QLCFDate (juce::Time time);
    explicit QLCFDate (double absoluteTime);
    /** Parses the text; holds nothing when it fits no known shape. See parse(). */
    explicit QLCFDate (const juce::String& text);
    QLCFDate (const QLCFDate& other);
    QLCFDate& operator= (const QLCFDate& other);
    virtual ~QLCFDate();

    /** Reads the shapes metadata and databases hold, chosen by the text's length:
        21 or more characters: "yyyy-MM-dd HH:mm:ss +hh" and compact kin, whole-hour zones only
            (a zone that reads as 0 hours, such as "+0100", means the machine's own offset);
        10 with '-' or '/' at index 4: that day at local midnight;
        8: "yy-MM-dd" or "yy/MM/dd" with years 2000-2099;
        10: "dd/MM/yyyy", "dd.MM.yyyy", else "yyyy-MM-dd";
        19: "yyyy:MM:dd HH:mm:ss" (index 4 ':'), else "yyyy-MM-dd HH:mm:ss", in local time. */
    static QLCFDate parse (const juce::String& text);

    bool isValid() const noexcept  { return date != nullptr; }
    /** 0 when there is no date. */
    double getAbsoluteTime() const;
    /** Seconds since 1970 truncated to 32 bits; 0 when there is no date. */
    juce::int32 toUnixSeconds() const;
    /** The date's GMT calendar fields read as local time (useLocalTime) or as UTC; milliseconds
        dropped. Time 0 for no date or a year above 3000. */
    juce::Time toTime (bool useLocalTime) const;
    /** "yyyy-MM-dd" (dateOnly) or "yyyy-MM-dd HH:mm:ss Z" in the machine's zone; empty for no date. */
    juce::String format (bool dateOnly = false) const;
    /** What parse (format()) gives, found without making and reading the text: a date the
        program made itself needs no parse back. */
    QLCFDate parsedFromOwnText() const;

    /** The moment of local wall-clock fields (month 0-11; fields out of range carry over), in
        seconds since 1970: what mktime gives for them with the offset left for it to find. A
        thread asks the C library (which takes a process-wide lock) once for each hour it meets;
        within an hour that neither starts nor ends a change of the zone's offset, the hour's
        start and the minutes and seconds give the rest. */
    static juce::int64 localWallClockSeconds (int year, int month, int day, int hour, int minute, int second);

    /** An HTTP date ("Fri, 03 May 2019 10:20:30 GMT") as a UTC time; Time 0 when it does not parse. */
    static juce::Time fromHttpDate (const juce::String& text);

    CFDateRef getDateRef() const noexcept  { return date; }

private:
    CFDateRef date = nullptr;
};

/** The current absolute time truncated to whole seconds. */
juce::int32 currentAbsoluteSeconds();
/** QLCFDate of now, toTime (true); the current time when no date can be made. */
juce::Time currentTimeAsTime();
/** The machine zone's current offset from GMT in seconds. */
double secondsFromGMT();
