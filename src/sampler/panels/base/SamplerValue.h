#pragma once

#include "QLJuce.h"

/** A sampler parameter id with a juce::Value carrying its normalised value; the owner binds the
    value to the engine (a layer tree property). The id must not be empty. */
class SamplerValue
{
public:
    explicit SamplerValue (const juce::String& parameterId);
    virtual ~SamplerValue();

    const juce::String& getParameterId() const noexcept  { return parameterId; }
    juce::Value& getValueObject() noexcept               { return value; }

    float get() const;
    void set (float newValue);

protected:
    juce::String parameterId;
    juce::Value value;
};
