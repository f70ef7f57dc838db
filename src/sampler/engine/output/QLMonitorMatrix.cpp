#include "sampler/engine/output/QLMonitorMatrix.h"

namespace
{
constexpr int qlNumLegs = QLMonitorMatrixSettings::numLegs;
}

QLMonitorMatrix::QLMonitorMatrix (juce::AudioSource* in) : source (in)
{
    jassert (source != nullptr);
    channelMap.fill (-1);
}

void QLMonitorMatrix::prepareToPlay (int blockSize, double sampleRate)
{
    if (source != nullptr)
        source->prepareToPlay (blockSize, sampleRate);

    // Twice the block: a caller may ask for a longer block than it prepared for once.
    workBuffer.setSize (qlNumLegs, 2 * juce::jmax (1, blockSize));
    workBuffer.clear();
}

void QLMonitorMatrix::releaseResources()
{
    if (source != nullptr)
        source->releaseResources();
    clearActiveOutputs();
}

void QLMonitorMatrix::setActiveOutputs (const juce::BigInteger& outputs)
{
    int k = 0;
    for (int bit = outputs.findNextSetBit (0); bit >= 0; bit = outputs.findNextSetBit (bit + 1), ++k)
    {
        // Only legs 0..24 exist; a device output beyond them still takes its place in the count.
        if (bit >= qlNumLegs)
            break;
        if (channelMap[(size_t) bit] < 0)
            ++numMapped;
        channelMap[(size_t) bit] = k;
    }

    jassert (numMapped > 0);   // an empty set given to an empty map
}

void QLMonitorMatrix::clearActiveOutputs() noexcept
{
    channelMap.fill (-1);
    numMapped = 0;
}

int QLMonitorMatrix::getMappedOutput (int leg) const noexcept
{
    return juce::isPositiveAndBelow (leg, qlNumLegs) ? channelMap[(size_t) leg] : -1;
}

void QLMonitorMatrix::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& output = *info.buffer;
    info.clearActiveBufferRegion();

    if (source == nullptr)
    {
        jassertfalse;
        return;
    }

    if (workBuffer.getNumSamples() == 0)
    {
        // Never prepared: a work buffer for this block (the only allocation outside prepare).
        jassertfalse;
        workBuffer.setSize (qlNumLegs, juce::jmax (1, info.numSamples));
    }

    // A block longer than the work buffer is rendered in pieces of the work buffer's length.
    jassert (info.numSamples <= workBuffer.getNumSamples());
    for (int done = 0; done < info.numSamples;)
    {
        const int piece = juce::jmin (info.numSamples - done, workBuffer.getNumSamples());
        renderPiece (output, info.startSample + done, piece);
        done += piece;
    }
}

void QLMonitorMatrix::renderPiece (juce::AudioBuffer<float>& output, int start, int n)
{
    const int inputs = numInputs.load();

    // A view of the work buffer's first channels does not allocate (up to 32 channels).
    juce::AudioBuffer<float> view (workBuffer.getArrayOfWritePointers(), inputs, n);
    view.clear();
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&view, 0, n));

    const int outputs = output.getNumChannels();

    if (decodeMS.load() && outputs >= 2 && settings.isIdentity())
    {
        const float* mid = workBuffer.getReadPointer (0);
        const float* side = inputs > 1 ? workBuffer.getReadPointer (1) : nullptr;
        float* left = output.getWritePointer (0, start);
        float* right = output.getWritePointer (1, start);
        juce::FloatVectorOperations::copy (left, mid, n);
        juce::FloatVectorOperations::copy (right, mid, n);
        if (side != nullptr)
        {
            juce::FloatVectorOperations::add (left, side, n);
            juce::FloatVectorOperations::subtract (right, side, n);
        }
        return;
    }

    const bool mapped = useChannelMap.load();
    for (int leg = 0; leg < qlNumLegs; ++leg)
    {
        int out = 0;
        if (mapped)
        {
            out = channelMap[(size_t) leg];
            if (out < 0)
                continue;
            if (out >= outputs)
            {
                jassertfalse;   // the map names a channel the output does not have
                continue;
            }
        }
        else
        {
            if (leg >= outputs)
                break;
            out = settings.reverse ? outputs - 1 - leg : leg;
        }

        const auto& l = settings.legs[(size_t) leg];
        const float v = l.volume;
        const float gain = v * v * v * v;
        if (l.muted || gain == 0.0f)
            continue;

        float* dest = output.getWritePointer (out, start);
        for (int c = l.routing.findNextSetBit (0); c >= 0 && c < inputs; c = l.routing.findNextSetBit (c + 1))
            juce::FloatVectorOperations::addWithMultiply (dest, workBuffer.getReadPointer (c), gain, n);
    }
}
