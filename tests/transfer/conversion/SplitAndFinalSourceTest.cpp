/*
 * Drives a decoder-joining source, the last stage of a chain and the function that builds a whole
 * chain, block by block, and compares their output with samples known beforehand. Where real
 * decoding is wanted, a test writes a short WAV into its environment's folder, opens it and hands
 * the decoder to the source. The last stage is fed steady levels instead, so its results can be
 * worked out by hand. The sources keep their position and state from one block to the next, so the
 * order of the renders within a test matters.
 */
#include "../../audition/engine/AuditionTestSupport.h"

#include "audition/chain/SampleRateProcessor.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "foundation/audio/QLSampleConversion.h"
#include "transfer/conversion/QLFinalAudioSource.h"
#include "transfer/conversion/SplitAudioSource.h"
#include "transfer/derived/SplitSourceResampled.h"

namespace
{
// Steady levels that a test can change between two blocks. Channel 0 carries left and any further
// channel carries right, so a block of one channel holds left alone.
class QLTestConstantSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    // Writes only the requested range, from startSample on. It keeps no position, so the size and
    // number of the blocks asked for make no difference to the values.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (c, info.startSample), c == 0 ? left : right, info.numSamples);
    }
    float left = 0.5f, right = -0.25f;
};

// The smart pointer gives up the decoder here, so nothing in this function deletes it; the callers
// pass the result straight on to addSource.
QTAudioProcessor* openDecoder (const juce::File& file)
{
    return QTManager::createProcessor (file.getFullPathName(), false, 0).release();
}
}

TEST (SplitAudioSource, CompanionsBecomeOneChannelEachAndSingleFilesPassThrough)
{
    auditiontest::AuditionEnvironment environment;
    const auto& folder = environment.folder;
    // L, R and C get the levels 0.125, 0.25 and 0.375, so a sample tells which file its channel
    // came from. The tolerance of 1e-4 used below is about three steps of 16-bit audio.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (auditiontest::writeSound (folder.child (juce::String ("x.") + "LRC"[i] + ".wav"), 1, 48000.0, 16, 4800,
                                               [i] (int, int) { return 0.125f * (float) (i + 1); }));
    ASSERT_TRUE (auditiontest::writeSound (folder.child ("stereo.wav"), 2, 48000.0, 16, 4800,
                                           [] (int c, int) { return c == 0 ? 0.25f : -0.25f; }));

    // With no decoder added the source has no channels, yet it is not finished and renders
    // silence. This one is prepared before its decoders are added, the later ones after, so both
    // orders are covered.
    SplitAudioSource split;
    EXPECT_EQ (split.getNumChannels(), 0);
    EXPECT_FALSE (split.isFinished());
    split.prepareToPlay (512, 48000.0);
    auto silent = auditiontest::render (split, 2, 512);
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);

    // The channels follow the order of adding: L becomes channel 0, R channel 1 and C channel 2.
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

    // A file with one channel is repeated in the second output channel. A file with two channels
    // is treated otherwise: channels past its own stay silent.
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
    // One second of digital silence, then a steady 0.5 to the end, so the onset lies exactly at
    // frame 48000.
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
    // The position is the end of the block with the onset, not the onset itself: 93 blocks end at
    // frame 47616, the next one holds frame 48000, and 94 * 512 = 48128.
    EXPECT_EQ (split.getFirstSoundPosition(), 48128);            // 93 silent blocks were dropped
    EXPECT_TRUE (split.hasFoundSound());

    // A file without any sound must not keep the skipping going for ever. Its 4000 frames are used
    // up within eight blocks, and the source then reports both sound found and the end.
    SplitAudioSource silent;
    silent.addSource (openDecoder (silentFile));
    silent.prepareToPlay (512, 48000.0);
    silent.setSkipSilence (true);
    auditiontest::render (silent, 1, 512);
    EXPECT_TRUE (silent.hasFoundSound());   // stopped skipping at the end
    EXPECT_TRUE (silent.isFinished());

    // With the limit this low, even the digital silence of the lead-in is not skipped. The
    // preference is set before the new source is made.
    environment.application->setPreference ("skipSilenceAudioLevel", "-100");
    SplitAudioSource everything;
    everything.addSource (openDecoder (file));
    everything.prepareToPlay (512, 48000.0);
    everything.setSkipSilence (true);
    auditiontest::render (everything, 1, 512);
    EXPECT_EQ (everything.getFirstSoundPosition(), 512);   // the first block counts as sound
}

TEST (SplitAudioSource, ASingleFileGivesItsOwnSamplesWhateverTheCallersBlock)
{
    // A block of the mix's own shape is decoded straight into the caller's buffer; one at an
    // offset, or of another width than the mix, goes through the mix. Every way gives the file's
    // samples by the program's one conversion, silence in channels past the file's and after
    // its end.
    auditiontest::AuditionEnvironment environment;
    const auto file = environment.folder.child ("noise.wav");
    juce::Random random (5);
    constexpr int frames = 3 * 512 + 77;
    // The length is no multiple of 512: three full blocks and 77 frames, so the fourth block has
    // to go from sound to silence partway.
    ASSERT_TRUE (auditiontest::writeSound (file, 2, 48000.0, 24, frames,
                                           [&random] (int c, int) { return (random.nextFloat() - 0.5f) * (c == 0 ? 1.0f : 0.25f); }));

    // The expected samples are read from the written file, not taken from the generator, so
    // rounding to 24 bits is already in them and the comparison below can be exact.
    juce::AudioBuffer<float> expected (2, frames);
    {
        auto reader = std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (nullptr, reader);
        std::vector<int> integers ((size_t) (2 * frames));
        int* channels[] = { integers.data(), integers.data() + frames };
        ASSERT_TRUE (reader->read (channels, 2, 0, frames, false));
        for (int c = 0; c < 2; ++c)
            QLSampleConversion::integersToFloats (channels[c], expected.getWritePointer (c), frames);
    }

    // In turn: the file's own shape, the same at an offset, wider than the file, and narrower. The
    // narrow block must give the file's first channel unchanged, not a mix of the two.
    struct Case { int channels, start; };
    for (const auto& c : { Case { 2, 0 }, Case { 2, 100 }, Case { 4, 0 }, Case { 1, 0 } })
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels from " + juce::String (c.start));
        SplitAudioSource split;
        split.addSource (openDecoder (file));
        split.prepareToPlay (512, 48000.0);
        juce::AudioBuffer<float> block (c.channels, c.start + 512);
        // Goes one block past the file's length: the block at 1536 holds the last 77 frames, and
        // the one at 2048 must be all silence.
        for (int done = 0; done < frames + 512; done += 512)
        {
            // Whatever the buffer held before is no part of the sound.
            for (int ch = 0; ch < c.channels; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.75f, block.getNumSamples());
            split.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, c.start, 512));
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float want = ch < 2 && done + i < frames ? expected.getSample (ch, done + i) : 0.0f;
                    ASSERT_EQ (want, block.getSample (ch, c.start + i)) << "channel " << ch << " frame " << done + i;
                }
        }
    }

    // After a wider block the mix keeps its width: a block of the file's width then goes
    // through it, and still gives the same samples.
    SplitAudioSource split;
    split.addSource (openDecoder (file));
    split.prepareToPlay (512, 48000.0);
    // The wide block takes frames 0 to 511, so the narrow one must go on at frame 512 without a
    // gap or a repeat.
    juce::AudioBuffer<float> wide (4, 512), narrow (2, 512);
    split.getNextAudioBlock (juce::AudioSourceChannelInfo (&wide, 0, 512));
    split.getNextAudioBlock (juce::AudioSourceChannelInfo (&narrow, 0, 512));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ (expected.getSample (ch, i), wide.getSample (ch, i)) << ch << " " << i;
            ASSERT_EQ (expected.getSample (ch, 512 + i), narrow.getSample (ch, i)) << ch << " " << i;
        }
}

TEST (QLFinalAudioSource, GainFoldAndSignedPeak)
{
    QLTestConstantSource input;
    QLFinalAudioSource final (&input, false);
    final.prepareToPlay (512, 48000.0);

    // The gain is not a plain factor: at 0.5 the input of 0.5 comes out as 0.03125, a sixteenth of
    // it, where a plain factor would give 0.25.
    final.gain = 0.5f;
    auto scaled = auditiontest::render (final, 2, 512);
    EXPECT_FLOAT_EQ (scaled.getSample (0, 0), 0.0625f * 0.5f);
    EXPECT_FLOAT_EQ (final.peak.load(), 0.0625f * 0.5f);

    final.gain = 1.0f;
    // Folding puts the average into both channels: (0.5 - 0.25) / 2 = 0.125.
    final.foldToMono = true;
    auto folded = auditiontest::render (final, 2, 512);
    EXPECT_FLOAT_EQ (folded.getSample (0, 3), 0.125f);
    EXPECT_FLOAT_EQ (folded.getSample (1, 3), 0.125f);
    // With a single channel there is nothing to average, so the 0.5 passes unchanged although
    // folding is still on.
    auto mono = auditiontest::render (final, 1, 512);
    EXPECT_FLOAT_EQ (mono.getSample (0, 3), 0.5f);

    input.left = -0.75f;   // the peak is the signed maximum, not the magnitude
    final.foldToMono = false;
    // Channel 1 is at -0.25 here, higher than channel 0, so the expected -0.75 is the level of
    // channel 0 alone. The positive level of the blocks before does not linger either.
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
    // The block is reused, so after a run it holds what the last call put out.
    auto run = [&] (float level, int blocks)
    {
        input.left = level;
        for (int i = 0; i < blocks; ++i)
            final.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
    };

    // One loud block short of the limit of 500.
    run (20.0f, 499);
    run (0.0f, 50);   // quiet blocks between do not reset the count
    EXPECT_FALSE (final.protection.engaged);
    // The 500th loud block trips the protection and is itself already silenced.
    run (20.0f, 1);
    EXPECT_TRUE (final.protection.engaged);
    EXPECT_TRUE (log.contains ("Speaker Protection Used"));
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

    // Quiet need not mean zero: this level is about -86 dB. A hundred such blocks are not enough;
    // the next one lifts the mute.
    run (0.00005f, 100);
    EXPECT_TRUE (final.protection.engaged);
    run (0.00005f, 1);
    EXPECT_FALSE (final.protection.engaged);
    EXPECT_TRUE (log.contains ("unmuting speaker protection"));

    // Preparing again restores the full allowance, so loud blocks from an earlier playback do not
    // count towards the next.
    final.prepareToPlay (512, 48000.0);
    EXPECT_EQ (final.protection.countdown, 500);
}

TEST (openSplitSourceResampled, BuildsTheChainForEachResamplerKind)
{
    auditiontest::AuditionEnvironment environment;
    const auto file = environment.folder.child ("tone.wav");
    ASSERT_TRUE (auditiontest::writeSound (file, 2, 44100.0, 16, 4410, auditiontest::sine (44100.0)));

    // The quality flag picks the converter type within resampler kind 0.
    struct Case { int kind; bool best; int converter; };
    for (const Case c : { Case { 0, true, 2 }, Case { 0, false, 4 } })
    {
        // The call writes the channel count and the decoders it opened back into the request, so
        // each case starts from a new one.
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
        // The speed is source frames per output frame, 44100 / 48000 = 0.91875, so it is below 1
        // when the output rate is the higher one.
        EXPECT_FLOAT_EQ (resampler->getSpeed(), 44100.0f / 48000.0f);
    }

    // Kind 1 puts JUCE's own resampler at the same place in the chain. It is opened here with a
    // rate of 0, which must still give a chain.
    QLSplitSourceRequest juceKind;
    juceKind.resamplerKind = 1;
    auto viaJuce = openSplitSourceResampled (file.getFullPathName(), 0.0f, juceKind);
    ASSERT_NE (viaJuce, nullptr);
    EXPECT_NE (dynamic_cast<juce::ResamplingAudioSource*> (viaJuce->getInput()), nullptr);

    // A kind that is not known gives no chain, even though the file itself can be opened.
    QLSplitSourceRequest unknown;
    unknown.resamplerKind = 7;
    EXPECT_EQ (openSplitSourceResampled (file.getFullPathName(), 48000.0f, unknown), nullptr);

    // A file that does not exist gives a null chain too, and the request reports no channels.
    QLSplitSourceRequest missing;
    EXPECT_EQ (openSplitSourceResampled (environment.folder.child ("none.wav").getFullPathName(), 48000.0f, missing), nullptr);
    EXPECT_EQ (missing.numChannels, 0);
}
