/*
 * Pulls audio through QLVSTSource, a rack of 24 effect slots behind an input source, and compares
 * the output sample by sample with a known ramp. The usual path is to put effects into slots, call
 * prepareToPlay, then pull blocks; the input fills the buffer and the active slots process it in
 * place. The second constructor argument makes a source an audition or a transfer, and the two
 * differ over monitor-only effects and over a busy lock. The play head and QLMidiLearn are shared
 * by the whole process, so tests that use them reset or clear their own part.
 */
#include "RackTestPlugIns.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/hosting/QLVSTSource.h"
#include "rack/hosting/VSTPlugInSupport.h"
#include "sampler/engine/midi/QLMidiLearn.h"

#include <boost/make_shared.hpp>

#include <thread>

using racktest::TestPlugInInstance;

namespace
{
/** Writes channel c, sample i as c + i / 1000 (or its own value), and counts its pulls. */
class QLRampTestSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override  { ++prepared; }
    void releaseResources() override {}
    // The ramp depends on the position within the block and starts again at each pull: channel 1,
    // sample 49 is always 1.049. Two pulls of 64 samples therefore differ from one pull of 128,
    // which the chunking test relies on.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        ++pulls;
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (c, info.startSample + i, (float) c + (float) i / 1000.0f);
    }
    int prepared = 0, pulls = 0;
};

struct SourceEffect
{
    // The member order matters: shared is initialised from instance, so instance must stay
    // declared above it. Gain and latency are set before the effect is made, so construction
    // already meets the final values.
    explicit SourceEffect (int channels = 2, float gain = 0.5f, int latency = 0)
        : instance (new TestPlugInInstance ("gain", channels, channels, channels, channels)),
          shared (instance)
    {
        instance->gain = gain;
        instance->setLatencySamples (latency);
        effect = new QLVSTEffect (shared);
    }
    // A plain view for reading counters; shared and the effect keep the object alive.
    TestPlugInInstance* instance;
    boost::shared_ptr<juce::AudioPluginInstance> shared;
    QLVSTEffect::Ptr effect;
};

/** The VST 3 test plug-in, laid out for stereo. */
QLVSTEffect::Ptr testPlugInEffect()
{
    // A bundle that fails to load gives a null effect, which callers must check. A loaded one is
    // returned unprepared, and the source it is put into prepares it.
    auto instance = racktest::loadPlugInFile (racktest::testPlugInBundle());
    if (instance == nullptr)
        return nullptr;
    QLVSTEffect::Ptr effect (new QLVSTEffect (instance));
    effect->unprepare();   // a VST 3 instance changes its layout only while not prepared
    effect->setChannelCounts (2, 2);
    return effect;
}

juce::AudioBuffer<float> pull (QLVSTSource& source, int channels, int samples)
{
    juce::AudioBuffer<float> out (channels, samples);
    // Cleared first, so a channel that the source leaves alone reads as silence and not as stray
    // memory.
    out.clear();
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, samples));
    return out;
}

juce::AudioBuffer<float> ramp (int channels, int samples)
{
    juce::AudioBuffer<float> expected (channels, samples);
    // Uses the same generator as the sources under test, so the expected values agree to the last
    // bit.
    QLRampTestSource input;
    input.getNextAudioBlock (juce::AudioSourceChannelInfo (&expected, 0, samples));
    return expected;
}

// Compares exactly, with no tolerance. That works because the gains in use, 0.5 and 0.25, are
// powers of two and scale these floats without rounding. The length comes from the first buffer,
// so the second must be at least as long.
bool sameChannel (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, float gain = 1.0f)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channel, i) != b.getSample (channel, i) * gain)
            return false;
    return true;
}
}

TEST (QLVSTSource, WithoutAnActiveSlotTheOutputIsTheInputBitForBit)
{
    QLRampTestSource input;
    QLVSTSource source (&input, true);
    source.prepareToPlay (512, 48000.0);
    // With no effect to limit it the source offers 32 channels; the next test gets 2 from a stereo
    // effect.
    EXPECT_EQ (source.getMaxChannelCount(), 32);
    const auto expected = ramp (6, 512);
    auto out = pull (source, 6, 512);
    for (int c = 0; c < 6; ++c)
        EXPECT_TRUE (sameChannel (out, expected, c)) << c;

    SourceEffect bypassed;
    source.setPlugIn (bypassed.effect, 4, true);
    out = pull (source, 6, 512);
    for (int c = 0; c < 6; ++c)
        EXPECT_TRUE (sameChannel (out, expected, c)) << c;
    // The effect must not run at all; its gain of 0.5 would also have shown in the samples above.
    EXPECT_EQ (bypassed.instance->blocks, 0);
}

TEST (QLVSTSource, StereoEffectsLeaveTheChannelsAboveThemAsTheInputWroteThem)
{
    QLRampTestSource input;
    QLVSTSource source (&input, true);
    auto stereo = testPlugInEffect();
    ASSERT_NE (stereo, nullptr);
    source.setPlugIn (stereo, 0, false);
    source.prepareToPlay (512, 48000.0);
    EXPECT_EQ (source.getMaxChannelCount(), 2);

    const auto expected = ramp (6, 512);
    const auto out = pull (source, 6, 512);
    for (int c = 0; c < 6; ++c)   // the test plug-in passes its two through; the rest are not its
        EXPECT_TRUE (sameChannel (out, expected, c)) << c;
}

TEST (QLVSTSource, ChannelsPairByTheirCanonicalNames)
{
    struct Case { const char* names; std::vector<int> partners; };
    // The index is a channel in the order L R C LFE Ls Rs and the value is where the plug-in has
    // it. In the first case LFE, channel 3, is the plug-in's sixth name, so partners[3] is 5.
    // Channels without a matching name keep their own number, even if that repeats one: "X L R"
    // gives 1 and 2 for L and R, and then 2 again.
    const Case cases[] = {
        { "L C R Ls Rs LFE", { 0, 2, 1, 5, 3, 4, 6, 7 } },
        { "X L R", { 1, 2, 2, 3 } },
        { "L R X", { 0, 1, 2, 3 } },
        { "", { 0, 1, 2 } },
    };
    for (const auto& c : cases)
    {
        const auto partners = QLVSTSource::channelPartners (juce::StringArray::fromTokens (c.names, " ", ""), false);
        for (size_t i = 0; i < c.partners.size(); ++i)
            EXPECT_EQ (partners[i], c.partners[i]) << c.names << " at " << i;
        // The table reaches the last of the 32 channels, and a channel beyond the names maps to
        // itself.
        EXPECT_EQ (partners[31], 31);
    }

    qltest::LogCapture log;
    // The second argument turns on the check of unknown names; the loop above passes false for the
    // same "L R X".
    QLVSTSource::channelPartners (juce::StringArray::fromTokens ("L R X", " ", ""), true);
    EXPECT_TRUE (log.contains ("Assertion")) << "an output name outside the order";
}

TEST (QLVSTSource, ATransferSourceSkipsMonitorOnlyEffectsThatTheAuditionRuns)
{
    // The latencies differ so that a sum shows which effects were counted: 64 is the plain one
    // alone and 164 is both. Gains work the same way, with 0.5 for one effect and 0.5 * 0.5 = 0.25
    // for two.
    SourceEffect monitor (2, 0.5f, 100), plain (2, 0.5f, 64);
    monitor.effect->setMonitorOnly (true);

    QLRampTestSource input;
    QLVSTSource transfer (&input, false), audition (&input, true);
    // Both sources hold the same two effect objects, so any difference between them comes from the
    // audition flag.
    for (auto* source : { &transfer, &audition })
    {
        source->setPlugIn (monitor.effect, 1, false);
        source->setPlugIn (plain.effect, 2, false);
        source->prepareToPlay (512, 48000.0);
        EXPECT_TRUE (source->hasActivePlugIn());
    }
    EXPECT_EQ (transfer.getTotalLatencySamples(), 64);
    EXPECT_EQ (audition.getTotalLatencySamples(), 164);

    const auto expected = ramp (2, 512);
    EXPECT_TRUE (sameChannel (pull (transfer, 2, 512), expected, 0, 0.5f));
    EXPECT_TRUE (sameChannel (pull (audition, 2, 512), expected, 0, 0.25f));

    // With the plain effect bypassed, the transfer has nothing left to run. Channel count and
    // latency drop to 0, but hasActivePlugIn looks only at filled slots that are not bypassed and
    // still answers true.
    transfer.setBypass (2, true);
    EXPECT_TRUE (transfer.hasActivePlugIn()) << "the monitor-only effect still counts here";
    EXPECT_EQ (transfer.getMaxOutputChannels(), 0);
    EXPECT_EQ (transfer.getTotalLatencySamples(), 0);
}

TEST (QLVSTSource, LatencySumsTheActiveVST3TestPlugInsOfTheChain)
{
    auto monitor = testPlugInEffect(), plain = testPlugInEffect();
    ASSERT_NE (monitor, nullptr);
    ASSERT_NE (plain, nullptr);
    monitor->setMonitorOnly (true);

    QLRampTestSource input;
    QLVSTSource transfer (&input, false), audition (&input, true);
    for (auto* source : { &transfer, &audition })
    {
        source->setPlugIn (monitor, 1, false);
        source->setPlugIn (plain, 2, false);
        source->prepareToPlay (512, 48000.0);
    }
    // The test plug-in reports 64 samples; a transfer leaves the monitor-only one out.
    EXPECT_EQ (transfer.getTotalLatencySamples(), 64);
    EXPECT_EQ (audition.getTotalLatencySamples(), 128);
    // At the default gain the effects change no sample, so the audio shows only that the chain
    // passes it on; the latencies above tell the two sources apart.
    const auto expected = ramp (2, 512);
    EXPECT_TRUE (sameChannel (pull (audition, 2, 512), expected, 0)) << "passed through at the default gain";
}

TEST (QLVSTSource, SlotStatesAddTheSlotKeysAndMidiLearnAsJson)
{
    // A null input is enough for tests that read or change slots and pull no audio.
    QLVSTSource source (nullptr, true);
    EXPECT_EQ (source.getSlotState (3), nullptr);
    // An empty rack gives an empty dictionary, whereas an empty slot gives null.
    const auto empty = source.copyRackState();
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->count(), 0);

    {
        qltest::LogCapture log;
        // Slots run from 0 to 23, so 24 is the first number out of range; it is logged as an
        // assertion and answered with null.
        EXPECT_EQ (source.getSlotState (24), nullptr);
        EXPECT_TRUE (log.contains ("Assertion"));
    }

    SourceEffect effect;
    source.setPlugIn (effect.effect, 3, true);
    auto state = source.getSlotState (3);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getInt ("slotnumber"), 3);
    EXPECT_TRUE (state->getBool ("bypass_state"));
    // The default is the opposite of the expected value, so the key must really be stored.
    EXPECT_FALSE (state->getBool ("audition_mode", true));
    EXPECT_FALSE (state->hasKey ("midiLearn"));

    // Controller 130 lies above MIDI's 0 to 127 and must survive the round trip unchanged; the
    // last test uses the same number for a control of the sampler.
    auto parsed = juce::JSON::parse (R"([{"controller": 7, "parameter": 0}, {"controller": 130, "parameter": 1}])");
    source.restoreMidiLearn (parsed, 3);
    state = source.getSlotState (3);
    const auto text = state->getString ("midiLearn");
    EXPECT_TRUE (text.contains ("\n")) << "multi-line JSON";
    const auto back = juce::JSON::parse (text);
    ASSERT_EQ (back.size(), 2);
    EXPECT_EQ ((int) back[1]["controller"], 130);
    EXPECT_EQ ((int) back[1]["parameter"], 1);
    EXPECT_EQ (source.copyRackState()->count(), 1);

    source.removePlugIn (3);   // its mappings go with it
    // The mappings live in the shared QLMidiLearn and not in the source, so a row left behind
    // would still point to this instance after it is gone.
    EXPECT_TRUE (QLMidiLearn::getInstance()->saveMappings (effect.instance).isVoid());
    EXPECT_EQ (source.getSlotState (3), nullptr);
}

TEST (QLVSTSource, PlayHeadCountsProcessedSamplesInQuarterNotesAtTheReportedTempo)
{
    auto head = DSPPlayHead::getShared();
    // The play head is shared, so earlier tests may have moved it. Setting the rate to zero brings
    // it back to sample 0, not playing, with the tempo still at 120.
    head->setSampleRate (0.0);
    auto before = head->getPosition();
    ASSERT_TRUE (before.hasValue());
    EXPECT_FALSE (before->getIsPlaying());
    EXPECT_EQ (*before->getBpm(), 120.0);
    EXPECT_EQ (*before->getTimeInSamples(), 0);

    QLRampTestSource input;
    QLVSTSource source (&input, true);
    source.prepareToPlay (480, 48000.0);
    // 100 blocks of 480 samples make 48000, one second at this rate. At 120 beats a minute that is
    // two quarter notes, the position expected below.
    for (int block = 0; block < 100; ++block)
        pull (source, 2, 480);

    const auto info = head->getPosition();
    EXPECT_EQ (*info->getTimeInSamples(), 48000);
    EXPECT_DOUBLE_EQ (*info->getTimeInSeconds(), 1.0);
    EXPECT_TRUE (info->getIsPlaying());
    EXPECT_EQ (*info->getBpm(), 120.0);
    EXPECT_EQ (info->getTimeSignature()->numerator, 4);
    EXPECT_EQ (info->getTimeSignature()->denominator, 4);
    EXPECT_DOUBLE_EQ (*info->getPpqPosition(), 2.0);
}

TEST (QLVSTSource, SlotNumbersAboveTwentyThreeAndFilledSlotsAreAsserted)
{
    QLVSTSource source (nullptr, true);
    SourceEffect first, second;
    qltest::LogCapture log;
    source.setPlugIn (first.effect, 24, false);
    source.setBypass (24, true);
    source.removePlugIn (30);
    // Three calls with a slot number out of range must log one assertion each, so the lines are
    // counted and not merely searched.
    int assertions = 0;
    for (auto& line : log.lines())
        assertions += line.contains ("Assertion") ? 1 : 0;
    EXPECT_EQ (assertions, 3);
    EXPECT_FALSE (source.hasActivePlugIn());

    source.setPlugIn (first.effect, 0, false);
    // Drops the three earlier assertions, which would otherwise satisfy the next check.
    log.clear();
    source.setPlugIn (second.effect, 0, false);
    EXPECT_TRUE (log.contains ("Assertion"));
    // The assertion on a filled slot is only a report: the new effect still replaces the old one.
    EXPECT_EQ (source.getPlugIn (0), second.effect);
}

TEST (QLVSTSource, MovingAPlugInMovesItsEffectAndBypassFlag)
{
    QLVSTSource source (nullptr, true);
    SourceEffect moved, replaced;
    source.setPlugIn (moved.effect, 2, true);
    source.setPlugIn (replaced.effect, 5, false);
    // The test's own handle holds a reference too, so the count is compared with its value before
    // the move and not with a fixed number.
    const int before = replaced.effect->getReferenceCount();

    source.movePlugIn (2, 5);
    EXPECT_EQ (source.getPlugIn (5), moved.effect);
    EXPECT_TRUE (source.isBypassed (5));
    EXPECT_EQ (source.getPlugIn (2), nullptr);
    EXPECT_FALSE (source.isBypassed (2));
    EXPECT_EQ (replaced.effect->getReferenceCount(), before - 1) << "what the target held is released";
}

TEST (QLVSTSource, ANewPlugInIsPreparedAtTheSourcesRateAndBlockSize)
{
    QLVSTSource source (nullptr, true);
    source.prepareToPlay (256, 44100.7);
    SourceEffect effect;
    source.setPlugIn (effect.effect, 0, false);
    // The fraction of the rate is dropped and not rounded: 44100.7 becomes 44100, where rounding
    // would give 44101.
    EXPECT_EQ (effect.instance->preparedRate, 44100.0);
    EXPECT_EQ (effect.effect->blockSize, 256);
}

TEST (QLVSTSource, ABusyLockSilencesTheAuditionBlockButATransferWaitsForIt)
{
    /** Holds the source's lock inside its prepare (setPlugIn) until released. */
    class QLBlockingTestPlugIn : public TestPlugInInstance
    {
    public:
        QLBlockingTestPlugIn() : TestPlugInInstance ("blocking", 2, 2) {}
        void prepareToPlay (double rate, int block) override
        {
            TestPlugInInstance::prepareToPlay (rate, block);
            // The exchange clears the flag as it reads it, so one prepare blocks and later ones
            // pass straight through.
            if (holdNextPrepare.exchange (false))
            {
                entered.signal();
                // The wait has a time limit, so a failed test cannot leave the holder thread here
                // for good.
                release.wait (qltest::waitMilliseconds);
            }
        }
        std::atomic<bool> holdNextPrepare { false };
        juce::WaitableEvent entered, release;
    };

    for (const bool isAudition : { true, false })
    {
        QLRampTestSource input;
        QLVSTSource source (&input, isAudition);
        source.prepareToPlay (64, 48000.0);
        auto instance = boost::make_shared<QLBlockingTestPlugIn>();
        QLVSTEffect::Ptr effect (new QLVSTEffect (instance));
        // Set only after the effect exists, because its construction prepares the instance as well
        // and would block this thread.
        instance->holdNextPrepare = true;

        std::thread holder ([&] { source.setPlugIn (effect, 0, false); });
        // Once this is signalled, the other thread is inside setPlugIn and holds the source's
        // lock.
        ASSERT_TRUE (instance->entered.wait (qltest::waitMilliseconds));
        const int pullsBefore = input.pulls;
        const auto positionBefore = *DSPPlayHead::getShared()->getPosition()->getTimeInSamples();

        juce::AudioBuffer<float> out (2, 64);
        out.clear();
        // A marker that neither the ramp nor a skipped write would turn into zero, so finding 0
        // shows that the source cleared the block itself.
        out.setSample (0, 5, 9.0f);
        std::atomic<bool> blockDone { false };
        // The flag is set after the call returns, so it tells whether the block is finished and
        // not whether it has begun.
        std::thread audio ([&] { source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 64)); blockDone = true; });

        if (isAudition)
        {
            EXPECT_TRUE (qltest::waitUntilHoldingMessages ([&] { return blockDone.load(); }));
            EXPECT_EQ (out.getSample (0, 5), 0.0f) << "the skipped block is silence";
            EXPECT_EQ (input.pulls, pullsBefore);
            // A skipped block must not advance the play head, and the input is not pulled for it
            // either.
            EXPECT_EQ (*DSPPlayHead::getShared()->getPosition()->getTimeInSamples(), positionBefore);
        }
        else
        {
            juce::Thread::sleep (50);   // a chance to finish early, which it must not take
            EXPECT_FALSE (blockDone.load()) << "a transfer waits for the lock";
        }
        // Lets setPlugIn finish and give up the lock, after which the waiting transfer can run.
        // Both threads are joined before pulls is read again, since it is a plain int.
        instance->release.signal();
        holder.join();
        audio.join();
        if (! isAudition)
            EXPECT_EQ (input.pulls, pullsBefore + 1);
    }
}

TEST (QLVSTSource, AnOverlongBlockIsProcessedInChunksWithinTheCallersBuffer)
{
    QLRampTestSource input;
    QLVSTSource source (&input, false);
    SourceEffect effect;
    source.setPlugIn (effect.effect, 0, false);
    source.prepareToPlay (64, 48000.0);

    const auto expected = ramp (2, 300);
    auto out = pull (source, 2, 300);
    // Also shows that the input was pulled once for all 300 samples: with a pull for each chunk
    // the ramp would restart at sample 128, giving 1.0 where 1.128 is expected before the gain.
    EXPECT_TRUE (sameChannel (out, expected, 1, 0.5f));
    EXPECT_EQ (effect.instance->blocks, 3);   // 128 + 128 + 44
    EXPECT_EQ (effect.instance->lastBlockSize, 44);
    EXPECT_EQ (effect.instance->lastPlayHead, DSPPlayHead::getShared().get()) << "every effect runs under the one play head";

    // A request running past the caller's buffer is cut at its end.
    qltest::LogCapture log;
    juce::AudioBuffer<float> small (2, 100);
    small.clear();
    // Asks for 100 samples from position 50 of a buffer of 100, so only 50 fit and the effect must
    // be given no more.
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&small, 50, 100));
    EXPECT_TRUE (log.contains ("Assertion"));
    EXPECT_EQ (effect.instance->lastBlockSize, 50);
    // Sample 99 is number 49 of the shortened block, so channel 1 holds 1.049 before the gain and
    // 0.5245 after it.
    EXPECT_FLOAT_EQ (small.getSample (1, 99), 0.5f * (1.0f + 49.0f / 1000.0f));
}

TEST (QLVSTSource, LoadingAChainTakesItsSlotsAndBypassFlags)
{
    QLVSTSource source (nullptr, true);
    SourceEffect old, loaded;
    source.setPlugIn (old.effect, 1, true);

    auto chain = std::make_shared<VSTPlugInSupport>();
    chain->setSlot (loaded.effect, 6, true);
    // The chain replaces the whole rack: slot 1, which it does not fill, loses both its effect and
    // its bypass flag.
    source.loadPlugInSupport (chain);
    EXPECT_EQ (source.getPlugIn (1), nullptr);
    EXPECT_FALSE (source.isBypassed (1));
    EXPECT_EQ (source.getPlugIn (6), loaded.effect);
    EXPECT_TRUE (source.isBypassed (6));

    // The count reaches the effect in slot 6 although that slot is bypassed.
    source.setInputChannelsAll (1);
    EXPECT_EQ (loaded.instance->getBus (true, 0)->getNumberOfChannels(), 1);
}

TEST (QLVSTSource, TheVST3TestPlugInInASlotIsDrivenByTheSamplerStreamAndByALearnedController)
{
    auto effect = testPlugInEffect();
    ASSERT_NE (effect, nullptr);
    auto* instance = effect->getInstance();
    auto learn = QLMidiLearn::getInstance();
    learn->startLiveInput();

    QLRampTestSource input;
    QLVSTSource source (&input, true);
    source.setPlugIn (effect, 4, false);
    source.prepareToPlay (512, 48000.0);
    const auto expected = ramp (2, 512);
    // Checks that the audio passes unchanged first, so the silence after the controller arrives
    // can be put down to Gain.
    ASSERT_TRUE (sameChannel (pull (source, 2, 512), expected, 1));

    // Sampler control 2 (control change 3 of the sampler's stream) drives Gain, restored as the
    // slot's state restores it; the rack's block drains the stream before it runs the slot.
    source.restoreMidiLearn (juce::JSON::parse (R"([{"controller": 130, "parameter": 0}])"), 4);
    juce::MidiBuffer block;
    // The value 0 sets Gain to its lowest. The input keeps writing 1.0 and more into channel 1, so
    // a silent block cannot come from the ramp.
    block.addEvent (juce::MidiMessage::controllerEvent (2, 3, 0), 0);
    learn->queueSamplerMidi (block);
    EXPECT_TRUE (pull (source, 2, 512).getMagnitude (0, 512) == 0.0f) << "Gain 0 silences the slot";
    EXPECT_EQ (instance->getParameters()[0]->getValue(), 0.0f);

    // Learning: a touch of Tone, then controller 7 of the live input binds and sets it at once.
    qltest::LogCapture log;
    learn->setLearning (true);
    learn->parameterTouched (instance, 1);
    learn->queueLiveMessage (juce::MidiMessage::controllerEvent (1, 7, 127));
    // The live message is handled later, so the test waits for learning to switch itself off,
    // which happens once the controller is bound.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! learn->isLearning(); }));
    // The controller's top value of 127 becomes the parameter's 1.0, up from the default of 0.5.
    EXPECT_FLOAT_EQ (instance->getParameters()[1]->getValue(), 1.0f);
    EXPECT_TRUE (log.contains ("Mapping Cache:2"));

    // The listing names the plug-in and its parameters as it reports them; the slot's state
    // keeps both rows.
    const auto tree = learn->getMappingTree();
    // The rows keep the order in which they were added: the restored one for Gain, then the
    // learned one for Tone.
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0)["plug"].toString(), "QLTestPlugIn");
    EXPECT_EQ (tree.getChild (0)["name"].toString(), "Gain");
    // The tree carries the instance's address as an integer, so the comparison converts the
    // pointer the same way.
    EXPECT_EQ ((juce::int64) tree.getChild (0)["ptr"], (juce::int64) (juce::pointer_sized_int) instance);
    EXPECT_EQ ((int) tree.getChild (1)["cc"], 7);
    EXPECT_EQ (tree.getChild (1)["name"].toString(), "Tone");
    const auto saved = juce::JSON::parse (source.getSlotState (4)->getString ("midiLearn"));
    ASSERT_EQ (saved.size(), 2);
    EXPECT_EQ ((int) saved[1]["controller"], 7);
    EXPECT_EQ ((int) saved[1]["parameter"], 1);

    // Removing the effect must clear the restored and the learned row alike, which leaves the
    // shared map empty for whatever runs next.
    source.removePlugIn (4);
    EXPECT_TRUE (learn->saveMappings (instance).isVoid());
    EXPECT_EQ (learn->getNumMappings(), 0);
}
