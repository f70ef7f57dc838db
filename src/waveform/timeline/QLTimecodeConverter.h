#pragma once

#include "QLJuce.h"

/**
    Converts seconds to frame counts and frame counts to hours:minutes:seconds:frames timecode at
    one of the program's frame-rate codes, 29.97 drop-frame numbering included (codes 4 and 6,
    written with ";" before the frames). The sampler's main page shows positions with it; the
    static formatters serve the overview timeline's labels.

    | code | frames/s (conversion) | shown as |
    |------|-----------------------|----------|
    | 1, 7 | 24                    | 24       |
    | 2    | 25                    | 25       |
    | 3    | 30000/1001            | 30       |
    | 4    | 30000/1001            | 30 drop  |
    | 6    | 30                    | 30 drop  |
    | else | 30                    | 30       |
*/
class QLTimecodeConverter
{
public:
    QLTimecodeConverter();
    virtual ~QLTimecodeConverter() = default;

    void setFrameRate (int rateCode);
    int getFrameRate() const noexcept          { return rateCode; }
    double getFramesPerSecond() const noexcept  { return framesPerSecond; }

    /** trunc ((seconds + d) x frames per second), d being one second for the drop-frame codes;
        0 for seconds <= 0. */
    juce::int32 secondsToFrames (double seconds) const;
    juce::String framesToTimecode (juce::int32 frames) const;

    /** The 29.97 drop-frame renumbering: frames 0 and 1 of every minute but each tenth are skipped. */
    static juce::int32 dropFrameAdjust (juce::int32 frames);

    /** Timecode of the seconds at code 4. */
    static juce::String formatTimecode (double seconds);
    /** "mm:ss.mmm" or "mm:ss"; minutes are not limited to two digits. */
    static juce::String formatMinSecMillis (double seconds, bool withMillis);

private:
    bool isDropFrame() const noexcept  { return rateCode == 4 || rateCode == 6; }

    int rateCode = 4;
    double framesPerSecond = 30000.0 / 1001.0;
};
