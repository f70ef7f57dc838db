#pragma once

#include "spotting/connectors/QLDAWSpot.h"


/** The Pro Tools connector ("Pro Tools"): spots through the relay window. */
class QLPtSpot : public QLDAWSpot
{
public:
    /** 0 taken, 254 refused, 255 no request window (the low bytes of the region request's -2
        and -1), 1 missing source file, 2 no region spotter. */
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
