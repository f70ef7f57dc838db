#include "app/startup/JUCETrellis.h"
#include "controller/QLAppController.h"

namespace
{
/** Start-up and the main content reach the controller, which sits above them, through their
    hooks. They go in once the program runs, before the rest of start-up: a static initialiser
    would run in an order of the linker's choosing, and the libraries' own statics made after it
    (an empty factory, an empty callback) would undo what it installed. */
class QLHQPlusApplication : public JUCETrellis
{
public:
    void initialise (const juce::String& commandLine) override
    {
        QLAppController::installProgramHooks();
        JUCETrellis::initialise (commandLine);
    }
};
}

// The program's entry point: the framework creates the application object, runs initialise,
// the message loop and shutdown.
START_JUCE_APPLICATION (QLHQPlusApplication)
