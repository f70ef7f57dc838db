/*
 * Runs the wrapper around a fake sampler and a fake recorder that count their calls and keep their
 * arguments. In a normal block the sampler fills the buffer, the recorder then works on that same
 * buffer and receives the stems, and the controllers are queued for MIDI learn. A running
 * conversion bypasses all of this, and long loud output is silenced by the speaker protection. The
 * conversion counter and the MIDI learn instance outlive a single test, so both are restored at
 * the end.
 */
#include "../../SamplerTestSupport.h"

#include "foundation/audio/QLPlainAudioProcessor.h"
#include "sampler/engine/midi/QLMidiLearn.h"
#include "sampler/engine/output/QLSamplerRecorder.h"
#include "sampler/engine/output/QLSamplerWrapperAudioProcessor.h"

#include <atomic>

namespace
{
/** A sampler that fills every block with a constant and keeps the MIDI it was given. */
class ConstantSampler : public QLPlainAudioProcessor
{
public:
    const juce::String getName() const override  { return "constant"; }
    void prepareToPlay (double rate, int block) override  { prepared = { rate, block }; }
    void releaseResources() override  { ++released; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Overwrites the buffer, so tests can process the same block repeatedly without clearing
        // it and without the level building up.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, buffer.getNumSamples());
        ++blocks;
    }
    float level = 0.5f;
    int blocks = 0, released = 0;
    std::pair<double, int> prepared { 0.0, 0 };
};

// Stands in for the recorder by scaling the buffer it is handed, which makes its place after the
// sampler visible in the output. trigger() disarms it, as waiting turns false.
class FakeRecorder : public QLSamplerRecorder
{
public:
    // The arguments come in the opposite order to the sampler's, but are stored as rate then
    // block, so both fakes compare with the same pair.
    void prepareToPlay (int block, double rate) override  { prepared = { rate, block }; }
    void releaseResources() override  { ++released; }
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        ++pulled;
        lastStart = info.startSample;
        lastLength = info.numSamples;
        info.buffer->applyGain (gain);
    }
    bool isWaitingForTrigger() const override  { return waiting; }
    void trigger() override  { waiting = false; ++triggers; }
    bool writeStems (const juce::AudioBuffer<float>& stems, int n) override
    {
        stemChannels = stems.getNumChannels();
        stemSamples = n;
        return true;
    }
    bool waiting = false;
    int triggers = 0, pulled = 0, released = 0, lastStart = -1, lastLength = 0, stemChannels = 0, stemSamples = 0;
    float gain = 1.0f;
    std::pair<double, int> prepared { 0.0, 0 };
};

// Lives outside the fixture so that the counter lambda can read it without a capture.
std::atomic<int> fakeConversions { 0 };

struct WrapperFixture : ::testing::Test
{
    // The wrapper is given pointers to the sampler and the recorder, so these are declared first:
    // members are destroyed in reverse order, and the wrapper goes before what it points to.
    ConstantSampler sampler;
    FakeRecorder recorder;
    QLSamplerWrapperAudioProcessor wrapper { &sampler, &recorder, &recorder };
    juce::AudioBuffer<float> block { 2, 512 }, stems { 16, 512 };
    juce::MidiBuffer midi;

    WrapperFixture()
    {
        QLSamplerWrapperAudioProcessor::setConversionCounter ([] { return fakeConversions.load(); });
        // The stems are handed over through a callback, here the 16-channel buffer of the fixture.
        wrapper.stemsBuffer = [this] { return &stems; };
        wrapper.prepareToPlay (48000.0, 512);
    }
    ~WrapperFixture() override
    {
        // The counter is set on the class, not on one wrapper, so it has to be taken out again or
        // it would reach into later tests.
        QLSamplerWrapperAudioProcessor::setConversionCounter (nullptr);
        fakeConversions = 0;
    }
};

TEST_F (WrapperFixture, ABareProcessorNamedSamplerWrapperThatPreparesTheSamplerAndTheRecorder)
{
    EXPECT_EQ (wrapper.getName(), "SamplerWrapper");
    EXPECT_TRUE (wrapper.acceptsMidi());
    EXPECT_FALSE (wrapper.producesMidi());
    EXPECT_EQ (wrapper.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (wrapper.createEditor(), nullptr);
    EXPECT_EQ (wrapper.getNumPrograms(), 0);
    EXPECT_EQ (sampler.prepared, (std::pair<double, int> { 48000.0, 512 }));
    EXPECT_EQ (recorder.prepared, (std::pair<double, int> { 48000.0, 512 }));
    wrapper.releaseResources();
    EXPECT_EQ (sampler.released, 1);
    EXPECT_EQ (recorder.released, 1);
}

TEST_F (WrapperFixture, EachBlockIsTheSamplersFinishedByTheRecorderWithItsStems)
{
    recorder.gain = 0.5f;
    wrapper.processBlock (block, midi);
    EXPECT_EQ (sampler.blocks, 1);
    EXPECT_EQ (recorder.pulled, 1);
    EXPECT_EQ (recorder.lastStart, 0);
    EXPECT_EQ (recorder.lastLength, 512);
    // Sampler level 0.5 times recorder gain 0.5: the recorder worked on what the sampler had
    // already written.
    EXPECT_FLOAT_EQ (block.getSample (1, 100), 0.25f);
    EXPECT_EQ (recorder.stemChannels, 16);
    EXPECT_EQ (recorder.stemSamples, 512);
}

TEST_F (WrapperFixture, WhileAConversionRunsTheBlockAndItsMidiPassUntouched)
{
    block.clear();
    block.setSample (0, 3, 0.125f);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Armed, with a real note-on in the block, so a trigger would show up if the conversion were
    // checked too late.
    recorder.waiting = true;
    fakeConversions = 1;
    wrapper.processBlock (block, midi);
    EXPECT_EQ (sampler.blocks, 0);
    EXPECT_EQ (recorder.pulled, 0);
    EXPECT_EQ (recorder.triggers, 0);
    // The sampler would have filled the channel with 0.5; the lone 0.125 with 0 beside it shows
    // that nothing wrote to the block.
    EXPECT_EQ (block.getSample (0, 3), 0.125f);
    EXPECT_EQ (block.getSample (0, 4), 0.0f);
    EXPECT_EQ (midi.getNumEvents(), 1);

    fakeConversions = 0;
    wrapper.processBlock (block, midi);
    EXPECT_EQ (sampler.blocks, 1);
}

TEST_F (WrapperFixture, AnArmedRecordingStartsAtTheFirstNoteOnAboveVelocityZero)
{
    recorder.waiting = true;
    // In MIDI a note-on with velocity 0 means note-off, so neither it nor the controller may start
    // the recording.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 3), 1);
    wrapper.processBlock (block, midi);
    EXPECT_EQ (recorder.triggers, 0);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 6);
    wrapper.processBlock (block, midi);
    // Two notes in one block still give one trigger.
    EXPECT_EQ (recorder.triggers, 1);
}

TEST_F (WrapperFixture, LoudOutputIsSilencedAfter500BlocksUntil101QuietOnesAndPrepareResetsIt)
{
    qltest::LogCapture log;
    sampler.level = 20.0f;
    for (int i = 0; i < 499; ++i)
        wrapper.processBlock (block, midi);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 20.0f);
    wrapper.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (log.contains ("Speaker Protection Used"));

    sampler.level = 0.0f;
    for (int i = 0; i < 101; ++i)
        wrapper.processBlock (block, midi);
    EXPECT_TRUE (log.contains ("unmuting speaker protection"));
    sampler.level = 0.5f;
    wrapper.processBlock (block, midi);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.5f);

    // After one protection the countdown stands at 101, not 500, so 101 loud blocks engage it
    // again. prepareToPlay below puts it back to 500 and drops the engaged state.
    sampler.level = 20.0f;
    for (int i = 0; i < 101; ++i)
        wrapper.processBlock (block, midi);
    EXPECT_TRUE (wrapper.getSpeakerProtection().engaged);
    wrapper.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (wrapper.getSpeakerProtection().engaged);
    EXPECT_EQ (wrapper.getSpeakerProtection().countdown, 500);
}

/** A processor with one parameter that MIDI learn drives. */
class LearnTarget : public QLPlainAudioProcessor
{
public:
    // The processor takes ownership of the parameter. Its range is 0 to 1, starting at 0, so any
    // movement comes from MIDI learn.
    LearnTarget()  { addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p", 1), "P", 0.0f, 1.0f, 0.0f)); }
    const juce::String getName() const override  { return "target"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

TEST_F (WrapperFixture, TheBlocksControllersReachMidiLearnAndABlockWithoutMidiQueuesNothing)
{
    auto learn = QLMidiLearn::getInstance();
    LearnTarget target;
    learn->assignControl (&target, 0, 0);   // sampler control 0: control change 1 of the stream

    wrapper.processBlock (block, midi);     // no MIDI
    // processBlock only queues the controllers; the parameter moves when the queue is processed
    // here.
    learn->processSamplerQueue();
    EXPECT_EQ (target.getParameters()[0]->getValue(), 0.0f);

    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    wrapper.processBlock (block, midi);
    learn->processSamplerQueue();
    // The full controller value 127 becomes the normalised value 1.
    EXPECT_EQ (target.getParameters()[0]->getValue(), 1.0f);
    // target is a local whose address was given to the shared instance, so the assignment is
    // removed before target goes out of scope.
    learn->removeProcessor (&target);
}
}
