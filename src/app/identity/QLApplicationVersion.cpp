/*
 * Looks the version up anew per call; the fallback is never cached.
 */
#include "app/identity/QLApplicationVersion.h"

juce::String getQLApplicationVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();

    return "1.0.0";
}
