/*
 * Runs the tempo and key analysis on generated audio with a known answer: clicks at a fixed tempo,
 * a chord progression in C major and a split set of mono files. The writers at the top produce the
 * WAVs, and analyseOnThread runs each analysis on a juce thread, which lets a test ask it to stop.
 * Results are read from the QLTempoKeyAnalysis once that thread has ended. The last test covers
 * undecodable, stopped and too short input, and the release of the analysers.
 */
#include "QLTestSupport.h"

#include "transfer/derived/QLTempoKeyAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
/** Writes a 24-bit WAV of `channels` channels whose samples the function gives (frame, channel). */
bool writeAnalysisWav (const juce::File& file, int channels, int frames, double rate,
                       const std::function<float (int, int)>& sample)
{
    file.getParentDirectory().createDirectory();
    // A juce output stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, sample (i, c));
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                                           24, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream from here on. Releasing it only after the null check lets the
    // unique_ptr delete the stream when no writer could be made.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** A click of decaying noise every beat at `bpm`, stereo at 48 kHz. */
bool writeClickTrack (const juce::File& file, double bpm, double seconds)
{
    const double rate = 48000.0;
    // Frames from one click to the next: at 120 bpm, 48000 * 60 / 120 = 24000.
    const int beat = juce::roundToInt (rate * 60.0 / bpm);
    // The fixed seed gives the same noise, and so the same file, on every run.
    juce::Random random (7);
    std::vector<float> noise (2400);
    for (auto& n : noise)
        n = random.nextFloat() * 2.0f - 1.0f;
    return writeAnalysisWav (file, 2, (int) (rate * seconds), rate, [&] (int i, int)
    {
        const int inBeat = i % beat;
        // The noise lasts 2400 frames (50 ms) and has decayed by a factor of e^-8, about 0.0003,
        // when it is cut, so the cut makes no click of its own. The rest of the beat is silent.
        return inBeat < (int) noise.size() ? 0.8f * noise[(size_t) inBeat] * std::exp (-(float) inBeat / 300.0f) : 0.0f;
    });
}

/** Triads of C, F, G and C major, two seconds each, at 44.1 kHz mono. */
bool writeChordProgression (const juce::File& file)
{
    const double rate = 44100.0;
    const int chordFrames = (int) rate * 2;
    const double chords[4][3] = { { 261.63, 329.63, 392.00 }, { 349.23, 440.00, 523.25 },
                                  { 392.00, 493.88, 587.33 }, { 261.63, 329.63, 392.00 } };
    // Eight chords of 88200 frames make 16 seconds, so the four-chord progression plays twice. Its
    // triads together hold all seven notes of the C major scale.
    return writeAnalysisWav (file, 1, chordFrames * 8, rate, [&] (int i, int)
    {
        const auto& chord = chords[(i / chordFrames) % 4];
        double v = 0.0;
        for (double f : chord)
            for (int h = 1; h <= 3; ++h)
                v += std::sin (2.0 * juce::MathConstants<double>::pi * f * h * i / rate) / (h * 3.0);
        // Each note's three harmonics add up to at most 1/3 + 1/6 + 1/9 = 0.61, so three notes
        // stay below 1.84 and the scaled sample below 0.46, clear of clipping.
        return (float) (0.25 * v);
    });
}

/** Runs the analysis on a juce thread, as the analysis job does; `stopAfter` asks it to stop
    once that many milliseconds have passed (-1: never). */
struct AnalysisThread : juce::Thread
{
    AnalysisThread (QLTempoKeyAnalysis& a) : juce::Thread ("analysis"), analysis (a) {}
    void run() override  { result = analyzeTempoAndKey (analysis); }

    QLTempoKeyAnalysis& analysis;
    // Written by the thread and read only after the wait for its exit. It stays false if the
    // analysis never ran.
    bool result = false;
};

// The stop request has to follow startThread, which clears any earlier one. The result is what
// analyzeTempoAndKey returned.
bool analyseOnThread (QLTempoKeyAnalysis& analysis, bool stopAtOnce = false)
{
    AnalysisThread thread (analysis);
    thread.startThread();
    if (stopAtOnce)
        thread.signalThreadShouldExit();
    EXPECT_TRUE (thread.waitForThreadToExit (60000));
    return thread.result;
}
}

TEST (TempoKeyAnalysis, ClickTrackAt48kStereoGivesItsTempo)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("click.wav");
    ASSERT_TRUE (writeClickTrack (file, 120.0, 20.0));

    QLTempoKeyAnalysis analysis;
    analysis.path = file.getFullPathName();
    ASSERT_TRUE (analyseOnThread (analysis));
    EXPECT_NEAR (getDetectedTempo (analysis), 120.0, 1.0);
    // Resampled to 44.1 kHz before the detectors: 20 s are about 882,000 frames.
    EXPECT_NEAR ((double) analysis.tempoAnalyser->getFramesAnalysed(), 20.0 * 44100.0, 44100.0);
}

TEST (TempoKeyAnalysis, ChordProgressionIsInCMajor)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("chords.wav");
    ASSERT_TRUE (writeChordProgression (file));

    QLTempoKeyAnalysis analysis;
    analysis.path = file.getFullPathName();
    ASSERT_TRUE (analyseOnThread (analysis));
    EXPECT_EQ (getDetectedKey (analysis), "C major");
}

TEST (TempoKeyAnalysis, SplitSetIsOneSourceOfAllItsChannels)
{
    qltest::TempFolder folder;
    for (const char* name : { "Set.L.wav", "Set.C.wav", "Set.R.wav" })
        ASSERT_TRUE (writeAnalysisWav (folder.child (name), 1, 48000 * 3, 48000.0,
                                       [] (int i, int) { return 0.3f * std::sin ((float) i * 0.05f); }));

    QLTempoKeyAnalysis analysis;
    // Only the left file is named; the other two have to be found from it, which the count of
    // three channels below proves.
    analysis.path = folder.child ("Set.L.wav").getFullPathName();

    ASSERT_TRUE (analyseOnThread (analysis));
    ASSERT_NE (analysis.tempoAnalyser, nullptr);
    EXPECT_EQ (analysis.tempoAnalyser->getChannelsAnalysed(), 3);
    // Three seconds, not nine: the files are channels side by side, not played one after another.
    // The tolerance of 2048 frames is about 46 ms.
    EXPECT_NEAR ((double) analysis.tempoAnalyser->getFramesAnalysed(), 3.0 * 44100.0, 2048.0);
}

TEST (TempoKeyAnalysis, FailuresLeaveNoResult)
{
    qltest::TempFolder folder;

    // Not decodable: no analysers at all.
    const auto text = folder.child ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("no audio in here"));
    QLTempoKeyAnalysis undecodable;
    undecodable.path = text.getFullPathName();
    EXPECT_FALSE (analyseOnThread (undecodable));
    EXPECT_EQ (getDetectedTempo (undecodable), 0.0);
    EXPECT_EQ (getDetectedKey (undecodable), "");

    // A stop request: false, and nothing kept from the part analysed.
    const auto click = folder.child ("click.wav");
    // Thirty seconds of audio give the stop request time to arrive before the analysis is through.
    ASSERT_TRUE (writeClickTrack (click, 120.0, 30.0));
    QLTempoKeyAnalysis stopped;
    stopped.path = click.getFullPathName();
    EXPECT_FALSE (analyseOnThread (stopped, true));
    EXPECT_EQ (stopped.tempoAnalyser, nullptr);
    EXPECT_EQ (getDetectedTempo (stopped), 0.0);

    // Too short for the tempo detector: the finish fails, so the tempo reads 0 after a run that
    // otherwise went through.
    const auto shortFile = folder.child ("short.wav");
    // One second at 120 bpm holds just two clicks, at frames 0 and 24000.
    ASSERT_TRUE (writeClickTrack (shortFile, 120.0, 1.0));
    QLTempoKeyAnalysis tooShort;
    tooShort.path = shortFile.getFullPathName();
    // Has to exist before the analysis runs, so that it catches the message checked below.
    qltest::LogCapture log;
    EXPECT_TRUE (analyseOnThread (tooShort));
    // Unlike after a stop, the analyser is kept here and carries the failure itself, so a true
    // return does not promise a tempo.
    EXPECT_TRUE (tooShort.tempoAnalyser->hasFailed());
    EXPECT_EQ (getDetectedTempo (tooShort), 0.0);
    EXPECT_TRUE (log.contains ("Zplane FinishPreAnalysis Error:2"));

    // Releasing also clears the path, so the struct no longer refers to any file.
    releaseTempoKeyAnalysers (tooShort);
    EXPECT_EQ (tooShort.tempoAnalyser, nullptr);
    EXPECT_EQ (tooShort.path, "");
}
