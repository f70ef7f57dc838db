/*
 * Measures loudness with one-pole peak followers, in an offline and a block-by-block form. The
 * offline path resamples a whole sound to a low fixed rate and samples the follower once per
 * analysis block. The other path needs prepare() for its coefficients and storage before
 * process(), and carries its level from one block to the next.
 */
#include "sampler/engine/analysis/QLEnvelopeExtractor.h"

#include "sampler/engine/loading/QLSampleBufferAudioSource.h"

#include <cmath>

boost::shared_ptr<juce::AudioBuffer<float>> QLEnvelopeExtractor::resampleBuffer (boost::shared_ptr<juce::AudioBuffer<float>> buffer,
                                                                                  double sourceRate, double targetRate)
{
    // The ratio counts source samples per output sample. For 30000 samples at 30 kHz and a 15 kHz
    // target it is 2, so l is 15000, l % 512 is 152 and length is 15152: 29 full blocks and one of
    // 304, which jmin cuts to fit below.
    const double ratio = sourceRate / targetRate;
    const int channels = buffer->getNumChannels();
    const int l = (int) ((double) buffer->getNumSamples() / ratio);
    const int length = l + (l % analysisBlock);

    auto out = boost::make_shared<juce::AudioBuffer<float>> (channels, length);
    out->clear();
    if (length == 0 || channels == 0)
        return out;

    QLSampleBufferAudioSource source (buffer.get());
    // The false leaves ownership of source here; it lives on the stack and is declared first, so
    // it outlives the resampler.
    juce::ResamplingAudioSource resampler (&source, false, channels);
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (analysisBlock, targetRate);

    for (int start = 0; start < length; start += analysisBlock)
    {
        const int n = juce::jmin (analysisBlock, length - start);
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (out.get(), start, n));
    }
    resampler.releaseResources();
    return out;
}

juce::var QLEnvelopeExtractor::extractAmplitudeEnvelope (boost::shared_ptr<juce::AudioBuffer<float>> buffer, double rate)
{
    juce::Array<juce::var> values;
    // Writing the test as ! (rate > 0.0) also turns away NaN. The caller still gets an array, just
    // an empty one.
    if (buffer == nullptr || buffer->getNumChannels() == 0 || buffer->getNumSamples() == 0 || ! (rate > 0.0))
        return values;

    auto work = resampleBuffer (buffer, rate, analysisRate);
    // Drops this function's hold on the full-rate sound, which is not needed once the resampled
    // copy exists.
    buffer.reset();

    // The gap to a steady input shrinks to 1 % in 75 samples on the way up and 300 on the way
    // down, which at 15 kHz is 5 ms and 20 ms.
    static const double attack = std::pow (0.01, 1.0 / 75.0);
    static const double release = std::pow (0.01, 1.0 / 300.0);

    const float* data = work->getReadPointer (0);
    const int n = work->getNumSamples();
    values.ensureStorageAllocated (n / analysisBlock + 1);

    double e = 0.0;
    for (int start = 0; start < n; start += analysisBlock)
    {
        const int end = juce::jmin (n, start + analysisBlock);
        for (int i = start; i < end; ++i)
        {
            const double d = std::abs (data[i]);
            e = d + (d > e ? attack : release) * (e - d);
        }
        // This is the follower's level at the block's last sample, not the highest one within it.
        values.add ((double) (float) e);
    }
    return values;
}

float QLEnvelopeExtractor::coefficientFor (float milliseconds, double rate)
{
    // For example, 20 ms at 44100 Hz is 882 samples, giving a coefficient of about 0.9948.
    return (float) std::exp (std::log (0.01) / ((double) milliseconds * rate * 0.001));
}

void QLEnvelopeExtractor::prepare (double rate, int blockSize)
{
    sampleRate = rate;
    outputSize = juce::jmax (0, 2 * blockSize);
    output.reset (new float[(size_t) juce::jmax (1, outputSize)]());
    smoothedLevel.setTargetValue (0.0f);
    // With a rate of 1, seconds equal samples, so a block size of 512 gives a ramp of 512 steps.
    // reset() also jumps to the target, hence the zero target set before it.
    smoothedLevel.reset (1.0, juce::jmax (0, blockSize));
    attackCoefficient = coefficientFor (attackTime, rate);
    releaseCoefficient = coefficientFor (releaseTime, rate);
}

void QLEnvelopeExtractor::process (const juce::AudioBuffer<float>& buffer)
{
    jassert (buffer.getNumChannels() >= 2);
    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (channels > 1 ? 1 : 0);
    const int n = buffer.getNumSamples();

    for (int i = 0; i < n; ++i)
    {
        const float x = std::max (std::abs (right[i]), std::abs (left[i]));
        const float c = x > level ? attackCoefficient : releaseCoefficient;
        // A coefficient near 1 moves slowly towards x. Input above full scale can push the result
        // past 1, so it is capped.
        level = std::min (1.0f, (level - x) * c + x);
        if (level != smoothedLevel.getTargetValue())
            smoothedLevel.setTargetValue (level);
        // A block longer than the prepared size keeps following; its later levels are not kept.
        if (i < outputSize)
            output[(size_t) i] = level;
    }
}
