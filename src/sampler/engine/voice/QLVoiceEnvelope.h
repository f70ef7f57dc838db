#pragma once

/**
    The amplitude envelope of one sampler voice: delay, attack, hold, decay, sustain and release,
    with straight segments or with exponential decay and release. The voice fills in the times
    (seconds) and levels (percent) when a note starts, calls `start`, and for every output sample
    applies `level` and steps the record (`step` does exactly that); at note-off it calls
    `release`. Stage 6 means the note has ended.

    A plain record: no allocation, no locks, audio thread only.
*/
struct QLVoiceEnvelope
{
    enum Stage { delayStage = 0, attackStage, holdStage, decayStage, sustainStage, releaseStage, finishedStage };

    /** An exponential segment of n samples multiplies the level by e^(exponentialConstant / n)
        per sample, about -80 dB over the segment. */
    static constexpr float exponentialConstant = -9.226f;

    float level = 0.0f;
    float increment = 0.0f;
    int count = 0;
    bool exponentialStep = false;
    int stage = finishedStage;

    float delay = 0.0f;
    float startLevel = 0.0f;
    float attack = 0.0f;
    float hold = 0.0f;
    float decay = 0.0f;
    float sustain = 100.0f;
    float release = 0.0f;
    float sampleRate = 44100.0f;
    bool exponential = false;

    void start();
    void advance();
    void enterDecay();
    void enterSustain();
    void releaseNote();

    /** The voice's per-sample contract: returns the gain for this sample, then moves the level on
        and enters the next stage when the current one has run out. */
    float step()
    {
        const float gain = level;
        if (exponentialStep)
            level *= increment;
        else
            level += increment;
        if (--count < 0)
            advance();
        return gain;
    }

    bool isFinished() const noexcept  { return stage == finishedStage; }

private:
    int samples (float seconds) const noexcept  { return (int) (seconds * sampleRate); }
};
