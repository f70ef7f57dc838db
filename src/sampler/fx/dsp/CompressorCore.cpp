/*
 * Smooths the input level into a detector value, turns that into a gain through the curve and
 * applies it to both channels. setParams only stores values, so updateCurve must follow it before
 * process uses the new threshold, ratio or knee.
 */
#include "sampler/fx/dsp/CompressorCore.h"

#include <algorithm>
#include <cmath>

void CompressorCore::setParams (float newAttack, float newRelease, float newThreshold, float newRatio, float newKnee,
                                float newMakeup, float newDetection, float newLink, float, float) noexcept
{
    attack = newAttack;
    release = newRelease;
    threshold = newThreshold;
    ratio = newRatio;
    knee = newKnee;
    makeup = newMakeup;
    detection = newDetection;
    stereoLink = newLink;
}

void CompressorCore::updateCurve() noexcept
{
    // Threshold 0.1 with knee 4 starts the knee at 0.05 and ends it at 0.2; the squared start,
    // 0.0025, serves RMS levels.
    linKneeStart = threshold / std::sqrt (knee);
    adjKneeStart = linKneeStart * linKneeStart;
    thres = std::log (threshold);
    kneeStart = std::log (linKneeStart);
    kneeStop = std::log (threshold * std::sqrt (knee));
    compressedKneeStop = (kneeStop - thres) / ratio + thres;
}

float CompressorCore::gainFor (float s) const noexcept
{
    const bool rms = detection == 0.0f;
    if (! (rms ? s > adjKneeStart : s > linKneeStart))
        return 1.0f;

    float x = std::log (s);
    // Halving the log undoes the squaring of an RMS level.
    if (rms)
        x *= 0.5f;

    float y, slopeFactor;
    if (std::abs (ratio - 4294967296.0f) < 1.0f)
    {
        // At this one ratio the output stays at the threshold however loud the input.
        y = thres;
        slopeFactor = 0.0f;
    }
    else
    {
        y = (x - thres) / ratio + thres;
        slopeFactor = 1.0f / ratio;
    }

    // A knee of 1 has zero width, so it must skip the division by w.
    if (knee > 1.0f && x < kneeStop)
    {
        const float w = kneeStop - kneeStart;
        const float t = (x - kneeStart) / w;
        const float m0 = w, m1 = slopeFactor * w, p0 = kneeStart, p1 = compressedKneeStop;
        y = p0 + m0 * t + (3 * p1 - 3 * p0 - 2 * m0 - m1) * t * t + (2 * p0 + m0 - 2 * p1 + m1) * t * t * t;
    }
    // Threshold 0.1, ratio 4, knee 1 and peak level 0.4 give a gain of about 0.354.
    return std::exp (y - x);
}

void CompressorCore::process (float& left, float& right) noexcept
{
    const bool rms = detection == 0.0f;
    const bool average = stereoLink == 0.0f;
    // An attack of 10 ms at 48000 Hz gives 1/120 per sample; the cap at 1 stops very short times
    // from overshooting the level.
    const float attackCoefficient = std::min (1.0f, 1.0f / (attack * (float) sampleRate / 4000.0f));
    const float releaseCoefficient = std::min (1.0f, 1.0f / (release * (float) sampleRate / 4000.0f));

    float level = average ? (std::abs (left) + std::abs (right)) * 0.5f : std::max (std::abs (left), std::abs (right));
    if (rms)
        level *= level;

    // slope is the smoothed detector level; clearing a non-finite value keeps one bad sample from
    // sticking in it.
    if (std::abs (slope) < 1.0f / 16777216.0f || std::fpclassify (slope) == FP_SUBNORMAL || ! std::isfinite (slope))
        slope = 0.0f;
    slope += (level - slope) * (level > slope ? attackCoefficient : releaseCoefficient);

    const float gain = slope > 0.0f ? gainFor (slope) : 1.0f;
    left *= gain * makeup;
    right *= gain * makeup;
    gainReading = gain;
}
