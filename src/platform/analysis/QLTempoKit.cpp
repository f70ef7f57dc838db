/*
 * Estimates one tempo for an audio stream from the distances between its beats. ProcessBlock mixes
 * the channels and turns each full window into one value of an onset function, FinishPreAnalysis
 * closes the stream, and Analyse runs the beat tracker over the stored values and derives the
 * tempo that GetTempo returns. The calls have to come in that order: Analyse is refused before a
 * successful finish, and further blocks are refused after it.
 */
#include "platform/analysis/QLTempoKit.h"

#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Each value of the onset function stands for one hop, so this also converts function positions to
// seconds: 43 values at 44100 Hz are about 0.499 s.
constexpr int tempoKitHop = 512;
constexpr int tempoKitWindow = 1024;
// The beat tracker reads the detection function in windows of this many values (at a step of
// 128): shorter functions are padded with silence up to one window.
constexpr size_t tempoKitTrackerWindow = 512 + 128;
}

struct QLTempoKit::Detector
{
    explicit Detector (float sampleRate)
        : function (makeConfig()), tracker (sampleRate, (size_t) tempoKitHop), window ((size_t) tempoKitWindow, 0.0)
    {
    }

    static DFConfig makeConfig()
    {
        DFConfig config {};
        config.stepSize = (unsigned int) tempoKitHop;
        config.frameLength = (unsigned int) tempoKitWindow;
        config.DFType = DF_COMPLEXSD;
        config.dbRise = 3.0;
        config.adaptiveWhitening = false;
        config.whiteningRelaxCoeff = -1.0;
        config.whiteningFloor = -1.0;
        return config;
    }

    /** Slides the window on by one hop and adds its detection value. */
    void analyseWindow()
    {
        // One value is stored per window. The second half of the window then becomes the first
        // half of the next, leaving room for 512 new samples.
        values.push_back (function.processTimeDomain (window.data()));
        std::copy (window.begin() + tempoKitHop, window.end(), window.begin());
        filled = tempoKitWindow - tempoKitHop;
    }

    DetectionFunction function;
    TempoTrackV2 tracker;
    std::vector<double> window;
    int filled = 0;
    long long frames = 0;
    std::vector<double> values;
};

int QLTempoKit::CreateInstance (QLTempoKit*& instance, float sampleRate, int channels, int mode, float minimumTempo)
{
    instance = nullptr;
    // The comparisons are written as negated ranges so that a NaN rate or minimum tempo is refused
    // too. A minimum above zero is also what lets the doubling loop in Analyse end.
    if (! (sampleRate >= 8000.0f && sampleRate <= 384000.0f) || channels < 1 || mode != 1 || ! (minimumTempo > 0.0f))
        return invalidArgument;
    instance = new QLTempoKit (sampleRate, channels, minimumTempo);
    return noError;
}

void QLTempoKit::DestroyInstance (QLTempoKit*& instance)
{
    delete instance;
    instance = nullptr;
}

QLTempoKit::QLTempoKit (float sampleRate, int channels, float minimumTempo)
    : detector (new Detector (sampleRate)), rate (sampleRate), channelCount (channels), lowestTempo (minimumTempo)
{
}

QLTempoKit::~QLTempoKit()
{
    delete detector;
}

int QLTempoKit::ProcessBlock (const float* const* channelData, int numFrames)
{
    if (channelData == nullptr || numFrames < 0)
        return invalidArgument;
    if (finished)
        return wrongOrder;

    for (int i = 0; i < numFrames; ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < channelCount; ++c)
            sum += channelData[c][i];
        detector->window[(size_t) detector->filled++] = sum / channelCount;
        if (detector->filled == tempoKitWindow)
            detector->analyseWindow();
    }
    detector->frames += numFrames;
    return noError;
}

int QLTempoKit::FinishPreAnalysis (int flush)
{
    if (finished)
        return wrongOrder;
    // At 44100 Hz this asks for 88200 frames. A refusal leaves the stream open, so more blocks can
    // be fed and the finish tried again.
    if ((double) detector->frames < kitMinimumSeconds * rate)
        return tooShort;

    // After a window the first 512 samples are overlap that has already been analysed, so only a
    // higher fill means new audio. A stream of 16000 frames ends with 640 samples in the window,
    // and the other 384 are filled with silence.
    if (flush == 1 && detector->filled > tempoKitWindow - tempoKitHop)
    {
        std::fill (detector->window.begin() + detector->filled, detector->window.end(), 0.0);
        detector->analyseWindow();
    }
    finished = true;
    return noError;
}

int QLTempoKit::Analyse (double startSeconds, int* beatCount, double* firstBeatSeconds, float* confidence)
{
    // Cleared before the checks, so GetTempo returns 0 after a failed call instead of an earlier
    // result.
    tempo = 0.0;
    if (! finished)
        return wrongOrder;
    if (startSeconds < 0.0)
        return invalidArgument;

    // The first two values of the function are the detector settling; the tracker does better
    // without them.
    const auto skip = (size_t) (startSeconds * rate / tempoKitHop) + 2;
    std::vector<double> values;
    // Copies the part to be tracked and leaves the stored function whole. A start of 10 s at 44100
    // Hz skips 861 + 2 values; a start past the end leaves nothing, and the tracker then gets
    // silence.
    if (detector->values.size() > skip)
        values.assign (detector->values.begin() + (long) skip, detector->values.end());
    if (values.size() < tempoKitTrackerWindow)
        values.resize (tempoKitTrackerWindow, 0.0);

    // The tracker fills one beat period per value of the function into a vector of that size.
    std::vector<double> periods (values.size(), 0.0), tempi, beats;
    detector->tracker.calculateBeatPeriod (values, periods, tempi);
    detector->tracker.calculateBeats (values, periods, beats);

    // Distances in seconds between successive beats; a pair that does not move forward is dropped,
    // which keeps zero out of the division below.
    std::vector<double> intervals;
    for (size_t i = 1; i < beats.size(); ++i)
        if (beats[i] > beats[i - 1])
            intervals.push_back ((beats[i] - beats[i - 1]) * tempoKitHop / rate);

    if (beatCount != nullptr)
        *beatCount = (int) beats.size();
    // Beat positions count from the first value kept, so the two settling values are added back
    // before converting to seconds.
    if (firstBeatSeconds != nullptr)
        *firstBeatSeconds = beats.empty() ? 0.0 : startSeconds + (beats.front() + 2.0) * tempoKitHop / rate;
    if (intervals.empty())
    {
        if (confidence != nullptr)
            *confidence = 0.0f;
        return noBeats;
    }

    std::sort (intervals.begin(), intervals.end());
    // With an even number of distances this is the upper of the two middle ones. A median is
    // hardly moved by a single missed or extra beat.
    const double median = intervals[intervals.size() / 2];
    double bpm = 60.0 / median;
    // With a minimum of 80, a result of 35 becomes 70 and then 140. There is no upper limit, so
    // fast tempi are never halved.
    while (bpm < lowestTempo)
        bpm *= 2.0;
    tempo = bpm;

    if (confidence != nullptr)
    {
        // The share of beat distances within 5 % of the median.
        const auto close = std::count_if (intervals.begin(), intervals.end(),
                                          [median] (double d) { return std::abs (d - median) <= 0.05 * median; });
        *confidence = (float) close / (float) intervals.size();
    }
    return noError;
}

double QLTempoKit::GetTempo (int index) const
{
    return index == 0 ? tempo : 0.0;
}
