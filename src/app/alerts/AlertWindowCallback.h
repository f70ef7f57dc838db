#pragma once

#include "QLJuce.h"

/** An error message for the user from any thread: post one (`(new AlertWindowCallback (text))->post()`)
    and the message thread shows it in a box titled "ERROR" with one OK button. The message queue
    owns it once posted and frees it after delivery. */
class AlertWindowCallback : public juce::CallbackMessage
{
public:
    explicit AlertWindowCallback (const juce::String& messageText);

    void messageCallback() override;

    const juce::String& getText() const noexcept  { return text; }

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (AlertWindowCallback)
};
