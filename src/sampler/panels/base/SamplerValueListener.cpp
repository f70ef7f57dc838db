/*
 * Adapts a std::function to a value listener; with an empty function, changes are ignored.
 */
#include "sampler/panels/base/SamplerValueListener.h"

SamplerValueListener::SamplerValueListener (std::function<void (juce::Value&)> c) : callback (std::move (c))
{
}

void SamplerValueListener::valueChanged (juce::Value& value)
{
    if (callback)
        callback (value);
}
