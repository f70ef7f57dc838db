#pragma once

/** Decibels to a linear gain by table: 2048 entries from -60 dB (entry 0) to +60 dB (entry 2046),
    read with linear interpolation; inputs beyond the range give 0.001 or 1000. The table is
    filled once when the program starts, so the audio thread only reads it. */
float decibelsToGainFast (float decibels) noexcept;
