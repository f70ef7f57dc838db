/*
 * Answers whether a plug-in's editor may be opened here by running the bridge as a child process
 * and judging how that child ended. The first question for a plug-in blocks its caller until the
 * child ends or the time limit passes; later ones read the verdict from the map, which the lock
 * guards.
 */
#include "rack/editors/QLEditorProbe.h"

#include "platform/process/QLDetachedProcess.h"
#include "rack/catalogue/QLPlugInHostBridge.h"

#include <csignal>

QLEditorProbe& QLEditorProbe::shared()
{
    static QLEditorProbe probe ({ QLPlugInHostBridge::defaultProgram(), 20000 });
    return probe;
}

QLEditorProbe::QLEditorProbe (Settings s) : settings (std::move (s))
{
}

void QLEditorProbe::forget()
{
    std::lock_guard<std::mutex> guard (lock);
    verdicts.clear();
}

bool QLEditorProbe::editorIsSafe (const juce::String& path, const juce::String& identifier)
{
    // The newline keeps the two parts apart: "ab" with "c" and "a" with "bc" get different keys.
    const auto key = path + "\n" + identifier;
    {
        std::lock_guard<std::mutex> guard (lock);
        if (const auto known = verdicts.find (key); known != verdicts.end())
            return known->second;
    }

    // Neither this answer nor the one after a failed start is stored, so the next call tries the
    // bridge again.
    if (settings.program == juce::File() || ! settings.program.existsAsFile())
        return true;

    juce::String error;
    const auto process = QLDetachedProcess::start (settings.program, &error, {}, { "--probe-editor", path, identifier });
    if (process == nullptr)
    {
        juce::Logger::writeToLog ("Unable to check the plug-in editor in the bridge: " + error);
        return true;
    }

    bool safe = true;
    if (! process->waitForExit (settings.timeoutMilliseconds))
    {
        ::kill (process->getProcessId(), SIGKILL);
        process->waitForExit (5000);
        juce::Logger::writeToLog ("The plug-in editor did not open within its time in the bridge: " + path);
        safe = false;
    }
    else
    {
        const int signal = process->getSignal(), code = process->getExitCode();
        // Status 1 without a signal passes, status 3 does not.
        safe = (signal == 0 && (code == 0 || code == 1)) || (signal != 0 && QLPlugInHostBridge::endedFromOutside (signal, code));
        if (! safe)
            juce::Logger::writeToLog ("The plug-in editor crashed the bridge (status " + juce::String (code) + "): " + path);
    }

    std::lock_guard<std::mutex> guard (lock);
    verdicts[key] = safe;
    return safe;
}
