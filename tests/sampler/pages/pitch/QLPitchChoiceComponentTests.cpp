/*
 * Checks the pitch panel, which shows either the bend controls or the scrub speeds, with the lag
 * in both modes. A control writes to a shared queue; the test empties that queue into the
 * parameter holder as the engine would, the holder's effect tree then changes and the panel
 * follows it. The tests walk this path step by step, or set the tree directly to enter it halfway.
 * Tree and panel are updated on later messages, so both are waited for.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/pages/pitch/QLPitchChoiceComponent.h"
#include "sampler/pages/slider/QLTextSelector.h"

namespace
{
struct PitchPanelFixture : ::testing::Test
{
    PitchPanelFixture()
    {
        // The queue is a single shared object, so records left by another test could be drained
        // into this holder. It is emptied on the way in and again on the way out.
        QLSamplerControlQueue::getInstance().clear();
        panel = std::make_unique<QLPitchChoiceComponent> (holder);
        panel->setSize (200, 110);
        // The knobs report their defaults once, asynchronously; what follows starts afresh.
        qltest::deliverPostedMessages();
        QLSamplerControlQueue::getInstance().clear();
    }
    ~PitchPanelFixture() override
    {
        // The panel goes before the queue is emptied, so that anything it might still queue is
        // cleared along with the rest.
        panel.reset();
        QLSamplerControlQueue::getInstance().clear();
    }

    /** What the engine does at the start of a block: the queued records reach the layer, whose
        effect tree follows on the message thread. */
    void drainToLayer()
    {
        // Each record names its parameter by hash and stores the notify flag as a number, hence
        // the comparison with 0. The role object is made for each record and lasts for that one
        // call into the layer.
        QLSamplerControlQueue::getInstance().drain ([this] (const QLSamplerControlQueue::Record& r)
        {
            const QLSamplerAudioRole role;
            holder.setParameterByHash (r.idHash, r.value, r.notify != 0, true);
        });
    }

    juce::Component* child (const juce::String& name) const
    {
        // Returns the first child of that name, or null if there is none. The tests use the result
        // without asking, so a name has to match exactly.
        for (auto* c : panel->getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    }
    juce::Component* label (const juce::String& text) const
    {
        for (auto* c : panel->getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getText() == text)
                return l;
        return nullptr;
    }

    // Declared before the panel, which is built on it and has to be destroyed first.
    QLLayerParameterHolder holder { 0, nullptr };
    std::unique_ptr<QLPitchChoiceComponent> panel;
};

TEST_F (PitchPanelFixture, BendModeShowsUpAndDownAndScrubModeTheSpeedsWithLagInBoth)
{
    EXPECT_EQ (panel->getComponentID(), "pitch");
    for (auto* id : { "layer_pitchbendup", "layer_pitchbenddown", "layer_pitchlag", "layer_scrubfwd", "layer_scrubback" })
        ASSERT_NE (panel->findSlider (id), nullptr) << id;
    ASSERT_NE (panel->findButton ("layer_scrub"), nullptr);
    // The switch is centred: (200 - 78) / 2 = 61, so this check depends on the panel width of 200
    // set in the fixture.
    EXPECT_EQ (panel->findButton ("layer_scrub")->getBounds(), juce::Rectangle<int> (61, 3, 78, 16));

    EXPECT_FALSE (panel->isScrubMode());
    EXPECT_GT (child ("layer_pitchbendup")->getHeight(), 0);
    EXPECT_GT (label ("DOWN")->getHeight(), 0);
    // The controls of the other mode are collapsed to height 0, so height and not visibility tells
    // which mode is laid out.
    EXPECT_EQ (child ("layer_scrubfwd")->getHeight(), 0);
    EXPECT_EQ (label ("RVS MAX SPEED")->getHeight(), 0);
    EXPECT_EQ (child ("layer_pitchlag")->getHeight(), 20);
    EXPECT_EQ (label ("LAG")->getHeight(), 12);
    qlsamplertest::snapshot (*panel, "pitch-bend");

    // The switch queues "layer_scrub" (through the panel base); once the engine has taken it the
    // layer tree holds it, and the panel follows.
    auto* toggle = panel->findButton ("layer_scrub");
    toggle->setToggleState (true, juce::sendNotificationSync);
    // Exactly one record may be waiting. This holds because the fixture cleared the default values
    // that the knobs report after being built.
    ASSERT_EQ (QLSamplerControlQueue::getInstance().getNumPending(), 1);
    drainToLayer();
    ASSERT_TRUE (qltest::waitUntil ([&] { return (double) holder.effectTree["layer_scrub"] == 1.0; }));
    ASSERT_TRUE (qltest::waitUntil ([&] { return panel->isScrubMode(); }));
    EXPECT_EQ (child ("layer_pitchbendup")->getHeight(), 0);
    EXPECT_EQ (label ("UP")->getHeight(), 0);
    EXPECT_GT (child ("layer_scrubfwd")->getHeight(), 0);
    EXPECT_GT (label ("FWD MAX SPEED")->getHeight(), 0);
    EXPECT_EQ (child ("layer_pitchlag")->getHeight(), 20);
    qlsamplertest::snapshot (*panel, "pitch-scrub");
}

TEST_F (PitchPanelFixture, AScrubChangeFromElsewhereSwitchesTheMode)
{
    holder.effectTree.setProperty ("layer_scrub", 1.0, nullptr);   // a preset load, say
    ASSERT_TRUE (qltest::waitUntil ([&] { return panel->isScrubMode(); }));
    EXPECT_TRUE (panel->findButton ("layer_scrub")->getToggleState());
    EXPECT_GT (child ("layer_scrubback")->getHeight(), 0);
    EXPECT_EQ (child ("layer_pitchbenddown")->getHeight(), 0);

    // Goes back to bend mode on the same panel, so the collapsed controls have to get their height
    // again.
    holder.effectTree.setProperty ("layer_scrub", 0.0, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! panel->isScrubMode(); }));
    EXPECT_GT (child ("layer_pitchbenddown")->getHeight(), 0);
    EXPECT_EQ (child ("layer_scrubback")->getHeight(), 0);

    // The speed selectors offer "0" to "15"; a knob change reaches the layer tree.
    auto* forward = dynamic_cast<QLTextSelector*> (panel->findSlider ("layer_scrubfwd"));
    ASSERT_NE (forward, nullptr);
    EXPECT_EQ (forward->getItems().size(), 16);
    forward->setValue (1.0, juce::sendNotificationSync);
    // The knob's change waits in the queue until it is drained; without this step the tree would
    // never receive it and the wait below would run out.
    drainToLayer();
    ASSERT_TRUE (qltest::waitUntil ([&] { return (double) holder.effectTree["layer_scrubfwd"] == 1.0; }));
}
}
