#pragma once

#include "QLJuce.h"
#include "platform/resampler/QLVoiceResampler.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/voice/QLTimedDoppler.h"
#include "sampler/engine/voice/QLTimedHighPass.h"
#include "sampler/engine/voice/QLTimedLowPass.h"
#include "sampler/engine/voice/QLVoiceAuxiliary.h"
#include "sampler/engine/voice/QLVoiceEnvelope.h"
#include "sampler/fx/dsp/QLBiquad.h"

#include <memory>

class QLSamplerSound;

/**
    Renders one note of a QLSamplerSound on the audio thread.

    The speed follows the note against the sound's root (scaled by the key tracking), the pitch
    offsets, bend, modulation and random detune, the sample-position pitch envelope and the timed
    Doppler and pitch envelopes. The sound plays forward or backward, once or in one of the loop
    modes (1 forward, 2 forward then backward, 3 backward, 4 bounce, 5 once ignoring note-off),
    with equal-power loop crossfades, crossfaded changes of direction, a pause before it starts
    and a fade-out before its end. In scrub mode the pitch wheel drives speed and direction.

    Samples are read by Catmull-Rom interpolation, or in high quality through one resampler per
    channel and read head, one output sample at a time so that the speed can change on every
    sample. Nothing is allocated while rendering: the buffers are made at construction and the
    read heads are swapped, never rebuilt.
*/
class QLSamplerVoice : public juce::SynthesiserVoice
{
public:
    QLSamplerVoice();
    ~QLSamplerVoice() override;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Where the voice stands in its sound (0..1) while it holds audio, else 0. */
    float getPlayPosition() const noexcept;
    bool isInRelease() const noexcept;
    /** Reverses the travel through a direction crossfade (at once while one runs). */
    void flipDirection() noexcept;
    /** A note started on the voice or bent it: it is no longer as it was made. (A voice no
        note started stops as it is: the synthesiser stops every voice when its rate changes.) */
    bool hasBeenUsed() const noexcept  { return used; }

    //==============================================================================
    // The sample reader.

    /** One read head: a resampler and the index of the next input sample it takes. */
    struct ReadHead
    {
        QLVoiceResampler resampler { 0.693, 0.707 };
        int index = -1;
    };

    /** Renders n samples at speed x between the bounds into the scratch buffer; silent counts the
        samples of the pause delay. Returns the samples rendered plus the silent ones. */
    int renderSamples (juce::AudioBuffer<float>& scratch, int n, float x, juce::uint32 lowerBound,
                       juce::uint32 upperBound, int& silent) noexcept;
    /** Renders the old head of a direction crossfade for this block; true once its fade is done. */
    bool renderTail (int channels, int n, float gain, bool highQuality) noexcept;
    float readResampled (ReadHead& head, float x, const float* samples, int readDirection) noexcept;
    float readResampledCrossfade (ReadHead& head, float x, const float* samples) noexcept;
    void resetResampler (ReadHead& head, double fraction) noexcept;

    /** Catmull-Rom read at x (0 for x < 0; indices past the end repeat the last sample). */
    static float cubicSampleAt (const float* values, float x, int count) noexcept;
    static float catmullRom (float a, float b, float c, float d, float t) noexcept
    {
        return QLVoiceResampler::catmullRom (a, b, c, d, t);
    }

    //==============================================================================
    // State the slot's displays and the tests read.
    double getSpeed() const noexcept               { return speed; }
    double getPosition() const noexcept            { return position; }
    int getDirection() const noexcept              { return direction; }
    int getTargetDirection() const noexcept        { return targetDirection; }
    int getDirectionCrossfadeState() const noexcept  { return directionXfadeState; }
    int getDirectionCrossfadeLength() const noexcept { return directionXfadeLength; }
    int getTailFadeLength() const noexcept         { return tailFadeLength; }
    int getLoopCounter() const noexcept            { return loopCounter; }
    int getLoopMode() const noexcept               { return loopMode; }
    float getLoopCrossfadeLength() const noexcept  { return loopXfadeLength; }
    juce::uint32 getLoopStartSample() const noexcept { return loopStart; }
    juce::uint32 getLoopEndSample() const noexcept   { return loopEnd; }
    int getPauseCountdown() const noexcept         { return pauseCountdown; }
    float getLeftGain() const noexcept             { return leftGain; }
    float getRightGain() const noexcept            { return rightGain; }
    float getPan() const noexcept                  { return pan; }
    double getNoteTime() const noexcept            { return noteTime; }
    bool isHardStopActive() const noexcept         { return hardStopActive; }
    const QLVoiceEnvelope& getEnvelope() const noexcept  { return *envelope; }
    QLSamplerSound* getSound() const noexcept      { return sound; }

    static constexpr int scratchCapacity = 1024;
    static constexpr int tailCapacity = 2048;
    static constexpr int hardStopChannels = 8;
    static constexpr int hardStopLength = 1024;
    static constexpr int scrubCrossfadeSamples = 20;

private:
    void resetVoice() noexcept;
    void updatePitchRatio() noexcept;
    void commitPendingEnvelopes() noexcept;
    void startDirectionCrossfade() noexcept;
    float mapped (int param) const noexcept;
    float raw (int param, float defaultValue = 0.0f) const noexcept;
    void refreshLoopPoints() noexcept;
    float readMain (int channel, const float* samples, float x) noexcept;
    float readSecond (int channel, const float* samples, double at, float x) noexcept;
    void placeCrossfadeHeads (double at) noexcept;
    void applyTimedEnvelopes (double& d) noexcept;
    bool isReleaseTriggerLayer() const;

    using Buffer = juce::AudioBuffer<float>;

    // Note.
    int wheel = 8192, velocity = 0, note = 0, rootNote = 60;
    float keyTracking = 100.0f;

    // Sound.
    std::shared_ptr<Buffer> audio;
    QLSamplerSound* sound = nullptr;
    QLLayerParameterHolder* layer = nullptr;
    int length = 0;
    double sourceRate = 44100.0;

    // Position.
    double position = 0.0, previousPosition = 0.0, noteTime = 0.0, releaseTime = 0.0;
    float playFraction = 0.0f, envelopeFraction = 0.0f;

    // Range.
    int start = 0, endTrim = 0, end = 0;
    juce::uint32 loopStart = 0, loopEnd = 0;
    int regionLoopStart = 0, regionLoopEnd = 0;
    juce::uint32 lower = 0, upper = 0;
    bool useRegions = false;

    // Motion.
    int direction = 1, targetDirection = 1, directionXfadeState = 0;
    bool bounce = false, flipPending = false, sampleLoopEnded = false;
    int loopCounter = 0, loopMode = 0, speedIndependentLength = 0;
    double speed = 0.0, inversePitchRatio = 1.0;
    float blockSpeed = 0.0f;
    float speedBeforeScrub = 1.0f;

    // Delay and fades.
    int pauseCountdown = 0;
    float fadeOutLength = 0.0f, loopXfadeLength = 0.0f, loopXfadeHalf = 0.0f;
    int directionXfadeLength = 0;
    bool loopXfadeRunning = false;

    // Pitch.
    double pitchOffset = 0.0;
    int bendUp = 0, bendDown = 0;
    float pitchModulation = 0.0f;
    bool panSideFlag = false, directionSideFlag = false;

    // Gains.
    float leftGain = 1.0f, rightGain = 1.0f, pan = 0.0f;

    juce::SmoothedValue<float> wheelSmoother, sampleAmp, timedAmp { 1.0f }, timedPan { 0.5f };
    float timedDirection = 0.0f;
    QLTimedDoppler doppler;
    QLTimedHighPass timedHighPass;
    QLTimedLowPass timedLowPass;
    bool dopplerActive = false, highPassActive = false, lowPassActive = false;

    std::unique_ptr<QLVoiceEnvelope> envelope;

    ReadHead mainHeads[2], crossfadeHeads[2];

    Buffer scratch { 2, scratchCapacity };
    Buffer hardStop { hardStopChannels, hardStopLength };
    int hardStopIndex = 0;
    bool hardStopActive = false, renderingHardStop = false;

    // Direction-crossfade tail.
    Buffer tail { 2, tailCapacity };
    double tailPosition = 0.0;
    int tailDirection = 1, tailFadeLength = 0, tailDone = 0, tailThisBlock = 0;
    ReadHead tailHeads[2];

    // Scrub.
    bool highQuality = false, scrub = false;
    float scrubBase = 0.0f;
    int scrubForward = 12, scrubBack = 12, pendingDirection = 0;
    QLBiquad scrubFilters[2];

    juce::Random random;
    QLVoiceAuxiliary auxiliary { 1.0, 0.05, 0.002 };
    bool used = false;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerVoice)
};
