#pragma once

/**
    A tempo detector that takes float blocks of any size and returns one tempo for what it was
    given, with the calling shape of a streaming analysis kit: create an instance, feed blocks,
    finish the pre-analysis, analyse, read the tempo, destroy. Every call returns an error code
    (0 = success, see below) apart from the tempo query.

    Underneath, an onset detection function (complex spectral difference over 1024-frame windows
    at a hop of 512) is fed to a beat tracker; the tempo is the median distance of the beats it
    finds. Needs at least kitMinimumSeconds of audio: a shorter stream fails the finish.

    One instance belongs to one analysis on one thread; nothing is shared between instances.
*/
class QLTempoKit
{
public:
    enum Error
    {
        noError = 0,
        invalidArgument = 1,
        tooShort = 2,       // the stream is shorter than the kit can track
        wrongOrder = 3,     // a call before the one it needs (analyse before finishing)
        noBeats = 4         // the tracker found fewer than two beats
    };

    static constexpr double kitMinimumSeconds = 2.0;

    /** sampleRate: of the stream; channels: how many of the pointers each block gives are read
        (mixed to one); mode: 1 (whole-stream analysis, the only mode); minimumTempo: tempi below
        it are doubled until they reach it. */
    static int CreateInstance (QLTempoKit*& instance, float sampleRate, int channels, int mode, float minimumTempo);
    static void DestroyInstance (QLTempoKit*& instance);

    int ProcessBlock (const float* const* channelData, int numFrames);
    /** Ends the stream; `flush` 1 analyses the last partial window too. */
    int FinishPreAnalysis (int flush);
    /** startSeconds: where the analysis starts; the three outputs (beat count, first beat in
        seconds, confidence) may each be null. */
    int Analyse (double startSeconds, int* beatCount, double* firstBeatSeconds, float* confidence);
    /** The tempo in beats per minute of the result `index` (0 = the whole stream); 0 before a
        successful Analyse. */
    double GetTempo (int index) const;

    ~QLTempoKit();

private:
    QLTempoKit (float sampleRate, int channels, float minimumTempo);
    struct Detector;

    Detector* detector = nullptr;
    float rate;
    int channelCount;
    float lowestTempo;
    bool finished = false;
    double tempo = 0.0;
};
