#include "audition/writers/ThreadedPCMWriter.h"

#include "audition/writers/QLWriterCount.h"
#include "foundation/audio/QLSampleConversion.h"
#include "foundation/threads/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

//==============================================================================
/** One format writer behind its own single-producer, single-consumer buffer, served by the
    writer thread. For a file of integers narrower than 32 bits the buffer holds the bits of the
    floats as pushed, and the thread converts each piece in place just before it encodes it: the
    producer (the transfer's own thread, which also reads and renders) only copies. For any other
    file it holds the samples as the format writer takes them (32-bit integers, or the bits of
    floats for a floating-point format), converted as they are pushed. Each time slice writes
    everything buffered; a slice that finds nothing marks the file idle and sleeps until the
    producer has a quarter of the buffer ready for it. */
class ThreadedPCMWriter::BufferedFile : public juce::TimeSliceClient
{
public:
    BufferedFile (juce::AudioFormatWriter* w, juce::TimeSliceThread& t, juce::WaitableEvent& room, const juce::String& path,
                  std::shared_ptr<QLWriteStatus> writeStatus)
        : writer (w), thread (t), roomMade (room), status (std::move (writeStatus)), filePath (path), fifo (framesBuffered),
          numChannels (juce::jmax (1, w->getNumChannels())),
          samples ((size_t) numChannels * (size_t) framesBuffered),   // not cleared: only pushed samples are written
          channelStarts ((size_t) numChannels + 1, nullptr),
          bytesPerFrame (juce::jmax (1, w->getNumChannels()) * juce::jmax (1, w->getBitsPerSample() / 8)),
          convertsWhenWriting (! w->isFloatingPoint() && w->getBitsPerSample() < 32)
    {
        if (path.isNotEmpty())
            writebackFile = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
        thread.addTimeSliceClient (this);
    }

    ~BufferedFile() override
    {
        thread.removeTimeSliceClient (this);
        while (writeBuffered())
        {}
        writer.reset();   // completes the file
        if (writebackFile >= 0)
            ::close (writebackFile);
    }

    /** False, taking nothing, while the buffer lacks room for all of the block. Channels of the
        file beyond the block's are written silent. */
    template <typename Sample>
    bool push (const Sample* const* data, int numDataChannels, int numFrames)
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (numFrames, start1, size1, start2, size2);
        if (size1 + size2 < numFrames)
            return false;

        for (int c = 0; c < numChannels; ++c)
        {
            if (c < numDataChannels)
            {
                if (size1 > 0) store (c, start1, data[c], size1);
                if (size2 > 0) store (c, start2, data[c] + size1, size2);
            }
            else
            {
                if (size1 > 0) std::fill_n (channel (c) + start1, size1, 0);
                if (size2 > 0) std::fill_n (channel (c) + start2, size2, 0);
            }
        }
        fifo.finishedWrite (size1 + size2);

        if (fifo.getNumReady() >= framesBuffered / 4)
            wakeIfIdle();
        return true;
    }

    /** Called by a producer that waits for room, so that a file the thread thought idle is served. */
    void wakeIfIdle()
    {
        if (idle.exchange (false))
            thread.moveToFrontOfQueue (this);
    }

    /** Writes what is buffered once at least a piece of it is ready: the calling thread's own
        share of the work when there is no writer thread. */
    void writeWhenAPieceIsReady()
    {
        if (fifo.getNumReady() >= writePiece)
            writeBuffered();
    }

    bool hasFailed() const  { return status->failed(); }

    int useTimeSlice() override
    {
        if (writeBuffered())
        {
            roomMade.signal();
            return 0;
        }
        idle = true;
        // A quarter may have filled between the empty look and the flag, too late for the
        // producer to see the file idle: look once more, so it never waits for the time-out.
        if (fifo.getNumReady() >= framesBuffered / 4)
            idle = false;
        return idle ? idleMilliseconds : 0;
    }

private:
    /** Writes all that is buffered; false when there was nothing. It goes in pieces, each given
        back to the producer as soon as it is written, so that the producer fills the buffer
        again while the rest is written rather than waiting for all of it. */
    bool writeBuffered()
    {
        bool wrote = false;
        for (;;)
        {
            int start1, size1, start2, size2;
            fifo.prepareToRead (juce::jmin (fifo.getNumReady(), writePiece), start1, size1, start2, size2);
            if (size1 + size2 <= 0)
                return wrote;

            if (size1 > 0) writeStored (start1, size1);
            if (size2 > 0) writeStored (start2, size2);
            fifo.finishedRead (size1 + size2);
            roomMade.signal();
            startWriteback ((juce::int64) (size1 + size2) * bytesPerFrame);
            wrote = true;
        }
    }

    static constexpr int writePiece = framesBuffered / 8;

    int* channel (int c) noexcept  { return samples.get() + (size_t) c * (size_t) framesBuffered; }

    void store (int c, int start, const float* from, int count) noexcept
    {
        if (convertsWhenWriting)
            std::memcpy (channel (c) + start, from, sizeof (float) * (size_t) count);
        else
            QLSampleConversion::floatsForWriter (*writer, from, channel (c) + start, count);
    }

    /** Integers go to a 32-bit integer file as they are; any other file gets them as floats
        (x / 2^31, exact up to 24 bits), converted for it like every float block. */
    void store (int c, int start, const int* from, int count) noexcept
    {
        int* to = channel (c) + start;
        if (! writer->isFloatingPoint() && writer->getBitsPerSample() == 32)
        {
            std::copy (from, from + count, to);
            return;
        }
        auto* floats = reinterpret_cast<float*> (to);
        QLSampleConversion::integersToFloats (from, floats, count);
        if (! convertsWhenWriting)
            QLSampleConversion::floatsForWriter (*writer, floats, to, count);
    }

    void writeStored (int start, int count)
    {
        // The format writers read the channel list up to its first null entry.
        for (int c = 0; c < numChannels; ++c)
        {
            if (convertsWhenWriting)
            {
                // Each stored sample is converted once: the piece is handed back right after.
                int* samplesOfPiece = channel (c) + start;
                QLSampleConversion::floatsToIntegers (reinterpret_cast<const float*> (samplesOfPiece), samplesOfPiece, count,
                                                      writer->getBitsPerSample());
            }
            channelStarts[(size_t) c] = channel (c) + start;
        }
        channelStarts[(size_t) numChannels] = nullptr;
        if (! status->failed() && ! writer->write (channelStarts.data(), count))
            status->fail ("writing " + (filePath.isNotEmpty() ? filePath : juce::String ("the file")) + " failed");
    }

    /** Asks the system to start writing what has piled up (it does not wait for the disk): the
        file's final sync then finds little left to write. */
    void startWriteback (juce::int64 bytes)
    {
        if (writebackFile < 0)
            return;
        unwrittenBytes += bytes;
        if (unwrittenBytes < writebackBytes)
            return;
        unwrittenBytes = 0;
       #if JUCE_LINUX
        // Only from the page where the file ended at the last call: the system walks every page
        // of the range it is given, and a range from the file's start made each call cost more
        // than the last (a long file spent most of this thread's time there). The format writers
        // only append while they write (headers are completed when the file closes), so what was
        // written since lies past that end, whatever the encoding makes of the samples' size.
        struct stat info {};
        if (::fstat (writebackFile, &info) != 0)
            return;
        ::sync_file_range (writebackFile, writebackFrom, 0, SYNC_FILE_RANGE_WRITE);
        writebackFrom = (juce::int64) info.st_size & ~(juce::int64) (writebackPage - 1);
       #endif
    }

    static constexpr juce::int64 writebackBytes = 8 * 1024 * 1024;
    static constexpr juce::int64 writebackPage = 4096;

    // An idle file is written at least this often, whatever the producer does.
    static constexpr int idleMilliseconds = 20;

    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::TimeSliceThread& thread;
    juce::WaitableEvent& roomMade;
    const std::shared_ptr<QLWriteStatus> status;
    const juce::String filePath;
    juce::AbstractFifo fifo;
    const int numChannels;
    juce::HeapBlock<int> samples;
    std::vector<const int*> channelStarts;
    std::atomic<bool> idle { false };
    const juce::int64 bytesPerFrame;
    /** The producer's floats are converted here on the writer's side (see the class). */
    const bool convertsWhenWriting;
    int writebackFile = -1;
    juce::int64 unwrittenBytes = 0, writebackFrom = 0;

    JUCE_DECLARE_NON_COPYABLE (BufferedFile)
};

//==============================================================================
ThreadedPCMWriter::ThreadedPCMWriter (bool writeOnCallingThread)
    : onCallingThread (writeOnCallingThread)
{
}

ThreadedPCMWriter::~ThreadedPCMWriter()
{
    close();
}

juce::String ThreadedPCMWriter::close()
{
    // With the thread stopped, each file writes what it still holds on this thread and
    // completes itself; its stream records what did not reach the file as it goes.
    thread.stopThread (-1);
    files.clear();
    for (const auto& status : statuses)
        if (status->failed())
            return status->getError();
    return {};
}

void ThreadedPCMWriter::addWriter (juce::AudioFormatWriter* writer, const juce::String& filePath,
                                   std::shared_ptr<QLWriteStatus> status)
{
    if (writer == nullptr)
    {
        jassertfalse;
        return;
    }
    if (status == nullptr)
        status = std::make_shared<QLWriteStatus>();
    statuses.push_back (status);
    files.add (new BufferedFile (writer, thread, roomMade, filePath, status));
}

void ThreadedPCMWriter::prepareToWrite (int)
{
    jassert (! thread.isThreadRunning());
    if (! onCallingThread && ! thread.isThreadRunning())
        thread.startThread (juceThreadPriority (9));
}

void ThreadedPCMWriter::finishWriting()
{
    thread.stopThread (-1);
}

int ThreadedPCMWriter::writeIntegers (const int* const* channels, int numChannels, int frames, int start)
{
    if (frames <= 0 || files.isEmpty())
        return juce::jmax (0, frames);

    for (int k = 0; k < files.size(); ++k)
    {
        // One file takes every channel; split files take one each.
        const bool one = files.size() == 1;
        jassert (one || numChannels == files.size());
        if (! one && k >= numChannels)
            break;
        const auto channelAt = [&] (int c, int offset) { return channels[(one ? 0 : k) + c] + start + offset; };
        if (! handOver (*files.getUnchecked (k), integerPointers, one ? numChannels : 1, frames, channelAt))
            return 0;
    }

    framesWritten += frames;
    return frames;
}

bool ThreadedPCMWriter::handOver (BufferedFile& file, const juce::AudioBuffer<float>& buffer,
                                  int firstChannel, int numChannels, int start, int count)
{
    const auto channelAt = [&] (int c, int offset) { return buffer.getReadPointer (firstChannel + c, start + offset); };
    return handOver (file, channelPointers, numChannels, count, channelAt);
}

template <typename Sample, typename ChannelAt>
bool ThreadedPCMWriter::handOver (BufferedFile& file, std::vector<const Sample*>& pointers, int numChannels, int count,
                                  ChannelAt channelAt)
{
    // A file refuses a block while its buffer lacks room for all of it, so blocks go over in
    // pieces that always fit; only a running thread makes room, so without one waiting would
    // never end.
    constexpr int piece = framesBuffered / 4;
    for (int done = 0; done < count;)
    {
        if (file.hasFailed())
            return false;

        const int n = juce::jmin (piece, count - done);
        // The pointer list keeps its room from block to block: steady blocks allocate nothing.
        pointers.clear();
        for (int c = 0; c < numChannels; ++c)
            pointers.push_back (channelAt (c, done));

        if (onCallingThread)
        {
            // A piece is at most a quarter of the buffer and every write leaves less than an
            // eighth behind, so it always fits.
            const bool taken = file.push (pointers.data(), numChannels, n);
            jassert (taken);
            if (! taken)
                return false;
            file.writeWhenAPieceIsReady();
            done += n;
            continue;
        }

        while (! file.push (pointers.data(), numChannels, n))
        {
            if (! thread.isThreadRunning())
            {
                juce::Logger::writeToLog ("JUCE Assertion failure in ThreadedPCMWriter: the writer thread is not running");
                return false;
            }
            if (file.hasFailed())
                return false;
            file.wakeIfIdle();
            roomMade.wait (5);
        }
        done += n;
    }
    return true;
}

int ThreadedPCMWriter::write (const juce::AudioBuffer<float>& buffer, int frames, int start)
{
    const int count = qlWriterFrameCount (buffer, frames, start);
    if (count <= 0 || files.isEmpty())
        return count;

    if (files.size() == 1)
    {
        if (! handOver (*files.getUnchecked (0), buffer, 0, buffer.getNumChannels(), start, count))
            return 0;
    }
    else
    {
        jassert (buffer.getNumChannels() == files.size());
        for (int k = 0; k < files.size() && k < buffer.getNumChannels(); ++k)
            if (! handOver (*files.getUnchecked (k), buffer, k, 1, start, count))
                return 0;
    }

    framesWritten += count;
    return count;
}
