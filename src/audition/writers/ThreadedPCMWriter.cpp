#include "audition/writers/ThreadedPCMWriter.h"

#include "audition/writers/QLWriterCount.h"
#include "foundation/threads/ThreadPriority.h"

#include <vector>

ThreadedPCMWriter::ThreadedPCMWriter() = default;

ThreadedPCMWriter::~ThreadedPCMWriter()
{
    // Each threaded writer flushes what it still holds and completes its file as it goes.
    writers.clear();
    thread.stopThread (-1);
}

void ThreadedPCMWriter::addWriter (juce::AudioFormatWriter* writer)
{
    if (writer == nullptr)
    {
        jassertfalse;
        return;
    }
    writers.add (new juce::AudioFormatWriter::ThreadedWriter (writer, thread, framesBuffered));
}

void ThreadedPCMWriter::prepareToWrite (int)
{
    jassert (! thread.isThreadRunning());
    if (! thread.isThreadRunning())
        thread.startThread (juceThreadPriority (9));
}

void ThreadedPCMWriter::finishWriting()
{
    thread.stopThread (-1);
}

bool ThreadedPCMWriter::handOver (juce::AudioFormatWriter::ThreadedWriter& writer, const juce::AudioBuffer<float>& buffer,
                                  int firstChannel, int numChannels, int start, int count)
{
    // A threaded writer refuses a block while its buffer lacks room for all of it, so blocks go
    // over in pieces that always fit; only a running thread makes room, so without one waiting
    // would never end.
    constexpr int piece = framesBuffered / 4;
    for (int done = 0; done < count;)
    {
        const int n = juce::jmin (piece, count - done);
        // The pointer list keeps its room from block to block: steady blocks allocate nothing.
        channelPointers.clear();
        for (int c = firstChannel; c < firstChannel + numChannels; ++c)
            channelPointers.push_back (buffer.getReadPointer (c, start + done));
        channelPointers.push_back (nullptr);

        while (! writer.write (channelPointers.data(), n))
        {
            if (! thread.isThreadRunning())
            {
                juce::Logger::writeToLog ("JUCE Assertion failure in ThreadedPCMWriter: the writer thread is not running");
                return false;
            }
            juce::Thread::sleep (1);
        }
        done += n;
    }
    return true;
}

int ThreadedPCMWriter::write (const juce::AudioBuffer<float>& buffer, int frames, int start)
{
    const int count = qlWriterFrameCount (buffer, frames, start);
    if (count <= 0 || writers.isEmpty())
        return count;

    if (writers.size() == 1)
    {
        if (! handOver (*writers.getUnchecked (0), buffer, 0, buffer.getNumChannels(), start, count))
            return 0;
    }
    else
    {
        jassert (buffer.getNumChannels() == writers.size());
        for (int k = 0; k < writers.size() && k < buffer.getNumChannels(); ++k)
            if (! handOver (*writers.getUnchecked (k), buffer, k, 1, start, count))
                return 0;
    }

    framesWritten += count;
    return count;
}
