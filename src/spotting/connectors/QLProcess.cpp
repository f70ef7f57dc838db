/*
 * Names the hosts that run by taking a snapshot of the top-level windows and matching each
 * window's class and title against an ordered set of rules. The constructor fills a map from host
 * name to window handle, then adds declared names and the no-DAW entry with handle 0; the lookups
 * and choice checks read that map. Declared names and the Wwise probe outlive a finder and share
 * one mutex. Naming a window can open a connection to its host, so building a finder may cost far
 * more than a window walk.
 */
#include "spotting/connectors/QLProcess.h"

#include "platform/hostwindows/QLHostWindows.h"
#include "spotting/connectors/QLDAWConnections.h"
#include "spotting/connectors/QLDAWSpot.h"

#include <mutex>

namespace
{
// Process-wide state behind the static setters; lock guards both byName and wwiseProbe.
struct RunningDAWs
{
    std::mutex lock;
    juce::StringPairArray byName;
    std::function<bool()> wwiseProbe;
};

// Built on first use, so a setter called during static initialisation already finds it
// constructed.
RunningDAWs& runningDAWs()
{
    static RunningDAWs daws;
    return daws;
}

bool processStartsWith (const juce::String& text, const char* prefix)
{
    return text.toUpperCase().startsWith (juce::String (prefix).toUpperCase());
}

bool processContains (const juce::String& text, const char* part)
{
    return text.containsIgnoreCase (part);
}

bool reaperExtensionAnswers()
{
    QLReaperSpot probe;
    return probe.connectToReaperPipe();
}

bool steinbergPlugInAnswers()
{
    QLNuendoSKISpotter probe;
    return probe.connect();
}

bool wwiseAnswers()
{
    // The probe is copied under the lock and called after its release: the mutex is not recursive,
    // so a probe that called setWwiseProbe or built a finder would otherwise deadlock.
    std::function<bool()> probe;
    {
        auto& daws = runningDAWs();
        const std::lock_guard<std::mutex> held (daws.lock);
        probe = daws.wwiseProbe;
    }
    return probe != nullptr && probe();
}
}

// The first matching rule wins, so order matters: a title "Audacity Live 9" gives "Audacity",
// because that rule stands before the Live endings. Class names compare exactly, while the
// processStartsWith and processContains rules ignore case.
juce::String QLProcess::hostNameOfWindow (const juce::String& cls, const juce::String& title)
{
    if (cls == "REAPERwnd")
        return reaperExtensionAnswers() ? "Quillon Reaper Extension" : "Reaper";
    if (cls == "VS3UIFrame")
        return "Pyramix";
    if (cls == "Vegas.Class.Frame")
        return "Vegas Pro";
    if (processStartsWith (title, "Avid Media Composer") || cls == "AvidEditorMainWndClass")
        return "Avid Media Composer";
    if (cls == "DigiAppWndClass")
        return "Pro Tools";
    if (processStartsWith (title, "DigaSystem") || cls == "DIGASDBM")
        return "DigaSystem";
    if (processStartsWith (title, "MultiTrack Editor") || cls == "Multitrack-Editor")
        return "DigaSystem MultiTrack";
    if (processContains (title, "Adobe Audition") || cls == "Audition v3.0")
        return "Adobe Audition";
    if (processContains (title, "CRI Atom Craft"))
        return "Criware Atom Craft";
    if (processStartsWith (title, "Audacity"))
        return "Audacity";
    if (processStartsWith (title, "Adobe Premiere"))
        return "Adobe Premiere";
    if (processStartsWith (title, "samplitude"))
        return "Magix Sequoia";
    if (processStartsWith (title, "Sound Forge") || cls == "Forge10MDIClass")
        return "Sound Forge";
    if (processStartsWith (title, "Cool Edit"))
        return "Cool Edit Pro";
    if (processStartsWith (title, "SONAR"))
        return "Sonar";
    // A title such as "Song - Ableton Live 11" begins with the document, so only its ending
    // identifies the host; the prefix rule below takes titles that begin with the program's name.
    for (auto* ending : { " Live 8", " Live 9", " Live 10", " Live 11", " Live 12", " Live 13" })
        if (title.endsWith (ending))
            return "Ableton Live";
    if (processStartsWith (title, "Ableton Live"))
        return "Ableton Live";
    if (title == "JUCE Demo!")
        return "JUCE";
    if (title.contains (" Wwise "))
        return wwiseAnswers() ? "WWise API" : "Wwise";
    if (processContains (title, "kontakt"))
        return "Kontakt";
    if (processContains (title, "reaktor"))
        return "Reaktor";
    if (processContains (title, "maschine"))
        return "Maschine";
    if (title.startsWith ("Nuendo") || cls == "NuendoFrameWindowClass" || title.startsWith ("Cubase")
        || cls == "SmtgMain Cubase6")
        return steinbergPlugInAnswers() ? "Quillon Steinberg SKI" : "Nuendo";
    return {};
}

QLProcess::QLProcess()
{
    for (const auto& window : QLHostWindows::enumerate())
    {
        const auto name = hostNameOfWindow (window.className.substring (0, QLHostWindows::maxTextLength),
                                            window.title.substring (0, QLHostWindows::maxTextLength));
        // When several windows yield the same name, the last one enumerated keeps the entry.
        if (name.isNotEmpty())
            running[name] = window.handle;
    }

    // The map is kept while its keys are walked: getAllKeys answers a reference into it.
    const auto declared = buildRunningDAWMap();
    // Declared names fill gaps only; overwriting would replace a real window handle with 0.
    for (const auto& name : declared.getAllKeys())
        if (running.find (name) == running.end())
            running[name] = 0;

    // Added unconditionally, so the map is never empty and validateChoice has an entry to fall
    // back on.
    running[QLDAWSpot::noDAW] = 0;
}

// True does not promise a window: a declared name and the no-DAW entry are found with handle 0.
bool QLProcess::getWindowForDAW (const juce::String& name, std::uintptr_t& window) const
{
    const auto found = running.find (name);
    if (found == running.end())
    {
        juce::Logger::writeToLog ("Unabled to get HWND from processName:" + name);
        window = 0;
        return false;
    }
    window = found->second;
    return true;
}

juce::StringArray QLProcess::getRunningDAWNames() const
{
    juce::StringArray names;
    for (const auto& entry : running)
        names.add (entry.first);
    names.sort (true);
    return names;
}

// Assigns only when the name is unknown, so a valid choice triggers no change notification.
void QLProcess::validateChoice (juce::Value& choice) const
{
    jassert (! running.empty());
    if (running.find (choice.toString()) == running.end() && ! running.empty())
        choice = running.begin()->first;
}

// The fresh finder probes again: a stored "Quillon Reaper Extension" falls back once the pipe
// stops answering, because the same window is then named "Reaper".
void QLProcess::validateDAWChoice (juce::Value& choice)
{
    QLProcess().validateChoice (choice);
}

void QLProcess::setWwiseProbe (std::function<bool()> probe)
{
    auto& daws = runningDAWs();
    const std::lock_guard<std::mutex> held (daws.lock);
    daws.wwiseProbe = std::move (probe);
}

juce::StringPairArray QLProcess::buildRunningDAWMap()
{
    auto& daws = runningDAWs();
    const std::lock_guard<std::mutex> held (daws.lock);
    return daws.byName;
}

// Replaces the whole set; names declared earlier are not merged in.
void QLProcess::setRunningDAWMap (const juce::StringPairArray& dawsByName)
{
    auto& daws = runningDAWs();
    const std::lock_guard<std::mutex> held (daws.lock);
    daws.byName = dawsByName;
}

void QLProcess::logTopLevelWindows()
{
    juce::Logger::writeToLog ("vvvvvvvvvvvvvvvvvvvvvvv");
    for (const auto& window : QLHostWindows::enumerate())
        juce::Logger::writeToLog ("Window Text:" + window.title + " Class Name:" + window.className);
    juce::Logger::writeToLog ("^^^^^^^^^^^^^^^^^^^^^^");
}

// Must list each name hostNameOfWindow can return, spelled identically, so a new rule there needs
// its name here too.
const juce::StringArray& QLProcess::getKnownDAWNames()
{
    static const juce::StringArray names {
        "    No DAW    ", "Quillon Reaper Extension", "Reaper", "Pyramix", "Vegas Pro", "Avid Media Composer",
        "Pro Tools", "DigaSystem", "DigaSystem MultiTrack", "Adobe Audition", "Criware Atom Craft", "Audacity",
        "Adobe Premiere", "Magix Sequoia", "Sound Forge", "Cool Edit Pro", "Sonar", "Ableton Live", "JUCE",
        "WWise API", "Wwise", "Kontakt", "Reaktor", "Maschine", "Quillon Steinberg SKI", "Nuendo"
    };
    return names;
}

// Sorting puts "Quillon Reaper Extension" before "Reaper", so the extension is preferred when both
// are in the map.
juce::Value selectReaperIfRunning()
{
    for (const auto& name : QLProcess().getRunningDAWNames())
        if (name.containsIgnoreCase ("reaper"))
            return juce::Value (juce::var (name));
    return juce::Value();
}
