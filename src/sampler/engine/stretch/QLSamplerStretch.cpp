/*
 * Renders a whole buffer through RubberBand into a newly allocated one, leaving the input
 * untouched. With one fixed ratio and pitch it works offline: a study pass over all the input,
 * then a process pass, then a drain of the remaining output. With curves it uses the real-time
 * mode, sets ratio and pitch anew before each block and collects the output in pieces that are
 * joined at the end. Both return null for a buffer without channels and an empty buffer for one
 * without samples, and both block the calling thread while they wait for output.
 */
#include "sampler/engine/stretch/QLSamplerStretch.h"

#include "sampler/engine/parameters/QLEnvelope.h"

#include <rubberband/RubberBandStretcher.h>

#include <list>
#include <utility>
#include <vector>

namespace
{
using RubberBand::RubberBandStretcher;

constexpr int qlStretchBlock = 512;
// Counts sleeps of 1 ms, so a wait gives up after roughly two seconds or somewhat more.
constexpr int qlStretchWaitLimitMs = 2000;

/** Channel pointers into a buffer at an offset. */
std::vector<float*> channelPointers (juce::AudioBuffer<float>& buffer, int offset)
{
    // The pointers hold only until the buffer is resized or destroyed.
    std::vector<float*> p ((size_t) buffer.getNumChannels());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        p[(size_t) c] = buffer.getWritePointer (c, offset);
    return p;
}

std::vector<const float*> channelPointers (const juce::AudioBuffer<float>& buffer, int offset)
{
    std::vector<const float*> p ((size_t) buffer.getNumChannels());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        p[(size_t) c] = buffer.getReadPointer (c, offset);
    return p;
}
}

double samplerCurveStretchFactor (float curveValue)
{
    // Maps the curve so that 0.5 keeps the length, 0 gives 7 times and 1 gives one seventh of it.
    // For 0.25, l is 0.5 and the factor 4; for 0.75, l is -0.5 and the factor 1/4.
    const double l = -(2.0 * (double) curveValue - 1.0);
    double factor = 1.0;
    if (l > 0.0)
        factor = 1.0 + 6.0 * l;
    else if (l < 0.0)
        factor = 1.0 / (1.0 - 6.0 * l);
    // Curve values from 0 to 1 stay between 1/7 and 7, so the limits act only on values outside
    // that range.
    return juce::jlimit (1.0e-6, 100.0, factor);
}

std::shared_ptr<juce::AudioBuffer<float>> stretchBuffer (const juce::AudioBuffer<float>& in, double sampleRate,
                                                         float timeRatio, float pitchScale, float* progress)
{
    const int channels = in.getNumChannels();
    jassert (channels >= 1);
    if (channels < 1)
        return {};

    const int length = in.getNumSamples();
    if (length == 0)
        return std::make_shared<juce::AudioBuffer<float>> (channels, 0);

    RubberBandStretcher stretcher ((size_t) (int) sampleRate, (size_t) channels, RubberBandStretcher::DefaultOptions,
                                   (double) timeRatio, (double) pitchScale);
    stretcher.setExpectedInputDuration ((size_t) length);

    // Twice the expected length, since the exact output count is not known beforehand: 48000
    // samples at ratio 1.5 reserve 144000. The surplus is cut off at the end.
    const int capacity = juce::jmax (0, (int) ((double) length * (double) timeRatio * 2.0));
    auto out = std::make_shared<juce::AudioBuffer<float>> (channels, capacity);
    out->clear();

    if (progress != nullptr)
        *progress = 0.0f;

    // Study pass: blocks of 512, the last one (of 512 or fewer) final.
    for (int pos = 0; pos < length;)
    {
        // A length of 1200 is studied as 512, 512 and 176 samples. Progress is reported after each
        // block but the last, here about 0.43 and 0.85.
        const int n = juce::jmin (qlStretchBlock, length - pos);
        const bool final = pos + n >= length;
        const auto p = channelPointers (in, pos);
        stretcher.study (p.data(), (size_t) n, final);
        pos += n;
        if (final)
            break;
        if (progress != nullptr)
            *progress = (float) pos / (float) length;
    }

    int written = 0;
    auto retrieveAvailable = [&] (int available)
    {
        // Never retrieves more than the output buffer has left, which keeps the write inside it.
        const int n = juce::jmin (available, capacity - written);
        if (n <= 0)
            return 0;
        auto p = channelPointers (*out, written);
        const int got = (int) stretcher.retrieve (p.data(), (size_t) n);
        written += got;
        return got;
    };

    // Process pass.
    for (int pos = 0; pos < length;)
    {
        const int required = (int) stretcher.getSamplesRequired();
        const int remaining = length - pos;
        const int n = juce::jmin (required, remaining);
        // The chunk is final once the request covers the rest: with 1024 required and 700
        // remaining, 700 go in as the last input.
        const bool final = required >= remaining;
        const auto p = channelPointers (in, pos);
        stretcher.process (p.data(), (size_t) n, final);
        pos += n;

        const int available = stretcher.available();
        if (available < 0)
            break;
        if (available > 0)
            retrieveAvailable (available);
        else
            for (int waited = 0; stretcher.getSamplesRequired() == 0 && stretcher.available() == 0
                                 && waited < qlStretchWaitLimitMs; ++waited)
                juce::Thread::sleep (1);

        if (final)
            break;
    }

    // Drain what the stretcher still holds, while the output has room.
    for (int waited = 0; written < capacity && waited < qlStretchWaitLimitMs;)
    {
        const int available = stretcher.available();
        // A negative count is RubberBand's sign that all output has been retrieved after the final
        // input.
        if (available < 0)
            break;
        if (available == 0)
        {
            juce::Thread::sleep (1);
            // The count is not reset when output arrives, so it limits the sleeps of the whole
            // drain.
            ++waited;
            continue;
        }
        retrieveAvailable (available);
    }

    out->setSize (channels, written, true, false, true);
    return out;
}

std::shared_ptr<juce::AudioBuffer<float>> stretchBufferByCurves (const juce::AudioBuffer<float>& in, double sampleRate,
                                                                 const QLEnvelope& stretchCurve,
                                                                 const QLEnvelope& pitchCurve)
{
    const int channels = in.getNumChannels();
    jassert (channels >= 1);
    if (channels < 1)
        return {};

    const int length = in.getNumSamples();
    if (length == 0)
        return std::make_shared<juce::AudioBuffer<float>> (channels, 0);

    // Real-time mode is needed because ratio and pitch change between process calls, which the
    // offline mode does not allow.
    RubberBandStretcher stretcher ((size_t) (int) sampleRate, (size_t) channels,
                                   RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionPitchHighConsistency,
                                   1.0, 1.0);
    stretcher.setMaxProcessSize (qlStretchBlock);

    // Below 51200 Hz the ramp has no steps, so the pitch follows the curve at once.
    juce::LinearSmoothedValue<float> pitch;
    // The smoother advances once per block, so its rate is blocks per second: 48000 / 512 = 93.75.
    pitch.reset (sampleRate / qlStretchBlock, 0.01);
    pitch.setCurrentAndTargetValue (1.0f);

    juce::AudioBuffer<float> work (channels, qlStretchBlock);
    work.clear();

    // The output length depends on the curve and is unknown until the end, so pieces are kept and
    // their lengths summed.
    std::list<juce::AudioBuffer<float>> pieces;
    int total = 0;
    auto retrieveAvailable = [&]
    {
        for (int available = stretcher.available(); available > 0; available = stretcher.available())
        {
            juce::AudioBuffer<float> piece (channels, available);
            auto p = channelPointers (piece, 0);
            const int got = (int) stretcher.retrieve (p.data(), (size_t) available);
            jassert (got == available);
            if (got < available)
                piece.setSize (channels, got, true, false, true);
            total += piece.getNumSamples();
            pieces.push_back (std::move (piece));
            // Without this, a stretcher that reports output but delivers none would keep the loop
            // running.
            if (got <= 0)
                break;
        }
    };

    for (int remaining = length; remaining > 0;)
    {
        // The curves are read at the start of each block, as a fraction of the input length that
        // begins at 0 and stays below 1.
        const float position = (float) (length - remaining) / (float) length;
        stretcher.setTimeRatio (samplerCurveStretchFactor (stretchCurve.getValueAt (position)));
        // The curve spans 24 semitones either way: 0.5 gives scale 1, 1 gives 4 (two octaves up)
        // and 0 gives 0.25.
        pitch.setTargetValue (std::pow (2.0f, (2.0f * pitchCurve.getValueAt (position) - 1.0f) * 24.0f / 12.0f));
        stretcher.setPitchScale ((double) pitch.getNextValue());

        const int n = juce::jmin (qlStretchBlock, remaining);
        for (int c = 0; c < channels; ++c)
            work.copyFrom (c, 0, in, c, length - remaining, n);
        remaining -= n;

        // The last block is final, also when the length is a multiple of the block.
        const auto p = channelPointers (std::as_const (work), 0);
        stretcher.process (p.data(), (size_t) n, remaining == 0);
        retrieveAvailable();
    }

    for (int waited = 0; waited < qlStretchWaitLimitMs; ++waited)
    {
        // Keeps collecting the tail after the final block until the stretcher reports its end or
        // the wait runs out.
        retrieveAvailable();
        const int available = stretcher.available();
        if (available < 0)
            break;
        jassert (available == 0);
        juce::Thread::sleep (1);
    }

    // The pieces add up to exactly the total, so copying them in order fills every sample and the
    // buffer needs no clearing.
    auto out = std::make_shared<juce::AudioBuffer<float>> (channels, total);
    int offset = 0;
    for (const auto& piece : pieces)
    {
        for (int c = 0; c < channels; ++c)
            out->copyFrom (c, offset, piece, c, 0, piece.getNumSamples());
        offset += piece.getNumSamples();
    }
    return out;
}
