#include "audition/io/QLAudioRecorder.h"

QLAudioRecorder::QLAudioRecorder (juce::AudioSource* in) : input (in) {}

void QLAudioRecorder::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    if (input != nullptr)
        input->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void QLAudioRecorder::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
}

void QLAudioRecorder::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (input != nullptr)
        input->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();
}

bool QLAudioRecorder::startRecording (const juce::File&, double, bool, int, int)
{
    return false;
}

juce::String QLAudioRecorder::stopRecording (int)
{
    return {};
}
