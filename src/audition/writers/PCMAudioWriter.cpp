/*
 * Passes blocks synchronously to the format writers it owns, either whole to a single writer or
 * split by channel through mono scratch buffers. prepareToWrite sizes those buffers, write fills
 * them and finishWriting frees them. The files themselves are completed only on destruction, so
 * finishWriting does not end them.
 */
#include "audition/writers/PCMAudioWriter.h"

#include "audition/writers/QLWriterCount.h"
#include "foundation/audio/QLSampleConversion.h"

PCMAudioWriter::~PCMAudioWriter()
{
    const juce::ScopedLock sl (lock);
    writers.clear();   // deleting a format writer completes its file
    channelScratch.clear();
}

void PCMAudioWriter::addWriter (juce::AudioFormatWriter* writer)
{
    if (writer == nullptr)
    {
        jassertfalse;
        return;
    }
    const juce::ScopedLock sl (lock);
    if (! writers.contains (writer))
        writers.add (writer);
}

bool PCMAudioWriter::hasWriters() const
{
    const juce::ScopedLock sl (lock);
    return ! writers.isEmpty();
}

void PCMAudioWriter::prepareToWrite (int blockSize)
{
    const juce::ScopedLock sl (lock);
    channelScratch.clear();
    // Scratch buffers pair with writers by index, so writers are best added before this runs;
    // write makes up a missing one itself.
    for (int i = 0; i < writers.size(); ++i)
        channelScratch.add (new juce::AudioBuffer<float> (1, juce::jmax (1, blockSize)));
}

void PCMAudioWriter::finishWriting()
{
    const juce::ScopedLock sl (lock);
    channelScratch.clear();
}

int PCMAudioWriter::write (const juce::AudioBuffer<float>& buffer, int frames, int start)
{
    const juce::ScopedLock sl (lock);
    const int count = qlWriterFrameCount (buffer, frames, start);
    // With no writers the count is still returned as if taken, but framesWritten stays as it was.
    if (count <= 0 || writers.isEmpty())
        return count;

    if (writers.size() == 1)
    {
        QLSampleConversion::writeBuffer (*writers.getUnchecked (0), buffer, start, count);
    }
    else
    {
        jassert (writers.size() == channelScratch.size());
        jassert (writers.size() >= buffer.getNumChannels());

        for (int k = 0; k < writers.size(); ++k)
        {
            if (k >= channelScratch.size())
                channelScratch.add (new juce::AudioBuffer<float> (1, start + count));

            // A block larger than the prepared size grows the scratch rather than overrunning it.
            auto& scratch = *channelScratch.getUnchecked (k);
            // The channel is copied to the same offset it has in the block, so the scratch must
            // reach start + count: 256 frames from 256 need 512 samples.
            if (scratch.getNumSamples() < start + count)
                scratch.setSize (1, start + count, false, false, true);

            if (k < buffer.getNumChannels())
                scratch.copyFrom (0, start, buffer, k, start, count);
            else
                scratch.clear (0, start, count);

            QLSampleConversion::writeBuffer (*writers.getUnchecked (k), scratch, start, count);
        }
    }

    framesWritten += count;
    return count;
}
