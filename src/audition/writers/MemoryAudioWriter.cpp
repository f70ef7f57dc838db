/*
 * Copies each block behind the previous one into a buffer sized by allocate, with framesWritten as
 * the write position, until finishWriting trims the unused tail and close reports what was lost.
 */
#include "audition/writers/MemoryAudioWriter.h"

#include "audition/writers/QLWriterCount.h"

void MemoryAudioWriter::allocate (int channels, int frames)
{
    target = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    target->clear();
    framesWritten = 0;
}

void MemoryAudioWriter::prepareToWrite (int)
{
    jassert (target != nullptr && target->getNumChannels() > 0 && target->getNumSamples() > 0);
    framesWritten = 0;
    framesDropped = 0;
}

int MemoryAudioWriter::write (const juce::AudioBuffer<float>& buffer, int frames, int start)
{
    if (target == nullptr)
        return 0;
    jassert (target->getNumChannels() > 0);

    const int asked = qlWriterFrameCount (buffer, frames, start);
    if (asked <= 0)
        return asked;
    const int count = juce::jmin (asked, target->getNumSamples() - framesWritten);
    // Frames beyond the room left are counted here, before the early return, so a full buffer
    // still records its losses. With 100 frames allocated and 90 written, a block of 30 copies 10
    // and adds 20.
    framesDropped += asked - juce::jmax (0, count);
    if (count <= 0)
        return 0;

    // Target channels the block lacks keep the silence from allocate.
    const int channels = juce::jmin (buffer.getNumChannels(), target->getNumChannels());
    for (int c = 0; c < channels; ++c)
        target->copyFrom (c, framesWritten, buffer, c, start, count);
    framesWritten += count;
    return count;
}

void MemoryAudioWriter::finishWriting()
{
    if (target != nullptr && framesWritten != target->getNumSamples())
        target->setSize (target->getNumChannels(), framesWritten, true, false, false);
}

juce::String MemoryAudioWriter::close()
{
    if (framesDropped > 0)
        return "the sound in memory lacks " + juce::String (framesDropped) + " frames that did not fit";
    return {};
}
