/*
 * Starts a voice on generated buffers, renders it in blocks and compares the output with values
 * worked out by hand. In the ramp buffers a sample's value is its own index, so the output tells
 * which position was read; constant buffers expose gains and fades, and sines serve for tone and
 * speed. The second argument of render sets the block size, so loops, fades and delays have to
 * come out right across block borders. Sound and layer settings are made before the start that
 * should use them.
 */
#include "VoiceTestSupport.h"

using namespace qlvoicetest;
using qlsamplertest::countAssertions;

namespace
{
// tracking is a percentage and wheel a 14-bit MIDI value, 0 to 16383 with 8192 as its centre.
struct PitchCase
{
    const char* what;
    int note;
    float tracking;
    int wheel;
    float bendUp, bendDown;   // semitones, as the layer's table holds them
    double sourceRate;
    double semitones;         // expected pitch change against the root
};
}

TEST (QLSamplerVoice, SpeedFollowsNoteTrackingBendAndRates)
{
    // Half tracking turns 12 semitones into 6. The wheel's two halves scale separately, so 16383
    // reaches the full 2 up and 0 the full 12 down. A 96 kHz source on a 48 kHz output must be
    // read at double speed, the same as 12 semitones; 44.1 kHz gives a speed of 0.91875.
    const PitchCase cases[] = {
        { "root", 60, 100, 8192, 12, -12, 48000.0, 0.0 },
        { "octave up", 72, 100, 8192, 12, -12, 48000.0, 12.0 },
        { "no tracking", 72, 0, 8192, 12, -12, 48000.0, 0.0 },
        { "half tracking", 72, 50, 8192, 12, -12, 48000.0, 6.0 },
        { "full bend up", 60, 100, 16383, 2, -12, 48000.0, 2.0 },
        { "full bend down", 60, 100, 0, 2, -12, 48000.0, -12.0 },
        { "96 kHz source", 60, 100, 8192, 12, -12, 96000.0, 12.0 },
        { "44.1 kHz source", 60, 100, 8192, 12, -12, 44100.0, 12.0 * std::log2 (44100.0 / 48000.0) },
    };
    for (const auto& c : cases)
    {
        VoiceFixture f (sineBuffer (1, 4800, 1000.0, c.sourceRate), c.sourceRate);
        f.setMapped ("layer_octaveratio", c.tracking);
        f.setMapped ("layer_pitchbendup", c.bendUp);
        f.setMapped ("layer_pitchbenddown", c.bendDown);
        f.start (c.note, 1.0f, c.wheel);
        EXPECT_NEAR (f.voice.getSpeed(), std::pow (2.0, c.semitones / 12.0), 1e-9) << c.what;
    }

    VoiceFixture exact (sineBuffer (1, 4800, 1000.0, 48000.0));
    exact.start (60);
    // Exact on purpose: the root note at matching rates must not pick up a rounding error, which
    // would shift the read position off whole samples as it adds up.
    EXPECT_EQ (exact.voice.getSpeed(), 1.0);
}

TEST (QLSamplerVoice, ScrubSpeedFollowsTheWheel)
{
    VoiceFixture f (sineBuffer (2, 48000, 1000.0, 48000.0));
    f.sound->setScrub (true);
    f.setMapped ("layer_scrubfwd", 12.0f);
    // No lag, so the speed reaches the wheel's value at once and can be compared right after the
    // start.
    f.setMapped ("layer_pitchlag", 0.0f);

    f.start (60, 1.0f, 8192);
    // In scrub mode the centred wheel means standstill, not normal speed, so rendering must leave
    // the position where it is.
    EXPECT_EQ (f.voice.getSpeed(), 0.0);
    const double held = f.voice.getPosition();
    f.render (512);
    EXPECT_EQ (f.voice.getPosition(), held);

    f.start (60, 1.0f, 16383);
    // (16383 - 8192) / 8192 equals 16382 / 16384, just under 1, because the upper half of the
    // wheel has one step fewer than the lower.
    EXPECT_NEAR (f.voice.getSpeed(), 16382.0 / 16384.0, 1e-12);

    // The wheel moved while playing takes effect at the next block.
    f.voice.pitchWheelMoved (8192);
    f.render (64);
    EXPECT_EQ (f.voice.getSpeed(), 0.0);
}

TEST (QLSamplerVoice, VelocityGivesASquaredGainAndRandomMuteDecides)
{
    VoiceFixture f (constantBuffer (1, 4800, 0.5f));
    f.start (60, 1.0f);
    EXPECT_NEAR (f.voice.getLeftGain(), 1.0f, 1e-5f);
    f.start (60, 64.0f / 127.0f);
    // The gain is the velocity squared: 64 / 127 is about 0.5039, and its square is 0.25395.
    EXPECT_NEAR (f.voice.getLeftGain(), 0.25395f, 1e-4f);
    EXPECT_EQ (f.voice.getLeftGain(), f.voice.getRightGain());

    f.sound->setRandomMute (true);
    f.setRaw ("layer_rndmute", 0.0);
    // The mute is drawn at random on each start, so only the two ends of the range have a certain
    // result: at 0 no start plays, at 1 every start does. Repeating it guards against a lucky
    // draw.
    for (int i = 0; i < 20; ++i)
    {
        f.start();
        EXPECT_EQ (f.voice.getSound(), nullptr);
    }
    f.setRaw ("layer_rndmute", 1.0);
    for (int i = 0; i < 20; ++i)
    {
        f.start();
        EXPECT_NE (f.voice.getSound(), nullptr);
    }
}

TEST (QLSamplerVoice, UnplayableStartsLeaveTheVoiceReset)
{
    VoiceFixture f (constantBuffer (1, 480, 0.5f));
    f.start (60, 0.0f);
    EXPECT_EQ (f.voice.getSound(), nullptr);

    struct Other : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };
    juce::SynthesiserSound::Ptr other (new Other());
    EXPECT_FALSE (f.voice.canPlaySound (other.get()));
    // Called directly, past the canPlaySound check that a synthesiser makes first, to show that
    // startNote itself turns down a foreign sound.
    f.voice.startNote (60, 1.0f, other.get(), 8192);
    EXPECT_EQ (f.voice.getSound(), nullptr);

    // A sound without a buffer can be started and rendered; the voice lets go of it and the output
    // stays silent.
    VoiceFixture empty (nullptr);
    empty.start();
    EXPECT_EQ (empty.voice.getSound(), nullptr);
    EXPECT_EQ (empty.render (256)[0], 0.0f);
}

TEST (QLSamplerVoice, AForwardLoopWithoutCrossfadeJumpsAndALongCrossfadeIsLimited)
{
    VoiceFixture f (rampBuffer (1, 1000));
    f.sound->setLoopType (1);
    f.sound->setLoopStart (0.2f);
    f.sound->setLoopStop (0.5f);
    f.start();
    const auto out = f.render (900, 100);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[499], 499.0f);
    // The loop runs from 200 up to but not including 500, so 499 is followed by 200. A pass lasts
    // 300 samples, which puts the second wrap at 800.
    EXPECT_EQ (out[500], 200.0f);
    EXPECT_EQ (out[799], 499.0f);
    EXPECT_EQ (out[800], 200.0f);
    EXPECT_EQ (f.voice.getLoopCounter(), 2);

    f.sound->setLoopXfade (1.0f);
    f.start();
    // A crossfade of 1 would be 1000 samples here; it is cut to the loop's length, 500 - 200 =
    // 300.
    EXPECT_EQ (f.voice.getLoopCrossfadeLength(), 300.0f);
    // Inside the crossfade the two heads mix with equal power; the output stays finite and the
    // loop keeps wrapping.
    const auto faded = f.render (2000, 128);
    for (float v : faded)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (f.voice.getLoopCounter(), 2);
}

TEST (QLSamplerVoice, TurnThenBackwardLoopCountsTheTurnAndEveryWrap)
{
    VoiceFixture f (rampBuffer (1, 1000));
    f.sound->setLoopType (2);
    f.sound->setLoopStart (0.2f);
    f.sound->setLoopStop (0.5f);
    f.start();
    const auto out = f.render (1200, 50);
    EXPECT_EQ (out[499], 499.0f);
    EXPECT_EQ (out[500], 500.0f);   // turned at the upper bound
    EXPECT_EQ (out[501], 499.0f);
    // Going down, the loop plays both of its ends, 500 to 200, so a pass takes 301 samples and not
    // the 300 of the forward loop. That is why the wraps fall at 801 and 1102.
    EXPECT_EQ (out[800], 200.0f);
    EXPECT_EQ (out[801], 500.0f);   // wrapped from below the loop start to the loop end
    EXPECT_EQ (out[802], 499.0f);
    EXPECT_EQ (f.voice.getDirection(), -1);
    EXPECT_EQ (f.voice.getLoopCounter(), 3);   // the turn and two wraps (at 801 and 1102)
}

TEST (QLSamplerVoice, BackwardLoopStartsAtTheLoopEnd)
{
    VoiceFixture f (rampBuffer (1, 1000));
    f.sound->setLoopType (3);
    f.sound->setLoopStart (0.2f);
    f.sound->setLoopStop (0.5f);
    f.start();
    const auto out = f.render (400, 64);
    // The playback enters at the loop end and skips the part before the loop. The first wrap is at
    // 301 and the next would be at 602, beyond the 400 samples rendered, so the counter stays at
    // 1.
    EXPECT_EQ (out[0], 500.0f);
    EXPECT_EQ (out[300], 200.0f);
    EXPECT_EQ (out[301], 500.0f);
    EXPECT_EQ (f.voice.getLoopCounter(), 1);
}

TEST (QLSamplerVoice, ABounceLoopInReleaseTurnsForwardAndPlaysOut)
{
    VoiceFixture f (rampBuffer (1, 1000));
    f.sound->setLoopType (4);
    f.sound->setLoopStart (0.2f);
    f.sound->setLoopStop (0.5f);
    // Ten seconds of release, so the envelope does not end the note before it has played to the
    // end of the buffer.
    f.setMapped ("layer_release", 10.0f);
    f.start();
    f.render (600, 64);
    EXPECT_EQ (f.voice.getDirection(), -1);   // bounced at the loop end

    f.voice.stopNote (1.0f, true);
    EXPECT_TRUE (f.voice.isInRelease());
    // stopNote only starts the release; the turn to forward happens while the next block renders.
    f.render (64, 64);
    EXPECT_EQ (f.voice.getDirection(), 1);
    f.render (6000, 64);   // past the end and past the direction crossfade's tail
    EXPECT_GE (f.voice.getPosition(), 999.0);
    const auto after = f.render (256);
    EXPECT_EQ (after[255], 0.0f);
}

TEST (QLSamplerVoice, CubicReadsHitSamplesAndRepeatTheEdges)
{
    const float values[] = { 1.0f, 4.0f, -2.0f, 8.0f };
    EXPECT_EQ (QLSamplerVoice::cubicSampleAt (values, 2.0f, 4), -2.0f);
    EXPECT_EQ (QLSamplerVoice::cubicSampleAt (values, 0.0f, 4), 1.0f);
    // The two sides differ: a position before the buffer gives 0, while one past the end holds the
    // last sample, as with 9 in a buffer of 4.
    EXPECT_EQ (QLSamplerVoice::cubicSampleAt (values, -0.5f, 4), 0.0f);
    EXPECT_EQ (QLSamplerVoice::cubicSampleAt (values, 3.0f, 4), 8.0f);
    EXPECT_EQ (QLSamplerVoice::cubicSampleAt (values, 9.0f, 4), 8.0f);
    // Between samples 1 and 2 the curve takes its four points from indices 0 to 3, with the
    // fraction 0.5 as the place between the middle two.
    EXPECT_EQ (QLSamplerVoice::cubicSampleAt (values, 1.5f, 4), QLSamplerVoice::catmullRom (1.0f, 4.0f, -2.0f, 8.0f, 0.5f));
}

TEST (QLSamplerVoice, ADirectionCrossfadeLastsATenthOfASecondOrTwentySamplesInScrub)
{
    for (const bool scrub : { false, true })
    {
        VoiceFixture f (rampBuffer (1, 48000));
        f.sound->setScrub (scrub);
        f.setMapped ("layer_scrubfwd", 12.0f);
        f.setMapped ("layer_pitchlag", 0.0f);
        f.start (60, 1.0f, scrub ? 16383 : 8192);
        f.render (10000, 500);
        const double before = f.voice.getPosition();

        f.voice.flipDirection();
        // State 1 means the turn is requested, 2 that old and new head are mixed, and 0 that the
        // fade is over. The fade starts with the next rendered block, not with the call.
        EXPECT_EQ (f.voice.getDirectionCrossfadeState(), 1);
        f.render (10, 10);
        EXPECT_EQ (f.voice.getDirectionCrossfadeState(), 2);
        // A tenth of a second at 48 kHz is 4800 samples.
        const int fade = scrub ? 20 : 4800;
        EXPECT_EQ (f.voice.getTailFadeLength(), fade);
        // With the 10 samples rendered above this makes fade - 1, so the single sample after it
        // must be the one that ends the crossfade.
        f.render (fade - 11, 100);
        EXPECT_EQ (f.voice.getDirectionCrossfadeState(), 2) << scrub;
        f.render (1, 1);
        EXPECT_EQ (f.voice.getDirectionCrossfadeState(), 0) << scrub;
        EXPECT_EQ (f.voice.getDirection(), -1);

        // Only the new head sounds now: the output is the position it reads, going down (scrub
        // mode high-passes its output, so only the plain mode shows it sample for sample).
        const double at = f.voice.getPosition();
        EXPECT_LT (at, before);
        const auto out = f.render (2, 2);
        if (! scrub)
        {
            EXPECT_NEAR (out[0], at, at * 1e-4);
            EXPECT_LT (out[1], out[0]);
        }
    }
}

TEST (QLSamplerVoice, APauseDelayHoldsSilenceAndTheEnvelopeCountsRenderedSamplesOnly)
{
    VoiceFixture f (constantBuffer (1, 48000, 0.5f));
    f.sound->setPauseDelay (0.0625f);
    f.setMapped ("layer_attack", 0.01f);

    struct Case { int note; int silent; };
    // 0.0625 s at 48 kHz is 3000 samples. An octave up plays at double speed and halves the wait
    // to 1500, so the pause scales with the note as the audio does.
    for (const auto& c : { Case { 60, 3000 }, Case { 72, 1500 } })
    {
        f.start (c.note);
        EXPECT_EQ (f.voice.getPauseCountdown(), c.silent);
        const auto out = f.render (c.silent + 240, 64);
        for (int i = 0; i < c.silent; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << i;
        EXPECT_GT (out[(size_t) c.silent + 1], 0.0f);
        // 240 samples into a 480-sample attack: half way up.
        EXPECT_EQ (f.voice.getEnvelope().stage, QLVoiceEnvelope::attackStage);
        EXPECT_NEAR (f.voice.getEnvelope().level, 0.5f, 0.01f);
        // The note's time does not include the pause; if it did, the attack would be over before
        // the first sound.
        EXPECT_EQ (f.voice.getNoteTime(), 240.0);
    }

    // Stopping while the pause runs resets the voice at once.
    f.start();
    f.voice.stopNote (1.0f, true);
    EXPECT_EQ (f.voice.getSound(), nullptr);
}

TEST (QLSamplerVoice, AFadeOutInsideABlockRampsFromWhereItsZoneBegins)
{
    // 1000 samples of 1, a 100-sample fade: the zone begins at 900, inside the second block.
    VoiceFixture f (constantBuffer (1, 1000, 1.0f));
    // The fade length is in seconds, so dividing by the rate gives exactly 100 samples.
    f.sound->setFadeOut (100.0f / 48000.0f);
    f.start();
    const auto out = f.render (1000, 512);
    EXPECT_EQ (out[899], 1.0f);
    EXPECT_LE (out[900], 1.0f);
    EXPECT_NEAR (out[900], 1.0f, 0.02f);
    EXPECT_NEAR (out[950], 0.5f, 0.02f);
    // The gain may never rise again inside the fade, which would show a ramp restarting at a block
    // border.
    for (int i = 900; i < 999; ++i)
        ASSERT_GE (out[(size_t) i], out[(size_t) i + 1]);
    EXPECT_LT (out[999], 0.02f);

    // A fade longer than what is left starts below full gain.
    VoiceFixture g (constantBuffer (1, 1000, 1.0f));
    g.sound->setFadeOut (2000.0f / 48000.0f);
    g.start();
    const auto early = g.render (64, 64);
    EXPECT_LT (early[0], 1.0f);
    // Only 1000 of the 2000 fade samples are left at the start, so the gain begins at 1000 / 2000
    // = 0.5.
    EXPECT_NEAR (early[0], 0.5f, 0.01f);
}

TEST (QLSamplerVoice, AHardStoppedNoteFadesOutUnderTheNextOne)
{
    auto tone = sineBuffer (2, 48000, 440.0, 48000.0);
    VoiceFixture f (tone);
    // Plays the same tone without being stopped and gives the undisturbed signal to compare the
    // fading one with.
    VoiceFixture reference (tone);
    f.start();
    reference.start();
    f.render (512);
    reference.render (512);

    // The next note plays silence, so all that is heard after the switch is the tail of the
    // stopped one.
    auto silence = std::make_shared<juce::AudioBuffer<float>> (2, 48000);
    silence->clear();
    juce::BigInteger notes;
    notes.setRange (0, 128, true);
    juce::SynthesiserSound::Ptr quiet (new QLSamplerSound ("quiet", {}, silence, 48000.0, notes, 60, 1, &f.layer));

    // Without a tail-off the voice gives up its sound at once and is free for the next note, but
    // goes on fading the old audio.
    f.voice.stopNote (0.0f, false);
    EXPECT_EQ (f.voice.getSound(), nullptr);
    EXPECT_TRUE (f.voice.isHardStopActive());
    f.voice.startNote (64, 1.0f, quiet.get(), 8192);

    const auto faded = f.render (1024, 256);
    const auto full = reference.render (1024, 256);
    for (int k = 0; k < 1024; k += 37)
        EXPECT_NEAR (faded[(size_t) k], full[(size_t) k] * (1.0f - k / 1024.0f), 1e-5f) << k;
    EXPECT_FALSE (f.voice.isHardStopActive());
    EXPECT_EQ (f.render (256)[100], 0.0f);
}

TEST (QLSamplerVoice, HighQualityReadsOutsideTheBufferGiveSilenceAndStopTheHead)
{
    VoiceFixture f (rampBuffer (1, 100));
    f.sound->setHighQuality (true);
    f.start();
    QLSamplerVoice::ReadHead head;
    // The first index past the 100 samples. Reading there returns silence and leaves the index as
    // it is, however often it is repeated, so a head can't run further away.
    head.index = 100;
    const float* samples = f.sound->getAudioBuffer()->getReadPointer (0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (f.voice.readResampled (head, 1.0f, samples, 1), 0.0f);
    EXPECT_EQ (head.index, 100);
    // The same before the front of the buffer, for a head moving backwards.
    head.index = -1;
    f.voice.readResampled (head, 1.0f, samples, -1);
    EXPECT_EQ (head.index, -1);

    // Inside the buffer the resampled read follows the ramp.
    head.index = 10;
    head.resampler.reset (0.0);
    EXPECT_NEAR (f.voice.readResampled (head, 1.0f, samples, 1), 10.0f, 1e-4f);
    EXPECT_NEAR (f.voice.readResampled (head, 1.0f, samples, 1), 11.0f, 1e-4f);
    // Speed 0 keeps the last output.
    EXPECT_NEAR (f.voice.readResampled (head, 0.0f, samples, 1), 11.0f, 1e-4f);

    // The voice reads with its own heads, so the reads through the local head above do not move
    // its playback.
    const auto out = f.render (64, 64);
    EXPECT_NEAR (out[40], 40.0f, 1e-3f);
}

TEST (QLSamplerVoice, TimedDopplerWithoutARangeIsReportedAndMapsItsOffset)
{
    VoiceFixture f (rampBuffer (1, 48000));
    auto* doppler = f.layer.findTimedEnvelope ("tsedoppler");
    ASSERT_NE (doppler, nullptr);
    // A flat curve at 0.75 with no range set gives a speed of 1.5, so 64 rendered samples end at
    // position 96.
    doppler->current = std::make_shared<QLEnvelope> (0.75, 0.75);
    doppler->off = false;
    doppler->range = -1;

    qltest::LogCapture log;
    f.start();
    f.render (64, 64);
    EXPECT_GE (countAssertions (log), 1);
    EXPECT_NEAR (f.voice.getPosition(), 64 * 1.5, 1e-6);
}

TEST (QLSamplerVoice, ANaNSamplePositionSkipsTheAmplitudeEnvelopeUpdate)
{
    // With a length of 0 the relative position is 0 / 0, which is NaN. The amplitude curve below
    // has to be present, because it is what gets looked up at that position.
    VoiceFixture f (std::make_shared<juce::AudioBuffer<float>> (1, 0));
    f.layer.curves[QLLayerParameterHolder::sampleAmpCurve] = std::make_shared<QLEnvelope> (0.5, 0.5);
    qltest::LogCapture log;
    f.start();
    const auto out = f.render (64, 64);
    EXPECT_GE (countAssertions (log), 1);
    EXPECT_EQ (out[10], 0.0f);
}

TEST (QLSamplerVoice, RenderingAllocatesNothing)
{
    // These settings bring the costly paths into the measured part: resampling from 44.1 kHz, a
    // loop with a crossfade and, from block 20, a change of direction. Note 67 reads at about 1.38
    // times the speed, so the blocks up to then pass the loop end at 9600.
    VoiceFixture f (sineBuffer (2, 48000, 440.0, 44100.0), 44100.0);
    f.sound->setHighQuality (true);
    f.sound->setLoopType (1);
    f.sound->setLoopStart (0.1f);
    f.sound->setLoopStop (0.2f);
    f.sound->setLoopXfade (0.02f);
    f.start (67);
    // Allocated before the counting scope begins, so that only the voice's own work is measured.
    juce::AudioBuffer<float> out (2, 512);
    f.voice.renderNextBlock (out, 0, 512);   // first-use work outside the count
    {
        qlsamplertest::AllocationScope scope;
        for (int i = 0; i < 50; ++i)
        {
            if (i == 20)
                f.voice.flipDirection();
            f.voice.renderNextBlock (out, 0, 512);
        }
        EXPECT_EQ (scope.count(), 0);
    }
}

TEST (QLSamplerVoice, ResampledReadsAtDoubleSpeedFoldBackLessThanCubicReads)
{
    // 15 kHz read at twice the speed would be 30 kHz; at 48 kHz it folds back to 18 kHz.
    const int n = 96000;
    auto tone = sineBuffer (1, n, 15000.0, 48000.0, 1.0f);
    const float* samples = tone->getReadPointer (0);

    VoiceFixture f (tone);
    f.sound->setHighQuality (true);
    f.start();
    QLSamplerVoice::ReadHead head;
    head.index = 0;
    head.resampler.reset (0.0);

    std::vector<float> resampled, cubic;
    // 40000 reads at double speed reach index 80000, inside the 96000 samples, so the edges play
    // no part.
    for (int i = 0; i < 40000; ++i)
    {
        resampled.push_back (f.voice.readResampled (head, 2.0f, samples, 1));
        cubic.push_back (QLSamplerVoice::cubicSampleAt (samples, 2.0f * (float) i, n));
    }

    // Correlates the signal with 18 kHz, a single Fourier bin; a sine of amplitude A at that
    // frequency gives about A / 2. The first 100 outputs are left out because the resampler's
    // start is not yet steady.
    auto alias = [] (const std::vector<float>& x)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 100; i < x.size(); ++i)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * 18000.0 * (double) i / 48000.0;
            re += x[i] * std::cos (w);
            im -= x[i] * std::sin (w);
        }
        return std::sqrt (re * re + im * im) / (double) (x.size() - 100);
    };
    const double folded = alias (resampled), plain = alias (cubic);
    // The cubic read shows almost no damping of the fold, close to the full 0.5. This check comes
    // first, since the comparison after it means little without a clear alias to reduce.
    EXPECT_GT (plain, 0.3);
    EXPECT_LT (folded, plain * 0.5);
}
