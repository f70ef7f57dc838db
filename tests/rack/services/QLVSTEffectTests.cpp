/*
 * Tests QLVSTEffect, the wrapper around one plug-in instance: how it settles channel counts and
 * layouts on construction, when it prepares and runs the instance, and what it writes into its
 * state. In-process doubles with chosen channel limits show each step through their counters.
 * Plug-ins loaded from files cover VST 2, where the state also has a chunk and the speaker names
 * take another form.
 */
#include "RackTestPlugIns.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/services/QLVSTEffect.h"

using racktest::TestPlugInInstance;

namespace
{
// The shared pointer takes ownership, so the instance must come from new. Tests keep the raw
// pointer to read counters, which is valid only while the effect or another owner holds the
// instance.
boost::shared_ptr<juce::AudioPluginInstance> shareTestInstance (TestPlugInInstance* instance)
{
    return boost::shared_ptr<juce::AudioPluginInstance> (instance);
}

QLCFDictionary nestedDictionary (const QLCFDictionary& outer, const juce::String& key)
{
    auto value = outer.getValue (key);
    // CFRetain must not be given null, so a missing key is passed on as a null dictionary instead.
    return QLCFDictionary (value != nullptr ? (CFDictionaryRef) CFRetain (value) : nullptr);
}

QLCFArray nestedArray (const QLCFDictionary& outer, const juce::String& key)
{
    return QLCFArray ((CFArrayRef) outer.getValue (key));
}
}

TEST (QLVSTEffect, WithoutAnInstanceEverythingIsEmpty)
{
    // The empty braces make a null instance pointer. The effect still answers every call below,
    // and its state is an empty dictionary, not null.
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
    // The name selects the behaviour under test: "wide" below, also a double, gets its layouts
    // listed and is prepared, while this one has empty layout lists and no prepare call.
    auto* instance = new TestPlugInInstance ("anymix Pro", 8, 8);
    QLVSTEffect::Ptr effect (new QLVSTEffect (shareTestInstance (instance)));

    // The input maximum stays at the reported 2 although the input bus itself is set to 8; only
    // the output maximum follows the bus.
    EXPECT_EQ (effect->getMaxInputChannels(), 2);
    EXPECT_EQ (effect->getMaxOutputChannels(), 8);
    EXPECT_EQ (instance->getBus (true, 0)->getNumberOfChannels(), 8);
    EXPECT_EQ (instance->getBus (false, 0)->getNumberOfChannels(), 8);
    EXPECT_TRUE (effect->getInputLayouts().empty());
    EXPECT_TRUE (effect->getOutputLayouts().empty());
    EXPECT_EQ (instance->prepared, 0);
    EXPECT_TRUE (log.contains ("Plugin Reported Input Channels:2 Output Channels:2"));

    // A count of 0 asks for the maximum. That is 2 inputs and 8 outputs, so the input bus goes
    // from 8 channels to stereo and the output bus becomes 7.1.
    effect->setChannelCounts (0, 0);   // the maxima, through JUCE's named layouts
    EXPECT_EQ (instance->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::create7point1());
    EXPECT_EQ (effect->getOutputChannelNames().joinIntoString (" "), juce::AudioChannelSet::create7point1().getSpeakerArrangementAsString());
}

TEST (QLVSTEffect, ConstructionFindsEveryAcceptedCountAndPreparesAtTheCreationRate)
{
    auto* instance = new TestPlugInInstance ("wide", 6, 4);
    QLVSTEffect::Ptr effect (new QLVSTEffect (shareTestInstance (instance)));
    // The double starts in stereo but accepts 1 to 6 inputs and 1 to 4 outputs. Construction finds
    // these limits, leaves the buses at the highest counts and files the layouts by channel count,
    // so at (6) is 5.1.
    EXPECT_EQ (effect->getMaxInputChannels(), 6);
    EXPECT_EQ (effect->getMaxOutputChannels(), 4);
    EXPECT_EQ (effect->getInputLayouts().size(), 6u);
    EXPECT_EQ (effect->getInputLayouts().at (6), juce::AudioChannelSet::create5point1().getSpeakerArrangementAsString());
    EXPECT_EQ (effect->getInputChannelCount(), 6);
    EXPECT_EQ (effect->getOutputChannelCount(), 4);
    EXPECT_EQ (instance->prepared, 1);
    EXPECT_EQ (instance->preparedRate, 48000.0);

    // A VST 3 plug-in's names come from its layout text.
    EXPECT_EQ (effect->getInputChannelNames(), juce::StringArray::fromTokens ("L R C Lfe Ls Rs", " ", ""));

    // Setting the rate has no effect on the instance until the next prepare, which is why
    // preparedRate is checked only after that call.
    effect->sampleRate = 44100.0;
    effect->unprepare();
    // JUCE uses one buffer for input and output, so it needs the larger of the two counts, here 6
    // rather than 4.
    juce::AudioBuffer<float> buffer (6, 16);
    buffer.clear();
    juce::MidiBuffer midi;
    effect->process (buffer, midi, nullptr);
    EXPECT_EQ (instance->blocks, 0) << "a suspended instance is not run";
    effect->prepare();
    EXPECT_EQ (instance->preparedRate, 44100.0);
    effect->process (buffer, midi, nullptr);
    EXPECT_EQ (instance->blocks, 1);
}

TEST (QLVSTEffect, RefusedLayoutsAndCountsAreLoggedAndLeaveTheConfiguredLayoutEmpty)
{
    qltest::LogCapture log;
    auto* instance = new TestPlugInInstance ("narrow", 2, 2);
    QLVSTEffect::Ptr effect (new QLVSTEffect (shareTestInstance (instance)));

    // Three speakers exceed the limit of 2. The refusal shows in the log and as an empty
    // configured layout.
    effect->setInputLayout ("L R C");
    EXPECT_TRUE (log.contains ("Unable to set current channels:L R C"));
    EXPECT_EQ (effect->getConfiguredInputLayout(), "");

    effect->setChannelCounts (6, 2);
    EXPECT_TRUE (log.contains ("Input Channel count not supported on this bus.6"));
    // A refused count leaves the bus as it was, so the effect can still be used; the mono layout
    // "C" below is accepted.
    EXPECT_EQ (instance->getBus (true, 0)->getNumberOfChannels(), 2);

    effect->setInputLayout ("C");
    EXPECT_EQ (effect->getConfiguredInputLayout(), "C");
    EXPECT_EQ (effect->getInputLayoutString(), "C");
    EXPECT_TRUE (log.contains ("Current Input Layout:C"));
}

TEST (QLVSTEffect, SlotStateHoldsTheDescribedKeysAndParameters)
{
    auto* instance = new TestPlugInInstance ("keys", 2, 2);
    // Parameters are added before the effect is made, and their order is kept in "ParamArray", so
    // Beta is at index 1.
    instance->addTestParameter ("Alpha", 0.25f);
    instance->addTestParameter ("Beta", 0.5f);
    instance->addTestParameter ("Gamma", 1.0f);
    QLVSTEffect::Ptr effect (new QLVSTEffect (shareTestInstance (instance)));

    const auto state = effect->getStateDictionary();
    juce::StringArray keys = state->getAllKeys();
    // Sorting ignores case, which puts "ParamArray" between "outputChannelLayout" and
    // "plugInPath". "VSTChunk" is not among the keys of this VST 3 double.
    keys.sort (true);
    EXPECT_EQ (keys.joinIntoString (","), "currentProgramNumber,inputChannelLayout,isMachO,isShell,outputChannelLayout,"
                                          "ParamArray,plugInPath,plug_data,ProductName,UniqueID,VendorName,vstRackVersion");
    EXPECT_EQ (state->getString ("vstRackVersion"), "v5");
    EXPECT_TRUE (state->getBool ("isMachO"));
    // The id is read from the highest byte down: 0x51, 0x4c, 0x54, 0x50 are Q, L, T, P.
    EXPECT_EQ (state->getString ("UniqueID"), "QLTP");
    EXPECT_EQ (state->getString ("ProductName"), "keys");
    EXPECT_FALSE (state->getBool ("isShell", true));

    const auto plugData = nestedDictionary (*state, "plug_data");
    EXPECT_EQ (plugData.getString ("platform"), "pc");
    EXPECT_EQ (plugData.getString ("plugintype"), "VST3");
    EXPECT_EQ (plugData.getString ("name"), "keys");
    EXPECT_TRUE (plugData.getString ("plugin_descriptor").startsWith ("<?xml"));
    EXPECT_TRUE (plugData.hasKey ("plugindata"));
    EXPECT_TRUE (plugData.hasKey ("plugin_ident"));

    const auto parameters = nestedArray (*state, "ParamArray");
    ASSERT_EQ (parameters.count(), 3);
    const QLCFDictionary beta ((CFDictionaryRef) CFRetain (parameters.getValueAt (1)));
    EXPECT_EQ (beta.getString ("ParamName"), "Beta");
    EXPECT_FLOAT_EQ (beta.getFloat ("ParamValue"), 0.5f);
    EXPECT_EQ (beta.getString ("ParamLabel"), "dB");
    EXPECT_TRUE (beta.hasKey ("ParamDisplay"));

    // A zero most significant byte gives an empty id; no parameters, no "ParamArray".
    auto* bare = new TestPlugInInstance ("bare", 2, 2);
    bare->uniqueId = 0x00414243;
    QLVSTEffect::Ptr bareEffect (new QLVSTEffect (shareTestInstance (bare)));
    const auto bareState = bareEffect->getStateDictionary();
    // The fallback "unset" tells a key that is absent from one that holds an empty text. The three
    // lower bytes are letters, yet the zero on top empties the whole id.
    EXPECT_EQ (bareState->getString ("UniqueID", "unset"), "");
    EXPECT_FALSE (bareState->hasKey ("ParamArray"));
    EXPECT_FALSE (bareState->hasKey ("VSTChunk"));

    EXPECT_EQ (bareEffect->getImageIdentifier(), bare->getPluginDescription().createIdentifierString());
    const auto description = bareEffect->getPluginDescription();
    EXPECT_TRUE (description.hasProperty ("desc"));
    EXPECT_TRUE (description["data"].isBinaryData());
}

TEST (QLVSTEffect, SpeakerTextsNameTheVST2Codes)
{
    const int known[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    EXPECT_EQ (QLVSTEffect::speakerArrangementText (known, 12), "M/L/R/C/LFE/Ls/Rs/Lc/Rc/S/Lss/Rss");
    // Code 42 has no name but still takes its place between the separators, so later speakers keep
    // their position in the text.
    const int unknown[] = { 1, 42, 2 };
    EXPECT_EQ (QLVSTEffect::speakerArrangementText (unknown, 3), "L//R");
    EXPECT_EQ (QLVSTEffect::speakerArrangementText (nullptr, 0), "");
}

TEST (QLVSTEffect, NineMonoSpeakersOfAVST2PlugInGetTheNamedSurroundForm)
{
    auto instance = racktest::loadPlugInFile (racktest::nineSpeakerFixture());
    ASSERT_NE (instance, nullptr);
    QLVSTEffect::Ptr effect (new QLVSTEffect (instance));
    EXPECT_EQ (effect->getFormatName(), "VST");
    // Unlike the doubles, this effect is prepared explicitly before its channel names are read.
    effect->prepare();

    const auto named = juce::StringArray::fromTokens ("L R C LFE Ls Rs Lsr Rsr Lss Rss", " ", "");
    EXPECT_EQ (effect->getInputChannelNames(), named);
    EXPECT_EQ (effect->getOutputChannelNames(), named);

    const auto state = effect->getStateDictionary();
    ASSERT_TRUE (state->hasKey ("VSTChunk"));
    // The data is the bank that the plug-in itself supplies, here plain text, so it can be
    // compared as a string.
    const auto chunk = state->getData ("VSTChunk");
    ASSERT_NE (chunk, nullptr);
    EXPECT_EQ (chunk->toString(), "nine-speaker-bank");
    EXPECT_EQ (state->getString ("UniqueID"), "QL9s");
    EXPECT_EQ (nestedDictionary (*state, "plug_data").getString ("plugintype"), "VST");
    EXPECT_EQ (nestedArray (*state, "ParamArray").count(), 1);

    const char bank[] = "another-bank";
    // strlen leaves out the closing zero, so 12 bytes are handed over and the text read back has
    // no stray character.
    effect->setVSTChunk (bank, (int) std::strlen (bank));
    EXPECT_EQ (effect->getStateDictionary()->getData ("VSTChunk")->toString(), "another-bank");
}

TEST (QLVSTEffect, DebianVST2EffectRunsOverABuffer)
{
    // This plug-in belongs to the system, not to the build, so the test is skipped where the file
    // is absent.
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
    // A sine of 0.05 radians per sample has a period of about 126 samples, so the block holds
    // about four cycles. An equaliser may change the level, so only a result above silence is
    // asked for.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, 0.25f * std::sin ((float) i * 0.05f));
    juce::MidiBuffer midi;
    effect->process (buffer, midi, nullptr);
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (effect->getStateDictionary()->hasKey ("plug_data"));
}
