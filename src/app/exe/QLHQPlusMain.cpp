#include "app/JUCETrellis.h"

// The program's entry point: the framework creates the application object, runs initialise,
// the message loop and shutdown.
START_JUCE_APPLICATION (JUCETrellis)
