/*
 * Translates the connector calls into records sent through the PyramixPipeImpl singleton.
 * Construction greets Pyramix and copies what it answers into the preferences; a batch then runs
 * as beginSpotting, the spots, endSpotting. Each step uses its own connection, and a failed send
 * is not reported to the caller.
 */
#include "spotting/connectors/QLPyramix.h"

#include "app/preferences/QLApplication.h"
#include "platform/hostwindows/QLHostWindows.h"
#include "spotting/connectors/QLPyramixPipes.h"

QLPyramix::QLPyramix()
{
    auto* pipes = PyramixPipeImpl::getInstance();
    jassert (pipes != nullptr && pipes->getInterchange() != nullptr);
    if (pipes == nullptr || pipes->getInterchange() == nullptr)
        return;

    std::int64_t rate = 0;
    juce::String folder;
    // Can block for several seconds when the greeting is delivered but no answer follows, since
    // hello waits for a separate message.
    if (pipes->getInterchange()->hello (".", rate, folder))
    {
        // A rate of 0 or less is no project rate; it leaves the preferences as they are.
        if (rate > 0)
            sampleRate = (float) rate;
        if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
            projectFolder = juce::File (folder);
    }

    auto prefs = QLApplication::getInstance()->valuePrefs;
    if (sampleRate > 0.0f)
        prefs.setProperty ("sampleRate", (int) sampleRate, nullptr);
    // The folder comes from the other program, so it replaces the preference only if it exists
    // here.
    if (projectFolder != juce::File() && projectFolder.exists())
        prefs.setProperty ("xferPath", projectFolder.getFullPathName(), nullptr);
}

// The flag travels as 2 for region bin only and 1 otherwise, in command 5; endSpotting closes the
// batch with command 6.
void QLPyramix::beginSpotting (int regionBinOnly)
{
    juce::Logger::writeToLog ("beginPyramixTransaction");
    jassert (regionBinOnly == 0 || regionBinOnly == 1);
    auto* pipes = PyramixPipeImpl::getInstance();
    if (pipes != nullptr && pipes->getInterchange() != nullptr)
        pipes->sendCommand (".", PyramixPipeImpl::commandPayload (5, regionBinOnly == 1 ? 2u : 1u));
}

void QLPyramix::endSpotting (bool shouldActivate)
{
    juce::Logger::writeToLog ("endPyramixTransaction");
    auto* pipes = PyramixPipeImpl::getInstance();
    if (pipes != nullptr && pipes->getInterchange() != nullptr)
    {
        // Sent before activating, so the transaction's end has been attempted by the time the
        // window comes forward.
        pipes->sendCommand (".", PyramixPipeImpl::commandPayload (6, 1));
        if (shouldActivate)
            activate();
    }
}

// Stream, track and spot time go unused: the spot record has no field for them.
int QLPyramix::spot (const juce::String& regionName, int startSample, int stopSample, int, int, int)
{
    juce::Logger::writeToLog ("PyramixSpotRegion");
    const auto file = getSourceFile();
    jassert (file.existsAsFile());

    auto* pipes = PyramixPipeImpl::getInstance();
    if (pipes == nullptr || pipes->getInterchange() == nullptr || ! file.existsAsFile())
        return -1;

    // The record's text fields hold 511 characters; a cut path would name another file.
    if (PyramixPipeImpl::spotPayload (file.getFullPathName(), regionName, startSample, stopSample).empty())
    {
        juce::Logger::writeToLog ("Pyramix spot refused: the path or region name is longer than 511 characters");
        return -1;
    }

    pipes->sendSpotRegion (".", file.getFullPathName(), regionName, startSample, stopSample);
    return 0;
}

void QLPyramix::activate()
{
    const auto window = QLHostWindows::findWindow ("VS3UIFrame");
    setWindow ((void*) window);
    if (window != 0)
        QLDAWSpot::activate();
}
