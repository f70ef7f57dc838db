#pragma once

#include "QLJuce.h"

/** A sampler parameter id with a juce::Value carrying its value: the base of controls that keep
    their state in a value rather than in a slider or button (the record toggle). A panel files it
    with addSamplerValue and sends each change of the value. The id must not be empty (an empty
    one is a logged assertion). */
class SamplerValue
{
public:
    explicit SamplerValue (const juce::String& parameterId);
    ~SamplerValue();

    const juce::String& getParameterId() const noexcept  { return parameterId; }
    juce::Value& getValue() noexcept                      { return value; }
    float getFloatValue() const;
    /** Sets the value as a double; listeners hear it asynchronously and only when it changed. */
    void setValue (float newValue);

    const juce::String parameterId;
    juce::Value value;
};
