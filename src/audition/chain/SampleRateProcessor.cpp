#include "audition/chain/SampleRateProcessor.h"

#include "audition/chain/SoxrChannelGroups.h"

#include <soxr.h>

#include <cmath>
#include <cstring>

namespace
{
// soxr's recipes for libsamplerate's sinc converters (0 best, 1 medium, 2 fastest), each with
// that converter's bandwidth and roll-off; the others (zero-order hold, linear) get soxr's
// quick cubic.
unsigned long qlRecipeForConverter (int type)
{
    switch (type)
    {
        case 0:  return SOXR_LSR0Q;
        case 1:  return SOXR_LSR1Q;
        case 2:  return SOXR_LSR2Q;
        default: return SOXR_QQ;
    }
}

// The converter works on interleaved frames, the chain on a buffer per channel. These loops run
// over every sample of every converted block, so each has a form the compiler vectorises for the
// usual channel counts (the count a constant), read and written through plain pointers; the
// values are only moved, never computed, so the converter sees what it always saw.
template <int channels>
void interleaveFixed (const float* const* from, float* to, int frames)
{
    const float* source[channels];
    for (int c = 0; c < channels; ++c)
        source[c] = from[c];
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            to[i * channels + c] = source[c][i];
}

template <int channels>
void deinterleaveFixed (const float* from, float* const* to, int frames)
{
    float* target[channels];
    for (int c = 0; c < channels; ++c)
        target[c] = to[c];
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            target[c][i] = from[i * channels + c];
}

/** Channels 0..n-1 of `from` into frames of `stride` floats; the other floats of each frame are left as they are. */
void interleave (const float* const* from, int n, int stride, float* to, int frames)
{
    if (n == stride)
    {
        switch (n)
        {
            case 1: std::memcpy (to, from[0], sizeof (float) * (size_t) frames); return;
            case 2: interleaveFixed<2> (from, to, frames); return;
            case 4: interleaveFixed<4> (from, to, frames); return;
            case 6: interleaveFixed<6> (from, to, frames); return;
            case 8: interleaveFixed<8> (from, to, frames); return;
            default: break;
        }
    }
    for (int c = 0; c < n; ++c)
    {
        const float* source = from[c];
        float* target = to + c;
        for (int i = 0; i < frames; ++i)
            target[(size_t) i * (size_t) stride] = source[i];
    }
}

/** Channels 0..n-1 of frames of `stride` floats into one buffer each. */
void deinterleave (const float* from, int n, int stride, float* const* to, int frames)
{
    if (n == stride)
    {
        switch (n)
        {
            case 1: std::memcpy (to[0], from, sizeof (float) * (size_t) frames); return;
            case 2: deinterleaveFixed<2> (from, to, frames); return;
            case 4: deinterleaveFixed<4> (from, to, frames); return;
            case 6: deinterleaveFixed<6> (from, to, frames); return;
            case 8: deinterleaveFixed<8> (from, to, frames); return;
            default: break;
        }
    }
    for (int c = 0; c < n; ++c)
    {
        const float* source = from + c;
        float* target = to[c];
        for (int i = 0; i < frames; ++i)
            target[i] = source[(size_t) i * (size_t) stride];
    }
}

/** Most channel counts a block is converted with; more go through the general loops in parts. */
constexpr int maxPointers = 64;
}

SampleRateProcessor::SampleRateProcessor (juce::AudioSource* in, bool owns, int channels, int type)
    : input (in), ownsInput (owns), numChannels (juce::jmax (1, channels)), converterType (type)
{
    createState();
}

SampleRateProcessor::~SampleRateProcessor()
{
    if (state != nullptr)
        soxr_delete (state);
    if (ownsInput)
        delete input;
}

void SampleRateProcessor::createState()
{
    // The rate is given at the first block (designedRatio 0 until then), as libsamplerate
    // takes it with every call; one thread, as the caller's thread is the one that waits.
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    if (variableRate)
    {
        // Designed here for the largest input-per-output ratio a speed can ask for; every ratio
        // up to it is set on the same state.
        const auto quality = soxr_quality_spec (SOXR_HQ, SOXR_VR);
        state = soxr_create (1.0 / ratioForSpeed (256.0f), 1.0, (unsigned) numChannels, &error, nullptr, &quality, &runtime);
    }
    else
    {
        const auto quality = soxr_quality_spec (qlRecipeForConverter (converterType), 0);
        state = soxr_create (0.0, 0.0, (unsigned) numChannels, &error, nullptr, &quality, &runtime);
    }
    jassert (state != nullptr && error == nullptr);
    designedRatio = currentRatio = 0.0;
    converting = false;
}

void SampleRateProcessor::setVariableRate (bool variable)
{
    if (variable == variableRate)
        return;
    variableRate = variable;
    groups.reset();
    if (state != nullptr)
        soxr_delete (state);
    createState();
    clearProcessRecord();
    if (inputBlock != nullptr)
        allocateTakeOver();
}

void SampleRateProcessor::designFor (double ratio)
{
    if (state == nullptr || ratio == 1.0 || ! (ratio > 0.0))
        return;
    designedRatio = currentRatio = 1.0 / ratio;
    soxr_set_error (state, soxr_set_io_ratio (state, designedRatio, 0));
}

double SampleRateProcessor::ratioForSpeed (float s)
{
    jassert (s > 0.0f);
    if (! (s > 0.0f))
        return 1.0;
    return juce::jlimit (1.0 / 256.0, 256.0, 1.0 / (double) s);
}

void SampleRateProcessor::clearProcessRecord()
{
    record = Record();
}

void SampleRateProcessor::prepareToPlay (int blockSize, double sampleRate)
{
    // A fresh state, its filters designed here for the speed already set (the design allocates,
    // which the audio thread should not), else at the first block.
    if (state != nullptr)
        soxr_delete (state);
    createState();
    clearProcessRecord();
    designFor (ratioForSpeed (speed.load()));

    prepareGroups (blockSize);

    const int frames = 2 * juce::jmax (blockSize, 8192);
    bufferSize = numChannels * frames;
    interleavedIn.allocate ((size_t) bufferSize, true);
    interleavedOut.allocate ((size_t) bufferSize, true);

    inputBlock = std::make_shared<juce::AudioBuffer<float>> (numChannels, frames);
    inputBlock->clear();
    inputInfo = juce::AudioSourceChannelInfo (inputBlock.get(), 0, frames);
    allocateTakeOver();

    // The input is asked for whole chunks on the chunked path: it makes room for them here.
    if (input != nullptr)
        input->prepareToPlay (groups != nullptr ? juce::jmax (blockSize, chunkInputFrames) : blockSize, sampleRate);
}

void SampleRateProcessor::setConverterThreads (int threads)
{
    converterThreads = juce::jmax (0, threads);
}

int SampleRateProcessor::getConverterThreadsInUse() const noexcept
{
    return groups != nullptr ? groups->getNumGroups() : 0;
}

void SampleRateProcessor::prepareGroups (int blockSize)
{
    groups.reset();
    chunkInput.clear();
    converted.clear();
    chunksStarted = false;
    chunksCollected = 0;
    handedSlot = 0;
    convertedStart = convertedEnd = 0;
    chunkInputFrames = 0;

    const double ratio = ratioForSpeed (speed.load());
    if (converterThreads < 1 || variableRate || ratio == 1.0)
        return;

    groups = std::make_unique<SoxrChannelGroups> (numChannels, converterThreads, qlRecipeForConverter (converterType), 1.0 / ratio);
    if (! groups->isReady())
    {
        groups.reset();
        return;
    }
    // A chunk's input makes about chunkOutputFrames (fewer where the input is limited); soxr may
    // hand out what it held back besides, up to a few of its own blocks: the output room takes
    // that several times over.
    chunkInputFrames = juce::jmax (1, blockSize, juce::jmin (chunkInputLimit, (int) std::ceil (chunkOutputFrames / ratio)));
    chunkInput.resize ((size_t) SoxrChannelGroups::maxChunks);
    converted.resize ((size_t) SoxrChannelGroups::maxChunks);
    for (auto& buffer : chunkInput)
        buffer.setSize (numChannels, chunkInputFrames);
    for (auto& buffer : converted)
        buffer.setSize (numChannels, 3 * chunkOutputFrames + (int) std::ceil ((double) chunkInputFrames * ratio));
}

void SampleRateProcessor::pullChunk (int slot, int channelsWanted)
{
    auto& buffer = chunkInput[(size_t) slot];
    juce::AudioSourceChannelInfo block (&buffer, 0, chunkInputFrames);
    input->getNextAudioBlock (block);
    // Channels the caller does not take are converted from silence, as on the other path.
    for (int c = channelsWanted; c < numChannels; ++c)
        buffer.clear (c, 0, chunkInputFrames);
    groups->submit (buffer.getArrayOfReadPointers(), (size_t) chunkInputFrames,
                    converted[(size_t) slot].getArrayOfWritePointers(), (size_t) converted[(size_t) slot].getNumSamples());
}

void SampleRateProcessor::nextChunk (int channelsWanted)
{
    const int slots = (int) chunkInput.size();
    if (! chunksStarted)
    {
        chunksStarted = true;
        for (int slot = 0; slot < slots; ++slot)
            pullChunk (slot, channelsWanted);
    }
    else
    {
        // The slot just handed out is free for the chunk after the queued ones.
        pullChunk (handedSlot, channelsWanted);
    }

    handedSlot = (int) (chunksCollected % slots);
    ++chunksCollected;
    convertedStart = 0;
    convertedEnd = (int) groups->collect();
}

void SampleRateProcessor::renderFromGroups (const juce::AudioSourceChannelInfo& info)
{
    const int blockSize = info.numSamples;
    const int n = juce::jmin (info.buffer->getNumChannels(), numChannels);
    int produced = 0, emptyChunks = 0;
    while (produced < blockSize)
    {
        if (convertedStart >= convertedEnd)
        {
            // The run's first chunk may make nothing yet (the filter's delay); chunks that go on
            // making nothing mean the converter failed, and the rest of the block stays silent.
            if (input == nullptr || emptyChunks > 8)
                break;
            nextChunk (n);
            if (convertedEnd == 0)
                ++emptyChunks;
            continue;
        }
        const int taken = juce::jmin (blockSize - produced, convertedEnd - convertedStart);
        for (int c = 0; c < n; ++c)
            info.buffer->copyFrom (c, info.startSample + produced, converted[(size_t) handedSlot], c, convertedStart, taken);
        convertedStart += taken;
        produced += taken;
    }

    for (int c = 0; c < info.buffer->getNumChannels(); ++c)
    {
        const int from = c < n ? produced : 0;
        if (from < blockSize)
            info.buffer->clear (c, info.startSample + from, blockSize - from);
    }
}

void SampleRateProcessor::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
}

void SampleRateProcessor::setSpeed (float s)
{
    speed.exchange (s);
}

void SampleRateProcessor::setNumChannels (int count)
{
    groups.reset();
    if (state != nullptr)
        soxr_delete (state);
    numChannels = juce::jmax (1, count);
    createState();
    clearProcessRecord();
    if (inputBlock != nullptr)
        allocateTakeOver();
}

void SampleRateProcessor::allocateTakeOver()
{
    // Only audition changes speed while it plays; a fresh state has nothing to line up with.
    passedThrough = false;
    historyWrite = 0;
    dropFrames = 0;
    takeOverCaptured = takeOverDone = takeOverFrames;
    historyChannels = variableRate ? numChannels : 0;
    if (historyChannels == 0)
        return;
    history.calloc ((size_t) (historyFrames * numChannels));
    takeOverInput.calloc ((size_t) (takeOverFrames * numChannels));
}

void SampleRateProcessor::rememberPassedThrough (const juce::AudioSourceChannelInfo& info)
{
    if (historyChannels != numChannels || info.numSamples <= 0)
        return;
    passedThrough = true;
    const int n = juce::jmin (info.buffer->getNumChannels(), numChannels);
    const int frames = juce::jmin (info.numSamples, historyFrames);
    const int from = info.startSample + info.numSamples - frames;
    for (int i = 0; i < frames; ++i)
    {
        float* to = history.get() + (size_t) (historyWrite * numChannels);
        for (int c = 0; c < n; ++c)
            to[c] = info.buffer->getSample (c, from + i);
        historyWrite = (historyWrite + 1) % historyFrames;
    }
}

void SampleRateProcessor::takeOverFromPassthrough()
{
    // The state is fresh (a run leaves speed 1 once). Fed the input just played at speed 1, it
    // delivers the frames it holds back one for one after them: those are dropped, so that its
    // next output frame is the next input frame's.
    soxr_set_error (state, soxr_set_io_ratio (state, 1.0, 0));
    currentRatio = designedRatio = 1.0;
    converting = true;

    float* in = interleavedIn.get();
    for (int i = 0; i < historyFrames; ++i)
        std::memcpy (in + (size_t) (i * numChannels), history.get() + (size_t) (((historyWrite + i) % historyFrames) * numChannels),
                     sizeof (float) * (size_t) numChannels);

    const size_t capacityFrames = (size_t) (bufferSize / numChannels);
    size_t fed = 0, made = 0;
    while (fed < (size_t) historyFrames)
    {
        size_t used = 0, generated = 0;
        if (soxr_process (state, in + fed * (size_t) numChannels, (size_t) historyFrames - fed, &used,
                          interleavedOut.get(), capacityFrames, &generated) != nullptr
            || (used == 0 && generated == 0))
            break;
        fed += used;
        made += generated;
    }
    dropFrames = historyFrames - (int) juce::jmin (made, (size_t) historyFrames);
    takeOverCaptured = takeOverDone = 0;
}

void SampleRateProcessor::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    jassert (state != nullptr);
    const int blockSize = info.numSamples;
    // A threaded run keeps the speed it was prepared at.
    if (groups != nullptr)
    {
        renderFromGroups (info);
        return;
    }

    const double ratio = ratioForSpeed (speed.load());

    if ((ratio == 1.0 && ! converting) || state == nullptr || inputBlock == nullptr)
    {
        if (input != nullptr)
            input->getNextAudioBlock (info);
        else
            info.clearActiveBufferRegion();
        if (variableRate && ! converting)
            rememberPassedThrough (info);
        return;
    }

    if (inputBlock->getNumSamples() < blockSize)
        inputBlock->setSize (numChannels, blockSize, true, false, true);

    const int n = juce::jmin (info.buffer->getNumChannels(), numChannels);
    const int capacityFrames = bufferSize / numChannels;
    if (variableRate && ! converting && passedThrough && historyChannels == numChannels)
        takeOverFromPassthrough();

    record.dataOut = interleavedOut.get();
    record.outputFrames = juce::jmin (blockSize, capacityFrames);
    // The cross-fade from the input straight through is made at speed 1, the new speed glided
    // to from the block after it.
    record.ratio = takeOverDone < takeOverFrames ? 1.0 : ratio;

    int produced = 0;
    while (produced < blockSize)
    {
        if (record.inputFrames <= 0)
        {
            const int wanted = juce::jmin (blockSize, capacityFrames);
            juce::AudioSourceChannelInfo block (inputBlock.get(), 0, wanted);
            input->getNextAudioBlock (block);
            record.inputFrames = wanted;
            jassert (record.inputFrames >= 1);
            record.dataIn = interleavedIn.get();

            float* to = interleavedIn.get();
            for (int first = 0; first < n; first += maxPointers)
                interleave (inputBlock->getArrayOfReadPointers() + first, juce::jmin (maxPointers, n - first), numChannels,
                            to + first, wanted);
            if (takeOverCaptured < takeOverFrames)
            {
                const int kept = juce::jmin (wanted, takeOverFrames - takeOverCaptured);
                std::memcpy (takeOverInput.get() + (size_t) (takeOverCaptured * numChannels), to,
                             sizeof (float) * (size_t) (kept * numChannels));
                takeOverCaptured += kept;
            }
            if (record.inputFrames == 0)
                record.endOfInput = 1;
        }

        // soxr is told input frames per output frame. Its filters are designed for the first
        // rate of a run; a later rate that asks for more decimation than that design filters
        // for gets a new design (a few frames of the converter's history are lost then), any
        // other is glided to over the block, as libsamplerate's wrapper of soxr does.
        const double ioRatio = 1.0 / record.ratio;
        if (variableRate)
        {
            // The state filters for every ratio: the new one is glided to over the block.
            if (ioRatio != currentRatio)
                soxr_set_error (state, soxr_set_io_ratio (state, ioRatio, converting ? (size_t) record.outputFrames : 0));
            currentRatio = designedRatio = ioRatio;
            converting = true;
        }
        else if (designedRatio == 0.0 || ioRatio > designedRatio * 1.0001)
        {
            if (designedRatio != 0.0)
            {
                soxr_delete (state);
                createState();
            }
            designFor (record.ratio);
        }
        else if (ioRatio != currentRatio)
        {
            soxr_set_error (state, soxr_set_io_ratio (state, ioRatio, (size_t) record.outputFrames));
            currentRatio = ioRatio;
        }

        size_t used = 0, generated = 0;
        const auto error = soxr_process (state, record.dataIn, (size_t) record.inputFrames, &used,
                                         record.dataOut, (size_t) record.outputFrames, &generated);
        jassert (error == nullptr);
        if (error != nullptr)
            break;

        const size_t made = generated;
        if (dropFrames > 0 && generated > 0)
        {
            // Frames of the priming input, already played straight through.
            const auto dropped = juce::jmin (generated, (size_t) dropFrames);
            std::memmove (record.dataOut, record.dataOut + dropped * (size_t) numChannels,
                          sizeof (float) * (generated - dropped) * (size_t) numChannels);
            generated -= dropped;
            dropFrames -= (int) dropped;
        }
        for (size_t i = 0; i < generated && takeOverDone < takeOverFrames && takeOverDone < takeOverCaptured; ++i, ++takeOverDone)
        {
            // A raised cosine from the input as it was passed through into the converter's
            // output, which follows it within a frame or two.
            const auto into = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * ((double) takeOverDone + 0.5) / (double) takeOverFrames));
            float* frame = record.dataOut + i * (size_t) numChannels;
            const float* straight = takeOverInput.get() + (size_t) (takeOverDone * numChannels);
            for (int c = 0; c < numChannels; ++c)
                frame[c] = straight[c] + into * (frame[c] - straight[c]);
        }

        record.inputFramesUsed = (long) used;
        record.outputFramesGenerated = (long) generated;
        record.inputFrames -= (long) used;
        record.outputFrames -= (long) generated;
        record.dataIn += used * (size_t) numChannels;
        record.dataOut += generated * (size_t) numChannels;
        produced += (int) generated;

        // The converter delivers in bursts: a call may take input and give nothing yet, and
        // the block is only short when it neither takes nor gives (or the input has ended).
        // Leaving at the first call that gave nothing left the rest of the block silent.
        if (record.endOfInput != 0 || (used == 0 && made == 0))
            break;
    }

    // The produced frames of the converted channels are written; what is left of the block, and
    // every other channel, is cleared.
    float* targets[maxPointers];
    for (int first = 0; first < n; first += maxPointers)
    {
        const int count = juce::jmin (maxPointers, n - first);
        for (int c = 0; c < count; ++c)
            targets[c] = info.buffer->getWritePointer (first + c, info.startSample);
        deinterleave (interleavedOut.get() + first, count, numChannels, targets, produced);
    }
    for (int c = 0; c < info.buffer->getNumChannels(); ++c)
    {
        const int from = c < n ? produced : 0;
        if (from < blockSize)
            info.buffer->clear (c, info.startSample + from, blockSize - from);
    }
}
