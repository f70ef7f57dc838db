/*
 * Asks the application object at each call, so no early fallback sticks.
 */
#include "app/identity/QLApplicationName.h"

juce::String getQLApplicationName()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName();

    return "Quillon Razi";
}
