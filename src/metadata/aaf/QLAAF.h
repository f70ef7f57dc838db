#pragma once

#include "metadata/writerbase/AudioWriter.h"

#include <memory>

/** Writes a converted sound as an AAF file: one master mob named after the sound, carrying the
    record's comments, with one embedded PCM essence per channel (16 or 24 bits). The transfer
    engine makes one per output file, names it, adds its channels, feeds it blocks and completes
    it, which completes the essence, numbers the file mobs and saves the file, and reports whether
    the file was written; deleting a writer that was not completed completes it. A failing AAF
    call is logged with its code and reported through the results; nothing is thrown. A path that
    already holds a file is refused, and a writer that fails leaves no file behind. */
class QLAAF : public AudioWriter
{
public:
    explicit QLAAF (const juce::String& path);
    ~QLAAF() override;

    /** The code of the first failed call; 0 while everything worked. */
    int getError() const noexcept  { return error; }

    juce::Result setMobNameAndComments (const juce::String& name, const juce::StringPairArray& comments);
    juce::Result addAudioChannel (int slotID, int sampleRate, int bitsPerSample);
    int write (const juce::AudioBuffer<float>& buffer, int numSamples, int startSample) override;

    /** Completes the essence, numbers the file mobs, saves and closes the file. Fails with the
        code of the first failed call, of this step or any before it (a failed write too); a
        failed writer's file is removed. Later calls return the same result. */
    juce::Result complete();

    /** The comments of the file's master mobs, keys without regard to case (a later one wins). */
    static juce::StringPairArray readMobComments (const juce::String& path, juce::Result* result = nullptr);

private:
    struct State;

    std::unique_ptr<State> state;
    int error = 0;
    bool completed = false;
    juce::Result completion { juce::Result::ok() };
    juce::File target;

    JUCE_DECLARE_NON_COPYABLE (QLAAF)
};
