#include "audition/chain/SampleRateProcessor.h"

#include <samplerate.h>

SampleRateProcessor::SampleRateProcessor (juce::AudioSource* in, bool owns, int channels, int type)
    : input (in), ownsInput (owns), numChannels (juce::jmax (1, channels)), converterType (type)
{
    int error = 0;
    state = src_new (converterType, numChannels, &error);
    jassert (state != nullptr);
}

SampleRateProcessor::~SampleRateProcessor()
{
    if (state != nullptr)
        src_delete (state);
    if (ownsInput)
        delete input;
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
    if (state != nullptr)
        src_reset (state);
    clearProcessRecord();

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
        src_delete (state);
    numChannels = juce::jmax (1, count);
    int error = 0;
    state = src_new (converterType, numChannels, &error);
    jassert (state != nullptr);
    clearProcessRecord();
}

void SampleRateProcessor::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    jassert (state != nullptr);
    const int blockSize = info.numSamples;
    const double ratio = ratioForSpeed (speed.load());

    if (ratio == 1.0 || state == nullptr || inputBlock == nullptr)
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

        SRC_DATA data {};
        data.data_in = record.dataIn;
        data.data_out = record.dataOut;
        data.input_frames = record.inputFrames;
        data.output_frames = record.outputFrames;
        data.end_of_input = record.endOfInput;
        data.src_ratio = record.ratio;

        const int error = src_process (state, &data);
        jassert (error == 0);
        juce::ignoreUnused (error);

        record.inputFramesUsed = data.input_frames_used;
        record.outputFramesGenerated = data.output_frames_gen;
        record.inputFrames -= data.input_frames_used;
        record.outputFrames -= data.output_frames_gen;
        record.dataIn += data.input_frames_used * numChannels;
        record.dataOut += data.output_frames_gen * numChannels;
        produced += (int) data.output_frames_gen;

        if (record.endOfInput != 0 || data.output_frames_gen == 0)
        {
            // Nothing generated with input pending means the converter wants more input first.
            if (record.endOfInput != 0 || record.inputFrames > 0)
                break;
        }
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
