#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

/** Receives named notifications on the message thread. A listener must be removed from the
    notification centre before it is destroyed. */
class QLNotificationListener
{
public:
    virtual ~QLNotificationListener() = default;

    /** The dictionary is the posted record's own, or null when the post carried no record. */
    virtual void handleNotification (const juce::String& name, CFDictionaryRef dictionary) = 0;
};
