/*
 * Builds effect chains and checks them through their public calls: the parameters they register,
 * the order their units run in, how values are stored, and what the plug-in slots save and
 * restore. A new order is requested with setEffectOrder but shows in processingOrder only after a
 * block has been processed, so the tests pass blocks through runBlock in between. Where bad input
 * is expected, a LogCapture counts the logged assertions; the counts add up within a test, so the
 * calls must stay in sequence. The plug-in tests load real plug-in files and stop early if a scan
 * finds nothing in them.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/fx/chain/QLSamplerPluginEffect.h"
#include "sampler/fx/chain/QLSoundParams.h"

#include <atomic>
#include <set>
#include <thread>

using qlsamplertest::countAssertions;

namespace
{
// Gives setEffectOrder its input: one "item" child per name, in list order. The names are the ids
// of on-switches, such as "reverb_on", not the bare prefixes that processingOrder reports.
juce::ValueTree effectOrder (std::initializer_list<const char*> names)
{
    juce::ValueTree order ("fxorder");
    for (const char* name : names)
    {
        juce::ValueTree item ("item");
        item.setProperty ("name", name, nullptr);
        order.appendChild (item, nullptr);
    }
    return order;
}

/** The processing order as the units' on-switch prefixes ("soundparams" for the first). */
juce::StringArray processingOrder (const QLSamplerFX& fx)
{
    juce::StringArray order;
    for (int i = 0; i < fx.getNumProcessors(); ++i)
    {
        auto* unit = fx.getProcessor (i);
        // The first unit is recognised by its pointer because getProcessorByName has no entry for
        // it. A "?" stays in the result for a unit that no prefix below leads to, so such a unit
        // shows up in the comparisons instead of vanishing.
        juce::String found = unit == fx.getSoundParams() ? "soundparams" : "?";
        // These 27 prefixes and the sound parameters make up the 28 units of a chain. A unit added
        // to the chain needs its prefix here, or it is reported as "?".
        for (const char* prefix : { "field", "stpanner", "mono", "eq", "peq", "lhp", "filterone", "pitch", "ringmod",
                                    "amplitude", "altflanger", "flanger", "vibrato", "phaser", "be", "saturator", "stcomp",
                                    "pp", "crusher", "reverb", "limiter", "plugina", "pluginb", "pluginc", "plugind",
                                    "record", "masterfade" })
            if (fx.getProcessorByName (prefix) == unit)
                found = prefix;
        order.add (found);
    }
    return order;
}

// Processes the block in place with no MIDI. Besides producing audio, this is the step that makes
// a requested effect order take effect.
void runBlock (QLSamplerFX& fx, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    fx.process (block, midi, nullptr);
}
}

TEST (QLSamplerFX, ANewChainRegisters276IdsAndPassesThroughTheSoundParametersAndTheFader)
{
    QLSamplerFX fx;
    EXPECT_EQ (fx.getNumProcessors(), 28);
    EXPECT_EQ (fx.getNumParameters(), 276);
    EXPECT_EQ (fx.getParameterNormalised ("masterfade_on"), 1.0f);
    EXPECT_EQ (fx.getParameterNormalised ("reverb_on"), 0.0f);
    EXPECT_EQ (fx.getParameterValue ("layer_currentnote"), 0.0f);

    juce::ValueTree params;
    fx.createParamsTree (params);
    EXPECT_TRUE (params.hasType ("params"));
    EXPECT_EQ (params.getNumProperties(), 276);

    // Two ids with the same hash would collapse into one entry, so a set of 276 hashes proves that
    // the ids can be told apart by hash alone.
    std::set<int> hashes;
    for (const auto& entry : fx.getIdsByHash())
    {
        hashes.insert (entry.first);
        EXPECT_EQ (entry.second.hashCode(), entry.first);
        EXPECT_TRUE (fx.containsParameter (entry.second));
    }
    EXPECT_EQ (hashes.size(), 276u);

    EXPECT_EQ (processingOrder (fx).joinIntoString (","),
               "soundparams,field,stpanner,mono,eq,peq,lhp,filterone,pitch,ringmod,amplitude,altflanger,flanger,vibrato,"
               "phaser,be,saturator,stcomp,pp,crusher,reverb,limiter,plugina,pluginb,pluginc,plugind,record,masterfade");

    // The fader at its default is unity, so a block passes unchanged (after its switch-on fade).
    fx.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    // The block is refilled before each pass because processing overwrites it. Only the last of
    // the three passes is judged, when the fade-in is over.
    for (int i = 0; i < 3; ++i)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, 64);
        runBlock (fx, block);
    }
    EXPECT_NEAR (block.getSample (1, 40), 0.5f, 1.0e-5f);
}

TEST (QLSamplerFX, TheEffectOrderPutsTheListedUnitsBehindTheSoundParameters)
{
    QLSamplerFX fx;
    juce::AudioBuffer<float> block (2, 32);
    block.clear();
    fx.prepareToPlay (48000.0, 32);

    const auto initial = processingOrder (fx);
    fx.setEffectOrder (effectOrder ({ "reverb_on", "limiter_on" }));
    EXPECT_EQ (processingOrder (fx), initial);   // applied by the next block, not before
    runBlock (fx, block);
    // Listed units move to the front in list order and the others keep their relative order:
    // "soundparams,field,stpanner,..." becomes "soundparams,reverb,limiter,field,stpanner,...".
    auto expected = initial;
    expected.removeString ("reverb");
    expected.removeString ("limiter");
    expected.insert (1, "reverb");
    expected.insert (2, "limiter");
    EXPECT_EQ (processingOrder (fx), expected);

    // Asking for the order already in force must change nothing: the units are moved, not added a
    // second time.
    fx.setEffectOrder (effectOrder ({ "reverb_on", "limiter_on" }));
    runBlock (fx, block);
    EXPECT_EQ (processingOrder (fx), expected);

    qltest::LogCapture log;
    // An order that names no known unit leaves the chain as it is and logs one assertion.
    fx.setEffectOrder (effectOrder ({ "nothing_on" }));
    runBlock (fx, block);
    EXPECT_EQ (processingOrder (fx), expected);
    EXPECT_EQ (countAssertions (log), 1);

    // A second order before a block replaces the first whole.
    fx.setEffectOrder (effectOrder ({ "field_on" }));
    fx.setEffectOrder (effectOrder ({ "eq_on", "mono_on" }));
    runBlock (fx, block);
    EXPECT_EQ (processingOrder (fx)[1], "eq");
    EXPECT_EQ (processingOrder (fx)[2], "mono");
    // Reverb at index 3 shows two things. The new order is applied to the current sequence, not to
    // the initial one, and the replaced request for field was never applied: otherwise field would
    // stand between mono and reverb.
    EXPECT_EQ (processingOrder (fx)[3], "reverb");
}

TEST (QLSamplerFX, TheOrderHandOverIsWholeWhileTheAudioThreadRuns)
{
    QLSamplerFX fx;
    fx.prepareToPlay (48000.0, 32);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // This thread stands in for the audio callback: it keeps processing blocks, and so keeps
    // picking up orders, while the test thread replaces them as fast as it can.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 32);
        block.clear();
        juce::MidiBuffer midi;
        while (! stop)
        {
            fx.process (block, midi, nullptr);
            ++blocks;
        }
    });

    for (int i = 0; i < 2000; ++i)
        fx.setEffectOrder (effectOrder ({ i % 2 == 0 ? "reverb_on" : "eq_on", "limiter_on", "phaser_on" }));
    fx.setEffectOrder (effectOrder ({ "crusher_on", "pp_on" }));
    // The block under way at this moment may have started before the last order was set. Waiting
    // for three more ends guarantees that a whole block ran after it: with seen at 10, block 11
    // may be the old one, but 12 and 13 started later.
    const int seen = blocks.load();
    ASSERT_TRUE (qltest::waitUntil ([&] { return blocks.load() > seen + 2; }));
    stop = true;
    audio.join();

    // The order is read only after the join, when no block can rearrange the units during the
    // walk.
    const auto order = processingOrder (fx);
    EXPECT_EQ (order[0], "soundparams");
    EXPECT_EQ (order[1], "crusher");
    EXPECT_EQ (order[2], "pp");
    // With all 28 places filled and no "?" among them, none of the 2000 hand-overs left the chain
    // short or holding a unit that cannot be named.
    EXPECT_EQ (order.size(), 28);
    EXPECT_FALSE (order.contains ("?"));
}

TEST (QLSamplerFX, ParametersAreStoredInTheirUnitsAndUnknownIdsChangeNothing)
{
    QLSamplerFX fx;
    fx.setParameter ("reverb_size", 0.5f);
    auto* reverb = fx.getProcessorByName ("reverb");
    ASSERT_NE (reverb, nullptr);
    // The unit holds the mapped value, not the normalised 0.5, so it is compared with the result
    // of the mapping function. Reading it back as a normalised value goes through the inverse
    // mapping, hence the tolerance below.
    EXPECT_EQ (reverb->getParameter (1), samplerParameterFromNormalised ("reverb_size", 0.5f));
    EXPECT_NEAR (fx.getParameterNormalised ("reverb_size"), 0.5f, 1.0e-6f);

    fx.setParameter ("filterone_cutoff", 0.5f);
    // Shows the difference in numbers: a normalised 0.5 is stored as about 2002.27 for this
    // parameter.
    EXPECT_NEAR (fx.getParameterValue ("filterone_cutoff"), 2002.27f, 0.01f);
    EXPECT_NE (fx.getProcessorByName ("amplitude"), nullptr);
    // The unit's own name is empty, so getProcessorByName must find it by its parameter prefix and
    // not by getName.
    EXPECT_EQ (fx.getProcessorByName ("amplitude")->getName(), "");
    EXPECT_EQ (fx.getProcessorByName ("soundparams"), nullptr);
    EXPECT_EQ (fx.getProcessorByName ("plugina")->getNumParameters(), 16);
    EXPECT_EQ (fx.getSoundParams()->getNumParameters(), 98);

    // The assertion count grows over the rest of the test: 1 after the first three calls, 3 after
    // the next two and 4 after the last two. Unknown ids yield 0 or an empty string.
    qltest::LogCapture log;
    fx.setParameter ("nothing_here", 0.3f);
    EXPECT_EQ (fx.getParameterValue ("nothing_here"), 0.0f);
    EXPECT_FALSE (fx.containsParameter ("grain_on"));   // in the table, held by no unit
    EXPECT_EQ (countAssertions (log), 1);
    EXPECT_EQ (fx.getParameterNormalised ("nothing_here"), 0.0f);
    EXPECT_EQ (fx.getMeterOutput ("nothing", 0), 0.0f);
    EXPECT_EQ (countAssertions (log), 3);
    // The reverb unit exists but is no plug-in slot, so the load is refused with a text. An empty
    // string would mean success.
    EXPECT_EQ (fx.loadPlugin ("reverb", "/x.vst3", "1", nullptr), "no plugin");
    EXPECT_EQ (fx.getPluginMacroName ("reverb_size"), "");
    EXPECT_EQ (countAssertions (log), 4);
}

TEST (QLSamplerFX, PluginSlotStatesRestoreIntoAFreshChain)
{
    QLSamplerFX fx;
    // An invalid tree is passed on purpose: createPluginParamsTree assigns a new "pluginParams"
    // tree to it. Slots that were never used add no child.
    juce::ValueTree empty;
    fx.createPluginParamsTree (empty);
    EXPECT_TRUE (empty.hasType ("pluginParams"));
    EXPECT_EQ (empty.getNumChildren(), 0);

    juce::ValueTree saved ("pluginParams");
    for (const char* slot : { "plugina", "pluginb" })
    {
        // This state names only its slot and a "smooth" value, with no "desc" for a plug-in. The
        // slot still has something to save afterwards, so two children are expected.
        juce::ValueTree state ("plugin");
        state.setProperty ("target", slot, nullptr);
        state.setProperty ("smooth", 3, nullptr);
        saved.appendChild (state, nullptr);
    }
    fx.restorePluginParams (saved);

    juce::ValueTree written;
    fx.createPluginParamsTree (written);
    ASSERT_EQ (written.getNumChildren(), 2);
    EXPECT_EQ (written.getChild (0)["target"].toString(), "plugina");
    EXPECT_EQ (written.getChild (1)["target"].toString(), "pluginb");

    QLSamplerFX fresh;
    fresh.restorePluginParams (written);
    juce::ValueTree again;
    fresh.createPluginParamsTree (again);
    // isEquivalentTo compares types, properties and children in depth, so a state that has been
    // through one restore and save must come out of the next one unchanged.
    EXPECT_TRUE (again.isEquivalentTo (written));

    // With no editor open, tiling does nothing.
    juce::Component near;
    fresh.tilePluginEditors (&near);
}

TEST (QLSamplerFX, ProcessingAllocatesNothing)
{
    QLSamplerFX fx;
    fx.prepareToPlay (48000.0, 512);
    for (const char* id : { "field_on", "eq_on", "reverb_on", "limiter_on" })
        fx.setParameter (id, 1.0f);
    // Set before the measured scope but applied by the first block inside it, so the rearranging
    // of the units is held to zero allocations too.
    fx.setEffectOrder (effectOrder ({ "limiter_on", "field_on" }));

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    // Building a juce::String from text allocates, so both ids are made before counting starts.
    const juce::String cutoff ("filterone_cutoff"), size ("reverb_size");
    long allocations = 0;
    {
        qlsamplertest::AllocationScope scope;
        for (int i = 0; i < 200; ++i)
        {
            // The cutoff steps through 0.0 to 0.9 and so changes with every block, while the size
            // is set to the same value again and again.
            fx.setParameter (cutoff, (float) (i % 10) / 10.0f);
            fx.setParameter (size, 0.5f);
            fx.process (block, midi, nullptr);
        }
        // The count is copied out and judged after the scope has closed, so nothing the test
        // framework does is counted.
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0);
}

namespace
{
juce::String testPlugInBundle()
{
    return juce::File (qltest::testPath ("plugins")).getChildFile ("QLTestPlugIn.vst3").getFullPathName();
}

const char* const qlVST2PlugIn = "/usr/lib/vst/MVerb-vst.so";

// Scans the file with the one format its ending calls for, VST3 for "vst3" and VST for anything
// else, and returns the id of the first plug-in found as decimal text. A file in which nothing is
// found gives an empty string, which the callers turn into a failed test.
juce::String uniqueIdOf (const juce::String& file)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
        if (format->getName() == (file.endsWith ("vst3") ? "VST3" : "VST"))
            format->findAllTypesForFile (found, file);
    return found.isEmpty() ? juce::String() : juce::String (found[0]->uniqueId);
}
}

TEST (QLSamplerFX, HostsAVST3AndAVST2PlugInAndRestoresThemIntoAFreshChain)
{
    const auto vst3 = testPlugInBundle();
    const auto vst3Id = uniqueIdOf (vst3), vst2Id = uniqueIdOf (qlVST2PlugIn);
    ASSERT_TRUE (vst3Id.isNotEmpty());
    ASSERT_TRUE (vst2Id.isNotEmpty());

    QLSamplerFX fx;
    fx.prepareToPlay (48000.0, 512);
    qltest::LogCapture log;
    EXPECT_EQ (fx.loadPlugin ("plugina", vst3, "12345", nullptr), "") << "an id none has picks the first";
    // A failed load returns an error text, and the slot must accept another load right after it.
    EXPECT_EQ (fx.loadPlugin ("plugina", "/nowhere/none.vst3", vst3Id, nullptr), "Unable to load plugin");
    EXPECT_EQ (fx.loadPlugin ("plugina", vst3, vst3Id, nullptr), "");
    EXPECT_EQ (fx.loadPlugin ("pluginb", qlVST2PlugIn, vst2Id, nullptr), "");
    EXPECT_TRUE (log.contains ("Opening Sampler Plugin:"));

    // Both run in the chain once switched on.
    fx.setParameter ("plugina_on", 1.0f);
    fx.setParameter ("pluginb_on", 1.0f);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    for (int i = 0; i < 4; ++i)
        runBlock (fx, block);

    juce::ValueTree saved;
    fx.createPluginParamsTree (saved);
    ASSERT_EQ (saved.getNumChildren(), 2);
    EXPECT_EQ (saved.getChild (0)["target"].toString(), "plugina");
    EXPECT_EQ (saved.getChild (1)["target"].toString(), "pluginb");

    QLSamplerFX fresh;
    fresh.restorePluginParams (saved);
    // These pointers refer to the slots, not to the plug-ins inside them, so they stay usable
    // after unloadPlugin below.
    auto* a = dynamic_cast<QLSamplerPluginEffect*> (fresh.getProcessorByName ("plugina"));
    auto* b = dynamic_cast<QLSamplerPluginEffect*> (fresh.getProcessorByName ("pluginb"));
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (a->isPluginLoaded());
    EXPECT_TRUE (b->isPluginLoaded());
    juce::ValueTree again;
    fresh.createPluginParamsTree (again);
    ASSERT_EQ (again.getNumChildren(), 2);
    EXPECT_EQ (again.getChild (1)["target"].toString(), "pluginb");
    // The saved description carries the plug-in's file name, here for the state written by the
    // restored chain and not the first one.
    EXPECT_TRUE (again.getChild (0)["desc"].toString().contains ("QLTestPlugIn"));
    EXPECT_TRUE (again.getChild (1)["desc"].toString().contains ("MVerb-vst.so"));

    fresh.unloadPlugin ("plugina");
    EXPECT_FALSE (a->isPluginLoaded());
}

TEST (QLSamplerFX, TilesTheOpenEditorsInsideTheUserAreaWithoutOverlap)
{
    const auto vst3 = testPlugInBundle();
    const auto vst3Id = uniqueIdOf (vst3);
    ASSERT_TRUE (vst3Id.isNotEmpty());

    QLSamplerFX fx;
    juce::Component near;
    near.setBounds (100, 100, 200, 200);
    near.addToDesktop (0);
    for (const char* slot : { "plugina", "pluginb", "pluginc" })
    {
        ASSERT_EQ (fx.loadPlugin (slot, vst3, vst3Id, nullptr), "");
        fx.attachPluginEditor (slot, &near);
    }

    fx.tilePluginEditors (&near);
    // The reference is the usable area of the display under the centre of near, which is point
    // (200, 200) for the bounds set above.
    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (near.getScreenBounds().getCentre())->userArea;
    juce::Array<juce::Rectangle<int>> packed;
    for (const char* slot : { "plugina", "pluginb", "pluginc" })
    {
        auto* plugin = dynamic_cast<QLSamplerPluginEffect*> (fx.getProcessorByName (slot));
        ASSERT_TRUE (plugin->isEditorShowing()) << slot;
        const auto window = plugin->getEditorBounds();
        // The editor bounds leave out the title bar, so 22 pixels are added above. withTop keeps
        // the bottom edge: a window at y 100 and 300 high becomes one at y 78 and 322 high.
        const auto withTitle = window.withTop (window.getY() - 22);
        EXPECT_TRUE (area.contains (withTitle)) << slot;
        // Comparing each window with those before it covers every pair of the three.
        for (const auto& other : packed)
            EXPECT_FALSE (other.intersects (withTitle)) << slot;
        packed.add (withTitle);
    }

    // near was declared after fx and is destroyed first, so the editors attached beside it are
    // closed while it still exists.
    for (const char* slot : { "plugina", "pluginb", "pluginc" })
        fx.closePluginEditor (slot, true);
    fx.tilePluginEditors (&near);   // none open: nothing happens
}
