#include "sampler/panels/base/SamplerValue.h"

SamplerValue::SamplerValue (const juce::String& id) : parameterId (id), value (0.0)
{
    jassert (parameterId.isNotEmpty());
}

SamplerValue::~SamplerValue() = default;

float SamplerValue::get() const
{
    return (float) (double) value.getValue();
}

void SamplerValue::set (float newValue)
{
    value = (double) newValue;
}
