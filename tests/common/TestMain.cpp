#include "QLTestSupport.h"

#include <dlfcn.h>

namespace
{
// A bare Xvfb server has no window manager, so atoms such as WM_STATE do not exist yet; JUCE
// looks them up "if exists" and a top-level window then fails with BadAtom. Interning them on a
// connection that stays open for the whole run (the server drops atoms when its last client
// leaves) lets windows, alert windows and progress windows open under Xvfb.
void internWindowManagerAtoms()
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
    internWindowManagerAtoms();

    // The message manager lives on the main thread, as in the program.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
