/*
 * Pulls each block from the input and finishes it in place in the caller's buffer. With processing
 * on, the gain comes first and the protection then judges the gained samples. The mono fold and
 * the peak follow whether processing is on or off, so the peak describes channel 0 as it leaves
 * this stage.
 */
#include "transfer/conversion/QLFinalAudioSource.h"

#include "sampler/engine/effectbase/QLScopedDenormalFlush.h"

QLFinalAudioSource::QLFinalAudioSource (juce::AudioSource* in, bool owns) : input (in), ownsInput (owns) {}

QLFinalAudioSource::~QLFinalAudioSource()
{
    if (ownsInput)
        delete input;
}

void QLFinalAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    blockSize = samplesPerBlockExpected;
    if (input != nullptr)
        input->prepareToPlay (samplesPerBlockExpected, sampleRate);
    protection.reset();
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
}

void QLFinalAudioSource::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
}

void QLFinalAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const QLScopedDenormalFlush flushDenormals;
    auto& buffer = *info.buffer;
    const int n = info.numSamples;

    framesServed = framesServed.load() + n;
    if (input != nullptr)
        input->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();

    if (processingOn)
    {
        const float g = gain.load(), trim = gainTrim.load();
        if (g != 1.0f || trim != 1.0f)
        {
            // The fader counts to the fourth power and the trim once: a gain of 0.5 with a trim of
            // 2 gives 0.0625 x 2 = 0.125.
            const float factor = g == 0.0f ? 0.0f : g * g * g * g * trim;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), factor, n);
        }

        protection.process (buffer);
    }

    if (foldToMono && buffer.getNumChannels() >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        for (int i = 0; i < n; ++i)
            left[i] = 0.5f * left[i] + 0.5f * right[i];
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
    }

    // An empty block keeps the previous peak. The maximum is signed, so samples of -0.9 and -0.2
    // give -0.2.
    if (buffer.getNumChannels() > 0 && n > 0)
    {
        const float* data = buffer.getReadPointer (0);
        float maximum = data[0];
        for (int i = 1; i < n; ++i)
            maximum = juce::jmax (maximum, data[i]);
        peak = maximum;
    }
}
