/*
 * Renders the slices of a REX loop into a stereo buffer on construction, then plays that buffer.
 * The constructor opens the RexLoop and calls render, which fills buffer and cueList together. The
 * playback methods work on buffer and position alone, so they make no calls into the REX library.
 */
#include "metadata/rex/RexAudioSource.h"

#include "metadata/rex/RexLoop.h"


namespace
{
void rexSourceAssertion (const juce::String& what)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/RexAudioSource: " + what);
}
}

RexAudioSource::RexAudioSource (const juce::File& loopFile)
    : file (loopFile), rexLoop (std::make_unique<RexLoop> (loopFile))
{
    render();
}

RexAudioSource::~RexAudioSource() = default;

void RexAudioSource::render()
{
    const qlrex::ScopedLock sl;
    const auto& info = rexLoop->info;
    const auto& calls = qlrex::calls();
    if (info.channels <= 0 || ! rexLoop->isOpen() || calls.renderSlice == nullptr)
        return;

    // Drops the frames and cues placed so far, so a refused loop leaves nothing half rendered.
    auto refuse = [this] (const juce::String& why)
    {
        rexSourceAssertion (why + ": " + file.getFullPathName());
        buffer.setSize (2, 0);
        cueList.removeAllProperties (nullptr);
    };

    if (info.sliceCount < 0 || info.sliceCount > maxSlices)
        return refuse ("a loop of " + juce::String (info.sliceCount) + " slices is refused");

    // The loop's length is at most RexLoop::maxSeconds (framesFor), and so is the buffer: slices
    // are placed inside it and their tails cut at its end.
    const auto maxFrames = (int) (outputRate * RexLoop::maxSeconds);
    const auto loopFrames = (int) rexLoop->getLengthInFrames (outputRate);
    // A 3-second loop has 132300 frames and a budget of 264600; a half-second loop is counted as
    // one second and gets 88200.
    const auto sliceBudget = 2 * (juce::int64) juce::jmax (loopFrames, (int) outputRate);
    calls.setOutputSampleRate (rexLoop->handle, (int32_t) outputRate);
    buffer.setSize (2, loopFrames);
    buffer.clear();
    cueList.removeAllProperties (nullptr);

    // Zero and negative counts have already returned, so this logs a count above two, and
    // rendering goes on with two channels.
    if (info.channels != 1 && info.channels != 2)
        rexSourceAssertion ("a loop has one or two channels");

    const int channels = juce::jlimit (1, 2, (int) info.channels);
    juce::int64 renderedFrames = 0;

    for (int slice = 0; slice < info.sliceCount; ++slice)
    {
        // A slice the library cannot describe is left out, not placed empty at the start.
        qlrex::SliceInfo sliceInfo;
        if (calls.getSliceInfo (rexLoop->handle, slice, (int32_t) sizeof (sliceInfo), &sliceInfo) != qlrex::kSuccess)
        {
            rexSourceAssertion ("REXGetSliceInfo failed");
            continue;
        }

        // Placed at the output rate the slices were rendered at, not the loop's own.
        const auto position = rexLoop->framePosition (sliceInfo.position, outputRate);
        // framePosition gives -1 for what it cannot place, which fails here too. Staying below
        // maxFrames also keeps the cast to int in range and the room left for the tail above zero.
        if (! (position >= 0.0 && position < (double) maxFrames))
        {
            rexSourceAssertion ("slice " + juce::String (slice) + " lies outside the loop");
            continue;
        }
        const auto start = (int) position;
        // A negative length becomes 0, and a slice of 500 frames that starts 100 before maxFrames
        // is cut to 100.
        const int frames = juce::jmin (juce::jmax (0, (int) sliceInfo.sampleLength), maxFrames - start);

        // Counted before the allocation, so a slice that breaks the budget takes no memory.
        renderedFrames += frames;
        if (renderedFrames > sliceBudget)
            return refuse ("the slices of a loop add up to more than twice its length");

        // One channel's frames follow the other's. The block starts zeroed, so a failed render
        // that wrote nothing adds silence, and the slice keeps its cue.
        juce::HeapBlock<float> rendered ((size_t) frames * (size_t) channels, true);
        float* outputs[2] = { rendered.get(), channels == 2 ? rendered.get() + frames : nullptr };
        if (calls.renderSlice (rexLoop->handle, slice, frames, outputs) != qlrex::kSuccess)
            rexSourceAssertion ("REXRenderSlice failed");

        // Keeps the slices already mixed and zeroes the added frames, which addFrom needs because
        // it sums into what is there.
        if (buffer.getNumSamples() < start + frames)
            buffer.setSize (2, start + frames, true, true);
        cueList.setProperty (juce::String (slice), start, nullptr);

        buffer.addFrom (0, start, outputs[0], frames);
        buffer.addFrom (1, start, channels == 2 ? outputs[1] : outputs[0], frames);
    }
}

void RexAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Cleared first, so frames past the end and channels beyond the second stay silent. With 1000
    // frames in all, position 900 and a request for 512, 100 are copied and the rest is silence.
    info.clearActiveBufferRegion();
    auto n = (juce::int64) info.numSamples;
    const auto total = getTotalLength();
    if (position + n >= total)
        n = total - position;
    if (n <= 0)
        return;

    for (int ch = 0; ch < juce::jmin (2, info.buffer->getNumChannels()); ++ch)
        info.buffer->copyFrom (ch, info.startSample, buffer, ch, (int) position, (int) n);
    position += n;
}

void RexAudioSource::setNextReadPosition (juce::int64 frame)
{
    // The end itself is allowed and plays as silence; a position beyond it is not.
    position = juce::jlimit<juce::int64> (0, getTotalLength(), frame);
}
