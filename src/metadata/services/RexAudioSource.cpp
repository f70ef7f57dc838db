/*
 * Renders a whole REX loop into a stereo buffer at construction and then serves audio blocks from
 * that buffer. render asks the library for one slice after another, mixes each in at its place and
 * records its start frame in the cue list under the slice number. Playback reads only the finished
 * buffer and the read position, so it needs neither the REX lock nor the library.
 */
#include "metadata/services/RexAudioSource.h"

#include "metadata/services/RexLoop.h"

#include <vector>

namespace
{
void rexSourceAssertion (const char* what)
{
    juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in core/RexAudioSource: ") + what);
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

    // The rate has to be set before any slice is rendered, because buffer length and slice starts
    // are computed for the same rate.
    calls.setOutputSampleRate (rexLoop->handle, (int32_t) outputRate);
    buffer.setSize (2, (int) rexLoop->getLengthInFrames (outputRate));
    buffer.clear();
    cueList.removeAllProperties (nullptr);

    if (info.channels != 1 && info.channels != 2)
        rexSourceAssertion ("a loop has one or two channels");

    for (int slice = 0; slice < info.sliceCount; ++slice)
    {
        qlrex::SliceInfo sliceInfo;
        if (calls.getSliceInfo (rexLoop->handle, slice, (int32_t) sizeof (sliceInfo), &sliceInfo) != qlrex::kSuccess)
            rexSourceAssertion ("REXGetSliceInfo failed");
        const int frames = juce::jmax (0, (int) sliceInfo.sampleLength);
        const int channels = juce::jlimit (1, 2, (int) info.channels);

        // Planar layout: the first channel fills the first half and the second starts at offset
        // frames; a mono loop has one run and a null second pointer.
        std::vector<float> rendered ((size_t) frames * (size_t) channels, 0.0f);
        float* outputs[2] = { rendered.data(), channels == 2 ? rendered.data() + frames : nullptr };
        if (calls.renderSlice (rexLoop->handle, slice, frames, outputs) != qlrex::kSuccess)
            rexSourceAssertion ("REXRenderSlice failed");

        // Placed at the output rate the slices were rendered at, not the loop's own.
        const auto start = (int) rexLoop->framesFor (sliceInfo.position, outputRate);
        // A slice may ring past the loop's end: with 1000 frames, a start of 900 and 200 frames,
        // the buffer grows to 1100, keeping its audio and zeroing the rest.
        if (buffer.getNumSamples() < start + frames)
            buffer.setSize (2, start + frames, true, true);
        cueList.setProperty (juce::String (slice), start, nullptr);

        // Adding instead of copying lets a slice's tail sound on under the next slice.
        buffer.addFrom (0, start, outputs[0], frames);
        buffer.addFrom (1, start, channels == 2 ? outputs[1] : outputs[0], frames);
    }
}

void RexAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Clearing first leaves silence behind a short copy: at position 900 of 1000, a request for
    // 256 frames copies 100.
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
    position = juce::jlimit<juce::int64> (0, getTotalLength(), frame);
}
