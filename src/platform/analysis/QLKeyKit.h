#pragma once

/**
    A musical key detector over float blocks of any size with the calling shape of a streaming
    analysis kit: CreateInstance, ProcessBlock, GetKey, DestroyInstance, each returning an error
    code (0 = success). The key is named "C major" ... "B minor" with the pitch names C, C#, D,
    Eb, E, F, F#, G, Ab, A, Bb, B.

    Underneath, a chromagram of the decimated signal is matched against major and minor key
    profiles for every analysis window (overlapping by the detector's hop); the key of the stream
    is the one found for most windows.

    One instance belongs to one analysis on one thread.
*/
class CtONaRT_If
{
public:
    enum Error
    {
        noError = 0,
        invalidArgument = 1,
        noKey = 2           // not enough audio for one analysis window, or only silence
    };

    /** The result record; the name is always NUL-terminated (empty when no key was found). */
    struct KeyResult
    {
        char name[16];
        int index;          // 0..11 major from C, 12..23 minor from C; -1 without a key
    };

    /** sampleRate in Hz; channels: how many of the pointers each block gives are read (mixed
        to one); tuningCents: the reference's offset from A = 440 Hz; wholeStream: true asks for
        the key of everything given, false for the key of the latest window. */
    static int CreateInstance (CtONaRT_If*& instance, int sampleRate, int channels, double tuningCents, bool wholeStream);
    static void DestroyInstance (CtONaRT_If*& instance);

    int ProcessBlock (const float* const* channelData, int numFrames);
    /** Fills the record; windowsCounted and strength (the share of windows that agreed, 0..1) may
        be null. */
    int GetKey (KeyResult& result, int* windowsCounted, float* strength);

    ~CtONaRT_If();

    /** The name of a key index (0..23), empty outside. */
    static const char* keyName (int index);

private:
    CtONaRT_If (int sampleRate, int channels, double tuningCents, bool wholeStream);
    struct Detector;

    Detector* detector = nullptr;
    int channelCount;
    bool wholeStream;
};
