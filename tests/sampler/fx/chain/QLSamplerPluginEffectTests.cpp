// The hosted plug-in slot: loading VST 3 and VST 2 plug-ins, the hand-over between the message
// thread and the audio thread, MIDI, macros, the saved state and the editor window.

#include "../dsp/FxUnitContract.h"

#include "platform/capture/QLWindowCapture.h"
#include "platform/displays/QLDisplays.h"
#include "platform/owners/QLWindowOwner.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/hosting/QLVSTEffect.h"
#include "rack/editors/QLVSTPCWindow.h"
#include "sampler/fx/chain/QLSamplerPluginEffect.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace
{
// Gives the full path of a bundle in the test plug-in folder. The lower-case extension matters,
// because the slot refuses the same bundle under an upper-case one.
juce::String pluginEffectBundle (const char* product)
{
    return juce::File (qltest::testPath ("plugins")).getChildFile (juce::String (product) + ".vst3").getFullPathName();
}

// This plug-in belongs to the system and may be absent, in which case the test that needs it skips
// the rest of its checks.
const char* const pluginEffectVST2 = "/usr/lib/vst/MVerb-vst.so";

/** An in-process plug-in that counts its blocks, notes and destructions and notes every value
    its four parameters are given, with the time. */
class ProbePlugIn : public juce::AudioPluginInstance
{
public:
    struct Write
    {
        int parameter;
        float value;
        double milliseconds;
    };

    // Static so that it outlives the probes: a test can still see that its plug-in was destroyed
    // when its pointer to it is no longer valid.
    static std::atomic<int> destroyed;

    ProbePlugIn()
        : juce::AudioPluginInstance (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                      .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
        // The order fixes the indices the tests use: Gain is 0, Notes 1, Tone 2 and Mix 3. Index 4
        // is therefore the first one out of range.
        for (const char* name : { "Gain", "Notes", "Tone", "Mix" })
            addHostedParameter (std::make_unique<Probe> (*this, name));
    }
    ~ProbePlugIn() override  { ++destroyed; }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Probe";
        d.descriptiveName = "Probe Effect";
        d.pluginFormatName = "QLTest";
        d.manufacturerName = "QLHQ Tests";
        d.fileOrIdentifier = "probe";
        d.uniqueId = d.deprecatedUid = 7;
        d.numInputChannels = d.numOutputChannels = 2;
    }

    const juce::String getName() const override  { return "Probe"; }
    void prepareToPlay (double, int) override  { ++prepared; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++blocks;
        for (const auto m : midi)
            if (m.getMessage().isNoteOn())
                ++notes;
        // Halving the signal makes a run visible in the audio: a block of 1.0 comes back as 0.5 if
        // the probe ran and as 1.0 if it did not.
        buffer.applyGain (0.5f);
    }
    double getTailLengthSeconds() const override  { return 0.0; }
    bool acceptsMidi() const override  { return true; }
    bool producesMidi() const override  { return false; }
    juce::AudioProcessorEditor* createEditor() override  { return nullptr; }
    bool hasEditor() const override  { return false; }
    int getNumPrograms() override  { return 1; }
    int getCurrentProgram() override  { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override  { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // Four zero bytes are enough for a state that is present but carries no settings.
    void getStateInformation (juce::MemoryBlock& data) override  { data.setSize (4, true); }
    void setStateInformation (const void*, int) override {}

    std::vector<Write> writesOf (int parameter) const
    {
        // Returns a copy made under the lock, because a macro ramp may still be adding writes
        // while the test reads them. The order of the writes is kept.
        const std::lock_guard<std::mutex> guard (writeLock);
        std::vector<Write> found;
        for (const auto& w : writes)
            if (w.parameter == parameter)
                found.push_back (w);
        return found;
    }

    std::atomic<int> blocks { 0 }, notes { 0 }, prepared { 0 };

private:
    struct Probe : public juce::AudioPluginInstance::Parameter
    {
        Probe (ProbePlugIn& o, const juce::String& n) : owner (o), name (n) {}
        float getValue() const override  { return value; }
        void setValue (float v) override
        {
            // The value is atomic and is set outside the lock, so getValue needs no lock. Every
            // call is recorded, even one that repeats the value before it; readers have to drop
            // the repeats themselves.
            value = v;
            const std::lock_guard<std::mutex> guard (owner.writeLock);
            owner.writes.push_back ({ getParameterIndex(), v, juce::Time::getMillisecondCounterHiRes() });
        }
        float getDefaultValue() const override  { return 0.0f; }
        juce::String getName (int) const override  { return name; }
        juce::String getLabel() const override  { return {}; }
        juce::String getParameterID() const override  { return name.toLowerCase(); }

        ProbePlugIn& owner;
        juce::String name;
        std::atomic<float> value { 0.0f };
    };

    // Mutable because writesOf is const and still has to take it.
    mutable std::mutex writeLock;
    std::vector<Write> writes;
};

std::atomic<int> ProbePlugIn::destroyed { 0 };

/** Installs a probe into the slot and returns it (owned by the slot). */
ProbePlugIn* installProbe (QLSamplerPluginEffect& slot)
{
    auto probe = std::make_unique<ProbePlugIn>();
    // The pointer is taken before the move. It stays good until the slot destroys the plug-in, so
    // a test must not use it after an unload has been carried out.
    auto* raw = probe.get();
    EXPECT_EQ (slot.installPlugin (std::move (probe), nullptr), "");
    return raw;
}

void runPluginBlock (QLSamplerPluginEffect& slot, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // Plays the audio thread's part on the test's own thread, so a hand-over happens exactly at
    // this call and can be checked right after it.
    slot.process (block, midi, nullptr);
}

/** A parent window on the desktop for editors to belong to. */
struct EditorParent
{
    EditorParent()
    {
        window.setBounds (200, 150, 300, 200);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
    }
    juce::Component window;
};
}

//==============================================================================
TEST (QLSamplerPluginEffect, LoadsAVST3BundleWithAnEmptyIdAndAVST2PlugInByItsPath)
{
    const auto bundle = pluginEffectBundle ("QLTestPlugIn");
    QLSamplerPluginEffect slot;
    slot.prepareToPlay (48000.0, 512);
    // The log is captured from here on because the choice among the plug-ins found in a bundle
    // shows in the log lines, not in the result of loadPlugin.
    qltest::LogCapture log;
    EXPECT_EQ (slot.loadPlugin (bundle, "", nullptr), "");
    EXPECT_TRUE (slot.isPluginLoaded());
    EXPECT_EQ (slot.getStatusValue().toString(), "QLTestPlugIn");
    EXPECT_TRUE (log.contains ("Opening Sampler Plugin:" + bundle + " - "));
    EXPECT_TRUE (log.contains ("Found matching plugins:1"));
    EXPECT_TRUE (log.contains ("Unique ID Match:0"));
    EXPECT_FALSE (log.contains ("Plugin Unique ID:"));

    // An id no description has picks the first.
    log.clear();
    // This load replaces the plug-in that is already there, with no unload in between.
    EXPECT_EQ (slot.loadPlugin (bundle, "12345", nullptr), "");
    EXPECT_TRUE (log.contains ("Plugin Unique ID:12345"));
    EXPECT_TRUE (log.contains ("Unique ID Match:0"));

    // Skipping leaves the test at this point, but the VST 3 checks above have already run and
    // still count.
    if (! juce::File (pluginEffectVST2).existsAsFile())
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    EXPECT_EQ (slot.loadPlugin (pluginEffectVST2, "", nullptr), "");
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // The slot hands out its effect after a block has adopted it, so one block has to run before
    // getEffect is read.
    runPluginBlock (slot, block, midi);
    ASSERT_NE (slot.getEffect(), nullptr);
    EXPECT_EQ (slot.getEffect()->getFormatName(), "VST");
}

TEST (QLSamplerPluginEffect, AnUpperCaseVST3PathOrAMissingFileCannotBeLoaded)
{
    qltest::TempFolder folder;
    const auto upper = folder.child ("QLTestPlugIn.VST3");
    // The link leads to a bundle that loads under its own name, so the case of the extension is
    // what makes the slot refuse it.
    ASSERT_TRUE (juce::File (pluginEffectBundle ("QLTestPlugIn")).createSymbolicLink (upper, true));

    for (const auto& path : { upper.getFullPathName(), folder.child ("none.vst3").getFullPathName() })
    {
        QLSamplerPluginEffect slot;
        qltest::LogCapture log;
        EXPECT_EQ (slot.loadPlugin (path, "", nullptr), "Unable to load plugin") << path;
        EXPECT_FALSE (slot.isPluginLoaded());

        // A slot without a plug-in leaves the audio alone.
        slot.setParameter (QLSamplerPluginEffect::onIndex, 1.0f);
        juce::AudioBuffer<float> block (2, 64);
        fxtest::fillConstant (block, 0.3f);
        juce::MidiBuffer midi;
        runPluginBlock (slot, block, midi);
        EXPECT_EQ (block.getSample (1, 63), 0.3f);
    }
}

TEST (QLSamplerPluginEffect, TheAudioThreadAdoptsAndReleasesPlugInsWithoutTheLoaderWaiting)
{
    QLSamplerPluginEffect slot;
    slot.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    // The count is taken before the install, so that any use of the lock by the loading side shows
    // up as a difference.
    const int locks = slot.getLockCount();
    auto* probe = installProbe (slot);
    EXPECT_TRUE (slot.isPluginLoaded());
    EXPECT_EQ (slot.getEffect(), nullptr) << "pending until the next block";
    EXPECT_EQ (slot.getLockCount(), locks) << "installing never takes the lock";

    slot.setParameter (QLSamplerPluginEffect::onIndex, 1.0f);
    // The block is filled with 1.0 again before each run, so the result tells whether the halving
    // probe took part.
    fxtest::fillConstant (block, 1.0f);
    runPluginBlock (slot, block, midi);
    ASSERT_NE (slot.getEffect(), nullptr);
    EXPECT_EQ (probe->blocks.load(), 1);
    EXPECT_EQ (block.getSample (0, 10), 0.5f) << "the plug-in's output replaces the block";

    slot.setParameter (QLSamplerPluginEffect::onIndex, 0.0f);
    fxtest::fillConstant (block, 1.0f);
    runPluginBlock (slot, block, midi);
    EXPECT_EQ (probe->blocks.load(), 1) << "off: the plug-in does not run";
    EXPECT_EQ (block.getSample (0, 10), 1.0f);

    // Unloaded with audio stopped: gone for the message thread at once, alive until the audio
    // thread's next hand-over, in each of the three places it happens.
    for (int place = 0; place < 3; ++place)
    {
        // The first pass uses the plug-in adopted above; the other two install and adopt a new
        // one. The slot is switched off throughout, so adopting and releasing must not depend on
        // the on switch.
        if (place > 0)
        {
            installProbe (slot);
            runPluginBlock (slot, block, midi);
        }
        // The count is compared with its value in this pass, as it is shared by the probes of the
        // whole program.
        const int before = ProbePlugIn::destroyed.load();
        const int lockedBefore = slot.getLockCount();
        slot.unloadPlugin();
        EXPECT_FALSE (slot.isPluginLoaded());
        EXPECT_EQ (slot.getLockCount(), lockedBefore) << "unloading never takes the lock";
        EXPECT_EQ (ProbePlugIn::destroyed.load(), before) << place;
        // Three calls can carry out the pending release: the next process, prepareToPlay and
        // reset. Each pass tries one of them and expects exactly one more destruction.
        if (place == 0)
            runPluginBlock (slot, block, midi);
        else if (place == 1)
            slot.prepareToPlay (48000.0, 256);
        else
            slot.reset();
        EXPECT_EQ (ProbePlugIn::destroyed.load(), before + 1) << place;
        EXPECT_EQ (slot.getEffect(), nullptr);
    }

    // A plug-in unloaded before any block adopted it goes at once.
    const int before = ProbePlugIn::destroyed.load();
    // No block has run since the install, so the audio side does not hold this plug-in and
    // unloadPlugin can delete it directly.
    installProbe (slot);
    slot.unloadPlugin();
    EXPECT_EQ (ProbePlugIn::destroyed.load(), before + 1);
}

TEST (QLSamplerPluginEffect, PassesTheLayersMidiOnlyWhenAsked)
{
    QLSamplerPluginEffect slot;
    slot.prepareToPlay (48000.0, 128);
    auto* probe = installProbe (slot);
    slot.setParameter (QLSamplerPluginEffect::onIndex, 1.0f);
    EXPECT_TRUE (slot.isMidiThrough());
    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer midi;
    // Two note-ons in one block, so a block that gets through adds exactly 2 to a note count.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 9);
    runPluginBlock (slot, block, midi);
    EXPECT_EQ (probe->notes.load(), 2);

    // The same two events are offered again. The probe's count must stay at 2, and the buffer must
    // keep its events because it belongs to the caller.
    slot.setMidiThrough (false);
    runPluginBlock (slot, block, midi);
    EXPECT_EQ (probe->notes.load(), 2);
    EXPECT_EQ (midi.getNumEvents(), 2) << "the layer's MIDI is left as it is";

    // The VST 3 note counter, through JUCE's VST 3 hosting.
    QLSamplerPluginEffect counter;
    counter.prepareToPlay (48000.0, 128);
    ASSERT_EQ (counter.loadPlugin (pluginEffectBundle ("QLNoteCounter"), "", nullptr), "");
    counter.setParameter (QLSamplerPluginEffect::onIndex, 1.0f);
    // One block with MIDI and one without. Were the second let through as well, the plug-in's own
    // count would be 4 instead of 2.
    for (bool through : { true, false })
    {
        counter.setMidiThrough (through);
        runPluginBlock (counter, block, midi);
    }
    ASSERT_NE (counter.getEffect(), nullptr);
    EXPECT_GE (counter.getEffect()->getNumParameters(), 4);
    EXPECT_EQ (counter.getEffect()->getParameterName (1), "Notes");

    // The count, from the plug-in's own state inside the VST 3 host's state.
    const auto state = counter.getState();
    // The state is nested: the slot's data is XML in JUCE's binary wrapping, its IComponent child
    // is text-encoded bytes, and those bytes are wrapped XML again, with the notes attribute
    // inside.
    const auto* data = state["data"].getBinaryData();
    ASSERT_NE (data, nullptr);
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (data->getData(), (int) data->getSize());
    ASSERT_NE (hostState, nullptr);
    ASSERT_NE (hostState->getChildByName ("IComponent"), nullptr);
    juce::MemoryBlock component;
    // MemoryBlock has a text encoding of its own, so this has to be read back with its own method
    // and not with a standard base64 decoder.
    ASSERT_TRUE (component.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText()));
    const auto own = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    ASSERT_NE (own, nullptr);
    // The default of -1 tells a missing attribute apart from a count of 0.
    EXPECT_EQ (own->getIntAttribute ("notes", -1), 2) << "the block with MIDI off counted none";
}

TEST (QLSamplerPluginEffect, SmoothedMacrosRampInStepsAboutTenMillisecondsApart)
{
    QLSamplerPluginEffect slot;
    slot.prepareToPlay (48000.0, 128);
    auto* probe = installProbe (slot);
    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer midi;
    runPluginBlock (slot, block, midi);

    EXPECT_EQ (slot.learnMacro ("plugina_macro1"), std::make_pair (false, juce::String())) << "nothing touched yet";
    EXPECT_EQ (slot.getMacroTarget (QLSamplerPluginEffect::macro1TargetIndex), -1);
    // The probe has four parameters, 0 to 3, so 4 is refused.
    EXPECT_EQ (slot.setMacroTarget (QLSamplerPluginEffect::macro1TargetIndex, 4).first, false) << "past the last parameter";

    ASSERT_TRUE (slot.setMacroTarget (QLSamplerPluginEffect::macro1TargetIndex, 1).first);
    EXPECT_EQ (slot.getRampSteps (0), 5) << "5 steps until the smoothing changes";
    // Going through 4 makes the 3 after it a real change, whatever value was stored before. A
    // change is what replaces the default of 5 ramp steps.
    slot.setParameter (QLSamplerPluginEffect::smoothingIndex, 4.0f);
    slot.setParameter (QLSamplerPluginEffect::smoothingIndex, 3.0f);
    slot.setSmooth (true);
    // With three steps the way from 0 to 0.9 is split evenly into 0.3, 0.6 and 0.9.
    slot.setParameter (QLSamplerPluginEffect::macro1Index, 0.9f);
    // The ramp goes on after setParameter has returned, so the test waits for the last step before
    // it looks at the list.
    ASSERT_TRUE (qltest::waitUntil ([probe] { auto w = probe->writesOf (1); return ! w.empty() && w.back().value >= 0.9f; }));
    // A pass that finds nothing new writes the same values again; the steps are the changes.
    std::vector<ProbePlugIn::Write> writes;
    for (const auto& w : probe->writesOf (1))
        if (writes.empty() || writes.back().value != w.value)
            writes.push_back (w);
    // Has to be an ASSERT: the loops below index three entries and would read past the end of a
    // shorter list.
    ASSERT_EQ (writes.size(), 3u);
    const float expected[] = { 0.3f, 0.6f, 0.9f };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (writes[i].value, expected[i], 1.0e-5f) << i;
    for (size_t i = 1; i < 3; ++i)
    {
        const double gap = writes[i].milliseconds - writes[i - 1].milliseconds;
        // The lower bound is a little under 10 ms to allow for timer jitter. The upper one is
        // wide, so that a busy machine does not fail the test.
        EXPECT_GE (gap, 8.0) << i;
        EXPECT_LT (gap, 500.0) << i;
    }

    // The plug-in reports the macro's writes as touches: learning takes the touched parameter.
    const auto learnt = slot.learnMacro ("plugina_macro2");
    // Learning gives back whether it worked and the name of the parameter it took, here index 1,
    // the target of the first macro.
    EXPECT_EQ (learnt, std::make_pair (true, juce::String ("Notes")));
    EXPECT_EQ (slot.getMacroTarget (QLSamplerPluginEffect::macro2TargetIndex), 1);
    const auto list = slot.getParameterList();
    EXPECT_EQ (list.getNumChildren(), 4);
    EXPECT_EQ (list.getChild (2)["name"].toString(), "Tone");
    EXPECT_EQ ((int) list["touched_index"], 1);

    slot.prepareToPlay (48000.0, 128);
    EXPECT_EQ (slot.getRampSteps (0), 5) << "prepare puts the default ramp back";
}

TEST (QLSamplerPluginEffect, TheStateTreeRestoresThePlugInAndItsSettings)
{
    const auto bundle = pluginEffectBundle ("QLTestPlugIn");
    QLSamplerPluginEffect slot;
    slot.prepareToPlay (48000.0, 256);
    ASSERT_EQ (slot.loadPlugin (bundle, "", nullptr), "");
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    runPluginBlock (slot, block, midi);
    ASSERT_NE (slot.getEffect(), nullptr);
    // The value is set on the plug-in itself, so it can come back later only through the plug-in's
    // own data in the saved state.
    slot.getEffect()->getInstance()->getParameters()[0]->setValue (0.25f);
    ASSERT_TRUE (slot.setMacroTarget (QLSamplerPluginEffect::macro2TargetIndex, 1).first);
    slot.setSmooth (true);

    const auto state = slot.getState();
    ASSERT_TRUE (state.hasType ("plugin"));
    EXPECT_TRUE (state["desc"].toString().contains ("QLTestPlugIn"));
    EXPECT_NE (state["data"].getBinaryData(), nullptr);
    // The type is checked as well as the presence: a var holding an int or a bool would fail
    // isDouble.
    for (const char* key : { "macro1ctl", "macro2ctl", "macro3ctl", "xpos", "ypos", "visible", "midi", "smooth" })
        EXPECT_TRUE (state[key].isDouble()) << key;
    EXPECT_EQ ((double) state["macro2ctl"], 1.0);
    EXPECT_EQ ((double) state["smooth"], 1.0);

    // A macro target at the parameter count (one past the last) is cleared when restored.
    auto saved = state.createCopy();
    saved.setProperty ("macro3ctl", 3.0, nullptr);

    QLSamplerPluginEffect fresh;
    // The second slot runs at another sample rate, so the restore does not lean on the rate the
    // state was saved at.
    fresh.prepareToPlay (44100.0, 256);
    qltest::LogCapture log;
    EXPECT_EQ (fresh.restoreState (saved), "");
    EXPECT_TRUE (log.contains ("Loading Sampler plugin from State:"));
    // As after a normal load, a block has to adopt the restored plug-in before getEffect returns
    // it.
    runPluginBlock (fresh, block, midi);
    ASSERT_NE (fresh.getEffect(), nullptr);
    EXPECT_NEAR (fresh.getEffect()->getInstance()->getParameters()[0]->getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (fresh.getMacroTarget (QLSamplerPluginEffect::macro2TargetIndex), 1);
    // -1 means the macro has no target.
    EXPECT_EQ (fresh.getParameter (QLSamplerPluginEffect::macro3TargetIndex), -1.0f);
    EXPECT_TRUE (fresh.isSmooth());
}

TEST (QLSamplerPluginEffect, AStateThatCannotBeRestoredIsReportedAndKept)
{
    QLSamplerPluginEffect slot;
    ASSERT_EQ (slot.loadPlugin (pluginEffectBundle ("QLTestPlugIn"), "", nullptr), "");
    // No block has run yet, so the state is taken from a plug-in that is still waiting to be
    // adopted. The tree stays usable after the unload below.
    auto good = slot.getState();
    slot.unloadPlugin();

    auto missing = good.createCopy();
    auto desc = juce::parseXML (good["desc"].toString());
    ASSERT_NE (desc, nullptr);
    // The description stays well formed but names a file that does not exist, so the failure comes
    // from making the plug-in and not from reading the state. The changed name shows up later in
    // the status.
    desc->setAttribute ("file", "/nowhere/Gone.vst3");
    desc->setAttribute ("descriptiveName", "Gone");
    missing.setProperty ("desc", desc->toString(), nullptr);

    qltest::LogCapture log;
    struct Case { juce::ValueTree tree; const char* result; };
    auto garbage = good.createCopy();
    garbage.setProperty ("desc", "not xml <", nullptr);
    auto notADescription = good.createCopy();
    notADescription.setProperty ("desc", "<OTHER/>", nullptr);
    // Text that is not XML has its own message, while XML that is no plug-in description gives the
    // same one as an invalid tree.
    for (const auto& c : { Case { missing, "unable to make plugin" }, Case { juce::ValueTree(), "failed to load plugin" },
                           Case { garbage, "missing/invalid desc" }, Case { notADescription, "failed to load plugin" } })
    {
        QLSamplerPluginEffect fresh;
        EXPECT_EQ (fresh.restoreState (c.tree), c.result);
        EXPECT_FALSE (fresh.isPluginLoaded());
        // The slot hands back the very state it was given, even an invalid tree, so saving again
        // after a failed restore does not lose the plug-in's settings.
        EXPECT_TRUE (fresh.getState().isEquivalentTo (c.tree)) << c.result;
        if (juce::String (c.result) == "unable to make plugin")
            EXPECT_EQ (fresh.getStatusValue().toString(), "Failed:Gone");
    }
}

TEST (QLSamplerPluginEffect, TheEditorOpensBesideItsParentOrWhereItWasAndRemembersItsPlace)
{
    // One fixed screen of 1280 x 800 makes the cases below independent of the machine's real
    // displays.
    const QLScopedDisplays displays ({ { { 0, 0, 1280, 800 }, { 0, 0, 1280, 800 } } });
    EditorParent parent;
    const auto origin = parent.window.getScreenPosition();

    struct Case { float x, y; bool kept; };
    // -1 stands for no stored place, and 5000 is off the screen. 1200 is on it, but an editor 320
    // wide would reach to 1520, past the right edge at 1280, so that place is dropped too. At 100
    // the editor ends at 420 and the place is kept.
    for (const auto& c : { Case { -1.0f, -1.0f, false }, Case { 5000.0f, 100.0f, false }, Case { 1200.0f, 700.0f, false },
                           Case { 100.0f, 120.0f, true } })
    {
        QLSamplerPluginEffect slot;
        slot.setParameter (QLSamplerPluginEffect::xPosIndex, c.x);
        slot.setParameter (QLSamplerPluginEffect::yPosIndex, c.y);
        // Loading with a parent window opens the editor as part of the load; no separate call is
        // made.
        ASSERT_EQ (slot.loadPlugin (pluginEffectBundle ("QLNoteCounter"), "", &parent.window), "");
        ASSERT_NE (slot.getEditorWindow(), nullptr);
        EXPECT_TRUE (slot.isEditorShowing());
        EXPECT_EQ ((int) slot.getEditorOpenValue().getValue(), 1);
        EXPECT_EQ (slot.getParameter (QLSamplerPluginEffect::visibleIndex), 1.0f);
        // A place that cannot be used falls back to 20 pixels right of and below the parent's
        // corner.
        const auto expected = c.kept ? juce::Point<int> ((int) c.x, (int) c.y) : origin + juce::Point<int> (20, 20);
        EXPECT_EQ (slot.getEditorBounds().getPosition(), expected) << c.x << ", " << c.y;
        EXPECT_EQ (slot.getEditorBounds().getWidth(), 320);
        // The window system takes the owner once the editor's window is made, a moment later.
        const auto owner = (juce::pointer_sized_uint) parent.window.getWindowHandle();
        EXPECT_TRUE (qltest::waitUntil ([&] { return QLWindowOwner::getWindowOwner (*slot.getEditorWindow()) == owner; }))
            << "owned by the parent's window, not " << QLWindowOwner::getWindowOwner (*slot.getEditorWindow());

        slot.moveEditorTo (300, 260);
        // Closing has to read the window's position before the window goes, since the moved place
        // is expected in the parameters afterwards.
        slot.closeEditor (true);
        EXPECT_EQ (slot.getEditorWindow(), nullptr);
        EXPECT_EQ (slot.getParameter (QLSamplerPluginEffect::xPosIndex), 300.0f);
        EXPECT_EQ (slot.getParameter (QLSamplerPluginEffect::yPosIndex), 260.0f);
        EXPECT_EQ (slot.getParameter (QLSamplerPluginEffect::visibleIndex), 0.0f);
        EXPECT_EQ ((int) slot.getEditorOpenValue().getValue(), 0);
    }

    // The window's own close hides it and keeps it.
    QLSamplerPluginEffect slot;
    ASSERT_EQ (slot.loadPlugin (pluginEffectBundle ("QLNoteCounter"), "", &parent.window), "");
    // This is the callback JUCE makes for the title bar's close button. Unlike closeEditor (true)
    // above, it leaves the window in existence, so it can be shown again.
    slot.getEditorWindow()->userTriedToCloseWindow();
    EXPECT_NE (slot.getEditorWindow(), nullptr);
    EXPECT_FALSE (slot.isEditorShowing());
    EXPECT_EQ (slot.getParameter (QLSamplerPluginEffect::visibleIndex), 0.0f);
    EXPECT_EQ ((int) slot.getEditorOpenValue().getValue(), 0);
    // This call respects the visible flag, which the close has just set to 0. attachEditor below
    // shows the editor regardless of it.
    slot.attachEditorIfVisible (&parent.window);
    EXPECT_FALSE (slot.isEditorShowing()) << "not meant to be visible";
    slot.attachEditor (&parent.window);
    EXPECT_TRUE (slot.isEditorShowing());
}

TEST (QLSamplerPluginEffect, TheOpenEditorsPictureGoesToThePlugInCatalogue)
{
    EditorParent parent;
    QLSamplerPluginEffect slot;
    slot.prepareToPlay (48000.0, 256);
    ASSERT_EQ (slot.loadPlugin (pluginEffectBundle ("QLNoteCounter"), "", &parent.window), "");
    ASSERT_TRUE (slot.isEditorShowing());
    // Looks the effect up on each call, because it is null until a block has adopted the plug-in;
    // until then the identifier is empty.
    const auto identifier = [&slot] { auto* e = slot.getEffect(); return e != nullptr ? e->getIdentifier() : juce::String(); };

    // The picture as the user sees it (kept when asked, to look at). The screen is read, so it
    // shows the editor once the window has drawn and no other suite's window lies over it.
    ASSERT_TRUE (qltest::waitUntil ([&slot] { return slot.getEditorWindow()->getPeer() != nullptr; }));
    juce::Image picture;
    const bool drawn = qltest::waitUntil ([&slot, &picture]
    {
        // The picture is taken again on each try until the centre pixel has the red of the
        // editor's background, 0x1d. Validity and width are tested first, so the pixel is not read
        // from an unfinished picture.
        picture = captureComponentPeer (slot.getEditorWindow()->getPeer());
        return picture.isValid() && picture.getWidth() == 320 && picture.getPixelAt (160, 120).getRed() == 0x1d;
    });
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 320);
    EXPECT_TRUE (drawn) << "the editor's own background; the centre's red is " << (int) picture.getPixelAt (160, 120).getRed();
    if (auto* shots = std::getenv ("QL_SHOT_DIR"))
    {
        juce::FileOutputStream out (juce::File (shots).getChildFile ("sampler-plugin-editor.png"));
        // JUCE opens an existing file for appending, so going back to the start and cutting the
        // file off there replaces an older picture.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    // This block adopts the plug-in. Without it the identifier would stay empty and the query
    // below could not match.
    slot.process (block, midi, nullptr);
    ASSERT_TRUE (identifier().isNotEmpty());

    const auto databaseFile = QLPlugInDatabase().getFile();
    auto stored = [&databaseFile, &identifier]
    {
        // Each poll opens its own read-only connection and gives 0 when the file or the table is
        // not there yet, so waitUntil simply tries again.
        sqlite3* db = nullptr;
        int count = 0;
        if (sqlite3_open_v2 (databaseFile.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2 (db, "select count(*) from images where identifier = ?", -1, &statement, nullptr) == SQLITE_OK)
            {
                const auto id = identifier();
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does
                // not depend on how long id lives.
                sqlite3_bind_text (statement, 1, id.toRawUTF8(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step (statement) == SQLITE_ROW)
                    count = sqlite3_column_int (statement, 0);
            }
            // The statement has to be finalised before the close, because sqlite3_close refuses
            // while one is open. Both calls accept null, which covers the failed paths.
            sqlite3_finalize (statement);
        }
        sqlite3_close (db);
        return count;
    };
    // Waiting for exactly 1 also means that the picture is stored as a single row for this
    // identifier.
    EXPECT_TRUE (qltest::waitUntil ([&stored] { return stored() == 1; })) << "800 ms after it opened";
}

TEST (QLSamplerPluginEffect, ProcessingAnAdoptedPlugInAllocatesNothing)
{
    // An in-process plug-in that allocates nothing itself: what the slot adds around it. (JUCE's
    // VST 3 hosting allocates once per block of its own; that is the hosting's, not the slot's.)
    QLSamplerPluginEffect slot;
    slot.prepareToPlay (48000.0, 512);
    auto* probe = installProbe (slot);
    slot.setParameter (QLSamplerPluginEffect::onIndex, 1.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // The room for events is reserved before counting starts, so that addEvent in the loop does
    // not need to allocate.
    midi.ensureSize (1024);
    slot.process (block, midi, nullptr);   // the adoption
    juce::Random random (3);
    long allocations = 0;
    {
        // Counting covers the loop alone. The result is copied out before the scope ends and
        // checked outside, where the test macros may allocate freely.
        qlsamplertest::AllocationScope scope;
        for (int n = 0; n < 100; ++n)
        {
            fxtest::fillNoise (block, random, 0.5f);
            midi.clear();
            // The note moves one sample later with each block, so the MIDI differs from pass to
            // pass.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), n % 512);
            slot.process (block, midi, nullptr);
        }
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0);
    // One adopting block and 100 counted ones: the probe really ran each time, so the zero above
    // does not come from a slot that did nothing.
    EXPECT_EQ (probe->blocks.load(), 101);
}
