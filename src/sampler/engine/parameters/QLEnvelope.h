#pragma once

#include "QLJuce.h"

/**
    A drawn curve in its evaluated form: values sampled at equal steps over the normalised time
    0..1 (value k belongs to position k / N), read back anywhere by Catmull-Rom interpolation.

    Built on the message thread and published through a shared pointer; nothing changes it after
    that, so any number of voices read it on the audio thread at once without a lock.
*/
class QLEnvelope
{
public:
    /** An empty curve (every position in 0..1 reads 0), with room for two values. */
    QLEnvelope();
    /** Takes the list as it is; anything but an array becomes an empty list. */
    explicit QLEnvelope (const juce::var& values);
    /** The two-point curve from start to end (a flat curve when they are equal). */
    QLEnvelope (double start, double end);

    void addValue (float value);

    /** The interpolated value for a position in 0..1; 1.0 outside it. Not clamped: next to a
        change of slope it may overshoot its neighbours. */
    float getValueAt (float position) const;

    /** For cyclic use: the position wrapped into [0, 1), the result clamped into [0, 1]. */
    float getWrappedValueAt (float position) const;

    int getNumValues() const;
    const juce::var& getValues() const noexcept  { return values; }

private:
    float getStoredValue (int index) const;

    juce::var values;
};
