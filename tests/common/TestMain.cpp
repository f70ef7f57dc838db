#include "QLTestSupport.h"

#include <dlfcn.h>

namespace
{
// A bare Xvfb server has no window manager, so atoms such as WM_STATE do not exist yet; JUCE
// looks them up "if exists" and a top-level window then fails with BadAtom. Interning them on a
// connection that stays open for the whole run (the server drops atoms when its last client
// leaves) lets windows, alert windows and progress windows open under Xvfb.
void prepareXServer()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    // JUCE installs its forgiving X error handler only inside an application object, which tests
    // have none of; Xlib's default handler ends the process on any error. Test processes share one
    // X server, and a window of another test can vanish between JUCE's listing of the windows and
    // its query of one of them (BadWindow), so errors are ignored here as the program ignores them.
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });

    if (auto* display = openDisplay (nullptr))
        for (auto* name : { "WM_STATE", "WM_CHANGE_STATE", "WM_PROTOCOLS", "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW", "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
            internAtom (display, name, 0);
}
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    prepareXServer();

    // The message manager lives on the main thread, as in the program.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
