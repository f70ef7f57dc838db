/*
 * Reads a set of decoders into one multichannel block, repeating the read while leading silence is
 * being skipped. Preparing sizes the mix buffer and readies the decoders; each block is then
 * decoded straight into the caller's buffer or goes through the mix, where source i fills the
 * outputs from channel i on. The first decoder alone answers for position, length and end, so the
 * order of adding matters.
 */
#include "transfer/conversion/SplitAudioSource.h"

#include "app/preferences/QLApplication.h"
#include "audition/decoders/QTAudioProcessor.h"

namespace
{
constexpr int qlSplitWidestChannels = 25;   // the monitor matrix's legs
}

SplitAudioSource::SplitAudioSource()
{
    // Read once here, so a later change of the preference does not reach a source that already
    // exists.
    silenceLevel = (float) QLApplication::getInstance()->getDoublePreference ("skipSilenceAudioLevel", -85.0);
}

SplitAudioSource::~SplitAudioSource()
{
    removeAllSources();
}

void SplitAudioSource::addSource (QTAudioProcessor* decoder)
{
    const juce::ScopedLock sl (lock);
    if (decoder == nullptr || sources.contains (decoder))
        return;

    // A rate other than 0 marks this source as prepared; a decoder added that late has missed
    // prepareToPlay and is readied here.
    if (sampleRate != 0.0)
        decoder->prepareToPlay (blockSize, sampleRate);

    // The size before the add is the index the decoder is about to get, so the flag has to be set
    // first.
    deleteFlags.setBit (sources.size());
    sources.add (decoder);
}

void SplitAudioSource::removeAllSources()
{
    const juce::ScopedLock sl (lock);
    for (int i = sources.size(); --i >= 0;)
        if (deleteFlags[i])
            delete sources.getUnchecked (i);
    sources.clear();
    deleteFlags.clear();
}

void SplitAudioSource::setSkipSilence (bool shouldSkip)
{
    // Both values are set because getNextAudioBlock stops skipping when either of them says so.
    skipSilence = shouldSkip;
    soundFound = false;
}

int SplitAudioSource::getNumChannels() const
{
    const juce::ScopedLock sl (lock);
    if (sources.size() == 1)
        return sources.getUnchecked (0)->getNumChannels();
    return sources.size();
}

int SplitAudioSource::getNumSources() const
{
    const juce::ScopedLock sl (lock);
    return sources.size();
}

QTAudioProcessor* SplitAudioSource::getSource (int index) const
{
    const juce::ScopedLock sl (lock);
    return sources[index];
}

bool SplitAudioSource::isFinished() const
{
    auto* first = sources.getFirst();
    return first != nullptr && first->isFinished();
}

void SplitAudioSource::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    const juce::ScopedLock sl (lock);
    // Reads may need more channels than there are sources (a stereo file, a wider caller); the
    // room is made here so that the audio thread does not allocate.
    const int block = juce::jmax (1, samplesPerBlockExpected);
    mixBuffer.setSize (qlSplitWidestChannels, block, false, true, false);
    // Keeps the storage of the call above and only lowers the channel count: two sources give 2
    // channels, with room left for 25.
    mixBuffer.setSize (sources.isEmpty() ? 20 : sources.size(), block, false, true, true);
    mixBuffer.clear();
    sampleRate = rate;
    blockSize = samplesPerBlockExpected;
    for (int i = sources.size(); --i >= 0;)
        sources.getUnchecked (i)->prepareToPlay (samplesPerBlockExpected, rate);
    // This does not arm the skip again: once sound was found, skipSilence is off until the next
    // setSkipSilence call.
    soundFound = false;
    firstSoundPosition = 0;
}

void SplitAudioSource::releaseResources()
{
    const juce::ScopedLock sl (lock);
    for (int i = sources.size(); --i >= 0;)
        sources.getUnchecked (i)->releaseResources();
    mixBuffer.setSize (2, 0);
    sampleRate = 0.0;
    blockSize = 0;
}

void SplitAudioSource::readSources (const juce::AudioSourceChannelInfo& info)
{
    const int n = info.numSamples;
    const int outChannels = info.buffer->getNumChannels();
    juce::AudioSourceChannelInfo mix (&mixBuffer, 0, n);

    if (sources.size() == 1 && sources.getUnchecked (0)->getNumChannels() == 1)
    {
        // A mono file is decoded once and copied into every channel.
        sources.getUnchecked (0)->getNextAudioBlock (mix);
        for (int c = 0; c < outChannels; ++c)
            info.buffer->copyFrom (c, info.startSample, mixBuffer, 0, 0, n);
        return;
    }

    if (sources.size() == 1 && info.startSample == 0 && outChannels == mixBuffer.getNumChannels())
    {
        // One file, asked for a block of the mix's own shape: it is decoded straight into the
        // caller's buffer, which a pass through the mix would only copy.
        sources.getUnchecked (0)->getNextAudioBlock (info);
        return;
    }

    // Later sources overwrite earlier ones where they overlap. With two stereo decoders and three
    // outputs, output 1 first gets channel 1 of the first decoder, then channel 0 of the second,
    // whose channel 1 goes to output 2.
    for (int i = 0; i < sources.size(); ++i)
    {
        sources.getUnchecked (i)->getNextAudioBlock (mix);
        for (int j = 0; i + j < outChannels && j < mixBuffer.getNumChannels(); ++j)
            info.buffer->copyFrom (i + j, info.startSample, mixBuffer, j, 0, n);
    }
}

void SplitAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl (lock);

    if (sources.isEmpty())
    {
        info.clearActiveBufferRegion();
        return;
    }

    const int n = info.numSamples;
    const int wantedChannels = juce::jmax (sources.size(), info.buffer->getNumChannels(),
                                           sources.getUnchecked (0)->getNumChannels());
    // The mix only grows here, within the room made by prepareToPlay where that is enough.
    if (mixBuffer.getNumSamples() < n || mixBuffer.getNumChannels() < wantedChannels)
        mixBuffer.setSize (juce::jmax (wantedChannels, mixBuffer.getNumChannels()), juce::jmax (n, mixBuffer.getNumSamples()),
                           false, false, true);

    for (;;)
    {
        readSources (info);

        if (! skipSilence || soundFound)
            return;

        // A level of -85 dB gives a threshold of about 0.000056. At -100 dB or below it is 0,
        // which any peak reaches, so the first block is accepted.
        const float threshold = silenceLevel > -100.0f ? juce::Decibels::decibelsToGain (silenceLevel, -1000.0f) : 0.0f;
        float peak = 0.0f;
        if (! info.buffer->hasBeenCleared())
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                peak = juce::jmax (peak, info.buffer->getMagnitude (c, info.startSample, n));

        auto* first = sources.getUnchecked (0);
        if (peak >= threshold)
        {
            soundFound = true;
            skipSilence = false;
            firstSoundPosition = first->getNextReadPosition();
            return;
        }

        // Without this exit a wholly silent source would keep the loop running with the lock held.
        // A decoder that loops may not report an end, hence the test for wrapping. The last block
        // read is returned and firstSoundPosition stays as it was.
        if (first->isFinished() || first->hasWrapped())
        {
            soundFound = true;
            skipSilence = false;
            return;
        }
    }
}

void SplitAudioSource::setNextReadPosition (juce::int64 frame)
{
    for (auto* source : sources)
        source->setNextReadPosition (std::max<juce::int64> (0, frame));
}

juce::int64 SplitAudioSource::getNextReadPosition() const
{
    auto* first = sources.getFirst();
    return first != nullptr ? first->getNextReadPosition() : 0;
}

juce::int64 SplitAudioSource::getTotalLength() const
{
    auto* first = sources.getFirst();
    return first != nullptr ? first->getTotalLength() : 0;
}
