/*
 * Forwards the audio source calls to one decoder and decides which thread fills its ring.
 * prepareToPlay primes the ring, either through the read-ahead thread or by decoding on the spot;
 * after that getNextAudioBlock wakes that thread or decodes first, and then lets the decoder
 * deliver. releaseResources leaves the thread and allows a full prepare again. The remaining
 * methods translate between the decoder's frames and fractions or seconds, and tolerate a null
 * decoder.
 */
#include "audition/decoders/QTAudioProcessor.h"

#include "audition/buffers/QLAudioRingBuffer.h"
#include "audition/chain/BufferedReader.h"
#include "audition/decoders/QLAudioProcessorImpl.h"

namespace
{
// The read-ahead thread is woken early once a ring has this much room beyond its 2 spare frames.
constexpr int qlWakeFreeFrames = 4096;
constexpr int qlUnbufferedPrefill = 65536;
}

QTAudioProcessor::QTAudioProcessor (std::unique_ptr<QLAudioProcessorImpl> impl, bool isBuffered, int size)
    : readSize (size), buffered (isBuffered), implementation (std::move (impl))
{
}

QTAudioProcessor::~QTAudioProcessor()
{
    // Leaves the thread before the decoder goes, since the thread's fillBuffer call works on it.
    // Asking without creating avoids starting a reader just to leave it.
    if (auto* reader = BufferedReader::getInstanceWithoutCreating())
        reader->remove (this);
    implementation.reset();
}

void QTAudioProcessor::prepareToPlay (int blockSize, double)
{
    if (implementation == nullptr)
        return;

    int expected = 0;
    // The exchange succeeds once until releaseResources sets prepared back to 0. A repeated call
    // therefore skips the decoder's prepare, which would clear its end flags, and a buffered
    // processor just waits for another pass of the thread.
    if (prepared.compare_exchange_strong (expected, 1))
    {
        implementation->prepare (blockSize);

        if (buffered)
        {
            // Resuming waits for one full pass of the thread, so the ring is primed before
            // the first block is asked for.
            auto* reader = BufferedReader::getInstance();
            reader->setPaused (true);
            reader->add (this);
            reader->notify();
            reader->setPaused (false);
        }
        else
        {
            // Decodes on the calling thread, so the ring has frames before the first block is
            // asked for.
            implementation->fill (qlUnbufferedPrefill);
        }
    }
    else if (buffered)
    {
        auto* reader = BufferedReader::getInstance();
        reader->setPaused (true);
        reader->notify();
        reader->setPaused (false);
    }
}

void QTAudioProcessor::releaseResources()
{
    // Lets the next prepareToPlay run in full, joining the thread again if buffered.
    prepared = 0;
    if (buffered)
        if (auto* reader = BufferedReader::getInstanceWithoutCreating())
            reader->remove (this);
    if (implementation != nullptr)
        implementation->releaseResources();
}

void QTAudioProcessor::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (implementation == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    if (buffered)
    {
        // After the end of stream there is nothing left to decode, so the thread is left asleep
        // while the ring drains.
        if (! implementation->endOfStream && implementation->numChannels > 0)
        {
            // Free room = capacity - 1 - ready; wake the reader once it exceeds the threshold.
            const int ready = implementation->getNumReady();
            const int free = (1048576 - 1) - ready;
            // With 1,044,476 frames ready, free is 4099 and 4097 exceeds 4096, so the thread is
            // woken; one more ready frame and it is not.
            if (free - 2 > qlWakeFreeFrames)
                if (auto* reader = BufferedReader::getInstanceWithoutCreating())
                    reader->notify();
        }
    }
    else if (! paused)
    {
        implementation->fill (readSize == -1 ? info.numSamples : readSize);
    }

    implementation->getNextAudioBlock (info);
}

void QTAudioProcessor::setNextReadPosition (juce::int64 frame)
{
    if (implementation == nullptr)
        return;
    // A finished decoder answers every block with silence, so the flag has to go before playback
    // can resume from the new position.
    implementation->finished = false;
    implementation->reset();
    implementation->seek (std::max<juce::int64> (0, frame), false);
}

juce::int64 QTAudioProcessor::getNextReadPosition() const { return implementation != nullptr ? implementation->readPosition.load() : 0; }
juce::int64 QTAudioProcessor::getTotalLength() const      { return implementation != nullptr ? implementation->totalLength : 0; }
bool QTAudioProcessor::isLooping() const                  { return implementation != nullptr && implementation->looping; }
int QTAudioProcessor::getSampleRate() const               { jassert (implementation != nullptr); return implementation != nullptr ? implementation->sampleRate : 0; }
int QTAudioProcessor::getNumChannels() const              { jassert (implementation != nullptr); return implementation != nullptr ? (int) implementation->numChannels : 0; }

float QTAudioProcessor::getPositionFraction() const
{
    if (implementation == nullptr || implementation->totalLength <= 0)
        return 0.0f;
    // Divided in double and narrowed afterwards: a float counts whole frames exactly only up to
    // 16,777,216, about six minutes at 44.1 kHz.
    return (float) ((double) implementation->readPosition.load() / (double) implementation->totalLength);
}

double QTAudioProcessor::getPositionSeconds() const
{
    if (implementation == nullptr || implementation->sampleRate <= 0)
        return 0.0;
    return (double) implementation->readPosition.load() / implementation->sampleRate;
}

double QTAudioProcessor::getTotalSeconds() const
{
    if (implementation == nullptr || implementation->sampleRate <= 0)
        return 0.0;
    return (double) implementation->totalLength / implementation->sampleRate;
}

double QTAudioProcessor::getAuditionedSeconds() const
{
    if (implementation == nullptr || implementation->sampleRate <= 0)
        return 0.0;
    // Based on frames handed out, so repeated loop passes add up here while the read position
    // jumps back.
    return (double) implementation->framesDelivered.load() / implementation->sampleRate;
}

bool QTAudioProcessor::isFinished() const
{
    if (implementation == nullptr)
        return true;
    // Looping is tested first and overrides a finished flag that is already set.
    if (implementation->looping)
        return false;
    return implementation->finished;
}

bool QTAudioProcessor::isEndOfStream() const        { return implementation == nullptr || implementation->endOfStream; }
bool QTAudioProcessor::hasDecodingFailed() const    { return implementation != nullptr && implementation->decodingFailed; }
juce::int64 QTAudioProcessor::getRemaining() const  { return implementation != nullptr ? implementation->remaining.load() : 0; }
bool QTAudioProcessor::hasWrapped() const           { return implementation != nullptr && implementation->wrapped; }
juce::int64 QTAudioProcessor::getEndFrame() const   { return implementation != nullptr ? implementation->endFrame.load() : 0; }
juce::int64 QTAudioProcessor::getStartFrame() const { return implementation != nullptr ? implementation->startFrame.load() : 0; }
juce::int64 QTAudioProcessor::getLoopStartFrame() const { return implementation != nullptr ? implementation->loopStartFrame.load() : 0; }

int QTAudioProcessor::takeDeliveredCount()
{
    // Reads and zeroes in one atomic step, so frames that delivery adds in between are not lost.
    return implementation != nullptr ? implementation->deliveredCount.exchange (0) : 0;
}

void QTAudioProcessor::setLoop (bool shouldLoop)
{
    if (implementation != nullptr)
        implementation->looping = shouldLoop;
}

void QTAudioProcessor::setStartFrame (juce::int64 frame)
{
    if (implementation != nullptr)
        implementation->startFrame = frame;
}

void QTAudioProcessor::setEndFrame (juce::int64 frame)
{
    if (implementation == nullptr)
        return;
    const auto total = implementation->totalLength;
    // A negative frame also selects the total, and a frame equal to the total is kept.
    implementation->endFrame = (frame > 0 && frame <= total) ? frame : total;
}

void QTAudioProcessor::setStartFraction (double fraction)
{
    // The product is truncated to a whole frame: 1000 frames at 0.2505 give 250. Negative
    // fractions start at 0.
    if (implementation != nullptr)
        implementation->startFrame = std::max<juce::int64> (0, (juce::int64) ((double) implementation->totalLength * fraction));
}

void QTAudioProcessor::setEndFraction (double fraction)
{
    if (implementation == nullptr)
        return;
    const auto total = implementation->totalLength;
    const double end = (double) total * fraction;
    // For 1000 frames, 0.5 ends at 500, while 0.0005 gives half a frame and so selects all 1000. A
    // fraction of 0 therefore means the whole sound, not an empty one.
    implementation->endFrame = (end < 1.0 || end > (double) total) ? total : (juce::int64) end;
}

void QTAudioProcessor::setLoopStartFraction (double fraction)
{
    if (implementation == nullptr)
        return;
    const auto total = implementation->totalLength;
    // Clamped at both ends: for 1000 frames, 1.2 gives 1000 and -0.1 gives 0.
    implementation->loopStartFrame = juce::jlimit<juce::int64> (0, total, (juce::int64) ((double) total * fraction));
}

bool QTAudioProcessor::fillBuffer()
{
    if (implementation == nullptr)
        return false;
    // Read size -1 decodes up to 32,768 frames per pass; any other size asks for as many as fit,
    // so a positive read size counts only when unbuffered.
    return implementation->fill (readSize == -1 ? 32768 : 0);
}
