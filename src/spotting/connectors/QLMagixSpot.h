#pragma once

#include "spotting/connectors/QLDAWSpot.h"

#include <memory>
#include <optional>

/** The handle pair of the MAGIX connection: the descriptor written to and one closed with it.
    No descriptor (nullopt) is a connection never opened; -1 marks one known to be unusable.
    The program never opens it; a DAW-side companion or a test sets it (setShared). */
struct QLMagixHandles
{
    std::optional<int> first, second;
    ~QLMagixHandles();
};

/** The MAGIX connector ("Magix"): one IACAPI spot document per region, written to the shared
    connection. */
class QLMagixSpot : public QLDAWSpot
{
public:
    QLMagixSpot();

    int spot (const juce::String& regionName, int startSample, int stopSample, int stream, int track,
              int spotTime) override;
    bool canSpot() override  { return true; }
    juce::String getSessionPath() override  { return {}; }

    /** Writes every byte of the text to the first descriptor; empty when all was written, else
        "unable to send". */
    static juce::String sendToDAW (QLMagixHandles& handles, const juce::String& text);

    /** The spot document for a region of a file of frames at rate. */
    static juce::String spotDocument (const juce::String& filePath, const juce::String& regionName, juce::int64 startSample,
                                      juce::int64 stopSample, juce::int64 frames, double rate);

    /** The pair the spotters share while one lives (made with no descriptors). */
    static std::shared_ptr<QLMagixHandles> getShared();

private:
    std::shared_ptr<QLMagixHandles> handles;
};
