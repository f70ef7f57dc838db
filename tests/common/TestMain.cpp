#include "QLTestChild.h"
#include "QLTestHome.h"
#include "QLTestSupport.h"

// The default for suites whose libraries fill no hooks; a suite's own definition replaces it.
__attribute__ ((weak)) void qltest::installSuiteServices() {}

int main (int argc, char** argv)
{
    // First of all: a home of the process's own, so that no test (nor any process it starts)
    // reads or writes the user's files. Made before anything asks for a folder of the user's,
    // and removed last, once JUCE has shut down.
    qltest::ThrowawayHome home;
    // The X display no other test running now has.
    qltest::useAllocatedDisplay();

    ::testing::InitGoogleTest (&argc, argv);
    qltest::prepareXServer();

    // The message manager lives on the main thread, as in the program.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    qltest::installSuiteServices();

    // Started by a test as a child process (qltest::ChildProcess): run that body, not the tests.
    int childExitCode = 0;
    if (qltest::runChildProcessIfAsked (argc, argv, childExitCode))
        return childExitCode;

    return RUN_ALL_TESTS();
}
