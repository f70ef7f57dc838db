#include "sampler/engine/services/QLMonitorMatrix.h"

QLMonitorMatrix::QLMonitorMatrix (juce::AudioSource* in) : input (in) {}

void QLMonitorMatrix::prepareToPlay (int blockSize, double sampleRate)
{
    scratch.setSize (QLMonitorMatrixSettings::numLegs, juce::jmax (1, blockSize));
    if (input != nullptr)
        input->prepareToPlay (blockSize, sampleRate);
}

void QLMonitorMatrix::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
}

void QLMonitorMatrix::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const int n = info.numSamples;
    const int inputs = juce::jmax (numInputs.load(), info.buffer->getNumChannels());
    if (scratch.getNumSamples() < n || scratch.getNumChannels() < inputs)
        scratch.setSize (juce::jmax (inputs, scratch.getNumChannels()), n, false, false, true);

    juce::AudioSourceChannelInfo block (&scratch, 0, n);
    block.clearActiveBufferRegion();
    if (input != nullptr)
        input->getNextAudioBlock (block);

    const bool identity = settings.isIdentity();
    if (identity && inputs > 1 && (sumDifferenceDecode || sumDifferenceEncode))
    {
        auto* left = scratch.getWritePointer (0);
        auto* right = scratch.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            const float l = left[i], r = right[i];
            left[i] = l + r;
            right[i] = l - r;
        }
    }

    const int outputs = info.buffer->getNumChannels();
    for (int out = 0; out < outputs; ++out)
    {
        const int legIndex = settings.reverse ? outputs - 1 - out : out;
        info.buffer->clear (out, info.startSample, n);
        if (legIndex >= QLMonitorMatrixSettings::numLegs)
            continue;

        const auto& leg = settings.legs[(size_t) legIndex];
        if (leg.muted || leg.volume == 0.0f)
            continue;

        for (int c = leg.routing.findNextSetBit (0); c >= 0 && c < inputs; c = leg.routing.findNextSetBit (c + 1))
            info.buffer->addFrom (out, info.startSample, scratch, c, 0, n, leg.volume);
    }
}
