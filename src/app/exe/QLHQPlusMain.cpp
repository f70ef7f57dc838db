#include "app/JUCETrellis.h"
#include "app/QLStartupHooks.h"
#include "controller/QLAppController.h"

namespace
{
    // Start-up reaches the controller, which sits above it, through these hooks; they are set
    // before the framework creates the application object.
    const bool controllerHooksInstalled = []
    {
        auto& hooks = QLStartupHooks::get();
        hooks.controllerExists = [] { return QLAppController::getInstanceWithoutCreating() != nullptr; };
        hooks.deleteController = [] { QLAppController::deleteInstance(); };
        return true;
    }();
}

// The program's entry point: the framework creates the application object, runs initialise,
// the message loop and shutdown.
START_JUCE_APPLICATION (JUCETrellis)
