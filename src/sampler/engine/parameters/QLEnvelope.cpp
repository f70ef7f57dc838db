#include "sampler/engine/parameters/QLEnvelope.h"

#include <charconv>
#include <cmath>

namespace
{
/** A stored value as a number. The program stores doubles; a text (a foreign or hand-made state)
    is read without the framework's number reader, whose exponent overflows on long digit runs,
    and anything else reads as 0. */
double envelopeNumber (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString().trim().toStdString();
        double number = 0.0;
        std::from_chars (text.data(), text.data() + text.size(), number);
        return number;
    }
    if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        return (double) value;
    return 0.0;
}
}

QLEnvelope::QLEnvelope() : values (juce::Array<juce::var>())
{
    values.getArray()->ensureStorageAllocated (2);
}

QLEnvelope::QLEnvelope (const juce::var& list) : values (list.isArray() ? list : juce::var (juce::Array<juce::var>()))
{
    // A curve read from stored state may be anything; a non-array would leave every reader with
    // no list to index, so it becomes the empty curve (and is a fault of the producer).
    jassert (list.isArray());
}

QLEnvelope::QLEnvelope (double start, double end) : values (juce::Array<juce::var>())
{
    values.append ((double) (float) start);
    values.append ((double) (float) (start + (end - start)));
}

void QLEnvelope::addValue (float value)
{
    if (auto* list = values.getArray())
        list->add ((double) value);
    else
        jassertfalse;
}

int QLEnvelope::getNumValues() const
{
    const auto* list = values.getArray();
    return list != nullptr ? list->size() : 0;
}

float QLEnvelope::getStoredValue (int index) const
{
    const auto* list = values.getArray();
    if (list == nullptr || list->isEmpty())
        return 0.0f;
    const int clamped = juce::jlimit (0, list->size() - 1, index);
    return (float) envelopeNumber (list->getReference (clamped));
}

float QLEnvelope::getValueAt (float x) const
{
    if (x < 0.0f || x > 1.0f)
        return 1.0f;

    if (std::isnan (x))
    {
        // A caller's fault; reading on would index with an undefined truncation.
        jassertfalse;
        return 1.0f;
    }

    const int n = getNumValues();
    const float s = (float) n * x;
    const int i = (int) s;
    const float f = (float) ((double) s - (double) i);

    const float y0 = getStoredValue (i - 1);
    const float y1 = getStoredValue (i);
    const float y2 = getStoredValue (i + 1);
    const float y3 = getStoredValue (i + 2);

    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + y1;
}

float QLEnvelope::getWrappedValueAt (float position) const
{
    if (! std::isfinite (position))
    {
        jassertfalse;   // wrapping an infinite position would never end
        return getValueAt (0.0f);
    }

    // Large positions are reduced first so that wrapping takes at most a step each way.
    if (std::abs (position) > 1.0e6f)
        position = std::fmod (position, 1.0f);
    while (position >= 1.0f)
        position -= 1.0f;
    while (position < 0.0f)
        position += 1.0f;
    return juce::jlimit (0.0f, 1.0f, getValueAt (position));
}
