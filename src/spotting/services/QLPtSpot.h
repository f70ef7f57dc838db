#pragma once

#include "spotting/services/QLDAWSpot.h"

#include <cstdint>

/** One region request to the Pro Tools relay window ("ptOpenWindowClass" / "ptOpenWindow"): an
    XML text sent as a copy-data message tagged "RLMX" with its terminating NUL. */
class RegionSpotterWin32
{
public:
    static constexpr std::uint32_t copyDataTag = 0x584D4C52;  // "RLMX"

    /** The path is not copied: the caller keeps it alive while the spotter is used. */
    RegionSpotterWin32 (const char* sourcePathUtf8, int startSample, int stopSample);

    /** 0 when the relay took the request, 254 when it refused it, 255 when it is not there. */
    int spotRegion (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream, const char* regionNameUtf8);

    /** The request text (without the NUL) for these values. */
    juce::String requestText (std::int16_t trackOffset, std::int32_t sampleLocation, std::int16_t stream,
                              const char* regionNameUtf8) const;

private:
    const char* path;
    int start, stop;
};

/** The Pro Tools connector ("Pro Tools"): spots through the relay window. */
class QLPtSpot : public QLDAWSpot
{
public:
    /** 0 taken, 254 refused, 255 no relay window, 1 missing source file, 2 no region spotter. */
    int spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track,
              int spotTime) override;
    /** Brings the main Pro Tools window forward, and only while the relay window exists. */
    void activate() override;
    bool canSpot() override  { return true; }
};

/** The Avid connector ("Avid"): Media Composer takes AAF files, not spots. */
class QLAvid : public QLDAWSpot
{
public:
    int spot (const juce::String&, int, int, int, int, int) override  { return -1; }
};
