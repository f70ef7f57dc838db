/*
 * Fetches a counter and its printf form from the preferences tree and turns them into text. The
 * form reaches snprintf as its format argument, so formatCounter has it checked character by
 * character first and swaps in a fixed form when the check fails.
 */
#include "app/preferences/QLCounterPreference.h"

#include "app/preferences/QLApplication.h"
#include "platform/text/QLUTF8Text.h"

#include <cstdio>
#include <vector>

namespace
{
// After each '%' the flags, width and precision are skipped, and the next character must be an
// integer conversion. "No%05d" passes with one conversion; "%s", "%ld", "%*d" and a '%' at the
// very end return false.
bool isSafeIntegerFormat (const juce::String& format)
{
    int conversions = 0;

    for (auto p = format.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '%')
            continue;

        if (*p == '%')
        {
            ++p;
            continue;
        }

        while (juce::String ("-+ 0#").containsChar (*p))
            ++p;

        while (*p >= '0' && *p <= '9')
            ++p;

        if (*p == '.')
        {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }

        if (! juce::String ("diouxX").containsChar (*p))
            return false;

        ++p;
        ++conversions;
    }

    return conversions <= 1;
}
} // namespace

juce::String formatCounter (const juce::String& format, int value)
{
    const auto safeFormat = isSafeIntegerFormat (format) ? format : juce::String ("%.3i");
    // snprintf cuts at the buffer's size: "%200i" has 5 bytes, so the buffer holds 69 and at most
    // 68 characters come out.
    std::vector<char> buffer ((size_t) safeFormat.getNumBytesAsUTF8() + 64, 0);
    std::snprintf (buffer.data(), buffer.size(), safeFormat.toRawUTF8(), value);
    return QLUTF8Text::toString (buffer.data());
}

juce::String formattedCounterPreference()
{
    static juce::CriticalSection counterLock;
    const juce::ScopedLock lock (counterLock);

    const auto application = QLApplication::getInstance();
    const auto& prefs = application->valuePrefs;
    return formatCounter (prefs.getProperty ("counterFmt", "%.3i").toString(), (int) prefs.getProperty ("counter", 0));
}
