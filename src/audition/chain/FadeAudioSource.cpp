/*
 * Passes its input through and, once armed, fades it out over the following blocks. arm hands over
 * a length, a starting progress and a delay; getNextAudioBlock turns them into a gain ramp and
 * moves progress on, so the fade continues across blocks of differing sizes.
 */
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
    // Written last, so a block that sees the flag set also sees the three values above.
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
        const int len = juce::jmax (1, length.load());
        const int p = progress.load();

        // The ramp reaches 0 exactly len frames after it began: within this block it runs only
        // over the frames left until then, and what follows is silence.
        const int ramped = juce::jlimit (0, d, len - p);
        // With length 1000, progress 900 and a 256-frame block without delay, ramped is 100: the
        // gain falls from 0.1 to 0 and the other 156 frames are cleared.
        const float gainStart = juce::jmax (0.0f, 1.0f - (float) p / (float) len);
        const float gainEnd = juce::jmax (0.0f, 1.0f - (float) (p + ramped) / (float) len);

        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
        {
            if (ramped > 0)
                info.buffer->applyGainRamp (c, info.startSample + start, ramped, gainStart, gainEnd);
            if (d > ramped)
                info.buffer->clear (c, info.startSample + start + ramped, d - ramped);
        }

        progress = p + d;
    }

    // The delay counts within one block only; if kept, it would leave the head of the next block
    // at full level.
    delay = 0;
}
