#include "sampler/panels/base/SamplerValue.h"

namespace
{
// Logged as the panel base's assertion, which is where the support tools look for it.
constexpr const char* samplerValueSource = "QLFXBase.cpp";
constexpr int emptyIdLine = 24;
}

SamplerValue::SamplerValue (const juce::String& id) : parameterId (id), value (0.0)
{
    if (parameterId.isEmpty())
        juce::logAssertion (samplerValueSource, emptyIdLine);
}

SamplerValue::~SamplerValue() = default;

float SamplerValue::getFloatValue() const
{
    return (float) value.getValue();
}

void SamplerValue::setValue (float newValue)
{
    value = (double) newValue;
}
