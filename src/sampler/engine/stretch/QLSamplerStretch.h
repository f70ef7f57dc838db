#pragma once

#include "QLJuce.h"

#include <memory>

class QLEnvelope;

/**
    Offline time-stretching and pitch-shifting of a whole sound through RubberBand. Both run
    outside the audio thread (a sound is processed when its settings change): they allocate and
    may wait in 1 ms steps for the stretcher. The input is never changed; the result is a new
    buffer, so voices that still hold the old one keep playing it.
*/

/** The whole buffer at timeRatio (2 = twice as long) and pitchScale (2 = an octave up), through an
    offline stretcher that studies the input first. progress, when given, receives the study's
    progress 0..1. The result is trimmed to what the stretcher delivered; null for a buffer without
    channels. */
std::shared_ptr<juce::AudioBuffer<float>> stretchBuffer (const juce::AudioBuffer<float>& in, double sampleRate,
                                                         float timeRatio, float pitchScale, float* progress = nullptr);

/** The whole buffer through a real-time stretcher driven block by block (512 samples) by two
    curves over the sound's length: the stretch curve's value c gives the time ratio
    samplerCurveStretchFactor (c), the pitch curve's value p a pitch of 2^((2p - 1) * 2), two
    octaves either way. Null for a buffer without channels. */
std::shared_ptr<juce::AudioBuffer<float>> stretchBufferByCurves (const juce::AudioBuffer<float>& in, double sampleRate,
                                                                 const QLEnvelope& stretchCurve,
                                                                 const QLEnvelope& pitchCurve);

/** The time ratio of a stretch curve value: 0.5 keeps the length, 0 makes it 7 times longer and 1
    seven times shorter (l = 1 - 2c; 1 + 6l above 0, 1 / (1 - 6l) below), within 1e-6..100. */
double samplerCurveStretchFactor (float curveValue);
