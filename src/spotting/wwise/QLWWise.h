#pragma once

#include "spotting/connectors/QLDAWSpot.h"

/**
    The Wwise connector ("WWise API"): collects the spotted files of a run and imports them all
    into the Wwise authoring tool with one WAAPI call over HTTP on this machine when spotting
    ends. getWwiseInfo asks the authoring API whether it answers (once per run; the window
    finder names a Wwise window by it). The port is the preference "wwisePort" (8090).
*/
class QLWWise : public QLDAWSpot
{
public:
    QLWWise();

    void beginSpotting (int regionBinOnly) override;
    void endSpotting (bool activate) override;
    /** Adds the file's two import entries; always 0. */
    int spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track,
              int spotTime) override;

    /** True when the authoring API answered with an "apiVersion" above 0; asks once per run. */
    bool getWwiseInfo();

    juce::String getEndpoint() const;
    const juce::var& getPendingImports() const noexcept  { return pendingImports; }

    /** Forgets the run's answer (tests start each case as a fresh run). */
    static void resetProbe();

    /** Registers the connector and gives the window finder its probe (start-up). */
    static void install();

private:
    juce::String host { "127.0.0.1" };
    juce::var pendingImports;
    bool trimWarningLogged = false;
};

QLDAWSpot* createWwiseSpotter();
