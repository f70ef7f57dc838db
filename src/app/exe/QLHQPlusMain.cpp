#include "app/startup/JUCETrellis.h"
#include "controller/QLAppController.h"

namespace
{
    // Start-up and the main content reach the controller, which sits above them, through their
    // hooks; they are set before the framework creates the application object.
    const bool controllerHooksInstalled = []
    {
        QLAppController::installProgramHooks();
        return true;
    }();
}

// The program's entry point: the framework creates the application object, runs initialise,
// the message loop and shutdown.
START_JUCE_APPLICATION (JUCETrellis)
