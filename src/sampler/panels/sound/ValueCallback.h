#pragma once

#include "QLJuce.h"

#include <functional>

/** A juce::Value listener that hands the Value's current var to one callback; without a
    callback it does nothing. Attach it with Value::addListener and detach it before it goes. */
class ValueCallback : public juce::Value::Listener
{
public:
    using Callback = std::function<void (const juce::var&)>;

    ValueCallback() = default;
    explicit ValueCallback (Callback callbackToUse) : callback (std::move (callbackToUse)) {}

    void setCallback (Callback callbackToUse)  { callback = std::move (callbackToUse); }
    bool hasCallback() const noexcept          { return static_cast<bool> (callback); }

    void valueChanged (juce::Value& value) override;

private:
    Callback callback;

    JUCE_DECLARE_NON_COPYABLE (ValueCallback)
};
