#pragma once

#include "QLJuce.h"

#include <functional>
#include <map>
#include <mutex>

/**
    Opens a plug-in's editor once in the bridge program ("editorhost64 --probe-editor") before
    the rack opens it in this process, where the plug-in processes the sound: an editor that
    crashes or hangs there ends only the bridge, and the rack then keeps that editor shut rather
    than let it take the program down. The verdict is kept per plug-in for the session.

    A plug-in is refused when the bridge crashed (a fault's signal or an exit status other than 0
    and 1) or did not end within the time limit (it is killed then). A bridge that is missing,
    cannot start or was ended from outside says nothing against the plug-in: the editor opens.
*/
class QLEditorProbe
{
public:
    struct Settings
    {
        juce::File program;
        int timeoutMilliseconds = 20000;
    };

    /** The shared probe, with the bridge beside the running executable. */
    static QLEditorProbe& shared();

    explicit QLEditorProbe (Settings settings);

    /** True when the editor of the plug-in (its file and the hosting library's identifier) may
        be opened in this process. Runs the bridge the first time a plug-in is asked for and
        waits for it. */
    bool editorIsSafe (const juce::String& path, const juce::String& identifier);

    /** Forgets every verdict (a plug-in updated in place is checked again). */
    void forget();

    Settings settings;

private:
    std::mutex lock;
    std::map<juce::String, bool> verdicts;
};
