#pragma once

#include "QLJuce.h"

#include <algorithm>

/** Reads the overview bytes of one drawn column after another: each column starts from the last
    byte of the previous one and takes byte after byte, each adding pixelsPerByte, until the
    column is full or the bytes end. The small tolerance keeps a sum such as 100 x 0.01 from
    falling just short of a whole column, so the columns do not drift. Shared by the overview
    images and the overview component, which must group the same bytes into the same columns. */
struct QLWaveformColumnReader
{
    const juce::int8* data;
    int end;
    int next;
    double pixelsPerByte;
    double filled = 0.0;
    int carried = 0;

    bool atEnd() const noexcept  { return next >= end; }

    /** The lowest and highest byte of the next column. */
    void take (int& low, int& high)
    {
        low = high = carried;
        while (next < end)
        {
            const int v = data[next++];
            low = std::min (low, v);
            high = std::max (high, v);
            carried = v;
            filled += pixelsPerByte;
            if (filled >= 1.0 - 1.0e-9)
                break;
        }
        filled -= 1.0;
    }
};
