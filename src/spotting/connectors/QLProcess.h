#pragma once

#include "QLJuce.h"

#include <cstdint>
#include <functional>
#include <map>

/**
    The hosts (DAWs and related programs) that run, found by walking the desktop's top-level
    windows and recognising each host by its window class or title. Built, used and dropped within
    one call: every construction enumerates the windows afresh. For REAPER, Nuendo/Cubase and
    Wwise it tells a host whose spotting extension answers from one that only runs, by trying
    the connection.

    The map always holds "    No DAW    " with no window, the first name in map order.
*/
class QLProcess
{
public:
    QLProcess();

    /** The window stored under the exact name; false (logged) when the name is not running. */
    bool getWindowForDAW (const juce::String& name, std::uintptr_t& window) const;
    /** Every name of the map, sorted ignoring case. */
    juce::StringArray getRunningDAWNames() const;
    /** Sets a choice that names no running host to the first name in map order. */
    void validateChoice (juce::Value& choice) const;
    const std::map<juce::String, std::uintptr_t>& getMap() const noexcept  { return running; }

    /** The host name of one window by the rules; empty when it is no host. */
    static juce::String hostNameOfWindow (const juce::String& className, const juce::String& title);

    /** A fresh finder's answer for the choice (the controller's check before spotting). */
    static void validateDAWChoice (juce::Value& choice);

    /** The authoring-API probe of the Wwise rule, filled by the spotting library at start-up;
        without one a Wwise window is named "Wwise". */
    static void setWwiseProbe (std::function<bool()> probe);

    /** Names added to every finder's answer without a window (the program's own stand-ins, and
        tests that need a host to run without declaring its window). Any thread. */
    static void setRunningDAWMap (const juce::StringPairArray& dawsByName);
    static juce::StringPairArray buildRunningDAWMap();

    /** Writes "vvvvvvvvvvvvvvvvvvvvvvv", "Window Text:" + title + " Class Name:" + class for each
        top-level window, then "^^^^^^^^^^^^^^^^^^^^^^". */
    static void logTopLevelWindows();

    /** Every host name the finder produces ("daw" preference values), "    No DAW    " first. */
    static const juce::StringArray& getKnownDAWNames();

private:
    std::map<juce::String, std::uintptr_t> running;
};

/** A new value with the first running name (sorted) that contains "reaper" ignoring case; an
    empty value when none runs. */
juce::Value selectReaperIfRunning();
