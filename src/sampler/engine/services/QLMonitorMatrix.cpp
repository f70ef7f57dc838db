/*
 * Renders an input source into a scratch block, then distributes its channels over the output
 * buffer. Each output is either a straight copy of one mapped channel or a leg, which sums its
 * routed inputs at its own volume. Before that, an optional sum/difference step may rewrite the
 * first two channels in place.
 */
#include "sampler/engine/services/QLMonitorMatrix.h"

QLMonitorMatrix::QLMonitorMatrix (juce::AudioSource* in) : input (in) {}

// Packs the set bits in ascending order: bits 2 and 5 send output 0 to channel 2 and output 1 to
// channel 5, and later outputs get -1. Bits beyond numLegs entries are ignored, and an empty set
// keeps the earlier map.
void QLMonitorMatrix::setChannelMap (const juce::BigInteger& channels)
{
    jassert (! channels.isZero());
    if (channels.isZero())
        return;

    channelMapSize = 0;
    for (int c = channels.findNextSetBit (0); c >= 0 && channelMapSize < QLMonitorMatrixSettings::numLegs;
         c = channels.findNextSetBit (c + 1))
        channelMap[(size_t) channelMapSize++] = c;
    channelMapSet = true;
}

int QLMonitorMatrix::getMappedChannel (int output) const noexcept
{
    if (output < 0 || output >= QLMonitorMatrixSettings::numLegs)
        return -1;
    // Until a map is set, each output maps to the channel of the same number.
    if (! channelMapSet)
        return output;
    return output < channelMapSize ? channelMap[(size_t) output] : -1;
}

void QLMonitorMatrix::prepareToPlay (int blockSize, double sampleRate)
{
    // Twice the block: a caller may ask for a longer block than it prepared for once.
    scratch.setSize (QLMonitorMatrixSettings::numLegs, 2 * juce::jmax (1, blockSize));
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
    const int inputs = numInputs.load();
    // Covers a block or channel count larger than prepared; spare memory is reused where it
    // suffices, otherwise this allocates.
    if (scratch.getNumSamples() < n || scratch.getNumChannels() < inputs)
        scratch.setSize (juce::jmax (inputs, scratch.getNumChannels()), n, false, false, true);

    // The input renders only the channels the sound has; a view of the scratch block does not
    // allocate (up to 32 channels).
    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), inputs, n);
    // Without an input the block stays silent instead of replaying old scratch data.
    view.clear();
    juce::AudioSourceChannelInfo block (&view, 0, n);
    if (input != nullptr)
        input->getNextAudioBlock (block);

    const bool identity = settings.isIdentity();
    if (identity && inputs > 1 && (sumDifferenceDecode || sumDifferenceEncode))
    {
        auto* left = scratch.getWritePointer (0);
        auto* right = scratch.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            // Both samples are read before either is overwritten. For 0.5 and 0.25 the result is
            // 0.75 and 0.25; no scaling is applied, so a second pass would give 1.0 and 0.5, twice
            // the original.
            const float l = left[i], r = right[i];
            left[i] = l + r;
            right[i] = l - r;
        }
    }

    const int outputs = info.buffer->getNumChannels();

    // This path bypasses the legs, so volume, mute and reverse have no effect on it.
    if (transferRouting)
    {
        for (int out = 0; out < outputs; ++out)
        {
            const int c = getMappedChannel (out);
            if (c >= 0 && c < inputs)
                info.buffer->copyFrom (out, info.startSample, view, c, 0, n);
            else
                info.buffer->clear (out, info.startSample, n);
        }
        return;
    }

    for (int out = 0; out < outputs; ++out)
    {
        // Reversing counts from the last output: with 8 outputs, output 0 takes leg 7.
        const int legIndex = settings.reverse ? outputs - 1 - out : out;
        info.buffer->clear (out, info.startSample, n);
        // The output was cleared first, so skipping a leg leaves silence and addFrom starts from
        // zero.
        if (legIndex >= QLMonitorMatrixSettings::numLegs)
            continue;

        const auto& leg = settings.legs[(size_t) legIndex];
        if (leg.muted || leg.volume == 0.0f)
            continue;

        // Bits are visited in ascending order, so the loop can end at the first channel the input
        // lacks.
        for (int c = leg.routing.findNextSetBit (0); c >= 0 && c < inputs; c = leg.routing.findNextSetBit (c + 1))
            info.buffer->addFrom (out, info.startSample, view.getReadPointer (c), n, leg.volume);
    }
}
