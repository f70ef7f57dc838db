/*
 * Wraps plug-in instances in QLVSTEffect and checks what construction, layout changes, preparing,
 * processing and state saving do to them. Instances come from two places: real bundles loaded
 * through racktest, and TestPlugInInstance objects whose counters show which calls reached the
 * plug-in. Layout changes on a VST 3 effect follow the order unprepare, setChannelCounts or
 * setInputLayout, then prepare. Slot state is read back as nested dictionaries and arrays through
 * the two helpers below. Several tests capture the log, because a refused layout is reported there
 * and not by a return value.
 */
#include "RackTestPlugIns.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/hosting/QLVSTEffect.h"

#include <dlfcn.h>

using racktest::TestPlugInInstance;

namespace
{
// The shared pointer takes ownership. The tests keep the raw pointer beside it to read counters,
// which is valid only while an effect or another shared pointer still holds the instance.
boost::shared_ptr<juce::AudioPluginInstance> shareTestInstance (TestPlugInInstance* instance)
{
    return boost::shared_ptr<juce::AudioPluginInstance> (instance);
}

// The value belongs to the outer dictionary, so it is retained before the wrapper takes it over;
// otherwise one reference would be released twice. CFRetain must not be given null, so a missing
// key passes null on and yields an empty wrapper.
QLCFDictionary nestedDictionary (const QLCFDictionary& outer, const juce::String& key)
{
    auto value = outer.getValue (key);
    return QLCFDictionary (value != nullptr ? (CFDictionaryRef) CFRetain (value) : nullptr);
}

// No retain here, unlike nestedDictionary: the two wrappers are given their values in different
// ways, so one helper is no pattern for the other.
QLCFArray nestedArray (const QLCFDictionary& outer, const juce::String& key)
{
    return QLCFArray ((CFArrayRef) outer.getValue (key));
}
}

TEST (QLVSTEffect, WithoutAnInstanceEverythingIsEmpty)
{
    // The braces make a null instance pointer, and each getter below must answer with an empty
    // value or zero instead of following it.
    QLVSTEffect::Ptr effect (new QLVSTEffect ({}));
    EXPECT_EQ (effect->getStateDictionary()->count(), 0);
    EXPECT_EQ (effect->getPluginDescription().getNumProperties(), 0);
    EXPECT_EQ (effect->getInputChannelCount(), 0);
    EXPECT_EQ (effect->getMaxChannelCount(), 0);
    EXPECT_TRUE (effect->getInputChannelNames().isEmpty());
    EXPECT_EQ (effect->getImageIdentifier(), "");
    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();
    juce::MidiBuffer midi;
    effect->process (buffer, midi, nullptr);   // nothing to run
}

TEST (QLVSTEffect, FixedCountProductIsSetForEightChannelsWithoutPreparing)
{
    qltest::LogCapture log;
    auto instance = racktest::loadPlugInFile (racktest::anymixBundle());
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getName(), "anymix Pro");
    QLVSTEffect::Ptr effect (new QLVSTEffect (instance));

    EXPECT_EQ (effect->getFormatName(), "VST3");
    // The reported maximum and the bus differ on the input side: the effect answers 2 while the
    // plug-in's bus is set to 8.
    EXPECT_EQ (effect->getMaxInputChannels(), 2);
    EXPECT_EQ (effect->getMaxOutputChannels(), 8);
    EXPECT_EQ (instance->getBus (true, 0)->getNumberOfChannels(), 8);
    EXPECT_EQ (instance->getBus (false, 0)->getNumberOfChannels(), 8);
    // The layout maps are filled by the search over channel counts, which this product does not go
    // through, so they stay empty.
    EXPECT_TRUE (effect->getInputLayouts().empty());
    EXPECT_TRUE (effect->getOutputLayouts().empty());
    EXPECT_TRUE (log.contains ("Plugin Reported Input Channels:2 Output Channels:2"));
    EXPECT_FALSE (log.contains ("Latency:")) << "construction ends before the layout search";

    // Zero stands for the maximum on each side, so the maxima of 2 and 8 checked above become
    // stereo in and 7.1 out.
    effect->setChannelCounts (0, 0);   // the maxima, through JUCE's named layouts
    EXPECT_EQ (instance->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::create7point1());
    EXPECT_EQ (effect->getOutputChannelNames().joinIntoString (" "), juce::AudioChannelSet::create7point1().getSpeakerArrangementAsString());

    // Only an instance that counts its calls can show that nothing prepared it.
    auto* counting = new TestPlugInInstance ("anymix Pro", 8, 8);
    // This instance shares the product's name and not its code. A TestPlugInInstance named "wide"
    // is prepared once by construction in a later test, while this one must stay at zero.
    QLVSTEffect::Ptr countedEffect (new QLVSTEffect (shareTestInstance (counting)));
    EXPECT_EQ (counting->prepared, 0);
}

TEST (QLVSTEffect, TheVST3TestPlugInOffersEveryCountItsBusesAccept)
{
    qltest::LogCapture log;
    auto instance = racktest::loadPlugInFile (racktest::testPlugInBundle());
    ASSERT_NE (instance, nullptr);
    QLVSTEffect::Ptr effect (new QLVSTEffect (instance));

    EXPECT_EQ (effect->getMaxInputChannels(), 8);
    EXPECT_EQ (effect->getMaxOutputChannels(), 8);
    // The layouts are looked up by channel count and not by position: at (6) is 5.1, which has six
    // speakers, and at (2) is stereo. Eight entries therefore cover the counts up to the maximum
    // of 8.
    ASSERT_EQ (effect->getInputLayouts().size(), 8u);
    EXPECT_EQ (effect->getInputLayouts().at (6), juce::AudioChannelSet::create5point1().getSpeakerArrangementAsString());
    EXPECT_EQ (effect->getOutputLayouts().at (2), juce::AudioChannelSet::stereo().getSpeakerArrangementAsString());
    EXPECT_TRUE (log.contains ("Max - Input Channels:8 output Channels:8"));
    // JUCE's VST 3 host learns the latency when it prepares, after the search has logged it.
    EXPECT_EQ (effect->getLatencySamples(), 64);

    // A VST 3 plug-in's names come from its layout text.
    EXPECT_EQ (effect->getInputChannelCount(), 8);
    // Construction leaves the effect at its maximum of eight channels, hence the 7.1 names before
    // any count has been chosen.
    EXPECT_EQ (effect->getInputChannelNames().joinIntoString (" "), juce::AudioChannelSet::create7point1().getSpeakerArrangementAsString());

    // A prepared VST 3 instance takes any layout on the host's side only: layouts change between
    // unprepare and prepare, as every owner of an effect changes them.
    effect->unprepare();
    effect->setChannelCounts (2, 2);
    effect->prepare();
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, (float) i / 512.0f);
    // Both channels carry the same ramp, so sample 300 is 300 / 512 = 0.5859375 in each, a value
    // that a float holds exactly and EXPECT_EQ can compare.
    buffer.copyFrom (1, 0, buffer, 0, 0, 512);
    // Processing works in place, so the input is copied before the call overwrites it.
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    effect->process (buffer, midi, nullptr);
    EXPECT_EQ (buffer.getSample (1, 300), input.getSample (1, 300)) << "passed through at the default gain";
}

TEST (QLVSTEffect, ConstructionFindsEveryAcceptedCountAndPreparesAtTheCreationRate)
{
    auto* instance = new TestPlugInInstance ("wide", 6, 4);
    QLVSTEffect::Ptr effect (new QLVSTEffect (shareTestInstance (instance)));
    EXPECT_EQ (effect->getMaxInputChannels(), 6);
    EXPECT_EQ (effect->getMaxOutputChannels(), 4);
    // One layout for each input count from 1 to 6, as this instance accepts them all.
    EXPECT_EQ (effect->getInputLayouts().size(), 6u);
    EXPECT_EQ (effect->getInputChannelCount(), 6);
    EXPECT_EQ (effect->getOutputChannelCount(), 4);
    EXPECT_EQ (instance->prepared, 1);
    EXPECT_EQ (instance->preparedRate, 48000.0);

    // Setting the field alone changes nothing in the plug-in; the new rate reaches it with the
    // next prepare, which is why preparedRate is read again only after that call.
    effect->sampleRate = 44100.0;
    effect->unprepare();
    juce::AudioBuffer<float> buffer (6, 16);
    buffer.clear();
    juce::MidiBuffer midi;
    effect->process (buffer, midi, nullptr);
    // The block counter is needed here: the buffer is silent, so its contents could not show
    // whether the instance ran.
    EXPECT_EQ (instance->blocks, 0) << "a suspended instance is not run";
    effect->prepare();
    EXPECT_EQ (instance->preparedRate, 44100.0);
    effect->process (buffer, midi, nullptr);
    EXPECT_EQ (instance->blocks, 1);
}

TEST (QLVSTEffect, RefusedLayoutsAndCountsAreLoggedAndLeaveTheConfiguredLayoutEmpty)
{
    qltest::LogCapture log;
    auto instance = racktest::loadPlugInFile (racktest::testPlugInBundle());
    ASSERT_NE (instance, nullptr);
    QLVSTEffect::Ptr effect (new QLVSTEffect (instance));
    effect->unprepare();   // a prepared VST 3 instance is not asked (see above)
    // Starts from a known stereo layout, so that the two channels found after the refusals below
    // are the ones set here.
    effect->setChannelCounts (2, 2);

    // Ten channels: more than the test plug-in's buses take.
    const juce::String tooWide ("L R C Lfe Ls Rs Lrs Rrs Lc Rc");
    effect->setInputLayout (tooWide);
    EXPECT_TRUE (log.contains ("Unable to set current channels:" + tooWide));
    // The refused text is not kept: the configured layout reads as empty, so it cannot be mistaken
    // for one in force.
    EXPECT_EQ (effect->getConfiguredInputLayout(), "");

    effect->setChannelCounts (12, 2);
    EXPECT_TRUE (log.contains ("Input Channel count not supported on this bus.12"));
    // A refused count leaves the bus as it was, at 2 and not cut down from 12 to the maximum of 8.
    EXPECT_EQ (instance->getBus (true, 0)->getNumberOfChannels(), 2);

    // An accepted layout also sets the channel count: one speaker name, so a bus of one channel.
    effect->setInputLayout ("C");
    EXPECT_EQ (effect->getConfiguredInputLayout(), "C");
    EXPECT_EQ (effect->getInputLayoutString(), "C");
    EXPECT_TRUE (log.contains ("Current Input Layout:C"));
    EXPECT_EQ (instance->getBus (true, 0)->getNumberOfChannels(), 1);
}

TEST (QLVSTEffect, SlotStateHoldsTheDescribedKeysAndParameters)
{
    auto instance = racktest::loadPlugInFile (racktest::testPlugInBundle());
    ASSERT_NE (instance, nullptr);
    QLVSTEffect::Ptr effect (new QLVSTEffect (instance));

    const auto state = effect->getStateDictionary();
    juce::StringArray keys = state->getAllKeys();
    // Sorting ignores case, which places ParamArray between outputChannelLayout and plugInPath.
    // The whole list is compared, so adding or dropping a key in the slot state fails here.
    keys.sort (true);
    EXPECT_EQ (keys.joinIntoString (","), "currentProgramNumber,inputChannelLayout,isMachO,isShell,outputChannelLayout,"
                                          "ParamArray,plugInPath,plug_data,ProductName,UniqueID,VendorName,vstRackVersion");
    EXPECT_EQ (state->getString ("vstRackVersion"), "v5");
    EXPECT_TRUE (state->getBool ("isMachO"));
    EXPECT_EQ (state->getString ("ProductName"), "QLTestPlugIn");
    EXPECT_EQ (state->getString ("VendorName"), "QLHQ Tests");
    // The default is true, so false can only come from a stored value and proves that the key is
    // there.
    EXPECT_FALSE (state->getBool ("isShell", true));
    EXPECT_FALSE (state->hasKey ("VSTChunk"));
    // JUCE's VST 3 id is a hash whose bytes are no text: one character per byte, never an assertion.
    const auto id = (juce::uint32) instance->getPluginDescription().uniqueId;
    // Counts the id's bytes from the most significant one down and stops at the first zero. With
    // 0x41420043 the bytes 0x41 and 0x42 are counted, the third is zero, and the expected length
    // is 2.
    int idCharacters = 0;
    while (idCharacters < 4 && ((id >> (24 - 8 * idCharacters)) & 0xff) != 0)
        ++idCharacters;
    EXPECT_EQ (state->getString ("UniqueID").length(), idCharacters);

    const auto plugData = nestedDictionary (*state, "plug_data");
    EXPECT_EQ (plugData.getString ("platform"), "pc");
    EXPECT_EQ (plugData.getString ("plugintype"), "VST3");
    EXPECT_EQ (plugData.getString ("name"), "QLTestPlugIn");
    EXPECT_TRUE (plugData.getString ("plugin_descriptor").startsWith ("<?xml"));
    EXPECT_TRUE (plugData.hasKey ("plugindata"));
    EXPECT_TRUE (plugData.hasKey ("plugin_ident"));

    const auto parameters = nestedArray (*state, "ParamArray");
    ASSERT_EQ (parameters.count(), 3);
    // The array owns its elements, so each is retained before a dictionary wrapper takes it over,
    // as in nestedDictionary.
    const QLCFDictionary tone ((CFDictionaryRef) CFRetain (parameters.getValueAt (1)));
    const QLCFDictionary bypass ((CFDictionaryRef) CFRetain (parameters.getValueAt (2)));
    EXPECT_EQ (bypass.getString ("ParamName"), "Bypass");
    EXPECT_EQ (tone.getString ("ParamName"), "Tone");
    EXPECT_FLOAT_EQ (tone.getFloat ("ParamValue"), 0.5f);
    EXPECT_TRUE (tone.hasKey ("ParamLabel"));
    EXPECT_TRUE (tone.hasKey ("ParamDisplay"));

    // A zero most significant byte gives an empty id; no parameters, no "ParamArray".
    auto* bare = new TestPlugInInstance ("bare", 2, 2);
    bare->uniqueId = 0x00414243;
    QLVSTEffect::Ptr bareEffect (new QLVSTEffect (shareTestInstance (bare)));
    const auto bareState = bareEffect->getStateDictionary();
    // A missing key would give "unset", so this tells an empty id from an absent one. The three
    // lower bytes are letters, yet the leading zero ends the text before them.
    EXPECT_EQ (bareState->getString ("UniqueID", "unset"), "");
    EXPECT_FALSE (bareState->hasKey ("ParamArray"));

    EXPECT_EQ (effect->getImageIdentifier(), instance->getPluginDescription().createIdentifierString());
    const auto description = effect->getPluginDescription();
    EXPECT_TRUE (description.hasProperty ("desc"));
    EXPECT_TRUE (description["data"].isBinaryData());
}

TEST (QLVSTEffect, SpeakerTextsNameTheVST2Codes)
{
    // The value is the code and its place gives the expected name, so 0 reads M, 4 reads LFE and
    // 11 reads Rss.
    const int known[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    EXPECT_EQ (QLVSTEffect::speakerArrangementText (known, 12), "M/L/R/C/LFE/Ls/Rs/Lc/Rc/S/Lss/Rss");
    const int unknown[] = { 1, 42, 2 };
    // An unknown code gives an empty name but keeps its separators, so the speakers after it do
    // not move up a place.
    EXPECT_EQ (QLVSTEffect::speakerArrangementText (unknown, 3), "L//R");
    // With a count of zero the null pointer must not be read.
    EXPECT_EQ (QLVSTEffect::speakerArrangementText (nullptr, 0), "");
}

TEST (QLVSTEffect, NineMonoSpeakersOfAVST2PlugInGetTheNamedSurroundForm)
{
    auto instance = racktest::loadPlugInFile (racktest::nineSpeakerFixture());
    ASSERT_NE (instance, nullptr);
    QLVSTEffect::Ptr effect (new QLVSTEffect (instance));
    EXPECT_EQ (effect->getFormatName(), "VST");
    effect->prepare();

    const auto named = juce::StringArray::fromTokens ("L R C LFE Ls Rs Lsr Rsr Lss Rss", " ", "");
    // The lists are compared in order, since a name's position says which channel it belongs to.
    EXPECT_EQ (effect->getInputChannelNames(), named);
    EXPECT_EQ (effect->getOutputChannelNames(), named);

    const auto state = effect->getStateDictionary();
    ASSERT_TRUE (state->hasKey ("VSTChunk"));
    const auto chunk = state->getData ("VSTChunk");
    ASSERT_NE (chunk, nullptr);
    EXPECT_EQ (chunk->toString(), "nine-speaker-bank");
    // A VST 2 id is four characters packed into an integer, so it comes back as readable text,
    // unlike the VST 3 hash above.
    EXPECT_EQ (state->getString ("UniqueID"), "QL9s");
    EXPECT_EQ (nestedDictionary (*state, "plug_data").getString ("plugintype"), "VST");
    EXPECT_EQ (nestedArray (*state, "ParamArray").count(), 1);

    const char bank[] = "another-bank";
    // The length is 12 bytes, without the terminating zero, so the text read back from the state
    // matches exactly.
    effect->setVSTChunk (bank, (int) std::strlen (bank));
    EXPECT_EQ (effect->getStateDictionary()->getData ("VSTChunk")->toString(), "another-bank");
}

TEST (QLVSTEffect, DebianVST2EffectRunsOverABuffer)
{
    const juce::File eq ("/usr/lib/vst/3BandEQ-vst.so");
    if (! eq.existsAsFile())
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    auto instance = racktest::loadPlugInFile (eq.getFullPathName());
    ASSERT_NE (instance, nullptr);
    QLVSTEffect::Ptr effect (new QLVSTEffect (instance));
    EXPECT_EQ (effect->getMaxInputChannels(), 2);
    EXPECT_EQ (effect->getMaxOutputChannels(), 2);
    effect->prepare();

    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, 0.25f * std::sin ((float) i * 0.05f));
    juce::MidiBuffer midi;
    effect->process (buffer, midi, nullptr);
    // Checks only that sound comes out, in at least one channel; the effect's own response is not
    // compared.
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (effect->getStateDictionary()->hasKey ("plug_data"));
}

// A VST 2 plug-in is switched off only while it is on (a release of an effect never prepared,
// or released already, is no call of the plug-in's), and switched off before it is closed.
TEST (QLVSTEffect, AVST2PlugInIsSwitchedOffOnlyWhileOnAndClosedOnlyWhenOff)
{
    // Held by the test too, so that the fixture's count outlives every instance.
    void* fixture = dlopen (racktest::nineSpeakerFixture().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    // Loading a library that is already open gives the same copy and adds to its reference count,
    // so the counter found here is the one that the loaded instances change.
    ASSERT_NE (fixture, nullptr) << dlerror();
    const auto* misuses = static_cast<const int*> (dlsym (fixture, "qlFixtureMisuses"));
    ASSERT_NE (misuses, nullptr);
    // The counter belongs to the process and may already have moved in earlier tests, so each
    // check compares with this value and not with zero.
    const int before = *misuses;

    {
        // The block ends the life of the effect and the instance, so the check after it also
        // covers how they are closed.
        auto instance = racktest::loadPlugInFile (racktest::nineSpeakerFixture());
        ASSERT_NE (instance, nullptr);
        QLVSTEffect::Ptr effect (new QLVSTEffect (instance));
        EXPECT_EQ (*misuses, before) << "construction released an instance never prepared";

        // Nothing has prepared the plug-in yet, so neither of these two calls may reach it.
        effect->unprepare();
        effect->unprepare();
        EXPECT_EQ (*misuses, before) << "a second release switched the plug-in off again";

        effect->prepare();
        // The effect is left prepared on purpose of the check that follows the block: its
        // destruction must switch the plug-in off before closing it.
        effect->prepare();
        EXPECT_EQ (*misuses, before);
    }
    EXPECT_EQ (*misuses, before) << "the plug-in was closed while on";

    // One its maker prepared is released before its layouts are chosen, and only once.
    {
        auto instance = racktest::loadPlugInFile (racktest::nineSpeakerFixture());
        ASSERT_NE (instance, nullptr);
        // Prepared directly on the instance, outside the effect, so the Handed::prepared argument
        // is what tells the constructor that a release is due. The unprepare after it must then
        // not release a second time.
        instance->prepareToPlay (48000.0, 512);
        QLVSTEffect::Ptr effect (new QLVSTEffect (instance, QLVSTEffect::Handed::prepared));
        effect->unprepare();
    }
    EXPECT_EQ (*misuses, before);
    // Comes last, as the counter's address may stop being valid once the library is closed.
    dlclose (fixture);
}
