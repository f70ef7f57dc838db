#pragma once

#include "QLJuce.h"

#include "reaper.ql.h"

#include <optional>

/**
    Builds and checks the QLReaper envelopes that the main program exchanges with its DAW
    extensions over their named pipes: one request at a time, the next reply taken as its answer.
*/
struct QLReaperMessages
{
    /** The exact version texts the main program accepts from each extension. */
    static constexpr const char* reaperVersion = "reaper ext 1.1";
    static constexpr const char* steinbergVersion = "steinberg ext 1.1";

    /** A region of a file, as the main program spots it. */
    struct Region
    {
        juce::String filePath;
        juce::String name;
        juce::int64 startSample = 0;
        juce::int64 stopSample = 0;
        juce::int64 totalFrames = 0;  // the file's length in sample frames
        double sampleRate = 0.0;      // the file's "SampleRate" metadata
    };

    /** Fields 1 to 4 of a SpotCommand, plus spot_time when given (Nuendo/Cubase). The region's
        ends are (sample / frames) x (frames / rate) in single precision, and the end never lies
        past the file's duration. Without a usable length or rate both ends are 0. */
    static QLReaper::SpotCommand spotCommand (const Region& region, std::optional<int> spotTime = std::nullopt);

    static QLReaper::ClientMessage spotRequest (const QLReaper::SpotCommand& command);
    static QLReaper::ClientMessage versionRequest();
    static QLReaper::ServerMessage versionReply (const juce::String& version);

    /** True only for a version reply whose text is exactly the expected one. */
    static bool isExpectedVersion (const QLReaper::ServerMessage& reply, const char* expectedVersion);
};
