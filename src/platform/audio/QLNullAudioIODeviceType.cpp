/*
 * Provides an audio output device that needs no hardware: a thread asks the audio callback for
 * stereo blocks at real-time pace and drops them or writes them to a file. The device type at the
 * end hands its rate, clock flag and recording file to each device it creates. A device has to be
 * opened before it starts, and the thread runs only with a positive rate and the clock enabled.
 * The callback pointer is shared between the controlling side and the thread, and callbackLock
 * guards its replacement and its use.
 */
#include "platform/audio/QLNullAudioIODeviceType.h"

#include <memory>
#include <vector>

namespace
{
const char* const qlNullDeviceName = "Null Output";

class QLNullAudioIODevice : public juce::AudioIODevice,
                            private juce::Thread
{
public:
    QLNullAudioIODevice (double rate, bool clock, const juce::File& recordingFile)
        : juce::AudioIODevice (qlNullDeviceName, "Null"), juce::Thread ("Null audio device"), reportedRate (rate), runsClock (clock),
          recording (recordingFile)
    {
    }

    // The thread has to be stopped while the members it uses still exist, so this cannot be left
    // to the base classes.
    ~QLNullAudioIODevice() override  { close(); }

    juce::StringArray getOutputChannelNames() override  { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override   { return {}; }
    juce::Array<double> getAvailableSampleRates() override  { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override      { return { QLNullAudioIODeviceType::blockSize }; }
    int getDefaultBufferSize() override                      { return QLNullAudioIODeviceType::blockSize; }

    // The requested rate and buffer size are ignored; the device keeps the rate it was built with
    // and its fixed block size.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double, int) override
    {
        activeOutputs = outputChannels;
        // Only two outputs exist, so higher bits are cleared: a request for channels 0 to 3 leaves
        // 0 and 1 active.
        activeOutputs.setRange (2, activeOutputs.getHighestBit() + 1, false);
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override  { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr || ! opened)
            return;
        // Ends any earlier run first, so its callback is told it has stopped before the new one is
        // prepared. A null callback returned above and leaves a running one playing.
        stop();
        // Called before the callback is published and the thread started, so no block can reach it
        // unprepared.
        newCallback->audioDeviceAboutToStart (this);
        {
            const juce::ScopedLock sl (callbackLock);
            callback = newCallback;
        }
        // Without the thread the device still counts as playing, but no blocks are requested. The
        // rate check also protects the division in run.
        if (reportedRate > 0.0 && runsClock)
            startThread (juce::Thread::Priority::highest);
    }

    void stop() override
    {
        // The thread goes first, so that the callback normally gets no block after
        // audioDeviceStopped.
        stopThread (2000);
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (callbackLock);
            // Taking the pointer out under the lock waits for a block in progress, and makes a
            // second stop find null and notify nobody. The notification itself is made outside the
            // lock.
            std::swap (old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override  { return callback != nullptr; }
    juce::String getLastError() override  { return {}; }
    int getCurrentBufferSizeSamples() override  { return QLNullAudioIODeviceType::blockSize; }
    double getCurrentSampleRate() override  { return reportedRate; }
    int getCurrentBitDepth() override  { return 32; }
    juce::BigInteger getActiveOutputChannels() const override  { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override   { return {}; }
    int getOutputLatencyInSamples() override  { return 0; }
    int getInputLatencyInSamples() override   { return 0; }

private:
    void run() override
    {
        juce::AudioBuffer<float> outputs (2, QLNullAudioIODeviceType::blockSize);
        std::vector<float> interleaved (2 * (size_t) QLNullAudioIODeviceType::blockSize);
        std::unique_ptr<juce::FileOutputStream> recorded;
        // A default File means no recording. JUCE opens an existing file at its end, so a
        // restarted device appends to what is there.
        if (recording != juce::File())
        {
            recorded = std::make_unique<juce::FileOutputStream> (recording);
            if (recorded->failedToOpen())
            {
                juce::Logger::writeToLog ("Null device: cannot write its recording " + recording.getFullPathName());
                recorded = nullptr;
            }
        }
        const double blockMs = 1000.0 * QLNullAudioIODeviceType::blockSize / reportedRate;
        double next = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            // Clearing each time means a callback that writes nothing yields silence, not the
            // previous block again.
            outputs.clear();
            {
                // Held for the whole callback, so stop cannot take the pointer away in the middle
                // of a block.
                const juce::ScopedLock sl (callbackLock);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), 2,
                                                                QLNullAudioIODeviceType::blockSize, {});
            }

            if (recorded != nullptr)
            {
                // The file gets bare float samples without a header, left and right alternating:
                // frame 3 of the second channel lands at index 7.
                for (int i = 0; i < QLNullAudioIODeviceType::blockSize; ++i)
                    for (int c = 0; c < 2; ++c)
                        interleaved[(size_t) (2 * i + c)] = outputs.getSample (c, i);
                // Whole blocks reach the file as they are played, for a reader beside the program;
                // a recording that could not be written whole ends there, said once.
                const bool written = recorded->write (interleaved.data(), interleaved.size() * sizeof (float));
                recorded->flush();
                if (! written || recorded->getStatus().failed())
                {
                    juce::Logger::writeToLog ("Null device: its recording could not be written: " + recording.getFullPathName());
                    recorded = nullptr;
                }
            }

            // Real-time pacing; a late block is not made up for by a burst.
            next += blockMs;
            // If blocks last 10 ms and one due at 100 finishes at 104, the next is due at 110 and
            // the thread waits 6 ms; had it finished at 125, timing would restart from there. The
            // fraction of a millisecond lost in the cast does not add up, because next keeps it.
            // Stopping the thread wakes it from this wait.
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (next > now)
                wait ((int) (next - now));
            else
                next = now;
        }
    }

    double reportedRate;
    bool runsClock;
    juce::File recording;
    bool opened = false;
    juce::BigInteger activeOutputs;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
};
}

QLNullAudioIODeviceType::QLNullAudioIODeviceType (double rate, bool clock, const juce::File& recordingFile)
    : juce::AudioIODeviceType ("Null"), reportedRate (rate), runsClock (clock), recording (recordingFile)
{
}

juce::StringArray QLNullAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    if (wantInputNames)
        return {};
    return { qlNullDeviceName };
}

int QLNullAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // There is a single output, so any device given is taken to be that one; its type is not
    // checked.
    return device != nullptr && ! asInput ? 0 : -1;
}

juce::AudioIODevice* QLNullAudioIODeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    // An empty name selects the default output, and any other unknown name gives null. The input
    // name is ignored, and the caller owns the device returned.
    if (outputDeviceName.isNotEmpty() && outputDeviceName != qlNullDeviceName)
        return nullptr;
    return new QLNullAudioIODevice (reportedRate, runsClock, recording);
}
