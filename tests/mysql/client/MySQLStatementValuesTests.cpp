#include "QLTestSupport.h"

#include "mysql/client/MySQLStatementValues.h"

#include <cstring>

// A prepared statement's values as the program reads them from the buffers it binds: a damaged
// time (out of the calendar) stays text rather than overflowing the date arithmetic (the fuzz
// target statement_rows found it), and a bound text is never read past its buffer.
TEST (MySQLStatementValues, ATimeOutsideTheCalendarIsTextAndAGoodOneADate)
{
    MYSQL_FIELD field {};
    field.type = MYSQL_TYPE_DATETIME;
    field.name = const_cast<char*> ("Date");

    struct Case { unsigned int year, month, day, hour; bool date; const char* text; };
    const Case cases[] = {
        { 2024, 5, 17, 10, true, "2024-05-17 10:30:00" },
        { 2024, 13, 17, 10, false, "2024-13-17 10:30:00" },
        { 4000000000u, 1, 1, 0, false, nullptr },
        { 2024, 5, 0, 0, false, "2024-05-00 00:30:00" },
    };
    for (const auto& c : cases)
    {
        MYSQL_TIME time {};
        time.year = c.year;
        time.month = c.month;
        time.day = c.day;
        time.hour = c.hour;
        time.minute = 30;
        const auto value = MySQLStatementValues::toCFValue (field, reinterpret_cast<const char*> (&time), sizeof (time), false);
        ASSERT_NE (value, nullptr) << c.year << "-" << c.month;
        EXPECT_EQ (CFGetTypeID (value) == CFDateGetTypeID(), c.date) << c.year << "-" << c.month;
        bool ok = false;
        const auto text = MySQLStatementValues::toVar (field, reinterpret_cast<const char*> (&time), sizeof (time), false, ok);
        EXPECT_TRUE (ok);
        if (c.text != nullptr)
            EXPECT_EQ (text.toString(), c.text);
        CFRelease (value);
    }
}

TEST (MySQLStatementValues, ABoundTextIsNoLongerThanItsBufferWhateverLengthIsReported)
{
    const char buffer[] = "door slam";
    EXPECT_EQ (MySQLStatementValues::boundText (buffer, 4, 9, false), "door");
    EXPECT_EQ (MySQLStatementValues::boundText (buffer, 9, 4, false), "door");
    EXPECT_EQ (MySQLStatementValues::boundText (buffer, 9, 0xFFFFFFFFu, false), "door slam");
    EXPECT_EQ (MySQLStatementValues::boundText (buffer, 9, 9, true), "");
}
