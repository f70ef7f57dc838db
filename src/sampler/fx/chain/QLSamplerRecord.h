#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/chain/QLSlotRecordWriter.h"

#include <boost/signals2/signal.hpp>

#include <atomic>
#include <memory>

/**
    The layer's slot recorder ("record_on"): while parameter 0 is on, every block that passes
    through the layer's chain is queued to a stereo WAV file "Fe88SlotRecord_yy-mm-dd HH_MM_SS.wav"
    in the transfer folder ("xferPath" of the sampler's preferences), 24-bit, or 32-bit with
    "recThirtyTwoBit". It never changes the audio. Switching it off closes the file and announces
    it twice: to the sampler engine, through the "addrecording" function of the "fe88callbacks"
    tree (on the message thread), and through recordingFinished (on the thread that switched it
    off). prepare and reset close a recording without announcing it.

    Parameters: 0 on, 1 the announcement flag (set to 1 to announce the last closed file).

    Starting and stopping run where parameters change (the thread that drains the sampler's
    control queue); process only tries the lock, so a block that meets a start or a stop is not
    recorded rather than waited for.
*/
class QLSamplerRecord : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, finishedIndex, numRecordParameters };

    QLSamplerRecord();
    ~QLSamplerRecord() override;

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override;
    void parametersChanged (int index) override;

    boost::signals2::signal<void (const juce::File&)> recordingFinished;

    bool isRecording() const;
    juce::String getLastFilePath() const  { return lastFilePath; }

    /** The file a recording started at that time would take in folder: the time's name, with
        "-1", "-2" ... before ".wav" while the name is taken. */
    static juce::File recordingFileFor (const juce::File& folder, juce::Time start);

private:
    void start();
    void stop();
    void announce();
    void closeWithoutAnnouncing();

    std::unique_ptr<QLSlotRecordWriter> writer;
    juce::SpinLock lock;
    juce::String lastFilePath;
    // Cleared by the destructor, so that an alert posted by a failed start leaves a deleted
    // recorder alone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
};
