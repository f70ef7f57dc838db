/*
 * Runs the sound controls panel over a real slot and follows each control to its effect: a record
 * in the control queue, an edited sound, a stored envelope, a moved marker or a callback to the
 * owner. The control queue, the application preferences and the animation juggler are shared
 * instances, so the fixture clears the first two around each test. Most controls report through
 * posted messages, so a test acts, delivers the messages and then drains the queue. Where a value
 * passes through timers or several listeners, the test waits for the final state instead.
 */
#include "../SamplerWidgetTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/parameters/QLEnvelope.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/controls/QLJoystick.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/engine/sound/QLSamplerSound.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"
#include "sampler/pages/look/SamplerLookAndFeel.h"
#include "sampler/pages/slider/QLLookupSlider.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/pages/slider/QLTextSelector.h"
#include "sampler/panels/base/QLVUMeterComponent.h"
#include "sampler/panels/overview/QLSamplerOverviewBG.h"
#include "sampler/panels/overview/QLSamplerOverviewVP.h"
#include "sampler/panels/sound/QLEnvelopeHolder.h"
#include "sampler/panels/sound/QLEnvelopeLabel.h"
#include "sampler/panels/sound/QLHideEnvelopeLabel.h"
#include "sampler/panels/sound/QLSoundControlsComponent.h"
#include "sampler/panels/sound/QLXtraComponentHolder.h"
#include "sampler/panels/sound/ValueCallback.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <boost/make_shared.hpp>

#include <thread>

using qlsamplertest::countAssertions;

namespace
{
/** The panel with its stretch hand-over recorded: the two curves' values as the synthesiser
    would receive them. */
struct RecordingSoundControls : QLSoundControlsComponent
{
    using QLSoundControlsComponent::QLSoundControlsComponent;

    // Notes both curves and then lets the base class do its normal work, so recording does not
    // change the panel's behaviour. The value at a quarter of the length is enough to tell a flat
    // curve at one level from one at another.
    void applyStretchEnvelopes (const QLEnvelope& time, const QLEnvelope& pitch) override
    {
        stretchCalls.push_back ({ time.getNumValues(), time.getValueAt (0.25f), pitch.getNumValues(), pitch.getValueAt (0.25f) });
        QLSoundControlsComponent::applyStretchEnvelopes (time, pitch);
    }

    struct StretchCall
    {
        int timeValues;
        float timeAtQuarter;
        int pitchValues;
        float pitchAtQuarter;
    };
    std::vector<StretchCall> stretchCalls;
};

using qlsamplertest::SentControl;
using qlsamplertest::drainSentControls;

// Keeps the records of one parameter in the order they were sent. The queue carries the hash of an
// id, not its text, so the id is hashed for the comparison.
std::vector<SentControl> recordsFor (const std::vector<SentControl>& all, const char* id)
{
    std::vector<SentControl> matching;
    for (auto& r : all)
        if (r.hash == juce::String (id).hashCode())
            matching.push_back (r);
    return matching;
}

/** A stereo sound whose channels differ: the left a rising ramp, the right a constant. */
QLSharedAudio stereoRamp (int frames)
{
    // The left channel runs from 0 to just under 1: with 4800 frames the last sample is 4799 /
    // 4800. A reversal therefore shows at the ends of the left channel, and a flip shows as -0.5
    // on the left.
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        audio->setSample (0, i, (float) i / (float) frames);
        audio->setSample (1, i, -0.5f);
    }
    return audio;
}

/** A real slot with one stereo sound and a sound controls panel over its layer. */
struct SoundControlsFixture : ::testing::Test
{
    SoundControlsFixture()
    {
        // The program's shapes for the buttons, as the customisation carries them.
        for (auto* name : { "moveright", "clear2", "recall", "flipchannels", "reverse", "hq", "gear", "power", "clock",
                            "loop", "arrowalt", "normaldirectionsingle", "randomdirection", "waveformline" })
        {
            juce::Path shape;
            shape.addTriangle (0.0f, 0.0f, 20.0f, 10.0f, 0.0f, 20.0f);
            shape.addEllipse (4.0f, 4.0f, 8.0f, 8.0f);
            customization->addPath (name, shape);
        }
        // The queue is one instance for the whole process and may still hold records of an earlier
        // test.
        QLSamplerControlQueue::getInstance().clear();
        slot.prepareToPlay (48000.0, 512);
        // The panel refers to the slot's holder, the current slot value and the command manager,
        // which all belong to this fixture and have to outlive it.
        panel = std::make_unique<RecordingSoundControls> (slot.getHolder(), currentSlot, &commands);
        panel->setSize (1200, 600);
        settle();
    }

    ~SoundControlsFixture() override
    {
        // The panel is deleted before the last messages run, so that its pending calls meet a
        // panel that is gone and its late records are caught by the clearing below. The preference
        // is removed because the application object is shared with other tests.
        panel.reset();
        qltest::closePopupMenus();
        qltest::deliverPostedMessages();
        QLSamplerControlQueue::getInstance().clear();
        application->ferritePrefs.removeProperty ("adjustPointsOnRecall", nullptr);
    }

    /** Lets the controls' asynchronous first reports arrive, then forgets them. */
    void settle()
    {
        qltest::deliverPostedMessages();
        QLSamplerControlQueue::getInstance().clear();
    }

    // Puts a ramp sound into the slot with the metadata that recalling and naming read: file name,
    // frame count and sample rate. The samples are handed over in memory. Tests reach the stored
    // attributes again through getSoundForIndex (-1).
    QLSamplerSound* addStereoSound (int frames = 4800, const juce::String& name = "stereo")
    {
        auto attributes = std::make_shared<playerAttributes>();
        attributes->sourcePath = "/sounds/" + name + ".wav";
        attributes->metadata = boost::make_shared<QLCFDictionary>();
        attributes->metadata->setString (name + ".wav", "Filename");
        attributes->metadata->setInt (frames, "TotalFrames");
        attributes->metadata->setInt (48000, "SampleRate");
        return slot.addSound (attributes, stereoRamp (frames), 48000, {}, -1, 1, true);
    }

    /** Sets a layer value as the engine's drain does, so getParameterValue reads it. */
    void setLayerValue (const char* id, float normalised)
    {
        // The role object is not used by name, but it has to stay in scope for the length of the
        // setParameter call.
        const QLSamplerAudioRole role;
        slot.getHolder().setParameter (id, normalised, false, true);
    }

    // The id must belong to a slider the panel has, because the lookup's result is dereferenced
    // without a check. The same holds for editor below.
    QLSamplerSlider& knob (const char* id)  { return *panel->findSamplerSlider (id); }
    QLEnvelopeComponent& editor (QLSoundControlsComponent::EnvelopeEditor e)  { return *panel->getEnvelopeEditor (e); }

    QLCustomization::Ptr customization = QLCustomization::getInstance();
    juce::ReferenceCountedObjectPtr<QLApplication> application = QLApplication::getInstance();
    // The slot's number and the value in currentSlot agree, so the panel treats this slot as the
    // current one.
    QLSynthesiser slot { 2 };
    juce::Value currentSlot { 2 };
    juce::ApplicationCommandManager commands;
    // Declared last, so it would be destroyed before the slot, the value and the command manager
    // even without the reset in the destructor.
    std::unique_ptr<RecordingSoundControls> panel;
};

//==============================================================================
TEST_F (SoundControlsFixture, ReverseMirrorsTheOffsetsThenReversesTheSound)
{
    auto* sound = addStereoSound();
    // The last left sample, which must turn up at index 0 once the sound is reversed.
    const float lastBefore = sound->getAudioBuffer()->getSample (0, 4799);
    // Set without notification, so that the knobs hold the offsets but send nothing themselves.
    knob ("layer_startoffset").setValue (0.2, juce::dontSendNotification);
    knob ("layer_stopoffset").setValue (0.9, juce::dontSendNotification);
    settle();

    panel->getBigButton (QLSoundControlsComponent::reverseButton)->triggerClick();
    qltest::deliverPostedMessages();

    const auto sent = drainSentControls();
    ASSERT_EQ (sent.size(), 4u);
    // The offsets are first opened to 0 and 1 with flag 0, then set to their mirror image with
    // flag 1. The new start is 1 - 0.9 = 0.1 and the new stop is 1 - 0.2 = 0.8, so the same
    // stretch of audio stays selected.
    const struct { const char* id; float value; int flag; } expected[] = {
        { "layer_startoffset", 0.0f, 0 }, { "layer_stopoffset", 1.0f, 0 },
        { "layer_startoffset", 0.1f, 1 }, { "layer_stopoffset", 0.8f, 1 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (sent[i].hash, juce::String (expected[i].id).hashCode()) << i;
        EXPECT_NEAR (sent[i].value, expected[i].value, 1.0e-6f) << i;
        EXPECT_EQ (sent[i].flag, expected[i].flag) << i;
    }
    EXPECT_FLOAT_EQ (slot.getCurrentSound()->getAudioBuffer()->getSample (0, 0), lastBefore);

    // The layer's values come back into the knobs; a second reverse restores the first offsets.
    panel->setControlValue ("layer_startoffset", 0.1f, juce::dontSendNotification);
    panel->setControlValue ("layer_stopoffset", 0.8f, juce::dontSendNotification);
    settle();
    // Mirroring twice gives the first values back: 1 - 0.8 = 0.2 and 1 - 0.1 = 0.9. The direct
    // call sends its records before it returns, so no messages are delivered here.
    panel->reverseSound();
    const auto second = drainSentControls();
    ASSERT_EQ (second.size(), 4u);
    EXPECT_NEAR (second[2].value, 0.2f, 1.0e-6f);
    EXPECT_NEAR (second[3].value, 0.9f, 1.0e-6f);
    EXPECT_FLOAT_EQ (slot.getCurrentSound()->getAudioBuffer()->getSample (0, 4799), lastBefore);
}

TEST_F (SoundControlsFixture, FlipSwapsTheSoundsChannels)
{
    auto* sound = addStereoSound();
    settle();
    // At frame 100 the left channel holds 100 / 4800, about 0.021, and the right one -0.5. The
    // assertion that they differ makes sure that a swap can be seen at all.
    const float left = sound->getAudioBuffer()->getSample (0, 100), right = sound->getAudioBuffer()->getSample (1, 100);
    ASSERT_NE (left, right);

    panel->getBigButton (QLSoundControlsComponent::flipButton)->triggerClick();
    qltest::deliverPostedMessages();

    const auto buffer = slot.getCurrentSound()->getAudioBuffer();
    EXPECT_FLOAT_EQ (buffer->getSample (0, 100), right);
    EXPECT_FLOAT_EQ (buffer->getSample (1, 100), left);
    EXPECT_TRUE (drainSentControls().empty());   // flipping sends no parameter
}

TEST_F (SoundControlsFixture, ReverseCommandIsDescribedAndPerformedOnlyForItsId)
{
    addStereoSound();
    settle();
    juce::ApplicationCommandInfo info (QLSoundControlsComponent::reverseSoundCommand);
    panel->getCommandInfo (QLSoundControlsComponent::reverseSoundCommand, info);
    EXPECT_EQ (info.shortName, "Reverse Current Sound");
    EXPECT_EQ (info.description, "Reverse Current Sound");
    EXPECT_EQ (info.categoryName, "Ferrite");

    // An id the panel does not own: its info must come back as it was, and performing it must
    // return false and send nothing.
    juce::ApplicationCommandInfo other (16405);
    other.shortName = "untouched";
    panel->getCommandInfo (16405, other);
    EXPECT_EQ (other.shortName, "untouched");
    EXPECT_TRUE (other.categoryName.isEmpty());

    juce::Array<juce::CommandID> listed;
    panel->getAllCommands (listed);
    // The panel describes and performs its command but adds nothing to the list of commands.
    EXPECT_TRUE (listed.isEmpty());

    EXPECT_FALSE (panel->perform (juce::ApplicationCommandTarget::InvocationInfo (16405)));
    EXPECT_TRUE (drainSentControls().empty());
    EXPECT_TRUE (panel->perform (juce::ApplicationCommandTarget::InvocationInfo (QLSoundControlsComponent::reverseSoundCommand)));
    // The command takes the same path as the button: four offset records, sent before perform
    // returns.
    EXPECT_EQ (drainSentControls().size(), 4u);
}

//==============================================================================
TEST_F (SoundControlsFixture, RecallMovesThePointsToThePlayedPartWhenAsked)
{
    // The in and out points are those of the sound's own record, start and stop are the layer's
    // offsets within the played part, and the last two are the points expected in the recalled
    // copy.
    struct Case
    {
        const char* name;
        bool preference;
        int total, transferred;
        float in, out, start, stop;
        float expectIn, expectOut;
    };
    // Offsets are scaled into the recorded span: 0.25 + 0.2 * (0.75 - 0.25) = 0.35 and 0.25 + 0.6
    // * 0.5 = 0.55. The result falls on whole frames of the total: half of 1001 frames is 500.5,
    // which becomes 501. With the preference off or no transferred frames the recorded points stay
    // as they are.
    const Case cases[] = {
        { "quarter span", true, 1000, 500, 0.25f, 0.75f, 0.2f, 0.6f, 0.35f, 0.55f },
        { "half up", true, 1001, 2, 0.0f, 1.0f, 0.5f, 1.0f, (float) (501.0 / 1001), 1.0f },
        { "preference off", false, 1000, 500, 0.25f, 0.75f, 0.2f, 0.6f, 0.25f, 0.75f },
        { "nothing transferred", true, 1000, 0, 0.25f, 0.75f, 0.2f, 0.6f, 0.25f, 0.75f },
    };

    addStereoSound();
    std::vector<playerAttributes> recalled;
    panel->setRecallCallback ([&] (const playerAttributes& a) { recalled.push_back (a); });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        recalled.clear();
        application->ferritePrefs.setProperty ("adjustPointsOnRecall", c.preference, nullptr);
        // This shares the sound's live metadata and is no copy, so the values set below are what
        // the recall reads. It also allows the check that the recall left them alone.
        auto own = slot.getSoundForIndex (-1)->metadata;
        own->setInt (c.total, "TotalFrames");
        own->setInt (c.transferred, "TransferredFrames");
        // Not used in the expected points. It is there to show that the recalled copy loses this
        // key.
        own->setInt (7, "ProcessedFrames");
        own->setFloat (c.in, "InPoint");
        own->setFloat (c.out, "OutPoint");
        setLayerValue ("layer_startoffset", c.start);
        setLayerValue ("layer_stopoffset", c.stop);

        panel->getBigButton (QLSoundControlsComponent::recallButton)->triggerClick();
        qltest::deliverPostedMessages();

        // Asserted before the element is used, since recalled[0] would not exist if the callback
        // had not run.
        ASSERT_EQ (recalled.size(), 1u);
        const auto& record = *recalled[0].metadata;
        EXPECT_FLOAT_EQ (record.getFloat ("InPoint"), c.expectIn);
        EXPECT_FLOAT_EQ (record.getFloat ("OutPoint"), c.expectOut);
        EXPECT_FALSE (record.hasKey ("TransferredFrames"));
        EXPECT_FALSE (record.hasKey ("ProcessedFrames"));
        EXPECT_TRUE (record.isNull ("_Regions"));   // no "_OriginalRegions": the null object

        // The sampler's own record is never changed.
        EXPECT_NE (recalled[0].metadata.get(), own.get());
        EXPECT_EQ (own->getInt ("TransferredFrames"), c.transferred);
        EXPECT_FLOAT_EQ (own->getFloat ("InPoint"), c.in);
    }
}

TEST_F (SoundControlsFixture, RecallHandsBackTheOriginalRegionsAndNeedsASound)
{
    // Counts across both callbacks: the first must not run without a sound, and the second must
    // run once.
    int calls = 0;
    panel->setRecallCallback ([&] (const playerAttributes&) { ++calls; });
    panel->getBigButton (QLSoundControlsComponent::recallButton)->triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_EQ (calls, 0);   // no sound under the current note

    addStereoSound();
    // Stored under "_OriginalRegions" in the sampler and expected back under "_Regions" in the
    // recalled copy.
    slot.getSoundForIndex (-1)->metadata->setString ("the original", "_OriginalRegions");
    playerAttributes got;
    panel->setRecallCallback ([&] (const playerAttributes& a) { got = a; ++calls; });
    panel->getBigButton (QLSoundControlsComponent::recallButton)->triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_EQ (calls, 1);   // one connection, however often the callback is set
    ASSERT_NE (got.metadata, nullptr);
    EXPECT_EQ (got.metadata->getString ("_Regions"), "the original");
    EXPECT_EQ (got.metadata->getString ("Filename"), "stereo.wav");
}

TEST_F (SoundControlsFixture, EmptyOwnerCallbacksLeaveEachButtonItsOwnWork)
{
    addStereoSound();
    // One point on the amplitude envelope makes the clear button's own work visible while no owner
    // callback is set.
    editor (QLSoundControlsComponent::amplitudeEnvelope).addPoint (0.5f, 0.5f, 0.0f, false);
    for (auto which : { QLSoundControlsComponent::loadButton, QLSoundControlsComponent::recallButton,
                        QLSoundControlsComponent::clearButton })
        panel->getBigButton (which)->triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_EQ (editor (QLSoundControlsComponent::amplitudeEnvelope).getNumPoints(), 0);

    std::vector<float> loads, clears;
    panel->setLoadCallback ([&] (float v) { loads.push_back (v); });
    panel->setClearCallback ([&] (float v) { clears.push_back (v); });
    // The two spare callbacks are set but must stay silent when the load and clear buttons are
    // pressed.
    int spares = 0;
    panel->setSpareCallbackOne ([&] { ++spares; });
    panel->setSpareCallbackTwo ([&] { ++spares; });
    panel->getBigButton (QLSoundControlsComponent::loadButton)->triggerClick();
    panel->getBigButton (QLSoundControlsComponent::clearButton)->triggerClick();
    qltest::deliverPostedMessages();
    // Both owner callbacks receive 0.
    EXPECT_EQ (loads, std::vector<float> ({ 0.0f }));
    EXPECT_EQ (clears, std::vector<float> ({ 0.0f }));
    EXPECT_EQ (spares, 0);
}

//==============================================================================
TEST_F (SoundControlsFixture, EveryEditorStoresItsEnvelopeUnderItsProperty)
{
    using S = QLSoundControlsComponent;
    // Ties an editor to its property in the layer's tree and to the method that restores it. The
    // restore member is null where there is none, which ends that case after the storing half.
    struct Case
    {
        S::EnvelopeEditor editor;
        const char* property;
        void (S::*restore) (const juce::ValueTree&);
    };
    const Case cases[] = {
        { S::amplitudeEnvelope, "ampenvelope", &S::restoreAmplitudeEnvelope },
        { S::pitchEnvelope, "pitchenvelope", &S::restorePitchEnvelope },
        { S::envelopeOne, "envelopeone", &S::restoreEnvelopeOne },
        { S::envelopeTwo, "envelopetwo", &S::restoreEnvelopeTwo },
        { S::lfoOne, "lfoone", &S::restoreLfoOne },
        { S::lfoTwo, "lfotwo", &S::restoreLfoTwo },
        { S::timedAmplitudeEnvelope, "tseampenvelope", &S::restoreTimedAmplitudeEnvelope },
        { S::timedPanEnvelope, "tsepanenvelope", &S::restoreTimedPanEnvelope },
        { S::timedPitchEnvelope, "tsepitchenvelope", &S::restoreTimedPitchEnvelope },
        { S::timedHighPassEnvelope, "tsehpfenvelope", &S::restoreTimedHighPassEnvelope },
        { S::timedLowPassEnvelope, "tselpfenvelope", &S::restoreTimedLowPassEnvelope },
        { S::timedDopplerEnvelope, "tsedopplerenvelope", &S::restoreTimedDopplerEnvelope },
        { S::timedDirectionEnvelope, "tsedirectionenvelope", &S::restoreTimedDirectionEnvelope },
        { S::timelineAEnvelope, "tsetimelineaenvelope", &S::restoreTimelineAEnvelope },
        { S::timelineBEnvelope, "tsetimelinebenvelope", &S::restoreTimelineBEnvelope },
        { S::stretchEnvelope, "stretch", &S::restoreStretchEnvelope },
        { S::pitchStretchEnvelope, "pstretch", nullptr },
    };

    auto& tree = slot.getHolder().effectTree;
    auto& undo = slot.getHolder().undoManager;
    // The history is emptied here so that canUndo at the end speaks for the storing done in the
    // loop.
    undo.clearUndoHistory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.property);
        EXPECT_STREQ (S::getEnvelopeProperty (c.editor), c.property);
        tree.removeProperty (c.property, nullptr);

        // An edit stores the editor's state as XML text.
        auto& e = editor (c.editor);
        // Adding a point with false as its last argument does not report an edit. The inversion
        // does, and that is what triggers the storing.
        e.addPoint (0.0f, 0.0f, 0.0f, false);
        e.addPoint (1.0f, 1.0f, 0.0f, false);
        e.invert();
        const auto stored = tree[c.property].toString();
        ASSERT_TRUE (stored.isNotEmpty());
        const auto parsed = QLEnvelopeComponent::parseStateText (stored);
        ASSERT_TRUE (parsed.isValid());
        // Reading the stored text back has to give the editor's present state, so the text can
        // serve as a saved copy.
        EXPECT_TRUE (parsed.isEquivalentTo (e.createStateTree()));

        if (c.restore == nullptr)
            continue;

        // A restore loads the editor and (but for Stretch) stores it again.
        juce::ValueTree state ("envelopes");
        juce::ValueTree point ("envpoint");
        point.setProperty ("x", 0.5, nullptr);
        point.setProperty ("y", 0.25, nullptr);
        state.appendChild (point, nullptr);
        // Removed so that its presence after the restore shows whether the restore stored the
        // envelope again.
        tree.removeProperty (c.property, nullptr);
        (panel.get()->*c.restore) (state);
        EXPECT_EQ (e.getNumPoints(), 1);
        EXPECT_EQ (tree.hasProperty (c.property), c.editor != S::stretchEnvelope);

        // What is not an envelope tree leaves the editor and the stored copy as they are.
        tree.setProperty (c.property, "kept", nullptr);
        (panel.get()->*c.restore) (juce::ValueTree());
        (panel.get()->*c.restore) (juce::ValueTree ("notenvelopes"));
        EXPECT_EQ (e.getNumPoints(), 1);
        EXPECT_EQ (tree[c.property].toString(), "kept");
    }
    EXPECT_FALSE (undo.canUndo());   // stored without undo
}

TEST_F (SoundControlsFixture, StretchEditorsHandTheirCurveFirstOrSecond)
{
    addStereoSound();
    // Each editor is edited alone and reports once, at its inversion, so two calls are expected in
    // this order.
    for (auto which : { QLSoundControlsComponent::stretchEnvelope, QLSoundControlsComponent::pitchStretchEnvelope })
    {
        auto& e = editor (which);
        e.addPoint (0.0f, 0.0f, 0.0f, false);   // level 1 - y: the curve reads 1 ...
        e.addPoint (1.0f, 0.0f, 0.0f, false);
        e.invert();                              // ... then 0 after inverting
    }
    ASSERT_EQ (panel->stretchCalls.size(), 2u);
    // The edited curve arrives with 1000 values, and the other one reads 0.5 throughout the check.
    // The second call shows the same the other way round: its time curve reads 0.5 although the
    // stretch editor was inverted before, so a call carries the edited curve alone.
    const auto& stretch = panel->stretchCalls[0];
    EXPECT_EQ (stretch.timeValues, 1000);
    EXPECT_NEAR (stretch.timeAtQuarter, 0.0f, 1.0e-3f);
    EXPECT_NEAR (stretch.pitchAtQuarter, 0.5f, 1.0e-6f);
    const auto& pitch = panel->stretchCalls[1];
    EXPECT_NEAR (pitch.timeAtQuarter, 0.5f, 1.0e-6f);
    EXPECT_EQ (pitch.pitchValues, 1000);
    EXPECT_NEAR (pitch.pitchAtQuarter, 0.0f, 1.0e-3f);
}

TEST_F (SoundControlsFixture, ClearEmptiesTheFourWaveformEnvelopesInOrderThenCalls)
{
    using S = QLSoundControlsComponent;
    std::vector<juce::String> order;
    // LFO 1 is included as the counter-example: it gets a point and a listener too, but must
    // neither be cleared nor appear in the order.
    for (auto which : { S::amplitudeEnvelope, S::pitchEnvelope, S::envelopeOne, S::envelopeTwo, S::lfoOne })
    {
        editor (which).addPoint (0.3f, 0.3f, 0.0f, false);
        // The names are noted in the order in which the editors report their clearing, so the
        // final comparison checks the sequence as well as the set. The owner's callback has to
        // come last.
        editor (which).onChange = [this, which, &order] { order.push_back (editor (which).getName()); };
    }
    panel->setClearCallback ([&] (float v) { order.push_back ("callback " + juce::String (v)); });
    panel->getBigButton (S::clearButton)->triggerClick();
    qltest::deliverPostedMessages();

    EXPECT_EQ (order, (std::vector<juce::String> { "Amplitude", "Pitch", "Envelope One", "Envelope Two", "callback 0" }));
    EXPECT_EQ (editor (S::lfoOne).getNumPoints(), 2);   // its own start point and the one added
}

//==============================================================================
TEST_F (SoundControlsFixture, MovedMarkersSetTheKnobsQuietlyAndSendEachOffsetOnce)
{
    // The last argument tells whether the program picked the selection. With false it counts as
    // the user's and both offsets are sent.
    panel->getOverviewContainer()->selectionUpdated (0.1f, 0.7f, false);
    qltest::deliverPostedMessages();

    EXPECT_FLOAT_EQ ((float) knob ("layer_startoffset").getValue(), 0.1f);
    EXPECT_FLOAT_EQ ((float) knob ("layer_stopoffset").getValue(), 0.7f);
    const auto sent = drainSentControls();
    // Exactly one record each: if setting the knobs notified as well, the offsets would be sent
    // twice.
    ASSERT_EQ (recordsFor (sent, "layer_startoffset").size(), 1u);
    ASSERT_EQ (recordsFor (sent, "layer_stopoffset").size(), 1u);
    EXPECT_FLOAT_EQ (recordsFor (sent, "layer_startoffset")[0].value, 0.1f);
    EXPECT_FLOAT_EQ (recordsFor (sent, "layer_stopoffset")[0].value, 0.7f);

    // A selection the program picked is not the user's: nothing is sent.
    panel->getOverviewContainer()->selectionUpdated (0.3f, 0.4f, true);
    qltest::deliverPostedMessages();
    EXPECT_TRUE (drainSentControls().empty());
}

TEST_F (SoundControlsFixture, DraggingTheStartMarkerMovesTheKnobAndSendsOnce)
{
    using qlsamplertest::mouseAt;
    // Builds a drag event by hand: the present position, the position of the press, and true for
    // having moved since the press.
    const auto draggedTo = [] (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, true);
    };
    // The stop is moved to the far end first and its reports are dropped, which leaves the marker
    // near the press at 5 % of the width as the one being dragged.
    knob ("layer_stopoffset").setValue (1.0, juce::sendNotificationSync);
    settle();
    auto& container = *panel->getOverviewContainer();
    const float w = (float) container.getWidth(), y = (float) container.getHeight() / 2.0f;
    ASSERT_GT (w, 100.0f);
    ASSERT_EQ (container.getOutPoint(), 1.0f);

    container.mouseDown (mouseAt (container, { 0.05f * w, y }));
    container.mouseDrag (draggedTo (container, { 0.3f * w, y }, { 0.05f * w, y }));
    container.mouseUp (draggedTo (container, { 0.3f * w, y }, { 0.05f * w, y }));
    qltest::deliverPostedMessages();

    // The pointer works in pixels, and the container was checked to be wider than 100, so one
    // pixel is less than the tolerance of 0.01.
    EXPECT_NEAR (knob ("layer_startoffset").getValue(), 0.3, 0.01);
    const auto sent = drainSentControls();
    // Releasing sends both offsets, also the stop that did not move, and each of them once.
    ASSERT_EQ (recordsFor (sent, "layer_startoffset").size(), 1u);
    ASSERT_EQ (recordsFor (sent, "layer_stopoffset").size(), 1u);
    EXPECT_NEAR (recordsFor (sent, "layer_startoffset")[0].value, 0.3f, 0.01f);
    EXPECT_FLOAT_EQ (recordsFor (sent, "layer_stopoffset")[0].value, 1.0f);
}

TEST_F (SoundControlsFixture, TheOffsetKnobsMoveTheOverviewMarkers)
{
    knob ("layer_startoffset").setValue (0.25, juce::sendNotificationSync);
    knob ("layer_stopoffset").setValue (0.5, juce::sendNotificationSync);
    // The stop knob is moved last, so the start marker is read once the stop marker has followed.
    // Reaching the overview takes the message loop, hence the wait.
    ASSERT_TRUE (qltest::waitUntil ([&] { return panel->getOverviewContainer()->getOutPoint() == 0.5f; }));
    EXPECT_FLOAT_EQ (panel->getOverviewContainer()->getInPoint(), 0.25f);
}

TEST_F (SoundControlsFixture, TheWheelZoomsAroundThePointer)
{
    struct Case
    {
        float lo, hi, position, delta, expectLo, expectHi;
    };
    // The expected widths fit the old width times 1 + delta, centred on the pointer and then
    // shifted into 0 to 1. In the first case 0.2 * 1.5 = 0.3 around 0.9 gives 0.75 to 1.05, moved
    // left to 0.7 to 1. In the last one -2.5 still just halves the width: 0.5 around 0.05 would
    // start at -0.2 and is moved to 0.
    const Case cases[] = {
        { 0.2f, 0.4f, 0.9f, 0.5f, 0.7f, 1.0f },   // near the end: pushed left to end at 1
        { 0.2f, 0.4f, 0.5f, 5.0f, 0.0f, 1.0f },   // wider than the sound: all of it
        { 0.2f, 0.4f, 0.5f, -0.5f, 0.45f, 0.55f }, // narrower, centred on the pointer
        { 0.0f, 1.0f, 0.05f, -2.5f, 0.0f, 0.5f }, // a start before 0 starts at 0
    };
    auto* viewport = panel->getOverviewViewport();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.position) + " " + juce::String (c.delta));
        viewport->setZoomRange (c.lo, c.hi, 0.5f);
        panel->getOverviewContainer()->wheelScrolled (c.position, c.delta, 0.0f);
        // Starting from -1, which is no valid position, makes a range that was not filled in fail
        // the checks.
        float lo = -1.0f, hi = -1.0f;
        viewport->getZoomRange (lo, hi);
        EXPECT_NEAR (lo, c.expectLo, 1.0e-5f);
        EXPECT_NEAR (hi, c.expectHi, 1.0e-5f);
    }
}

TEST_F (SoundControlsFixture, AZoomChangeIsStoredInTheLayerOncePerTurn)
{
    auto* viewport = panel->getOverviewViewport();
    // Sizes of the visible area. The overview starts 20 below its top, so it is h - 20 high.
    const int w = viewport->getViewport().getWidth(), h = viewport->getViewport().getHeight();
    ASSERT_GT (w, 0);

    // Three width changes in one message-loop turn: the overview follows each, the layer
    // hears of the last one once.
    viewport->zoomWidthChanged (1.0f);
    EXPECT_EQ (panel->getOverview()->getBounds(), juce::Rectangle<int> (0, 20, w, h - 20));
    // The argument is the visible share of the sound: at 0.5 half of it fills the viewport, so the
    // overview becomes twice as wide.
    viewport->zoomWidthChanged (0.5f);
    EXPECT_EQ (panel->getOverview()->getWidth(), 2 * w);
    viewport->zoomWidthChanged (0.25f);
    qltest::deliverPostedMessages();
    auto once = drainSentControls();
    EXPECT_EQ (recordsFor (once, "layer_zoomstart").size(), 1u);
    EXPECT_EQ (recordsFor (once, "layer_zoomstop").size(), 1u);

    // Called directly, zoomChanged sends at once, so the records are drained without delivering
    // messages. The three width changes above were gathered into one posted report instead.
    viewport->zoomChanged (0.25f, 0.5f);
    const auto sent = drainSentControls();
    ASSERT_EQ (recordsFor (sent, "layer_zoomstart").size(), 1u);
    ASSERT_EQ (recordsFor (sent, "layer_zoomstop").size(), 1u);
    EXPECT_FLOAT_EQ (recordsFor (sent, "layer_zoomstart")[0].value, 0.25f);
    EXPECT_FLOAT_EQ (recordsFor (sent, "layer_zoomstop")[0].value, 0.5f);
}

//==============================================================================
TEST_F (SoundControlsFixture, TheSelectorsOfferOneTextPerStep)
{
    const auto* low = dynamic_cast<QLTextSelector*> (panel->findSamplerSlider ("layer_lownote"));
    ASSERT_NE (low, nullptr);
    for (auto* id : { "layer_lownote", "layer_highnote", "layer_rootnote" })
    {
        SCOPED_TRACE (id);
        const auto& items = dynamic_cast<QLTextSelector*> (panel->findSamplerSlider (id))->getItems();
        ASSERT_EQ (items.size(), 128);
        // The octave is note / 12 - 2. Note 60 gives 5 - 2 = 3, so C3, and 127 is 10 * 12 + 7, the
        // G of octave 8.
        const std::pair<int, const char*> names[] = { { 0, "C-2" }, { 60, "C3" }, { 61, "C#3" }, { 127, "G8" } };
        for (auto& [note, name] : names)
            EXPECT_EQ (items[note], name) << note;
    }
    const auto& voices = dynamic_cast<QLTextSelector*> (panel->findSamplerSlider ("layer_voices"))->getItems();
    // The items start at one voice, so index 0 reads "1" and index 63 reads "64".
    ASSERT_EQ (voices.size(), 64);
    EXPECT_EQ (voices[0], "1");
    EXPECT_EQ (voices[63], "64");
}

TEST_F (SoundControlsFixture, ConstructionLeavesTheDocumentedStartingState)
{
    EXPECT_EQ (panel->getComponentID(), "layer");
    // HIDE and LFO 1 start on without firing: no overlay shown, no page scroll started.
    EXPECT_TRUE (panel->getHideLabel()->getToggleState());
    EXPECT_TRUE (panel->findEnvelopeLabel ("lfoone")->getToggleState());
    // Had one of the initial toggles fired, a page scroll would be running on the shared juggler
    // here.
    EXPECT_EQ (QLAnimatableJuggler<juce::Component>::getInstance()->getNumRunning(), 0);
    EXPECT_FALSE (editor (QLSoundControlsComponent::amplitudeEnvelope).isVisible());
    EXPECT_FALSE (panel->findEnvelopeLabel ("lfotwo")->getToggleState());
    EXPECT_EQ (panel->getNumEnvelopeLabels(), 15);
    // The holder's pages run from LFO 1 at 0 to the second timeline at 10. Scroll positions are
    // multiples of these indices, so the order matters. Stretch is not a page of the holder and
    // gives -1.
    EXPECT_EQ (panel->getEnvelopeHolder()->indexOfEnvelope (&editor (QLSoundControlsComponent::lfoOne)), 0);
    EXPECT_EQ (panel->getEnvelopeHolder()->indexOfEnvelope (&editor (QLSoundControlsComponent::timelineBEnvelope)), 10);
    EXPECT_EQ (panel->getEnvelopeHolder()->indexOfEnvelope (&editor (QLSoundControlsComponent::stretchEnvelope)), -1);
    EXPECT_TRUE (editor (QLSoundControlsComponent::timedDirectionEnvelope).isTwoState());
    // LFO 1 starts with one point of its own, which the clearing test counts as well.
    EXPECT_EQ (editor (QLSoundControlsComponent::lfoOne).getNumPoints(), 1);
    EXPECT_NE (editor (QLSoundControlsComponent::timelineAEnvelope).getPositionLine(), nullptr);

    for (auto* id : { "layer_zoomstart", "layer_zoomstop" })
    {
        auto* zoom = panel->findSamplerSlider (id);
        ASSERT_NE (zoom, nullptr) << id;
        // The two zoom sliders exist to carry their parameters and take no room in the layout.
        EXPECT_TRUE (zoom->getBounds().isEmpty()) << id;
    }
    for (auto* id : { "ampenv_on", "tsetimelineb_on", "layer_hqmode", "layer_scrub" })
        EXPECT_NE (panel->findButton (id), nullptr) << id;
    EXPECT_NE (panel->findSlider ("layer_looptype"), nullptr);

    const std::pair<QLSoundControlsComponent::BigButton, const char*> tooltips[] = {
        { QLSoundControlsComponent::loadButton, "Load current sound into sampler" },
        { QLSoundControlsComponent::clearButton, "Clear current sound from this slot" },
        { QLSoundControlsComponent::recallButton, "Recall the current sound back into Quillon" },
        { QLSoundControlsComponent::flipButton, "Flips the channels around" },
        { QLSoundControlsComponent::reverseButton, "Reverse the audio" } };
    for (auto& [which, tooltip] : tooltips)
        EXPECT_EQ (panel->getBigButton (which)->getTooltip(), tooltip);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* meter = panel->getMeter (channel);
        // Both channels get the same settings, so a difference between the meters can come from
        // their levels alone.
        EXPECT_TRUE (meter->isVertical());
        EXPECT_EQ (meter->getMode(), 0);
        EXPECT_FLOAT_EQ (meter->getFallRate(), 2.5f);
        EXPECT_FLOAT_EQ (meter->getHoldTime(), 1.5f);
    }

    EXPECT_TRUE ((bool) panel->getOverviewPrefs()["viewTimeline"]);
    EXPECT_TRUE ((bool) panel->getOverviewPrefs()["samplerMode"]);
    EXPECT_TRUE (panel->getOverviewContainer()->isSamplerMode());
}

TEST_F (SoundControlsFixture, TheLoopTypeAndFadeFollowTheirKnobs)
{
    auto* loopType = panel->findSlider ("layer_looptype");
    // The slider works on the normalised range, so the plain loop type 3 is converted first. The
    // overview receives it as 3 again.
    loopType->setValue (samplerParameterToNormalised ("layer_looptype", 3.0f), juce::sendNotificationSync);
    ASSERT_TRUE (qltest::waitUntil ([&] { return panel->getOverviewContainer()->getLoopType() == 3; }));

    knob ("layer_fadeout").setValue (0.5, juce::sendNotificationSync);
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        // The overview holds the fade in the parameter's own unit, not as the knob's 0.5, so the
        // knob's value is converted for the comparison. The tolerance covers rounding between
        // float and double.
        return std::abs ((double) panel->getOverviewContainer()->getFadeOutValue().getValue()
                         - samplerParameterFromNormalised ("layer_fadeout", 0.5f)) < 1.0e-6;
    }));
    // Container and panel share one value source, so a change on either side needs no copying.
    EXPECT_TRUE (panel->getOverviewContainer()->getFadeOutValue().refersToSameSourceAs (panel->getFadeValue()));
}

TEST_F (SoundControlsFixture, LockingTheOffsetsDisablesTheirControls)
{
    panel->setOffsetControlsLocked (true);
    // The lock covers the four position knobs and their captions. The fade knob is checked
    // separately because it has to stay usable.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &knob ("layer_startoffset"), &knob ("layer_stopoffset"), &knob ("layer_loopstart"), &knob ("layer_loopstop"),
             panel->findStripLabel ("START"), panel->findStripLabel ("STOP"), panel->findStripLabel ("LOOP START"),
             panel->findStripLabel ("LOOP STOP") })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_TRUE (knob ("layer_fadeout").isEnabled());
    panel->setOffsetControlsLocked (false);
    EXPECT_TRUE (knob ("layer_startoffset").isEnabled());
}

TEST_F (SoundControlsFixture, TheSoundNameAndWaveformFollowTheOwner)
{
    auto sound = std::make_shared<playerAttributes>();
    // Metadata alone is enough for the name: this sound has no audio.
    sound->metadata = boost::make_shared<QLCFDictionary>();
    sound->metadata->setString ("door slam.wav", "Filename");
    panel->setCurrentSound (sound);
    EXPECT_EQ (panel->getSoundName(), "door slam.wav");
    panel->setCurrentSound (nullptr);
    EXPECT_TRUE (panel->getSoundName().isEmpty());
    // A dictionary without a file name empties the name in the same way as no sound at all.
    panel->setSoundName (boost::make_shared<QLCFDictionary>());
    EXPECT_TRUE (panel->getSoundName().isEmpty());

    auto block = boost::make_shared<juce::MemoryBlock> (64, true);
    // Channel 29 is accepted and counts as one channel, so the overview counts the channels that
    // were set and not the highest index. Index 30 is refused with one assertion and leaves the
    // count as it was.
    panel->setChannelWaveform (block, 29);
    EXPECT_EQ (panel->getOverview()->getNumChannels(), 1);
    {
        qltest::LogCapture log;
        panel->setChannelWaveform (block, 30);
        EXPECT_EQ (countAssertions (log), 1);
    }
    EXPECT_EQ (panel->getOverview()->getNumChannels(), 1);
    panel->clearWaveform();
    EXPECT_EQ (panel->getOverview()->getNumChannels(), 0);
}

TEST_F (SoundControlsFixture, TheMetersShowTheLayersLevels)
{
    // One loud left and one quiet right block through the layer, as the audio thread runs it.
    std::thread audio ([this]
    {
        // The role is taken inside the worker, so it applies to the thread that processes the
        // block.
        const QLSamplerAudioRole role;
        juce::AudioBuffer<float> block (2, 512);
        // The channels get clearly different levels, so that exchanged meters would be noticed.
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.8f, 512);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.2f, 512);
        juce::MidiBuffer midi;
        slot.getHolder().processEffects (block, midi, nullptr, true);
    });
    // The thread has to be finished before the levels are read, since processing the block is what
    // sets them.
    audio.join();
    const float left = slot.getHolder().getMeterLevel (0), right = slot.getHolder().getMeterLevel (1);
    ASSERT_GT (left, right);
    ASSERT_GT (right, 0.0f);

    // The 30 ms timer hands each channel to its own meter.
    ASSERT_TRUE (qltest::waitUntil ([&] { return panel->getMeter (0)->getLevel() == left && panel->getMeter (1)->getLevel() == right; }));
}

//==============================================================================
TEST_F (SoundControlsFixture, ANarrowPanelShrinksTheTitleFirst)
{
    panel->setSize (1200, 600);
    // Kept as the reference: at full size the title has 400 pixels, and the narrower panels have
    // to take their space from it.
    const int wide = panel->getTitleArea().getWidth();
    EXPECT_EQ (wide, 400);

    panel->setSize (700, 600);
    EXPECT_LT (panel->getTitleArea().getWidth(), wide);
    // At 700 pixels these buttons still keep at least 100 while the title gives way. At 400 the
    // title is down to nothing, and the clear button still has its 60.
    for (auto which : { QLSoundControlsComponent::recallButton, QLSoundControlsComponent::flipButton,
                        QLSoundControlsComponent::reverseButton })
        EXPECT_GE (panel->getBigButton (which)->getWidth(), 100);
    EXPECT_GE (panel->getBigButton (QLSoundControlsComponent::clearButton)->getWidth(), 60);

    panel->setSize (400, 600);
    EXPECT_EQ (panel->getTitleArea().getWidth(), 0);
    EXPECT_GE (panel->getBigButton (QLSoundControlsComponent::clearButton)->getWidth(), 60);
}

TEST_F (SoundControlsFixture, SelectingAnEnvelopePageScrollsTheHolderAndConfiguresIt)
{
    auto* holder = panel->getEnvelopeHolder();
    // The scroll targets below are multiples of this height. With 0 they would all be reached
    // before anything moved.
    ASSERT_GT (holder->getViewHeight(), 0);
    qltest::LogCapture log;

    // Taken before the click, so the measured time includes the whole scroll and proves that it
    // was animated.
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    panel->findEnvelopeLabel ("lfotwo")->triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_EQ ((int) holder->currentEnvelopeIndex.getValue(), 1);
    ASSERT_TRUE (qltest::waitUntil ([&] { return holder->getScrollY() == holder->getViewHeight(); }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - startedAt, 250.0);   // about 0.3 s, not at once

    // A timed label selects its editor's page with its prefix; none of them asserts.
    panel->findEnvelopeLabel ("tsetimelinea")->triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_EQ ((int) holder->currentEnvelopeIndex.getValue(),
               holder->indexOfEnvelope (&editor (QLSoundControlsComponent::timelineAEnvelope)));
    // Page 9 of the holder, so its top lies nine view heights down.
    ASSERT_TRUE (qltest::waitUntil ([&] { return holder->getScrollY() == 9 * holder->getViewHeight(); }));
    panel->findEnvelopeLabel ("lfoone")->triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_EQ (countAssertions (log), 0);
}

TEST_F (SoundControlsFixture, WaveformLabelsShowOneOverlayAndHideHidesThem)
{
    auto& amplitude = editor (QLSoundControlsComponent::amplitudeEnvelope);
    auto& pitch = editor (QLSoundControlsComponent::pitchEnvelope);
    // The click on the pitch label comes first, so hiding below has something to hide. The
    // overlays share one radio group with HIDE, which therefore goes off by itself.
    panel->findEnvelopeLabel ("pitchenv")->triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_TRUE (pitch.isVisible());
    EXPECT_FALSE (amplitude.isVisible());
    EXPECT_FALSE (panel->getHideLabel()->getToggleState());   // the same radio group

    panel->getHideLabel()->triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_FALSE (pitch.isVisible());
}

TEST_F (SoundControlsFixture, TheJoystickSendsItsTwoParameters)
{
    settle();
    auto& joystick = panel->getXtraHolder()->getJoystick();
    // The position is already in the range 0 to 1 and goes out unchanged, x and y as one record
    // each.
    joystick.setValues (0.25, 0.75, true);
    qltest::deliverPostedMessages();
    const auto sent = drainSentControls();
    ASSERT_EQ (recordsFor (sent, "layer_joyx").size(), 1u);
    ASSERT_EQ (recordsFor (sent, "layer_joyy").size(), 1u);
    EXPECT_FLOAT_EQ (recordsFor (sent, "layer_joyx")[0].value, 0.25f);
    EXPECT_FLOAT_EQ (recordsFor (sent, "layer_joyy")[0].value, 0.75f);
}

//==============================================================================
// Destroying the panel while its envelope page scrolls ends that scroll on the shared juggler
// (the animation would otherwise keep stepping a holder that is gone) and leaves another
// component's animation running to its end.
TEST_F (SoundControlsFixture, DestroyingThePanelMidScrollEndsOnlyItsOwnAnimation)
{
    // The same juggler runs the panel's page scroll, so its count covers both that scroll and the
    // animation added here.
    auto juggler = QLAnimatableJuggler<juce::Component>::getInstance();
    juce::Component other;
    other.setBounds (0, 0, 10, 10);
    // A second animation that has nothing to do with the panel: it moves another component from x
    // 0 to 100 in half a second. It is handed to the juggler and not deleted here.
    auto* otherMove = new QLAnimatable<juce::Component> (&other, 0.5, QLEasing::linear);
    otherMove->addProperty ([&other] (float x) { other.setTopLeftPosition ((int) x, 0); },
                            [&other] { return (float) other.getX(); }, 100.0f);
    juggler->add (otherMove);
    juggler->restart();

    panel->findEnvelopeLabel ("lfotwo")->triggerClick();
    qltest::deliverPostedMessages();
    // Both animations must be running before the panel goes, otherwise the drop to one would not
    // show which of them ended.
    ASSERT_EQ (juggler->getNumRunning(), 2);
    panel.reset();
    EXPECT_EQ (juggler->getNumRunning(), 1);

    // Waiting for the end shows that the other animation was not cut short. It also keeps the
    // component alive for as long as it is being moved.
    ASSERT_TRUE (qltest::waitUntil ([&] { return other.getX() == 100; }));
    EXPECT_EQ (juggler->getNumRunning(), 0);
}

//==============================================================================
TEST (ValueCallback, PassesTheValuesVarAndIsSilentWithoutACallback)
{
    juce::Value value (1.0);
    std::vector<juce::var> seen;
    ValueCallback callback ([&] (const juce::var& v) { seen.push_back (v); });
    // Has no function to call. It listens to the same value, so the change reaches it too and must
    // pass without effect.
    ValueCallback empty;
    value.addListener (&callback);
    value.addListener (&empty);
    value = 0.5;
    // A value tells its listeners by a posted message, so the assignment alone does not yet call
    // anything.
    ASSERT_TRUE (qltest::waitUntil ([&] { return seen.size() == 1; }));
    EXPECT_EQ ((double) seen[0], 0.5);
    // Both listeners are taken off before they go out of scope, as the value keeps plain pointers
    // to them and is destroyed after them.
    value.removeListener (&callback);
    value.removeListener (&empty);
}

//==============================================================================
TEST_F (SoundControlsFixture, APanelWithASoundLooksRightAtFullSize)
{
    addStereoSound (48000, "footsteps gravel");
    auto attributes = slot.getSoundForIndex (-1);
    panel->setCurrentSound (attributes);
    for (int channel = 0; channel < 2; ++channel)
    {
        // Two distinct channels: a rising ramp over the left, a quiet constant right.
        auto block = boost::make_shared<juce::MemoryBlock> ((size_t) 2000);
        // The block holds 1000 pairs of signed bytes, the highest and the lowest level of a
        // column, which makes 2000 bytes. The lower one mirrors the upper.
        auto* bytes = static_cast<juce::int8*> (block->getData());
        for (int i = 0; i < 1000; ++i)
        {
            // The left channel is a sine that grows from 0 at i = 0 and stays below 127, so it
            // fits into a signed byte. The right one is a constant 30.
            const int peak = channel == 0 ? (int) (127.0 * std::sin (i * 0.05) * (i / 1000.0)) : 30;
            bytes[2 * i] = (juce::int8) std::abs (peak);
            bytes[2 * i + 1] = (juce::int8) -std::abs (peak);
        }
        panel->setChannelWaveform (block, channel);
    }
    // Inside the sampler page, whose look the panel takes.
    SamplerLookAndFeel pageLook;
    // Declared after the look, so the page is destroyed first and does not outlive the look it
    // uses.
    juce::Component page;
    page.setLookAndFeel (&pageLook);
    page.setSize (1200, 600);
    page.addAndMakeVisible (*panel);
    panel->setSize (1200, 600);
    qltest::deliverPostedMessages();

    for (auto* id : { "layer_pausedelay", "layer_startoffset", "layer_stopoffset", "layer_fadeout" })
        EXPECT_EQ (knob (id).getBounds().getWidth(), 18) << id;

    const auto image = qlsamplertest::snapshot (*panel, "sound-controls-1200x600");
    // The image is checked by colour at a few places: the strip of 4 pixels along the top, the
    // title text and the fill behind the waveform.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 0, 0, 1200, 4 }, juce::Colour (0xff393d44)));
    // The sound's name in its face and colour somewhere in the title area.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, panel->getTitleArea(), juce::Colour (0xffd4d5e3), 40));
    // The overview background's blue-grey fill behind the waveform.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, panel->getOverviewBackground()->getBounds(), juce::Colour (0xff92a9b8)));

    // The panel belongs to the fixture and outlives this local page, so it is taken off again, and
    // the page lets go of the look before both are destroyed.
    page.removeChildComponent (panel.get());
    page.setLookAndFeel (nullptr);
}
}
