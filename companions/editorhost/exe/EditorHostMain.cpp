// editorhost64: the plug-in bridge. Without arguments it serves the main program's "QLPlugIn"
// channel; with a plug-in path it shows that plug-in's editor.
#include "editorhost/QLPlugInBridge.h"
#include "platform/text/QLUTF8Text.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace
{
/** The scan limit in 100 ms checks. QL_EDITORHOST_SCAN_CHECKS, read only when set, shortens it
    for the bridge's tests; without it the shipped 1200 checks hold. */
int scanLimitChecks()
{
    if (const char* text = std::getenv ("QL_EDITORHOST_SCAN_CHECKS"); text != nullptr && *text != 0)
        if (const int checks = std::atoi (text); checks > 0)
            return checks;
    return QLPlugInBridge::scanLimitChecks;
}

/** The channel to join: "QLPlugIn", or the one the main program names in QL_EDITORHOST_CHANNEL
    (it runs a further bridge on a channel of its own while one waits on a hung plug-in). */
juce::String channelName()
{
    if (const char* text = std::getenv ("QL_EDITORHOST_CHANNEL"); text != nullptr && *text != 0)
        return QLUTF8Text::toString (text);
    return "QLPlugIn";
}

/** Xlib's own handler ends the process on any error: a window property that a display without
    a window manager lacks would end the bridge before an editor is ever shown. The errors are
    logged instead, as JUCE does for an application. */
int logXError (Display*, XErrorEvent* event)
{
    juce::Logger::writeToLog ("X error " + juce::String ((int) event->error_code) + " in request "
                              + juce::String ((int) event->request_code));
    return 0;
}
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI messageThread;
    if (argc > 1)
        XSetErrorHandler (logXError);

    // "plugins.txt" is emptied at every start.
    const auto logFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Quillon").getChildFile ("plugins.txt");
    logFile.getParentDirectory().createDirectory();
    auto logger = std::make_unique<juce::FileLogger> (logFile, juce::String(), 0);
    juce::Logger::setCurrentLogger (logger.get());

    if (argc > 2 && QLUTF8Text::toString (argv[1]) == "--probe-editor")
    {
        const int status = probeEditorForPath (QLUTF8Text::toString (argv[2]), argc > 3 ? QLUTF8Text::toString (argv[3]) : juce::String());
        juce::Logger::setCurrentLogger (nullptr);
        logger.reset();
        return status;
    }

    const bool editorMode = argc > 1;
    {
        QLPlugInBridge bridge (channelName(), editorMode, scanLimitChecks());
        if (! editorMode)
            while (bridge.isConnected())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    if (editorMode)
        openEditorForPath (QLUTF8Text::toString (argv[1]));

    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
    return 0;
}
