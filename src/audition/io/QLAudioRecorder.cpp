/*
 * Passes audio through and hands a copy to the current writer, if there is one. Blocks come either
 * through getNextAudioBlock or straight into recordBlock, while starting and stopping swap the
 * writer pointer under a spin lock. setFinishing arms the closing fade; after the faded block
 * nothing more is recorded through recordBlock until setFinishing is called again.
 */
#include "audition/io/QLAudioRecorder.h"

#include "platform/alerts/QLAlertPresenter.h"

QLAudioRecorder::QLAudioRecorder (juce::AudioSource* in) : input (in) {}

QLAudioRecorder::~QLAudioRecorder()
{
    // Declared outside the locked scope so that the writer is destroyed after the lock is
    // released; completing files under it would keep other threads spinning.
    std::unique_ptr<QLWriteAudioOutput> old;
    {
        const juce::SpinLock::ScopedLockType sl (writerLock);
        old = std::move (writer);
    }
}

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

    recordBlock (info);
}

void QLAudioRecorder::recordBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::SpinLock::ScopedTryLockType sl (writerLock);
    // An armed writer returns here before the fade is reached, so waiting does not use up the
    // closing ramp.
    if (! sl.isLocked() || writer == nullptr || writer->isWaiting())
        return;
    // Without this test, blocks after the faded one would be written at full level again.
    if (finishing && rampDone)
        return;

    auto& buffer = *info.buffer;
    if (finishing)
    {
        // The closing block: the listener hears it faded too.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp (c, info.startSample, info.numSamples, 1.0f, 0.0f);
        rampDone = true;
    }

    writer->writeOutput (buffer.getArrayOfReadPointers(), info.numSamples, buffer.getNumChannels());
}

bool QLAudioRecorder::startRecording (const juce::File& file, double sampleRate, bool waitForTrigger, int bitDepth, int stemChannels)
{
    // The new writer is made, and the old one completed, outside the lock.
    auto fresh = std::make_unique<QLWriteAudioOutput> (file, sampleRate, juce::ValueTree(), waitForTrigger, bitDepth, stemChannels,
                                                       writerDrainHook);
    std::unique_ptr<QLWriteAudioOutput> old;
    {
        const juce::SpinLock::ScopedLockType sl (writerLock);
        old = std::move (writer);
        // Both moves happen under one lock, so no block can find the recorder without a writer
        // between the old recording and the new one.
        writer = std::move (fresh);
    }
    completeWriter (std::move (old));
    return true;
}

juce::String QLAudioRecorder::stopRecording (int stemSwitch)
{
    std::unique_ptr<QLWriteAudioOutput> old;
    {
        const juce::SpinLock::ScopedLockType sl (writerLock);
        old = std::move (writer);
    }
    if (old == nullptr)
        return {};

    // The path and the stem choice must be dealt with first, because completeWriter deletes the
    // writer and completes its files.
    const auto path = old->getPath();
    old->setWriteStems (stemSwitch != 0);
    completeWriter (std::move (old));
    return path;
}

void QLAudioRecorder::completeWriter (std::unique_ptr<QLWriteAudioOutput> old)
{
    if (old == nullptr)
        return;

    // Out of the recorder no block reaches it any more, so its count of lost audio is final.
    const auto lost = old->lostAudioMessage();
    old.reset();   // completes every file
    if (lost.isNotEmpty())
        QLAlertPresenter::showMessage (TRANS ("Audio Lost While Recording"), lost);
}

bool QLAudioRecorder::isWaitingForTrigger() const
{
    const juce::SpinLock::ScopedLockType sl (writerLock);
    return writer != nullptr && writer->isWaiting();
}

void QLAudioRecorder::trigger()
{
    const juce::SpinLock::ScopedLockType sl (writerLock);
    if (writer != nullptr)
        writer->start();
}

bool QLAudioRecorder::isRecording() const
{
    const juce::SpinLock::ScopedLockType sl (writerLock);
    // This turns false as soon as finishing is set, which can be before the faded block has been
    // written.
    return writer != nullptr && ! writer->isWaiting() && ! finishing;
}

bool QLAudioRecorder::writeDirect (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const juce::SpinLock::ScopedTryLockType sl (writerLock);
    // False also covers a busy lock, so it does not prove that no recording is running.
    if (! sl.isLocked() || writer == nullptr || finishing)
        return false;
    return writer->writeStemBlock (buffer, numSamples);
}

float QLAudioRecorder::getRecordedSeconds() const
{
    const juce::SpinLock::ScopedLockType sl (writerLock);
    return writer == nullptr ? 0.0f : writer->getLengthInSeconds();
}
