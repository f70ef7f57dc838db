/*
 * Passes the changed value's current content on to an optional callback.
 */
#include "sampler/panels/sound/ValueCallback.h"

void ValueCallback::valueChanged (juce::Value& value)
{
    if (callback)
        callback (value.getValue());
}
