#include "../../audition/engine/AuditionTestSupport.h"

#include "audition/chain/SampleRateProcessor.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "transfer/conversion/QLFinalAudioSource.h"
#include "transfer/conversion/SplitAudioSource.h"
#include "transfer/derived/SplitSourceResampled.h"

namespace
{
class QLTestConstantSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (c, info.startSample), c == 0 ? left : right, info.numSamples);
    }
    float left = 0.5f, right = -0.25f;
};

QTAudioProcessor* openDecoder (const juce::File& file)
{
    return QTManager::createProcessor (file.getFullPathName(), false, 0).release();
}
}

TEST (SplitAudioSource, CompanionsBecomeOneChannelEachAndSingleFilesPassThrough)
{
    auditiontest::AuditionEnvironment environment;
    const auto& folder = environment.folder;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (auditiontest::writeSound (folder.child (juce::String ("x.") + "LRC"[i] + ".wav"), 1, 48000.0, 16, 4800,
                                               [i] (int, int) { return 0.125f * (float) (i + 1); }));
    ASSERT_TRUE (auditiontest::writeSound (folder.child ("stereo.wav"), 2, 48000.0, 16, 4800,
                                           [] (int c, int) { return c == 0 ? 0.25f : -0.25f; }));

    SplitAudioSource split;
    EXPECT_EQ (split.getNumChannels(), 0);
    EXPECT_FALSE (split.isFinished());
    split.prepareToPlay (512, 48000.0);
    auto silent = auditiontest::render (split, 2, 512);
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);

    for (const char* member : { "x.L.wav", "x.R.wav", "x.C.wav" })
        split.addSource (openDecoder (folder.child (member)));
    EXPECT_EQ (split.getNumChannels(), 3);
    auto three = auditiontest::render (split, 3, 1024);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR (three.getSample (c, 700), 0.125f * (float) (c + 1), 1e-4f);

    SplitAudioSource stereo;
    stereo.addSource (openDecoder (folder.child ("stereo.wav")));
    stereo.prepareToPlay (512, 48000.0);
    EXPECT_EQ (stereo.getNumChannels(), 2);
    auto two = auditiontest::render (stereo, 2, 512);
    EXPECT_NEAR (two.getSample (0, 10), 0.25f, 1e-4f);
    EXPECT_NEAR (two.getSample (1, 10), -0.25f, 1e-4f);

    SplitAudioSource mono;
    mono.addSource (openDecoder (folder.child ("x.C.wav")));
    mono.prepareToPlay (512, 48000.0);
    auto copied = auditiontest::render (mono, 2, 512);
    EXPECT_EQ (copied.getSample (0, 10), copied.getSample (1, 10));
    EXPECT_NEAR (copied.getSample (1, 10), 0.375f, 1e-4f);
}

TEST (SplitAudioSource, SkipSilenceDiscardsALeadInAndKeepsTheFirstSoundPosition)
{
    auditiontest::AuditionEnvironment environment;
    const auto file = environment.folder.child ("leadin.wav");
    ASSERT_TRUE (auditiontest::writeSound (file, 1, 48000.0, 16, 96000, [] (int, int i) { return i < 48000 ? 0.0f : 0.5f; }));
    const auto silentFile = environment.folder.child ("silent.wav");
    ASSERT_TRUE (auditiontest::writeSound (silentFile, 1, 48000.0, 16, 4000, [] (int, int) { return 0.0f; }));

    SplitAudioSource split;
    EXPECT_FLOAT_EQ (split.getSilenceLevel(), -85.0f);
    split.addSource (openDecoder (file));
    split.prepareToPlay (512, 48000.0);
    split.setSkipSilence (true);
    auto block = auditiontest::render (split, 1, 512);
    EXPECT_GT (block.getMagnitude (0, 0, 512), 0.4f);             // the onset is in the first block
    EXPECT_EQ (split.getFirstSoundPosition(), 48128);            // 93 silent blocks were dropped
    EXPECT_TRUE (split.hasFoundSound());

    SplitAudioSource silent;
    silent.addSource (openDecoder (silentFile));
    silent.prepareToPlay (512, 48000.0);
    silent.setSkipSilence (true);
    auditiontest::render (silent, 1, 512);
    EXPECT_TRUE (silent.hasFoundSound());   // stopped skipping at the end
    EXPECT_TRUE (silent.isFinished());

    environment.application->setPreference ("skipSilenceAudioLevel", "-100");
    SplitAudioSource everything;
    everything.addSource (openDecoder (file));
    everything.prepareToPlay (512, 48000.0);
    everything.setSkipSilence (true);
    auditiontest::render (everything, 1, 512);
    EXPECT_EQ (everything.getFirstSoundPosition(), 512);   // the first block counts as sound
}

TEST (QLFinalAudioSource, GainFoldAndSignedPeak)
{
    QLTestConstantSource input;
    QLFinalAudioSource final (&input, false);
    final.prepareToPlay (512, 48000.0);

    final.gain = 0.5f;
    auto scaled = auditiontest::render (final, 2, 512);
    EXPECT_FLOAT_EQ (scaled.getSample (0, 0), 0.0625f * 0.5f);
    EXPECT_FLOAT_EQ (final.peak.load(), 0.0625f * 0.5f);

    final.gain = 1.0f;
    final.foldToMono = true;
    auto folded = auditiontest::render (final, 2, 512);
    EXPECT_FLOAT_EQ (folded.getSample (0, 3), 0.125f);
    EXPECT_FLOAT_EQ (folded.getSample (1, 3), 0.125f);
    auto mono = auditiontest::render (final, 1, 512);
    EXPECT_FLOAT_EQ (mono.getSample (0, 3), 0.5f);

    input.left = -0.75f;   // the peak is the signed maximum, not the magnitude
    final.foldToMono = false;
    auditiontest::render (final, 2, 512);
    EXPECT_FLOAT_EQ (final.peak.load(), -0.75f);
}

TEST (QLFinalAudioSource, LoudspeakerProtectionCountsLoudBlocksSincePrepareAndUnmutesAfterQuiet)
{
    qltest::LogCapture log;
    QLTestConstantSource input;
    QLFinalAudioSource final (&input, false);
    final.prepareToPlay (512, 48000.0);

    juce::AudioBuffer<float> block (1, 512);
    auto run = [&] (float level, int blocks)
    {
        input.left = level;
        for (int i = 0; i < blocks; ++i)
            final.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
    };

    run (20.0f, 499);
    run (0.0f, 50);   // quiet blocks between do not reset the count
    EXPECT_FALSE (final.protection.engaged);
    run (20.0f, 1);
    EXPECT_TRUE (final.protection.engaged);
    EXPECT_TRUE (log.contains ("Speaker Protection Used"));
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

    run (0.00005f, 100);
    EXPECT_TRUE (final.protection.engaged);
    run (0.00005f, 1);
    EXPECT_FALSE (final.protection.engaged);
    EXPECT_TRUE (log.contains ("unmuting speaker protection"));

    final.prepareToPlay (512, 48000.0);
    EXPECT_EQ (final.protection.countdown, 500);
}

TEST (openSplitSourceResampled, BuildsTheChainForEachResamplerKind)
{
    auditiontest::AuditionEnvironment environment;
    const auto file = environment.folder.child ("tone.wav");
    ASSERT_TRUE (auditiontest::writeSound (file, 2, 44100.0, 16, 4410, auditiontest::sine (44100.0)));

    struct Case { int kind; bool best; int converter; };
    for (const Case c : { Case { 0, true, 2 }, Case { 0, false, 4 } })
    {
        QLSplitSourceRequest request;
        request.resamplerKind = c.kind;
        request.bestQuality = c.best;
        auto chain = openSplitSourceResampled (file.getFullPathName(), 48000.0f, request);
        ASSERT_NE (chain, nullptr);
        EXPECT_TRUE (chain->foldToMono.load());
        EXPECT_EQ (request.numChannels, 2);
        ASSERT_EQ (request.decoders.size(), 1u);
        auto* resampler = dynamic_cast<SampleRateProcessor*> (chain->getInput());
        ASSERT_NE (resampler, nullptr);
        EXPECT_EQ (resampler->getConverterType(), c.converter);
        EXPECT_FLOAT_EQ (resampler->getSpeed(), 44100.0f / 48000.0f);
    }

    QLSplitSourceRequest juceKind;
    juceKind.resamplerKind = 1;
    auto viaJuce = openSplitSourceResampled (file.getFullPathName(), 0.0f, juceKind);
    ASSERT_NE (viaJuce, nullptr);
    EXPECT_NE (dynamic_cast<juce::ResamplingAudioSource*> (viaJuce->getInput()), nullptr);

    QLSplitSourceRequest unknown;
    unknown.resamplerKind = 7;
    EXPECT_EQ (openSplitSourceResampled (file.getFullPathName(), 48000.0f, unknown), nullptr);

    QLSplitSourceRequest missing;
    EXPECT_EQ (openSplitSourceResampled (environment.folder.child ("none.wav").getFullPathName(), 48000.0f, missing), nullptr);
    EXPECT_EQ (missing.numChannels, 0);
}
