#include "audition/chain/SampleRateProcessor.h"

#include <soxr.h>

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
    if (state != nullptr)
        soxr_delete (state);
    createState();
    clearProcessRecord();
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

    const int frames = 2 * juce::jmax (blockSize, 8192);
    bufferSize = numChannels * frames;
    interleavedIn.allocate ((size_t) bufferSize, true);
    interleavedOut.allocate ((size_t) bufferSize, true);

    inputBlock = std::make_shared<juce::AudioBuffer<float>> (numChannels, frames);
    inputBlock->clear();
    inputInfo = juce::AudioSourceChannelInfo (inputBlock.get(), 0, frames);

    if (input != nullptr)
        input->prepareToPlay (blockSize, sampleRate);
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
    if (state != nullptr)
        soxr_delete (state);
    numChannels = juce::jmax (1, count);
    createState();
    clearProcessRecord();
}

void SampleRateProcessor::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    jassert (state != nullptr);
    const int blockSize = info.numSamples;
    const double ratio = ratioForSpeed (speed.load());

    if ((ratio == 1.0 && ! converting) || state == nullptr || inputBlock == nullptr)
    {
        if (input != nullptr)
            input->getNextAudioBlock (info);
        else
            info.clearActiveBufferRegion();
        return;
    }

    if (inputBlock->getNumSamples() < blockSize)
        inputBlock->setSize (numChannels, blockSize, true, false, true);

    const int n = juce::jmin (info.buffer->getNumChannels(), numChannels);
    const int capacityFrames = bufferSize / numChannels;
    record.dataOut = interleavedOut.get();
    record.outputFrames = juce::jmin (blockSize, capacityFrames);
    record.ratio = ratio;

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
            for (int i = 0; i < wanted; ++i)
                for (int c = 0; c < n; ++c)
                    to[i * numChannels + c] = inputBlock->getSample (c, i);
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
        if (record.endOfInput != 0 || (used == 0 && generated == 0))
            break;
    }

    info.clearActiveBufferRegion();
    const float* from = interleavedOut.get();
    for (int c = 0; c < n; ++c)
    {
        auto* to = info.buffer->getWritePointer (c, info.startSample);
        for (int i = 0; i < produced; ++i)
            to[i] = from[i * numChannels + c];
    }
}
