#pragma once

#include "QLJuce.h"

#include <functional>

/** Forwards every change of the values it listens to to one callback. */
class SamplerValueListener : public juce::Value::Listener
{
public:
    explicit SamplerValueListener (std::function<void (juce::Value&)> callback);

    void valueChanged (juce::Value& value) override;

private:
    std::function<void (juce::Value&)> callback;
};
