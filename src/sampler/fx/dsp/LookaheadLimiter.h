#pragma once

#include <cstdint>
#include <vector>

/**
    A stereo brick-wall limiter with look-ahead: the signal is delayed by the attack time, and each
    peak above the limit plans a linear gain ramp that reaches limit / peak exactly when the peak
    leaves the delay; later peaks that need a steeper ramp replan it. The release is linear; the
    automatic release ("ASC") can change it from the mean of the peaks limited in the window.

    The sample rate is the working (oversampled) rate. setSampleRate allocates; process does not.
*/
class LookaheadLimiter
{
public:
    void setSampleRate (uint32_t rate);
    /** Limit (linear), attack and release in ms, weight, ASC switch and coefficient. */
    void setParams (float limit, float attackMs, float releaseMs, float weight, bool ascOn, float ascCoefficient) noexcept;
    /** A silent, refilled window of the attack's length, attenuation 1, no plan. */
    void reset() noexcept;
    /** Restarts the ASC statistics. */
    void resetAsc() noexcept;

    /** One sample pair, in place: the pair one window ago comes out, attenuated. */
    void process (float& left, float& right) noexcept;

    /** The lowest attenuation since the last call, which sets it back to 1. */
    float takeAttenuation() noexcept;
    /** Whether the ASC changed a release since the last call, which clears it. */
    bool takeAscEvent() noexcept;

    float getAttenuation() const noexcept  { return attenuation; }
    int getBufferSize() const noexcept     { return bufferSize; }
    uint32_t getSampleRate() const noexcept  { return sampleRate; }
    bool isRefilling() const noexcept      { return sanitize; }

private:
    float framePeak (int slot) const noexcept;

    float limit = 1.0f, attack = 0.005f, release = 0.05f, weight = 1.0f;
    uint32_t sampleRate = 0;
    float attenuation = 1.0f, lowestAttenuation = 1.0f;
    int position = 0, bufferSize = 0, overallSize = 0;
    bool ascActive = false, ascEvent = false;
    std::vector<float> buffer;
    static constexpr int channels = 2;
    float delta = 0.0f;
    int nextIteration = 0, nextLength = 0;
    std::vector<int> nextPositions;
    std::vector<float> nextDeltas;
    bool sanitize = true;
    int ascCount = 0;
    float ascSum = 0.0f;
    int ascPosition = -1;
    bool ascChanged = false;
    float ascCoefficient = 1.0f;
};
