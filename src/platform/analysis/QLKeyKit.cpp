/*
 * Finds the musical key of an audio stream by having a key detector judge overlapping windows and
 * counting its verdicts per key. CreateInstance checks the settings and builds the detector,
 * ProcessBlock mixes the channels into a frame that is analysed whenever it fills, and GetKey
 * turns the counts into a name and a strength. GetKey changes nothing in the detector, so it can
 * be called between blocks as well as at the end.
 */
#include "platform/analysis/QLKeyKit.h"

#include <dsp/keydetection/GetKeyMode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The position is the key index used by counts and KeyResult, so the order must not change: 0 is C
// major, 21 is A minor.
const char* const keyKitNames[24] = {
    "C major", "C# major", "D major", "Eb major", "E major", "F major",
    "F# major", "G major", "Ab major", "A major", "Bb major", "B major",
    "C minor", "C# minor", "D minor", "Eb minor", "E minor", "F minor",
    "F# minor", "G minor", "Ab minor", "A minor", "Bb minor", "B minor"
};

// How many windows the detector averages its chroma and its key decisions over.
constexpr double keyKitChromaAverage = 10.0;
constexpr double keyKitMedianAverage = 10.0;
}

struct CtONaRT_If::Detector
{
    // The tuning moves the 440 Hz reference by cents: 100 gives about 466.2 Hz, one semitone up.
    Detector (int sampleRate, double tuningCents)
        : keyMode (sampleRate, (float) (440.0 * std::pow (2.0, tuningCents / 1200.0)), keyKitChromaAverage, keyKitMedianAverage),
          blockSize ((size_t) keyMode.getBlockSize()),
          hopSize ((size_t) keyMode.getHopSize()),
          frame (blockSize, 0.0)
    {
        counts.fill (0);
    }

    /** Analyses the full window and keeps its last blockSize - hopSize samples for the next. */
    void analyseWindow()
    {
        // The detector numbers keys 1..24 (majors from C, then minors from C); 0 is no key.
        const int key = keyMode.process (frame.data());
        std::copy (frame.begin() + (long) hopSize, frame.end(), frame.begin());
        filled = blockSize - hopSize;
        // A window without a key still adds to windows below, which lowers the strength, and
        // leaves latest at the last key found.
        if (key >= 1 && key <= 24)
        {
            ++counts[(size_t) key - 1];
            latest = key - 1;
        }
        ++windows;
    }

    // Must stay ahead of the sizes and the frame: members are initialised in this order, the sizes
    // are read from it and the frame is allocated from them.
    GetKeyMode keyMode;
    size_t blockSize, hopSize;
    std::vector<double> frame;
    size_t filled = 0;
    std::array<int, 24> counts;
    int latest = -1;
    int windows = 0;
};

int CtONaRT_If::CreateInstance (CtONaRT_If*& instance, int sampleRate, int channels, double tuningCents, bool wholeStream)
{
    instance = nullptr;
    if (sampleRate < 8000 || sampleRate > 384000 || channels < 1 || std::abs (tuningCents) > 100.0)
        return invalidArgument;
    instance = new CtONaRT_If (sampleRate, channels, tuningCents, wholeStream);
    return noError;
}

void CtONaRT_If::DestroyInstance (CtONaRT_If*& instance)
{
    delete instance;
    instance = nullptr;
}

CtONaRT_If::CtONaRT_If (int sampleRate, int channels, double tuningCents, bool whole)
    : detector (new Detector (sampleRate, tuningCents)), channelCount (channels), wholeStream (whole)
{
}

CtONaRT_If::~CtONaRT_If()
{
    delete detector;
}

int CtONaRT_If::ProcessBlock (const float* const* channelData, int numFrames)
{
    if (channelData == nullptr || numFrames < 0)
        return invalidArgument;

    for (int i = 0; i < numFrames; ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < channelCount; ++c)
            sum += channelData[c][i];
        // filled outlasts the call, so a window may span several blocks.
        detector->frame[detector->filled++] = sum / channelCount;
        if (detector->filled == detector->blockSize)
            detector->analyseWindow();
    }
    return noError;
}

int CtONaRT_If::GetKey (KeyResult& result, int* windowsCounted, float* strength)
{
    std::memset (result.name, 0, sizeof (result.name));
    result.index = -1;

    int found = detector->latest;
    int agreeing = found >= 0 ? detector->counts[(size_t) found] : 0;
    if (wholeStream)
    {
        // On a tie max_element returns the first, so the lower index wins and a major key goes
        // before a minor one.
        const auto most = std::max_element (detector->counts.begin(), detector->counts.end());
        if (*most > 0)
        {
            found = (int) (most - detector->counts.begin());
            agreeing = *most;
        }
    }

    if (windowsCounted != nullptr)
        *windowsCounted = detector->windows;
    // With 10 windows, 6 for C major, 3 for A minor and 1 without a key, C major gets 0.6.
    if (strength != nullptr)
        *strength = detector->windows > 0 ? (float) agreeing / (float) detector->windows : 0.0f;
    if (found < 0)
        return noKey;

    result.index = found;
    // The record was zeroed above and the copy stops one short of its size, so the name stays
    // terminated.
    std::strncpy (result.name, keyKitNames[found], sizeof (result.name) - 1);
    return noError;
}

const char* CtONaRT_If::keyName (int index)
{
    return index >= 0 && index < 24 ? keyKitNames[index] : "";
}
