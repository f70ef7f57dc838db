/*
 * Tests the slot chain QLPlugInSupport and the rack source QLVSTSource with small processor
 * doubles passed by address. The double's whole state is its gain, which makes it easy to see
 * whether a state was carried from one instance to another. Its counters and public fields let the
 * tests check what the chain did to each processor.
 */
#include "QLTestSupport.h"

#include "foundation/audio/QLPlainAudioProcessor.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/services/QLPlugInSupport.h"
#include "rack/services/QLVSTSource.h"

namespace
{
/** A plug-in double with stereo or wider buses, a latency, a bypass parameter and a state that
    names its gain. */
class QLChainTestPlugIn : public QLPlainAudioProcessor
{
public:
    explicit QLChainTestPlugIn (int channels = 2, int latency = 0)
        : QLPlainAudioProcessor (BusesProperties().withInput ("in", juce::AudioChannelSet::canonicalChannelSet (channels))
                                                  .withOutput ("out", juce::AudioChannelSet::canonicalChannelSet (channels)))
    {
        setLatencySamples (latency);
        // The processor owns the parameter once it is added; the bypass field only points to it
        // and must not be deleted.
        addParameter (bypass = new juce::AudioParameterBool ("bypass", "Bypass", false));
    }

    const juce::String getName() const override  { return "chain"; }
    void prepareToPlay (double, int) override  { ++prepared; }
    void releaseResources() override  { ++released; }
    // Accepting any layout lets setInputChannelsAll change the input bus alone, giving 6 in and 2
    // out from a stereo double.
    bool isBusesLayoutSupported (const BusesLayout&) const override  { return true; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override  { buffer.applyGain (gain); }
    // Through this a chain can find out that the effect bypasses itself, apart from the bypass
    // flag of its slot.
    juce::AudioProcessorParameter* getBypassParameter() const override  { return bypass; }
    // The state is the raw bytes of the float, hence the size of sizeof (float) checked after
    // decoding.
    void getStateInformation (juce::MemoryBlock& data) override  { data.append (&gain, sizeof (gain)); }
    void setStateInformation (const void* data, int size) override
    {
        // A state of another size leaves the gain as it was.
        if (size == (int) sizeof (gain))
            std::memcpy (&gain, data, sizeof (gain));
    }

    float gain = 0.5f;
    int prepared = 0, released = 0;
    juce::AudioParameterBool* bypass = nullptr;
};
}

TEST (QLPlugInSupport, ActiveSlotsIgnoreBypassedSlotsAndEffectsThatBypassThemselves)
{
    QLPlugInSupport chain;
    EXPECT_TRUE (chain.isEmpty());
    EXPECT_FALSE (chain.hasActivePlugIn (true));
    EXPECT_EQ (chain.getMaxEffectValue(), 0);

    QLChainTestPlugIn stereo (2), six (6);
    chain.setPlugIn (3, &stereo, false);
    chain.setPlugIn (23, &six, true);
    chain.setPlugIn (24, &six, false);   // not a slot: ignored
    EXPECT_FALSE (chain.isEmpty());
    EXPECT_TRUE (chain.hasActivePlugIn (true));
    EXPECT_EQ (chain.getMaxEffectValue(), 2);   // the six-channel one is bypassed
    EXPECT_EQ (chain.getPlugIns(), std::vector<juce::AudioProcessor*> { &stereo });

    *stereo.bypass = true;
    // Slot 3 is not bypassed in the chain, but its own parameter now says so. With true that
    // parameter is respected; with false the slot flag alone decides, so slot 3 counts again.
    EXPECT_FALSE (chain.hasActivePlugIn (true));
    EXPECT_TRUE (chain.hasActivePlugIn (false));

    chain.setBypass (23, false);
    EXPECT_EQ (chain.getMaxEffectValue(), 6);

    chain.setNonRealtimeAll (true);
    EXPECT_TRUE (stereo.isNonRealtime());
    EXPECT_TRUE (six.isNonRealtime());
    // Slot 3 still bypasses itself here and is released all the same, once like the other.
    chain.releaseAll();
    EXPECT_EQ (stereo.released, 1);
    EXPECT_EQ (six.released, 1);
}

TEST (QLPlugInSupport, StateTreeAndArrayDescribeEveryFilledSlot)
{
    QLChainTestPlugIn first, second;
    second.gain = 0.25f;
    QLPlugInSupport chain;
    chain.setPlugIn (0, &first, false);
    chain.setPlugIn (5, &second, true);

    // Empty slots give no child, so child 1 is slot 5 and its number has to be read from
    // "position". A bypassed slot is described like the others.
    const auto dsp = chain.applySlotState();
    EXPECT_TRUE (dsp.hasType ("dsp"));
    ASSERT_EQ (dsp.getNumChildren(), 2);
    EXPECT_EQ ((int) dsp.getChild (1).getProperty ("position"), 5);
    EXPECT_TRUE ((bool) dsp.getChild (1).getProperty ("bypass"));
    EXPECT_FALSE ((bool) dsp.getChild (0).getProperty ("bypass"));
    juce::MemoryBlock state;
    // The tree carries the state as text in the Base64 form of juce::MemoryBlock, so it is decoded
    // with the same class.
    ASSERT_TRUE (state.fromBase64Encoding (dsp.getChild (1).getProperty ("state").toString()));
    EXPECT_EQ (state.getSize(), sizeof (float));

    const auto states = chain.getStateArray();
    ASSERT_NE (states, nullptr);
    ASSERT_EQ (states->count(), 2);
    const QLCFDictionary slot ((CFDictionaryRef) CFRetain (states->getValueAt (1)));
    EXPECT_EQ (slot.getInt ("slotnumber"), 5);
    EXPECT_TRUE (slot.getBool ("bypass_state"));
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ (slot.getInt ("audition_mode", -1), 0);
}

TEST (QLPlugInSupport, InstancesFromStateAreOwnCopiesOrTheOriginalsWithoutAnInstantiator)
{
    QLChainTestPlugIn original;
    original.gain = 0.125f;
    QLPlugInSupport given;
    given.setPlugIn (2, &original, true);

    // Without hosting the new chain borrows the given processors.
    QLPlugInSupport borrowed;
    bool done = false;
    // The callback has run by the time this returns, so done can be checked without waiting. The
    // slot number and its bypass flag are kept, and bypassed slots are taken along.
    given.instantiateFromState (borrowed, [&] { done = true; });
    EXPECT_TRUE (done);
    EXPECT_EQ (borrowed.getPlugIn (2), &original);
    EXPECT_TRUE (borrowed.isBypassed (2));

    // New instances start with a gain of 0.5, so the 0.125 found in the copy can only have come
    // from the original's state.
    QLPlugInSupport::setInstantiator ([] (juce::AudioProcessor&) { return std::make_unique<QLChainTestPlugIn>(); });
    QLPlugInSupport copied;
    done = false;
    given.instantiateFromState (copied, [&] { done = true; });
    // The instantiator is static and thus shared by all chains. It is cleared before the checks,
    // so a failing ASSERT cannot leave it set for later tests.
    QLPlugInSupport::setInstantiator ({});

    EXPECT_TRUE (done);
    auto* copy = dynamic_cast<QLChainTestPlugIn*> (copied.getPlugIn (2));
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy, &original);
    EXPECT_EQ (copy->gain, 0.125f);   // the state went across
    EXPECT_TRUE (copied.isBypassed (2));
    copy->gain = 1.0f;
    EXPECT_EQ (original.gain, 0.125f);
}

TEST (QLVSTSource, TotalLatencyCountsActiveSlotsAndInputChannelsFollowTheChain)
{
    QLVSTSource rack (nullptr);
    QLChainTestPlugIn late (2, 1000), later (2, 24), monoOnly (2, 7);
    // The processor comes first and the slot second here, the other way round from
    // QLPlugInSupport::setPlugIn.
    rack.setPlugIn (&late, 0, false);
    rack.setPlugIn (&later, 4, false);
    rack.setPlugIn (&monoOnly, 9, true);
    // 1000 + 24 = 1024; the 7 samples of the bypassed slot 9 are left out. Bypassing slot 4 then
    // takes its 24 away as well.
    EXPECT_EQ (rack.getTotalLatencySamples(), 1024);
    rack.setBypass (4, true);
    EXPECT_EQ (rack.getTotalLatencySamples(), 1000);

    rack.setInputChannelsAll (6);
    EXPECT_EQ (late.getTotalNumInputChannels(), 6);
    EXPECT_EQ (late.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (monoOnly.getTotalNumInputChannels(), 6);   // bypassed slots are filled slots too
}
