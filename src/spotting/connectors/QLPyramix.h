#pragma once

#include "spotting/connectors/QLDAWSpot.h"

/** The Pyramix connector ("Pyramix"): greets Pyramix when made (taking the project's rate and
    media folder into the transfer preferences), wraps a batch in a transaction and spots each
    region over the interchange pipes. */
class QLPyramix : public QLDAWSpot
{
public:
    QLPyramix();

    void beginSpotting (int regionBinOnly) override;
    void endSpotting (bool activate) override;
    /** 0 once the command was sent (whatever Pyramix answered); -1 when the file is missing, no
        interchange exists or a text does not fit the record. */
    int spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track,
              int spotTime) override;
    void activate() override;
    bool canSpot() override  { return true; }

    float getSampleRate() const noexcept  { return sampleRate; }
    const juce::File& getProjectFolder() const noexcept  { return projectFolder; }

private:
    float sampleRate = 0.0f;
    juce::File projectFolder;
};
