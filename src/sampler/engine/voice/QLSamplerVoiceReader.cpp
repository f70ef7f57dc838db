// The sample reader of QLSamplerVoice: positions, loops, crossfades and fades, sample by sample.

#include "sampler/engine/voice/QLSamplerVoice.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float readerHalfPi = 1.5707964f;
}

// Interpolates from the four samples around x and repeats the first or last one where that window
// leaves the data. With count 4, x = 2.25 gives i = 2 and t = 0.25 and reads samples 1, 2, 3 and
// 3.
float QLSamplerVoice::cubicSampleAt (const float* values, float x, int count) noexcept
{
    // The negated test also catches a NaN position, which x < 0 would let through to the int
    // conversion.
    if (! (x >= 0.0f) || count <= 0)
        return 0.0f;
    // Capped before the conversion to int, which is undefined for values an int cannot hold. From
    // x = count on, all four reads land on the last sample.
    const float limit = (float) count + 2.0f;
    const float at = x < limit ? x : limit;
    const int i = (int) at;
    const float t = at - (float) i;
    const int last = count - 1;
    auto v = [values, last] (int k) { return values[k < last ? k : last]; };
    return catmullRom (v (juce::jmax (i - 1, 0)), v (i), v (i + 1), v (i + 2), t);
}

// Produces one output sample at speed x by feeding the head's resampler as many source samples as
// it asks for. The head keeps its own integer index; the fraction lives in the resampler.
float QLSamplerVoice::readResampled (ReadHead& head, float x, const float* samples, int readDirection) noexcept
{
    auto& r = head.resampler;
    // At speed 0 the rate below would divide by zero, so the last output is held and the head does
    // not move.
    if (x == 0.0f)
        return r.getLastOutput();

    r.setRates (sourceRate, sourceRate / x);
    const int needed = r.getInputSamplesNeeded();
    for (int k = 0; k < needed; ++k)
    {
        // Outside the sample the index stops and silence goes in, so a head that ran off either
        // end, or was parked at -1, stays silent until it is placed again.
        if (head.index >= 0 && head.index < length)
        {
            r.pushSample (samples[head.index]);
            head.index += readDirection;
        }
        else
            r.pushSample (0.0f);
    }

    float out = 0.0f;
    if (r.produce (out) != 1)
        jassertfalse;
    return out;
}

float QLSamplerVoice::readResampledCrossfade (ReadHead& head, float x, const float* samples) noexcept
{
    return readResampled (head, x, samples, direction);
}

// In high quality the call moves the head and ignores position, so it must run exactly once per
// channel for each rendered sample. The cubic path keeps no state.
float QLSamplerVoice::readMain (int channel, const float* samples, float x) noexcept
{
    return highQuality ? readResampled (mainHeads[channel], x, samples, direction)
                       : cubicSampleAt (samples, (float) position, length);
}

float QLSamplerVoice::readSecond (int channel, const float* samples, double at, float x) noexcept
{
    return highQuality ? readResampledCrossfade (crossfadeHeads[channel], x, samples)
                       : cubicSampleAt (samples, (float) at, length);
}

// Writes the main signal first, then scales it by the fade-out ramp, and mixes the old direction's
// tail in last, so that ramp does not touch the tail. Returns rendered plus paused samples; fewer
// than n means the sound ended early and the rest was cleared.
int QLSamplerVoice::renderSamples (juce::AudioBuffer<float>& out, int n, float x, juce::uint32 lowerBound,
                                   juce::uint32 upperBound, int& silent) noexcept
{
    lower = lowerBound;
    upper = upperBound;
    silent = 0;

    const int channels = audio->getNumChannels();
    const bool mono = channels < 2;
    const float* source[2] = { audio->getReadPointer (0), audio->getReadPointer (mono ? 0 : 1) };
    float* left = out.getWritePointer (0);
    float* right = out.getNumChannels() > 1 ? out.getWritePointer (1) : nullptr;

    // directionXfadeState: 1 is a requested change, taken up at the start of a block; 2 is a
    // running crossfade; 0 is none.
    if (directionXfadeState == 1)
    {
        tailPosition = position;
        tailDirection = direction;
        tailFadeLength = scrub ? scrubCrossfadeSamples : directionXfadeLength;
        tailDone = 0;
        // The swap hands the tail the running resamplers with their history, so the old direction
        // continues unbroken. The main heads receive the former tail heads, hence the placing and
        // reset below.
        for (int c = 0; c < 2; ++c)
            std::swap (mainHeads[c], tailHeads[c]);
        directionXfadeState = 2;
        direction = targetDirection;
        for (auto& h : mainHeads)
        {
            h.index = (int) position;
            resetResampler (h, position - std::floor (position));
        }
    }

    // 1. Where a fade-out before the end begins in this block.
    const float fadeLength = fadeOutLength;
    bool fading = false;
    int fadeFrom = 0;
    float fadeGain = 1.0f;
    // Only a sound without a loop fades out here. The test on n * x also keeps the divisions by x
    // below away from zero.
    if (loopStart >= loopEnd && fadeLength > 0.0f && n * x > 0.0f)
    {
        if (direction > 0)
        {
            // With end 1000, fadeLength 100, position 880, n 64 and x 1, the zone starts at 900,
            // so the fade begins at sample 20 with gain 1. From position 950 it begins at sample 0
            // with gain 0.5.
            const double zone = end - fadeLength;
            if (position + n * x > zone)
            {
                fading = true;
                fadeFrom = juce::jmax (0, (int) ((zone - position) / x));
                // Measured where the block starts, this would exceed 1 when the zone begins later
                // in the block; a fade-out never raises the level.
                fadeGain = juce::jmin (1.0f, 1.0f - (float) std::trunc (position - zone) / fadeLength);
            }
        }
        else if (position > 0.0 && start + fadeLength > position - n * x)
        {
            fading = true;
            fadeFrom = juce::jmax (0, (int) ((position - (start + fadeLength)) / x));
            // Backwards the zone lies above start: with start 0, fadeLength 100 and position 40
            // the distance is 60 and the gain 0.4.
            const float distance = (float) juce::jmax (0.0, std::trunc (start + fadeLength - position));
            jassert (fadeLength >= distance);
            fadeGain = 1.0f - distance / fadeLength;
        }
    }

    const float h = loopXfadeHalf;
    double crossfadeAt = 0.0;
    int rendered = 0;
    int i = 0;
    for (; i < n && ! sampleLoopEnded; ++i)
    {
        // A pause holds everything: neither the position nor the gain ramps advance, and the time
        // counters leave these samples out.
        if (pauseCountdown > 0)
        {
            --pauseCountdown;
            left[i] = 0.0f;
            if (right != nullptr)
                right[i] = 0.0f;
            ++silent;
            continue;
        }

        // a. A loop crossfade begins.
        if (loopStart < loopEnd && h > 0.0f && ! loopXfadeRunning)
        {
            // Going backwards, the second head starts as far above loopEnd as the main head is
            // above the lower bound.
            if (direction < 0 && (double) lower >= position - h)
            {
                placeCrossfadeHeads (loopEnd + (position - lower));
                loopXfadeRunning = true;
            }
            else if (direction > 0 && loopMode == 1 && position + h >= (double) upper && position > (double) loopStart)
            {
                // With loopStart 1000, upper 5000 and h 100, position 4900 places the second head
                // at 900, so it reaches loopStart just as the main head reaches the upper bound.
                placeCrossfadeHeads (loopStart - ((double) upper - position));
                loopXfadeRunning = true;
            }
        }

        // b. The main head.
        float mainL = readMain (0, source[0], x);
        float mainR = mono ? mainL : readMain (1, source[1], x);

        // c. The loop crossfade's second head.
        if (loopXfadeRunning)
        {
            const bool forward = direction > 0;
            // o is the distance left to the bound; it falls from h to 0 and drives the mix.
            const double o = forward ? (double) upper - position : position - (double) lower;
            const bool left_zone = forward ? (position + h < (double) upper || position <= (double) loopStart)
                                           : ((double) lower < position - h);
            float u = 0.0f, secondL = 0.0f, secondR = 0.0f;
            if (left_zone)
                loopXfadeRunning = false;
            else
            {
                if (forward)
                {
                    jassert (h >= o);
                    crossfadeAt = loopStart - o;
                }
                else
                {
                    jassert (o >= 0.0);
                    crossfadeAt = loopEnd + o;
                }
                // While the second position is not above 0, u stays 0 and the main head is heard
                // alone.
                if (crossfadeAt > 0.0)
                {
                    secondL = readSecond (0, source[0], crossfadeAt, x);
                    secondR = mono ? secondL : readSecond (1, source[1], crossfadeAt, x);
                    u = (float) ((h - o) / h);
                }
            }
            // An equal-power mix: the squares of keep and take add up to 1. With h 100 and o 25, u
            // is 0.75, keep about 0.38 and take about 0.92.
            const float keep = std::sin ((1.0f - u) * readerHalfPi), take = std::sin (u * readerHalfPi);
            mainL = mainL * keep + secondL * take;
            mainR = mainR * keep + secondR * take;
        }

        // d. Gains.
        const float shared = timedAmp.getNextValue() * sampleAmp.getNextValue()
                             * (dopplerActive ? doppler.gain.getNextValue() : 1.0f);
        const float l = mainL * shared * leftGain;
        const float r = mainR * shared * rightGain;
        if (right != nullptr)
        {
            left[i] = l;
            right[i] = r;
        }
        else
            left[i] = (l + r) * 0.5f;
        ++rendered;

        // e. Advance.
        previousPosition = position;
        position += direction * (double) x;
        // Loop mode 2 turns round at the upper bound. As direction is already -1 at the bounds
        // test below, that test does not also wrap the position to loopStart.
        if (loopMode == 2 && loopStart < loopEnd && direction > 0 && position >= (double) upper)
        {
            ++loopCounter;
            direction = -1;
        }

        // f. The bounds.
        if (! flipPending
            && ((direction < 0 && position < (double) lower) || (direction > 0 && position >= (double) upper)))
        {
            if (! (loopStart < loopEnd))
            {
                // No loop: the sound has played out in this direction.
                sampleLoopEnded = true;
                // The break skips the loop's own increment; without this one the clearing below
                // would wipe the sample just written.
                ++i;
                break;
            }

            ++loopCounter;
            if (bounce && ! scrub)
            {
                flipPending = true;
                loopXfadeRunning = false;
            }
            else
            {
                // From the first wrap on, the bounds are those of the loop, whatever range the
                // caller passed in.
                lower = juce::jmin (loopStart, loopEnd);
                upper = loopEnd;
                if (loopXfadeRunning)
                {
                    // crossfadeAt belongs to the sample just rendered, so one step is added. With
                    // a loop from 1000 to 5000 and x 1, position 4999.5 gave 999.5, and playback
                    // goes on at 1000.5.
                    position = crossfadeAt + direction * (double) x;
                    // The crossfade head stands where the main head goes on.
                    for (int c = 0; c < 2; ++c)
                        std::swap (mainHeads[c], crossfadeHeads[c]);
                }
                else
                {
                    // Without a crossfade the position lands exactly on the loop point and the
                    // overshoot is dropped.
                    position = direction < 0 ? (double) loopEnd : (double) loopStart;
                    for (auto& head : mainHeads)
                    {
                        head.index = (int) position;
                        resetResampler (head, position - std::floor (position));
                    }
                }
                // Parks the second heads: at -1 they feed silence until they are placed again.
                for (auto& head : crossfadeHeads)
                    head.index = -1;
                loopXfadeRunning = false;
            }
        }
    }

    // 3. Time, and silence after an early end.
    noteTime += rendered;
    if (isInRelease())
        releaseTime += rendered;
    if (i < n)
    {
        juce::FloatVectorOperations::clear (left + i, n - i);
        if (right != nullptr)
            juce::FloatVectorOperations::clear (right + i, n - i);
    }

    // 4. The fade-out ramp.
    const int total = rendered + silent;
    if (fading && rendered > 0)
    {
        // Measured from the position after the block, so the ramp follows the distance really
        // travelled. In the first example above the block stops at 944, giving 0.56 over the last
        // 44 samples.
        float endGain;
        if (direction > 0)
            endGain = juce::jmax (0.0f, 1.0f - (float) std::trunc (position - (end - fadeLength)) / fadeLength);
        else
            endGain = juce::jmax (0.0f, 1.0f - (float) juce::jmax (0.0, std::trunc (start + fadeLength - position)) / fadeLength);
        if (endGain < 1e-14f)
            endGain = 0.0f;
        const int count = total - fadeFrom;
        if (count < 1)
            jassertfalse;
        else
            for (int c = 0; c < out.getNumChannels(); ++c)
                out.applyGainRamp (c, fadeFrom, count, fadeGain, endGain);
    }

    // 5. The direction crossfade's old head, faded out under the new one.
    if (directionXfadeState == 2)
    {
        const bool complete = renderTail (2, n, leftGain, highQuality);
        if (tailThisBlock > 0 && tailFadeLength > 0)
        {
            // The mix resumes where the last block left it: with tailFadeLength 256 and tailDone
            // now 128 after a block of 64, m runs from 0.25 to 0.5. Samples past the tail's end
            // keep the new head at full level.
            const float m0 = (float) (tailDone - tailThisBlock) / (float) tailFadeLength;
            const float step = ((float) tailDone / (float) tailFadeLength - m0) / (float) tailThisBlock;
            for (int c = 0; c < out.getNumChannels(); ++c)
            {
                auto* s = out.getWritePointer (c);
                const auto* t = tail.getReadPointer (juce::jmin (c, 1));
                float m = m0;
                for (int k = 0; k < tailThisBlock && k < n; ++k, m += step)
                    s[k] = s[k] * std::sin (m * readerHalfPi) + t[k] * std::sin ((1.0f - m) * readerHalfPi);
            }
        }
        if (complete)
            directionXfadeState = 0;
    }

    return total;
}

// Renders the next stretch of the old direction into the tail buffer without fading it;
// renderSamples applies the curve. tailDone carries the progress across blocks, and the result is
// true once the whole fade length is rendered.
bool QLSamplerVoice::renderTail (int channels, int n, float gain, bool hq) noexcept
{
    const int count = juce::jmax (0, juce::jmin (tailFadeLength - tailDone, juce::jmin (n, tailCapacity)));
    const bool mono = audio->getNumChannels() < 2;
    const float* source[2] = { audio->getReadPointer (0), audio->getReadPointer (mono ? 0 : 1) };
    float* out[2] = { tail.getWritePointer (0), tail.getWritePointer (1) };

    for (int k = 0; k < count; ++k)
    {
        float l = 0.0f, r = 0.0f;
        // Before the sample's start the tail is silent, but its position and count still advance,
        // so the crossfade keeps its length.
        if (tailPosition >= 0.0)
        {
            if (hq)
            {
                l = readResampled (tailHeads[0], blockSpeed, source[0], tailDirection);
                r = mono ? l : readResampled (tailHeads[1], blockSpeed, source[1], tailDirection);
            }
            else
            {
                l = cubicSampleAt (source[0], (float) tailPosition, length);
                r = mono ? l : cubicSampleAt (source[1], (float) tailPosition, length);
            }
        }
        if (channels < 2)
            out[0][k] = out[1][k] = (l + r) * 0.5f * gain;
        else
        {
            out[0][k] = l * gain;
            out[1][k] = r * gain;
        }
        tailPosition += tailDirection * (double) blockSpeed;
    }

    tailDone += count;
    tailThisBlock = count;
    return tailDone >= tailFadeLength;
}
