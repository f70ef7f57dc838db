#include "audition/chain/FadeAudioSource.h"

FadeAudioSource::FadeAudioSource (juce::AudioSource* in, bool owns) : input (in), ownsInput (owns) {}

FadeAudioSource::~FadeAudioSource()
{
    if (ownsInput)
        delete input;
}

void FadeAudioSource::prepareToPlay (int blockSize, double sampleRate)
{
    length = 0;
    progress = 0;
    delay = 0;
    fadeOut = false;
    restart = false;
    if (input != nullptr)
        input->prepareToPlay (blockSize, sampleRate);
}

void FadeAudioSource::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
}

void FadeAudioSource::arm (int lengthSamples, int progressSamples, int delaySamples)
{
    length = lengthSamples;
    progress = progressSamples;
    delay = delaySamples;
    fadeOut = true;
}

void FadeAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (input != nullptr)
        input->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();

    if (! restart && ! fadeOut)
        return;

    restart = false;

    if (fadeOut)
    {
        const int start = juce::jlimit (0, info.numSamples, delay.load());
        const int d = info.numSamples - start;
        const float len = (float) juce::jmax (1, length.load());
        const float p = (float) progress.load();
        const float gainStart = juce::jmax (0.0f, 1.0f - p / len);
        const float gainEnd = juce::jmax (0.0f, 1.0f - (p + (float) d) / len);

        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->applyGainRamp (c, info.startSample + start, d, gainStart, gainEnd);

        progress = progress.load() + d;
    }

    delay = 0;
}
