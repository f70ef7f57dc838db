/*
 * Tests the rack of one layer: its 22 effect panels and their shortcuts, the sound controls, the
 * bottom bar and the links to the layer's signals. The fixture builds a real page on the desktop,
 * and each rack works on the layer of slot 3 of that page's engine. Changes travel both ways:
 * clicks end up as records in the engine's control queue, while properties and signals of the
 * layer end up in the controls. Much of this is posted or animated, so the tests deliver messages
 * or wait for a condition first. The last two tests install the rack as the page's layer panel.
 */
#include "../SamplerWidgetTestSupport.h"
#include "../pages/main/SamplerPageTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/slot/LoadSampleMessage.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/base/SamplerValue.h"
#include "sampler/panels/overview/QLSamplerFXHolder.h"
#include "sampler/panels/overview/QLSamplerFXPage.h"
#include "sampler/panels/rack/QLEffectShortcut.h"
#include "sampler/panels/rack/QLEffectShortcutHolder.h"
#include "sampler/panels/rack/QLSamplerLayerRack.h"
#include "sampler/panels/rack/QLSamplerPluginEffectComponent.h"
#include "sampler/panels/rack/QLSamplerRecordComponent.h"
#include "sampler/panels/sound/QLSoundControlsComponent.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

#include <boost/make_shared.hpp>

#include <cstring>

namespace
{
using qlsamplertest::SentControl;
using qlsamplertest::drainSentControls;

// Counts the records that match in id, exact value and flag. Callers compare the count with 1, so
// a missing record and a doubled one both fail.
int rackSent (const std::vector<SentControl>& sent, const juce::String& id, float value, int flag)
{
    int n = 0;
    for (const auto& r : sent)
        if (r.hash == id.hashCode() && r.value == value && r.flag == flag)
            ++n;
    return n;
}

// Builds a load message for a made-up file. A negative frame count leaves the audio pointer null,
// while 0 gives a buffer without frames, and the overview test needs both cases.
LoadSampleMessage rackSound (int channels, int frames)
{
    LoadSampleMessage message;
    message.attributes = std::make_shared<playerAttributes>();
    message.attributes->sourcePath = "/sounds/rack.wav";
    message.attributes->metadata = boost::make_shared<QLCFDictionary>();
    message.attributes->metadata->setString ("rack", "Filename");
    if (frames >= 0)
    {
        message.audio = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                message.audio->setSample (c, i, 0.5f * std::sin ((float) i * 0.05f));
    }
    return message;
}

/** The real page on the desktop and racks over one of its engine's layers. */
struct RackFixture : ::testing::Test, qlsamplertest::SamplerPageFixture
{
    RackFixture()
    {
        // The shapes are registered before a rack is made, so that its buttons can find them. The
        // page already exists at this point, because base classes are constructed before this body
        // runs.
        for (auto* shape : { "midi", "sine", "plus", "power", "bottompanelbox" })
        {
            juce::Path p;
            p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
            customization->addPath (shape, p);
        }
        // A component counts as showing only when it has a native window, so the page goes on the
        // desktop before racks are added to it.
        page->addToDesktop (0);
        page->setVisible (true);
        // The tests write to the same holder that the racks read, so no copy has to be kept in
        // step.
        layer = &engine->getSlot (3)->getHolder();
        // Drops what building the page may have queued, so that a test starts from an empty queue.
        engine->getControlQueue()->clear();
    }

    ~RackFixture() override
    {
        // The modifier keys are static state. An Alt key left down by a click test would change
        // the clicks of the next one.
        juce::ModifierKeys::currentModifiers = {};
        qltest::closePopupMenus();
        page->removeFromDesktop();
    }

    // Returns a rack that is laid out and has received its posted first messages. The caller owns
    // it; the page holds it as a child without owning it, and a component leaves its parent when
    // it is destroyed.
    std::unique_ptr<QLSamplerLayerRack> makeRack (QLSamplerLayerRack::EffectLookup lookup = {})
    {
        auto rack = std::make_unique<QLSamplerLayerRack> (*layer, page->getCurrentSlotValue(), &page->getCommandManager(), page,
                                                          std::move (lookup));
        page->addAndMakeVisible (*rack);
        rack->setBounds (0, 0, 1200, 760);
        qltest::deliverPostedMessages();
        return rack;
    }

    // Reads the names from the shortcut row itself, so the result shows the order on screen and
    // not the order of creation.
    static juce::StringArray labels (const QLSamplerLayerRack& rack)
    {
        juce::StringArray names;
        auto& row = rack.getShortcutHolder();
        for (int i = 0; i < row.getNumShortcuts(); ++i)
            names.add (row.getShortcut (i)->getName());
        return names;
    }

    // Returns null when no shortcut has the name.
    static QLEffectShortcut* shortcut (const QLSamplerLayerRack& rack, const juce::String& name)
    {
        auto& row = rack.getShortcutHolder();
        for (int i = 0; i < row.getNumShortcuts(); ++i)
            if (row.getShortcut (i)->getName() == name)
                return row.getShortcut (i);
        return nullptr;
    }

    QLCustomization::Ptr customization = QLCustomization::getInstance();
    QLLayerParameterHolder* layer = nullptr;
};

// The 22 labels in the order the rack creates them. Tests compare with the whole text or cut it to
// build the list they expect.
const char* const rackCreationOrder = "Stereo,Panner,EQ,Low High Pass,Shifter,RingMod,Chopper,Flanger,Vibrato,Phaser,Bass Enhancer,"
                                      "Saturator,Downgrade,Comp,Shuffler,Reverb,Limiter,Plugin A,Plugin B,Plugin C,Plugin D,Recorder";

TEST_F (RackFixture, TheRackHoldsTwentyTwoEffectsInCreationOrderWithTheirOnStates)
{
    // Set before the rack is made, so the lit EQ shortcut shows that a new rack reads states the
    // layer already has.
    layer->effectTree.setProperty ("eq_on", 1.0, nullptr);
    auto rack = makeRack();

    EXPECT_EQ (labels (*rack).joinIntoString (","), rackCreationOrder);
    for (int i = 0; i < 22; ++i)
    {
        auto* s = rack->getShortcutHolder().getShortcut (i);
        EXPECT_EQ (s->getToggleState(), s->getName() == "EQ") << s->getName();
        auto* panel = rack->getShortcutHolder().getEffectComponent (i);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getParentComponent(), rack->getFxPage());
        // A shortcut's id is its panel's id plus "_on", so "eq" gives "eq_on". The stored effect
        // order uses the same ids, which ties this naming to saved data.
        EXPECT_EQ (s->getComponentID(), (panel->getComponentID() == "record" ? juce::String ("record") : panel->getComponentID()) + "_on");
    }
    EXPECT_EQ (rack->getNumPluginPanels(), 4);
    // Plug-in panels are counted from 0, so index 2 is the third one.
    EXPECT_EQ (rack->getPluginPanel (2)->getComponentID(), "pluginc");
    ASSERT_NE (rack->getRecorderPanel(), nullptr);

    // One lookup reaches every control of the layer.
    EXPECT_NE (rack->findButton ("eq_on"), nullptr);
    EXPECT_NE (rack->findButton ("plugind_visibility"), nullptr);
    EXPECT_NE (rack->findSamplerSlider ("reverb_size"), nullptr);
    EXPECT_NE (rack->findSamplerValue ("record_on"), nullptr);
    EXPECT_NE (rack->findButton ("layer_masterfx"), nullptr);
    ASSERT_NE (rack->getSoundControls(), nullptr);
    EXPECT_EQ (rack->getSoundControls()->getParentComponent(), rack.get());
    EXPECT_TRUE (rack->getWantsKeyboardFocus());

    // The panels stand left to right, 3 pixels apart, each at its own size.
    auto* stereo = rack->findEffectPanel ("field");
    auto* panner = rack->findEffectPanel ("stpanner");
    EXPECT_EQ (stereo->getX(), 0);
    EXPECT_EQ (panner->getX(), stereo->getRight() + 3);
    auto* recorder = rack->findEffectPanel ("record");
    // The page ends exactly at the last panel's right edge, with no gap of 3 after it.
    EXPECT_EQ (rack->getFxPage()->getWidth(), recorder->getRight());
}

TEST_F (RackFixture, AStoredOrderPutsItsEffectsFirstAndIsWrittenBackWhole)
{
    juce::ValueTree order ("fxorder");
    // Only two of the 22 effects are listed, and in reverse of their creation order, so both the
    // sorting and the filling up can be seen.
    for (auto* name : { "reverb_on", "field_on" })
        order.appendChild (juce::ValueTree ("item", { { "name", name } }), nullptr);
    // The order must be in the tree before the rack is built, because the first layout is already
    // expected to follow it.
    layer->miscTree.appendChild (order, nullptr);

    auto rack = makeRack();
    auto* reverb = rack->findEffectPanel ("reverb");
    auto* stereo = rack->findEffectPanel ("field");
    EXPECT_EQ (reverb->getX(), 0);
    EXPECT_EQ (reverb->getWidth(), 205);
    // The reverb panel is 205 wide and the gap is 3, so the next panel starts at 208.
    EXPECT_EQ (stereo->getX(), 208);
    EXPECT_EQ (rack->findEffectPanel ("stpanner")->getX(), stereo->getRight() + 3) << "then the rest in creation order";
    EXPECT_TRUE (labels (*rack).joinIntoString (",").startsWith ("Reverb,Stereo,Panner,EQ,"));

    const auto written = layer->miscTree.getChildWithName ("fxorder");
    // The two stored names come back first, followed by the 20 that were not listed, so the last
    // effect has index 21.
    ASSERT_EQ (written.getNumChildren(), 22);
    EXPECT_EQ (written.getChild (0)["name"].toString(), "reverb_on");
    EXPECT_EQ (written.getChild (1)["name"].toString(), "field_on");
    EXPECT_EQ (written.getChild (2)["name"].toString(), "stpanner_on");
    EXPECT_EQ (written.getChild (21)["name"].toString(), "record_on");
    EXPECT_EQ (layer->miscTree.getNumChildren(), 1) << "replaced, not added";

    // An order without items writes nothing.
    layer->miscTree.removeAllChildren (nullptr);
    layer->miscTree.appendChild (juce::ValueTree ("fxorder"), nullptr);
    rack->refreshFromLayer();
    EXPECT_EQ (layer->miscTree.getChildWithName ("fxorder").getNumChildren(), 0);
}

TEST_F (RackFixture, SetControlValueTakesTheControlOfTheIdAndButtonsSwitchAboveAHalf)
{
    auto rack = makeRack();
    auto* eq = rack->findButton ("eq_on");
    auto* record = rack->findSamplerValue ("record_on");
    auto* size = rack->findSamplerSlider ("reverb_size");

    struct Case { const char* id; float value; };
    // The first two cases sit on either side of the limit: 0.51 switches on and exactly 0.5
    // switches off again. The last id belongs to no control and must simply be ignored.
    for (const auto& c : { Case { "eq_on", 0.51f }, Case { "eq_on", 0.5f }, Case { "record_on", 1.0f }, Case { "reverb_size", 0.25f },
                           Case { "nosuch_parameter", 1.0f } })
    {
        rack->setControlValue (c.id, c.value, juce::dontSendNotification);
        if (juce::String (c.id) == "eq_on")
            EXPECT_EQ (eq->getToggleState(), c.value > 0.5f) << c.value;
    }
    EXPECT_EQ ((float) record->getValue().getValue(), 1.0f);
    EXPECT_FLOAT_EQ ((float) ((juce::Slider*) size)->getValue(), 0.25f);

    // The layer's announcements reach the controls without sending anything back.
    qltest::deliverPostedMessages();
    // Setting "record_on" above reports by message even without a notification, so that record is
    // removed before the check for silence.
    drainSentControls (*engine->getControlQueue());
    layer->namedValue ("eq_on", 1.0f);
    EXPECT_TRUE (eq->getToggleState());
    // The signal below carries just the id, so the new value has to be in the tree before it is
    // raised.
    layer->effectTree.setProperty ("reverb_size", 0.75, nullptr);
    layer->parameterChanged ("reverb_size");
    qltest::deliverPostedMessages();
    EXPECT_TRUE (drainSentControls (*engine->getControlQueue()).empty());
}

TEST_F (RackFixture, EnvelopePropertiesReachTheirEditorsAndTheLaterOrPreferredOneWins)
{
    // Makes the text with a real envelope editor, so it has the form the rack has to read. The
    // level is the only difference between two texts, which lets a result be traced back to its
    // property.
    auto envelopeText = [] (float level)
    {
        QLEnvelopeComponent editor ("probe");
        editor.setSize (200, 100);
        editor.addPoint (0.5f, level, 0.0f, false);
        return editor.createStateTree().toXmlString();
    };
    auto stateOf = [] (QLSamplerLayerRack& rack, QLSoundControlsComponent::EnvelopeEditor which)
    {
        return rack.getSoundControls()->getEnvelopeEditor (which)->createStateTree().toXmlString();
    };

    auto rack = makeRack();
    // Taken before any property is set, to compare with after a text that cannot be parsed.
    const auto ampBefore = stateOf (*rack, QLSoundControlsComponent::amplitudeEnvelope);
    auto& tree = layer->effectTree;
    // Two properties feed the same editor here. The one holding 0.8 must win over the one holding
    // 0.2.
    tree.setProperty ("tsetimelinebenvelope", envelopeText (0.2f), nullptr);
    tree.setProperty ("timedenvelopetwo", envelopeText (0.8f), nullptr);
    // For this pair the first name is preferred, so 0.3 must win although 0.9 is set after it.
    tree.setProperty ("tsepitchenvelope", envelopeText (0.3f), nullptr);
    tree.setProperty ("vsepitchenvelope", envelopeText (0.9f), nullptr);
    // The preferred property is left out here, so the alternative's 0.4 has to be used.
    tree.setProperty ("vseampenvelope", envelopeText (0.4f), nullptr);
    tree.setProperty ("ampenvelope", "<<not a tree", nullptr);
    rack->refreshFromLayer();

    // The expected text is parsed and written out again, so both sides have gone through the same
    // conversion and can be compared as strings.
    EXPECT_EQ (stateOf (*rack, QLSoundControlsComponent::timelineBEnvelope), juce::ValueTree::fromXml (envelopeText (0.8f)).toXmlString());
    EXPECT_EQ (stateOf (*rack, QLSoundControlsComponent::timedPitchEnvelope), juce::ValueTree::fromXml (envelopeText (0.3f)).toXmlString());
    EXPECT_EQ (stateOf (*rack, QLSoundControlsComponent::timedAmplitudeEnvelope), juce::ValueTree::fromXml (envelopeText (0.4f)).toXmlString())
        << "the alternative when the first is absent";
    EXPECT_EQ (stateOf (*rack, QLSoundControlsComponent::amplitudeEnvelope), ampBefore) << "text that does not parse";
}

TEST_F (RackFixture, AnEnvelopeTextTheFrameworksReaderNeverFinishesIsLoggedAndTheDefaultsStay)
{
    auto rack = makeRack();
    // Both editors' states are kept from before the refresh, since the test has to show that
    // neither one changes.
    const auto before = rack->getSoundControls()->getEnvelopeEditor (QLSoundControlsComponent::amplitudeEnvelope)->createStateTree().toXmlString();
    const auto pitchBefore = rack->getSoundControls()->getEnvelopeEditor (QLSoundControlsComponent::pitchEnvelope)->createStateTree().toXmlString();

    // An instruction followed by text inside the element: the framework's reader loops on it for ever.
    layer->effectTree.setProperty ("ampenvelope", "<envelopes><?x?>text</envelopes>", nullptr);
    // This text has a well-formed point before the instruction. An unchanged editor therefore
    // shows that a text is refused as a whole, not read up to the trouble.
    layer->effectTree.setProperty ("pitchenvelope", "<envelopes><envpoint x=\"0.5\" y=\"0.5\"/><?<?>x</envelopes>", nullptr);
    qltest::LogCapture log;
    rack->refreshFromLayer();

    EXPECT_EQ (rack->getSoundControls()->getEnvelopeEditor (QLSoundControlsComponent::amplitudeEnvelope)->createStateTree().toXmlString(), before);
    EXPECT_EQ (rack->getSoundControls()->getEnvelopeEditor (QLSoundControlsComponent::pitchEnvelope)->createStateTree().toXmlString(), pitchBefore);
    // Each property must leave two entries, one from the reader with the reason and one saying
    // that the envelope was not restored.
    for (const auto* key : { "ampenvelope", "pitchenvelope" })
    {
        EXPECT_TRUE (log.contains (juce::String ("Unable to read the XML of the layer's envelope \"") + key
                                   + "\": an instruction inside an element is followed by text")) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.contains (juce::String ("Layer envelope \"") + key + "\" not restored"));
    }
}

// Follows one shortcut through Alt-click on, Alt-click off and a plain click, looking at its
// state, the records sent, the scrolling and the flash.
TEST_F (RackFixture, AltClickSwitchesAnEffectOnScrollsToItAndFlashesItAPlainClickOnlyShowsIt)
{
    auto rack = makeRack();
    auto* comp = shortcut (*rack, "Comp");
    auto* panel = rack->findEffectPanel ("stcomp");
    auto& row = rack->getShortcutHolder();
    const juce::Colour resting (0xff373b48), flash (0xff253464);
    qltest::deliverPostedMessages();
    // Removes the records of the rack's start, so that the exact count after the click is that of
    // the click alone.
    drainSentControls (*engine->getControlQueue());

    // The handler is called directly, without a mouse event, so the key has to be set in the
    // static state that it reads.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::altModifier;
    row.buttonClicked (comp);
    EXPECT_TRUE (comp->getToggleState());
    auto sent = drainSentControls (*engine->getControlQueue());
    // A count of one shows that switching the shortcut does not send a second record by another
    // route.
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (rackSent (sent, "stcomp_on", 1.0f, 1), 1);

    // The flash is gone again soon, so the waiting loop looks for it on each pass and remembers
    // whether it was seen.
    bool flashed = false;
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        const auto c = panel->findColour (juce::TabbedComponent::backgroundColourId);
        // From 373b48 towards 253464 blue rises from 48 to 64 and red falls from 37 to 25, all in
        // hex. Any colour in between passes, because the exact frame cannot be known.
        flashed = flashed || (c != resting && c.getBlue() > resting.getBlue() && c.getRed() < resting.getRed());
        // The strip cannot scroll past the page's end, so a panel far to the right stops at page
        // width minus view width.
        return rack->getFxHolder()->getScrollX() == juce::jmin (panel->getX(),
                   rack->getFxPage()->getWidth() - rack->getFxHolder()->getViewport().getViewWidth());
    })) << "scrolled to the panel";
    EXPECT_TRUE (flashed) << "towards " << flash.toDisplayString (true);
    // The resting colour is only certain once the animations have ended, so the test waits for the
    // count to reach 0.
    ASSERT_TRUE (qltest::waitUntil ([&] { return QLAnimatableJuggler<juce::Component>::getInstance()->getNumRunning() == 0; }));
    EXPECT_EQ (panel->findColour (juce::TabbedComponent::backgroundColourId), resting);

    // Alt-click while on: off, 0.0 with the flag, no scroll.
    rack->getFxHolder()->setScrollX (0);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::altModifier;   // the loop may have taken it
    row.buttonClicked (comp);
    EXPECT_FALSE (comp->getToggleState());
    EXPECT_EQ (rackSent (drainSentControls (*engine->getControlQueue()), "stcomp_on", 0.0f, 1), 1);
    EXPECT_EQ (QLAnimatableJuggler<juce::Component>::getInstance()->getNumRunning(), 0);

    // A plain click: scroll and flash only.
    juce::ModifierKeys::currentModifiers = {};
    row.buttonClicked (comp);
    EXPECT_FALSE (comp->getToggleState());
    EXPECT_TRUE (drainSentControls (*engine->getControlQueue()).empty());
    // The two running animations are the scroll and the flash.
    EXPECT_EQ (QLAnimatableJuggler<juce::Component>::getInstance()->getNumRunning(), 2);

    // The layer's master-effects switch sends its own parameter without the flag.
    auto& master = rack->getMasterFxButton();
    // Flips whatever state the button has, and the check below takes its expected value from the
    // new state, so the starting state does not matter.
    master.setToggleState (! master.getToggleState(), juce::sendNotification);
    EXPECT_EQ (rackSent (drainSentControls (*engine->getControlQueue()), "layer_masterfx", master.getToggleState() ? 1.0f : 0.0f, 0), 1);
}

// Shows a second panel while the first is still flashing, to make sure that no panel keeps a
// colour from halfway through its flash.
TEST_F (RackFixture, ASecondShowEndsTheFirstFlashAndEveryFlashedPanelEndsAtRest)
{
    auto rack = makeRack();
    const juce::Colour resting (0xff373b48);
    auto* eq = rack->findEffectPanel ("eq");
    auto* reverb = rack->findEffectPanel ("reverb");

    rack->showEffectPanelById ("eq");
    // The first flash must have visibly begun. Otherwise the check for the resting colour below
    // would pass without anything having been set back.
    ASSERT_TRUE (qltest::waitUntil ([&] { return eq->findColour (juce::TabbedComponent::backgroundColourId) != resting; }));
    rack->showEffectPanel (reverb);
    // No messages are delivered in between, so the colour has to be back by the time the second
    // show returns.
    EXPECT_EQ (eq->findColour (juce::TabbedComponent::backgroundColourId), resting) << "set back by its finished signal";
    ASSERT_TRUE (qltest::waitUntil ([] { return QLAnimatableJuggler<juce::Component>::getInstance()->getNumRunning() == 0; }));
    EXPECT_EQ (reverb->findColour (juce::TabbedComponent::backgroundColourId), resting);
    rack->showEffectPanelById ("nosuch");
    EXPECT_EQ (QLAnimatableJuggler<juce::Component>::getInstance()->getNumRunning(), 0);
}

TEST_F (RackFixture, ALoadedSoundIsShownAndItsOverviewBuiltInBlocksOf512Samples)
{
    auto rack = makeRack();
    auto* overview = rack->getSoundControls()->getOverview();
    juce::Component other;
    page->addAndMakeVisible (other);

    struct Case { int channels, frames, overviewChannels, bytes; };
    // The length is two bytes for each started block of 512 frames, whatever the channel count:
    // 1000 frames make 2 blocks and 4 bytes, 1025 make 3 blocks and 6 bytes. No frames still give
    // one block, while a message without audio gives neither channels nor bytes.
    for (const auto& c : { Case { 2, 1000, 2, 4 }, Case { 2, 512, 2, 2 }, Case { 2, 0, 2, 2 }, Case { 1, 1025, 1, 6 },
                           Case { 2, -1, 0, 0 } })
    {
        // Puts another component in front each time, so that finding the rack on top means that
        // loading brought it there.
        other.toFront (false);
        rack->sampleLoaded (rackSound (c.channels, c.frames));
        EXPECT_EQ (overview->getNumChannels(), c.overviewChannels) << c.frames;
        EXPECT_EQ (overview->getOverviewLength(), c.bytes) << c.frames << ": two bytes per block, no header";
        EXPECT_EQ (page->getIndexOfChildComponent (rack.get()), page->getNumChildComponents() - 1) << "brought to the front";
        EXPECT_EQ (rack->getSoundControls()->getSoundName(), "rack");
    }
    // The component is a local of this test, so it is taken off the page once the cases are done.
    page->removeChildComponent (&other);

    // The rack announces the slot's current sound when it is made, which builds its overview.
    engine->getSlot (3)->addSound (rackSound (2, 1000).attributes, rackSound (2, 1000).audio, 48000, {}, -1, 1, true);
    qltest::deliverPostedMessages();
    auto second = makeRack();
    EXPECT_EQ (second->getSoundControls()->getOverview()->getNumChannels(), 2);
    EXPECT_EQ (second->getSoundControls()->getOverview()->getOverviewLength(), 4);
}

TEST_F (RackFixture, TheOffsetControlsLockWhileASoundOfTheSlotKeepsItsOwnRegions)
{
    auto rack = makeRack();
    auto& controls = *rack->getSoundControls();
    // Returns the state of the start offset and checks on each call that the loop stop control
    // agrees with it, so one call covers both.
    auto offsetsEnabled = [&controls]
    {
        const bool start = controls.findSamplerSlider ("layer_startoffset")->isEnabled();
        EXPECT_EQ (start, controls.findSamplerSlider ("layer_loopstop")->isEnabled());
        return start;
    };
    EXPECT_TRUE (offsetsEnabled()) << "no sound";

    auto& slot = *engine->getSlot (3);
    const auto sound = rackSound (2, 1000);
    slot.addSound (sound.attributes, sound.audio, 48000, {}, -1, 1, true);
    // The rack is refreshed after each change of the sound or its regions, and the lock is checked
    // only after that.
    rack->refreshFromLayer();
    EXPECT_FALSE (layer->hasSoundEntries());
    EXPECT_TRUE (offsetsEnabled()) << "a sound without regions";

    // A single region from 0.1 to 0.4 is enough to make the layer report sound entries and lock
    // the controls.
    auto regions = std::make_shared<juce::ValueTree> ("regions");
    regions->appendChild (juce::ValueTree ("region").setProperty ("in", 0.1, nullptr).setProperty ("out", 0.4, nullptr), nullptr);
    slot.getSamplerSound (0)->getRegions().setRegions (regions);
    rack->refreshFromLayer();
    EXPECT_TRUE (layer->hasSoundEntries());
    EXPECT_FALSE (offsetsEnabled());

    // Puts an existing but empty list in place of the region, to show that the lock depends on
    // entries and not on having a list.
    slot.getSamplerSound (0)->getRegions().setRegions (std::make_shared<juce::ValueTree> ("regions"));
    rack->refreshFromLayer();
    EXPECT_TRUE (offsetsEnabled()) << "an empty region list keeps nothing";
}

TEST_F (RackFixture, TheBottomPanelClosesAndOpensAndALowBarHidesItsButtonsAndTab)
{
    auto rack = makeRack();
    // The height is cut to a whole number, so the closing animation counts as finished once less
    // than one pixel is left.
    auto node = [&rack] { return (int) rack->getBottomPanelNode()->getLayoutHeight(); };
    EXPECT_EQ (node(), 130);
    EXPECT_TRUE (rack->getBottomPanelButton().getToggleState());
    qlsamplertest::snapshot (*rack, "layer-rack");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    rack->getBottomPanelButton().setToggleState (false, juce::sendNotification);
    ASSERT_TRUE (qltest::waitUntil ([&] { return node() == 0; }));
    // The limit lies below the full 0.2 s to leave room for timer steps, but high enough to catch
    // a panel that jumps shut.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 150.0) << "animated over 0.2 s";
    EXPECT_GE (rack->getFxHolder()->getY(), rack->getHeight()) << "the strip below the rack's edge";
    EXPECT_EQ ((int) rack->getBarNode()->getLayoutTop() + 30, rack->getHeight()) << "the bar at the bottom";
    rack->getBottomPanelButton().setToggleState (true, juce::sendNotification);
    ASSERT_TRUE (qltest::waitUntil ([&] { return node() == 130; }));

    struct Case { int height; bool shown; bool barFilled; };
    // The bottom panel takes 130, so 155 leaves 25 for the bar, just above the limit of 24. At 154
    // the bar has 24: it is still filled, but its buttons and tab are gone. At 130 nothing is left
    // for it.
    for (const auto& c : { Case { 760, true, true }, Case { 155, true, true }, Case { 154, false, true }, Case { 130, false, false } })
    {
        rack->setSize (1200, c.height);
        const int bar = (int) rack->getBarNode()->getLayoutHeight();
        EXPECT_EQ (bar > 24, c.shown) << c.height;
        EXPECT_EQ (rack->getBottomPanelButton().isVisible(), c.shown) << c.height;
        EXPECT_EQ (rack->getMasterFxButton().isVisible(), c.shown) << c.height;
        const auto drawn = rack->createComponentSnapshot (rack->getLocalBounds(), true, 1.0f);
        int bx = 0, by = 0;
        // The bar may be nested in other layout nodes, so its place in the rack is worked out
        // before pixels are read.
        yogaAbsolutePosition (rack->getBarNode(), bx, by);
        // A bar of height 0 would give an empty area to search, so at least one row is looked at.
        EXPECT_EQ (qlsamplertest::areaHolds (drawn, { 5, by, 3, juce::jmax (bar, 1) }, juce::Colour (0xff3e3f40), 1), c.barFilled) << c.height;
        // The tab starts at 600 - 110 = 490, and the title is looked for from 75 to 145 pixels to
        // the right of that.
        const int f = (int) (1200 * 0.5 - 110);
        EXPECT_EQ (qlsamplertest::areaHolds (drawn, { f + 75, by + 6, 70, juce::jmax (bar - 6, 1) }, juce::Colour (0xffebeaea), 60), c.shown)
            << "EFFECTS at " << c.height;
    }
}

TEST_F (RackFixture, TheArrowKeysMoveTheCurrentSlotAndOtherKeysArePassedOn)
{
    auto rack = makeRack();
    auto& slot = page->getCurrentSlotValue();
    // From 3 one step down gives 4, and two steps up give 2. The slot is read straight from the
    // value, so no messages have to be delivered.
    slot = 3;
    EXPECT_TRUE (rack->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ ((int) slot.getValue(), 4);
    EXPECT_TRUE (rack->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (rack->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ ((int) slot.getValue(), 2);
    EXPECT_FALSE (rack->keyPressed (juce::KeyPress ('a')));
    // Left is an arrow key too, but only up and down are taken. Returning false lets another
    // component handle the key.
    EXPECT_FALSE (rack->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ ((int) slot.getValue(), 2);
}

// Destroys a rack in the middle of its animations and then raises the layer's signals, which would
// reach a dead object if a connection were left.
TEST_F (RackFixture, ADestroyedRackHearsNothingMoreAndItsAnimationsEndFirst)
{
    // The layer may have other listeners, such as the page, so the counts are compared with those
    // from before the rack and not with 0.
    const auto before = std::make_tuple (layer->parameterChanged.num_slots(), layer->namedValue.num_slots(),
                                         layer->sampleLoad.num_slots(), layer->changed.num_slots());
    auto rack = makeRack();
    EXPECT_GT (layer->sampleLoad.num_slots(), std::get<2> (before));

    // Another component's animation runs on; the rack's own end with it.
    auto juggler = QLAnimatableJuggler<juce::Component>::getInstance();
    juce::Component other;
    rack->showEffectPanelById ("eq");
    rack->getBottomPanelButton().setToggleState (false, juce::sendNotification);
    // It lasts 5 seconds, so it is surely still running when the rack has gone and the count is
    // taken.
    auto* elsewhere = new QLAnimatable<juce::Component> (&other, 5.0, QLEasing::linear);
    elsewhere->addProperty ([&other] (float v) { other.setTopLeftPosition ((int) v, 0); }, [&other] { return (float) other.getX(); }, 100.0f);
    juggler->add (elsewhere);
    // The three are the rack's scroll and flash plus the foreign one. The closing bottom panel is
    // not among them, because layout nodes are animated by a juggler of their own type.
    EXPECT_EQ (juggler->getNumRunning(), 3);
    rack.reset();
    EXPECT_EQ (juggler->getNumRunning(), 1);
    EXPECT_EQ (QLAnimatableJuggler<QLYogaAnimator>::getInstance()->getNumRunning(), 0);

    // Equal counts mean that the rack has closed each connection it made to these four signals.
    EXPECT_EQ (std::make_tuple (layer->parameterChanged.num_slots(), layer->namedValue.num_slots(), layer->sampleLoad.num_slots(),
                                layer->changed.num_slots()), before);
    layer->parameterChanged ("eq_on");
    layer->namedValue ("eq_on", 1.0f);
    layer->sampleLoad (rackSound (2, 100));
    layer->changed();
    qltest::runMessageLoopFor (60);   // frames that would have reached the rack's panels
    // The animation's functions refer to the local component, so it must be removed before that
    // component goes out of scope.
    juggler->removeAll();
}

// Gives the rack a lookup that returns nothing for two effects and the wrong class for a third,
// and checks that the others are still built and laid out.
TEST_F (RackFixture, AMissingOrMistypedSlotEffectLosesOnlyItsPanelAndShortcut)
{
    qltest::LogCapture log;
    // A real processor of another class is needed to show that the rack checks the type and does
    // not rely on the name.
    auto* recorder = layer->getProcessor ("record");
    auto rack = makeRack ([this, recorder] (const juce::String& name) -> QLSamplerProcessor*
    {
        if (name == "pluginb" || name == "record")
            return nullptr;
        if (name == "pluginc")
            return recorder;   // of another class
        return layer->getProcessor (name);
    });

    int missing = 0;
    // Of the three refused effects just "pluginb" and "pluginc" are logged, which gives 2.
    for (const auto& line : log.lines())
        missing += line.contains ("QLSamplerLayerComponent.cpp:286") ? 1 : 0;
    EXPECT_EQ (missing, 2) << "the two plug-in slots; the recorder goes without one";
    // The expected list is the full order cut before Plugin A, with A and D put back, so B, C and
    // the recorder are absent.
    EXPECT_EQ (labels (*rack).joinIntoString (","),
               juce::String (rackCreationOrder).upToFirstOccurrenceOf (",Plugin A", false, false) + ",Plugin A,Plugin D");
    EXPECT_EQ (rack->getNumPluginPanels(), 2);
    EXPECT_EQ (rack->getRecorderPanel(), nullptr);
    EXPECT_EQ (rack->findEffectPanel ("pluginc"), nullptr);
    EXPECT_NE (rack->findEffectPanel ("plugind"), nullptr);
    EXPECT_FALSE (log.contains ("QLSamplerLayerComponent.cpp:961")) << "every shortcut has its panel";
    EXPECT_EQ (layer->miscTree.getChildWithName ("fxorder").getNumChildren(), 0) << "nothing stored before a reorder";
    rack->refreshFromLayer();
    // The panels that are absent leave no hole: D stands the usual 3 pixels to the right of A.
    EXPECT_EQ (rack->findEffectPanel ("plugind")->getX(), rack->findEffectPanel ("plugina")->getRight() + 3);

    // A shortcut without a panel is logged and skipped; the strip keeps the size of the last
    // laid-out run only while the last shortcut has a panel.
    const auto pageSize = rack->getFxPage()->getBounds();
    // Added last and without a panel, so the layout run meets it after it has placed all the real
    // ones.
    rack->getShortcutHolder().addShortcut ("Ghost", nullptr, "ghost_on", false);
    rack->resized();
    EXPECT_TRUE (log.contains ("QLSamplerLayerComponent.cpp:961"));
    EXPECT_EQ (rack->getFxPage()->getBounds(), pageSize);
    EXPECT_EQ (rack->findEffectPanel ("plugind")->getX(), rack->findEffectPanel ("plugina")->getRight() + 3);
}

TEST (QLSamplerLayerRackInstall, ThePageMakesOneRackPerSlotAndShowsTheCurrentOne)
{
    // The page makes its layer panels when it is built, so the rack has to be installed before the
    // fixture exists.
    QLSamplerLayerRack::installAsLayerComponent();
    {
        qlsamplertest::SamplerPageFixture fixture;
        ASSERT_EQ (fixture.page->getNumLayerPanels(), fixture.engine->getNumSlots());
        for (int i = 0; i < fixture.page->getNumLayerPanels(); ++i)
            EXPECT_NE (dynamic_cast<QLSamplerLayerRack*> (fixture.page->getLayerPanel (i)), nullptr);
        auto* rack = dynamic_cast<QLSamplerLayerRack*> (fixture.page->getLayerPanel (2));
        // Set after the racks were made, so the button can only show it if showing the layer
        // refreshes its rack.
        fixture.engine->getSlot (2)->getHolder().effectTree.setProperty ("eq_on", 1.0, nullptr);
        fixture.page->showLayer (2);
        EXPECT_TRUE (rack->findButton ("eq_on")->getToggleState());
    }
    // The inner block has already destroyed the page and its racks. The reset keeps the shared
    // maker from reaching other tests.
    QLSamplerLayerComponent::setMaker ({});
}

// Clicks the load and recall buttons of a rack and watches the engine's signals, first with an
// empty slot and then with a sound whose points may be adjusted.
TEST (QLSamplerLayerRackInstall, RecallGivesTheSoundBackToTheProgramAndLoadAsksForTheSlotsSound)
{
    QLSamplerLayerRack::installAsLayerComponent();
    {
        qlsamplertest::SamplerPageFixture fixture;
        auto& engine = *fixture.engine;
        auto* rack = dynamic_cast<QLSamplerLayerRack*> (fixture.page->getLayerPanel (2));
        ASSERT_NE (rack, nullptr);
        auto& controls = *rack->getSoundControls();

        std::vector<playerAttributes> recalled;
        std::vector<int> loads;
        // The handlers write to the two vectors above. Scoped connections declared after them are
        // closed first, so no handler can outlive its vector.
        boost::signals2::scoped_connection recalls = engine.playerAttributesSignal.connect ([&] (const playerAttributes& a) { recalled.push_back (a); });
        boost::signals2::scoped_connection loading = engine.loadControllerSignal.connect ([&] (int slot) { loads.push_back (slot); });

        controls.getBigButton (QLSoundControlsComponent::loadButton)->triggerClick();
        controls.getBigButton (QLSoundControlsComponent::recallButton)->triggerClick();
        // triggerClick posts the click, so nothing has happened until the messages are delivered.
        qltest::deliverPostedMessages();
        EXPECT_EQ (loads, std::vector<int> { 2 });
        // Load works for an empty slot, since it only asks for a sound, but recall has nothing to
        // hand back.
        EXPECT_TRUE (recalled.empty()) << "no sound in the slot";

        auto attributes = std::make_shared<playerAttributes>();
        attributes->sourcePath = "/sounds/recall.wav";
        attributes->metadata = boost::make_shared<QLCFDictionary>();
        // The sound counts as half transferred, 500 of 1000 frames, which matches the 500 frames
        // of audio given to the slot below.
        for (auto [key, value] : { std::pair<const char*, int> { "TotalFrames", 1000 }, { "TransferredFrames", 500 }, { "SampleRate", 48000 } })
            attributes->metadata->setInt (value, key);
        attributes->metadata->setFloat (0.25f, "InPoint");
        attributes->metadata->setFloat (0.75f, "OutPoint");
        auto& synth = *engine.getSlot (2);
        synth.addSound (attributes, std::make_shared<juce::AudioBuffer<float>> (2, 500), 48000, {}, -1, 1, true);
        {
            // The parameters are set in the role of the audio side, and the block ends that role
            // before the buttons are clicked from the message thread.
            const QLSamplerAudioRole role;
            synth.getHolder().setParameter ("layer_startoffset", 0.2f, false, true);
            synth.getHolder().setParameter ("layer_stopoffset", 0.6f, false, true);
        }

        for (const bool adjust : { false, true })
        {
            SCOPED_TRACE (adjust ? "adjusting" : "as stored");
            // The list is emptied for each pass, so the size check sees only the recall of that
            // pass.
            recalled.clear();
            fixture.app->ferritePrefs.setProperty ("adjustPointsOnRecall", adjust, nullptr);
            controls.getBigButton (QLSoundControlsComponent::recallButton)->triggerClick();
            qltest::deliverPostedMessages();
            ASSERT_EQ (recalled.size(), 1u);
            EXPECT_EQ (recalled[0].sourcePath, "/sounds/recall.wav");
            // When adjusting, the layer's offsets 0.2 and 0.6 are halved and added to the stored
            // in point: 0.25 + 0.1 = 0.35 and 0.25 + 0.3 = 0.55. Otherwise the stored 0.25 and
            // 0.75 come back unchanged.
            EXPECT_FLOAT_EQ (recalled[0].metadata->getFloat ("InPoint"), adjust ? 0.35f : 0.25f);
            EXPECT_FLOAT_EQ (recalled[0].metadata->getFloat ("OutPoint"), adjust ? 0.55f : 0.75f);
            // The key was set on the stored sound above, so recall has to take it out of what it
            // sends, in both modes.
            EXPECT_FALSE (recalled[0].metadata->hasKey ("TransferredFrames"));
        }
        fixture.app->ferritePrefs.removeProperty ("adjustPointsOnRecall", nullptr);
    }
    QLSamplerLayerComponent::setMaker ({});
}
}
