/*
 * Turns seconds into frame counts and frame counts into timecode text. setFrameRate() picks the
 * real rate for counting frames, while the text is split by a whole nominal rate; for the
 * drop-frame codes the count is renumbered in between, so that 29.97 frames a second still read as
 * clock time. The static formatters need no converter from the caller.
 */
#include "waveform/timeline/QLTimecodeConverter.h"

#include "foundation/util/QLHelpers.h"

namespace
{
int timecodeNominalRate (int rateCode)
{
    switch (rateCode)
    {
        case 1: case 7: return 24;
        case 2:         return 25;
        default:        return 30;
    }
}
}

QLTimecodeConverter::QLTimecodeConverter()
{
    setFrameRate (4);
}

void QLTimecodeConverter::setFrameRate (int code)
{
    rateCode = code;
    switch (code)
    {
        case 1: case 7: framesPerSecond = 24.0; break;
        case 2:         framesPerSecond = 25.0; break;
        case 3: case 4: framesPerSecond = 29.97002997; break;
        default:        framesPerSecond = 30.0; break;
    }
}

juce::int32 QLTimecodeConverter::secondsToFrames (double seconds) const
{
    if (seconds <= 0.0)
        return 0;
    const double offset = isDropFrame() ? 1.0 : 0.0;
    // Ten seconds at code 4 gives 11 x 29.97 = 329.67, cut to 329.
    return (juce::int32) ((seconds + offset) * framesPerSecond);
}

juce::int32 QLTimecodeConverter::dropFrameAdjust (juce::int32 frames)
{
    // Real frames in ten minutes, in the first of them and in each of the others: 1800 + 9 x 1798
    // = 17982.
    constexpr juce::int32 framesPerTenMinutes = 17982, firstMinute = 1800, laterMinute = 1798;
    const auto tens = frames / framesPerTenMinutes;
    const auto rest = frames % framesPerTenMinutes;
    auto adjusted = frames + 18 * tens;
    // Frame 1799 stays as it is and 1800 becomes 1802, read as 00:01:00;02; 17982 has no rest and
    // becomes 18000, ten minutes exactly.
    if (rest >= firstMinute)
        adjusted += 2 * juce::jmin (9, 1 + (rest - firstMinute) / laterMinute);
    return adjusted;
}

juce::String QLTimecodeConverter::framesToTimecode (juce::int32 frames) const
{
    const juce::int32 base = timecodeNominalRate (rateCode);
    const auto n = isDropFrame() ? dropFrameAdjust (frames) : frames;

    auto hours = n / (base * 3600);
    if (hours >= 24)
        hours -= 24;
    const auto minutes = n / (base * 60) % 60;
    const auto seconds = n / base % 60;
    const auto rest = n % base;
    return juce::String::formatted ("%.2i:%.2i:%.2i", (int) hours, (int) minutes, (int) seconds)
         + (isDropFrame() ? ";" : ":") + juce::String::formatted ("%.2i", (int) rest);
}

juce::String QLTimecodeConverter::formatTimecode (double seconds)
{
    QLTimecodeConverter converter;
    return converter.framesToTimecode (converter.secondsToFrames (seconds));
}

juce::String QLTimecodeConverter::formatMinSecMillis (double seconds, bool withMillis)
{
    const auto millis = wholeTimeUnits (seconds, 1000);
    // Integer division drops the part of a second: 125500 ms is 125 s, shown as 02:05 or
    // 02:05.500.
    const int whole = (int) (millis / 1000);
    if (withMillis)
        return juce::String::formatted ("%.2i:%.2i.%.3i", whole / 60, whole % 60, (int) (millis % 1000));
    return juce::String::formatted ("%.2i:%.2i", whole / 60, whole % 60);
}
