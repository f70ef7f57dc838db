/*
 * Checks how an effect panel turns control changes into 16-byte queue records, takes over the
 * controls of other panels, accepts values by id and draws itself and its buttons. Most sending
 * tests follow one path: register the controls, let their posted first reports arrive, throw those
 * away, make a change and compare what the queue holds. The queue is a singleton, so the fixture
 * empties it before and after each test. The test of a full queue builds its own, because it has
 * to fill it to capacity.
 */
#include "../SamplerWidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLFXBase.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "sampler/panels/base/QLSoloButton.h"
#include "sampler/panels/base/SamplerValue.h"
#include "sampler/panels/base/SamplerValueListener.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"

#include <cstring>
#include <thread>

namespace
{
/** A panel of the family with a title, one knob label and a way to reach the protected parts. */
struct TestPanel : QLFXBase
{
    using QLFXBase::QLFXBase;

    // The fixed texts and positions are what the pixel checks in the drawing test measure, so a
    // change here moves the areas expected there.
    void paint (juce::Graphics& g) override
    {
        paintBackground (g);
        drawLabel (g, "FREQ", 60, 60);
        drawTitle (g, "LIMITER", 65);
    }

    // Lets a test call the value handler directly, with a value that no registered entry refers
    // to.
    juce::Value::Listener* listener() const  { return valueListener.get(); }
    // Swaps in a font whose family is not registered, so that the next paint meets a missing face.
    void dropLabelFace()                      { labelFont = new FTFont ("No Such Family", "Regular", 12); }
};

// A copy of one record whose last four bytes stay separate, so that the flag and the bytes behind
// it can be checked one by one.
struct Sent
{
    int32_t index, hash;
    float value;
    uint8_t bytes[4];
};

// Empties the shared queue and returns its records in the order they were sent. A second call
// therefore sees only what was sent after the first.
std::vector<Sent> takeRecords()
{
    std::vector<Sent> sent;
    QLSamplerControlQueue::getInstance().drain ([&] (const QLSamplerControlQueue::Record& r)
    {
        // Copying raw bytes instead of reading members pins the layout: index at byte 0, hash at
        // 4, value at 8 and the flag at 12. A reordered record would fail the tests even if its
        // member names stayed the same.
        unsigned char raw[16];
        std::memcpy (raw, &r, sizeof (raw));
        Sent s {};
        std::memcpy (&s.index, raw, 4);
        std::memcpy (&s.hash, raw + 4, 4);
        std::memcpy (&s.value, raw + 8, 4);
        std::memcpy (s.bytes, raw + 12, 4);
        sent.push_back (s);
    });
    return sent;
}

struct FXBaseFixture : ::testing::Test
{
    FXBaseFixture()
    {
        // The shape must be registered before a power button is built, because the button tests
        // expect a shape that is not empty. It is 30 x 30 here and 15 x 15 in the button, which
        // makes the scaling visible.
        juce::Path power;
        power.addEllipse (0.0f, 0.0f, 30.0f, 30.0f);
        customization->addPath ("power", power);
        QLSamplerControlQueue::getInstance().clear();
    }
    ~FXBaseFixture() override  { QLSamplerControlQueue::getInstance().clear(); }

    /** Lets the knobs' asynchronous first reports arrive, then forgets them. */
    void settle()
    {
        // The order matters: clearing first would leave the late reports in the queue and throw
        // off the record counts of the tests.
        qltest::deliverPostedMessages();
        QLSamplerControlQueue::getInstance().clear();
    }

    QLCustomization::Ptr customization = QLCustomization::getInstance();
    // The 3 is the index that the records sent through this holder are expected to carry.
    QLLayerParameterHolder holder { 3, nullptr };
};

// Takes a slider, a button and a bound value through the queue in turn, then sends one parameter
// directly with the flag set.
TEST_F (FXBaseFixture, EveryChangeLeavesAsOneSixteenByteRecordForTheHolder)
{
    TestPanel panel (holder);
    QLSamplerSlider freq ("be_freq");
    QLOnOffButton power ("be_on");
    SamplerValue recordOn ("record_on");
    panel.addSamplerSlider (&freq, true);
    panel.addButton (&power, true);
    panel.addSamplerValue (&recordOn);
    settle();

    // 0.25 has an exact float form, so the value can be compared for equality after the conversion
    // from double.
    freq.setValue (0.25, juce::sendNotificationSync);
    auto sent = takeRecords();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].index, 3);
    EXPECT_EQ (sent[0].hash, juce::String ("be_freq").hashCode());
    EXPECT_EQ (sent[0].value, 0.25f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (sent[0].bytes[i], 0) << "flag and the three bytes after it";

    // Two toggles in a row must give two records, which shows that the queue does not merge
    // changes of the same control.
    power.setToggleState (true, juce::sendNotificationSync);
    power.setToggleState (false, juce::sendNotificationSync);
    sent = takeRecords();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].hash, juce::String ("be_on").hashCode());
    EXPECT_EQ (sent[0].value, 1.0f);
    EXPECT_EQ (sent[1].value, 0.0f);
    EXPECT_FALSE (power.getWantsKeyboardFocus());

    // A value set to what it holds says nothing; a new value sends one record.
    recordOn.setValue (0.0f);
    // A juce::Value tells its listeners through a posted message. Without this call an empty queue
    // would prove nothing.
    qltest::deliverPostedMessages();
    EXPECT_TRUE (takeRecords().empty());
    recordOn.setValue (1.0f);
    // The change arrives later, so the test waits until exactly one record is pending before it
    // drains.
    ASSERT_TRUE (qltest::waitUntil ([] { return QLSamplerControlQueue::getInstance().getNumPending() == 1; }));
    sent = takeRecords();
    EXPECT_EQ (sent[0].hash, juce::String ("record_on").hashCode());
    EXPECT_EQ (sent[0].value, 1.0f);

    // The rack's own buttons send the flag: one byte of 1, then three zero bytes.
    panel.sendParameter ("layer_solo", 1.0f, true);
    sent = takeRecords();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].bytes[0], 1);
    EXPECT_EQ (sent[0].bytes[1] | sent[0].bytes[2] | sent[0].bytes[3], 0);

    // Nothing but the queue: the layer's tree waits for the engine.
    EXPECT_NE ((double) holder.effectTree["be_freq"], 0.25);
}

// Two entries share one value source and are registered in reverse order of their ids. The record
// must carry "a_one", so the order of the ids decides and not the order of registration.
TEST_F (FXBaseFixture, TheValueHandlerSendsTheFirstEntryThatSharesTheSourceAndNothingForAStranger)
{
    TestPanel panel (holder);
    SamplerValue first ("a_one"), second ("b_two");
    // From here on both values read and write the same source, and a change of either one notifies
    // the listeners of both.
    second.value.referTo (first.value);
    panel.addSamplerValue (&second);
    panel.addSamplerValue (&first);

    juce::Value stranger (0.5);
    // The direct call runs at once, so the queue can be checked without waiting for messages.
    panel.listener()->valueChanged (stranger);
    EXPECT_TRUE (takeRecords().empty());

    first.value = 0.75;
    // One record is enough to go on, since two notifications may be under way. The delivery after
    // it lets a second one arrive before the queue is drained.
    ASSERT_TRUE (qltest::waitUntil ([] { return QLSamplerControlQueue::getInstance().getNumPending() > 0; }));
    qltest::deliverPostedMessages();
    const auto sent = takeRecords();
    // Both entries hear the shared source; each time the lowest id is the one sent.
    ASSERT_FALSE (sent.empty());
    for (const auto& s : sent)
    {
        EXPECT_EQ (s.hash, juce::String ("a_one").hashCode());
        EXPECT_EQ (s.value, 0.75f);
    }
}

// Collects the controls of several panels in one owner, provokes the logged error cases, then sets
// the adopted controls by id.
TEST_F (FXBaseFixture, RegistrationsAdoptionAndTheWayBack)
{
    qltest::LogCapture log;
    TestPanel owner (holder), left (holder), right (holder), anonymous (holder);
    // Two panels get an id and "anonymous" gets none, which is what the log check further down
    // depends on.
    left.setComponentID ("left");
    right.setComponentID ("right");

    juce::Slider leftGain, rightGain;
    // Both sliders carry the same name on purpose, so that adopting the second panel meets an id
    // that is already taken.
    leftGain.setName ("layer_gain");
    rightGain.setName ("layer_gain");
    leftGain.setRange (0.0, 1.0);
    QLOnOffButton on ("be_on");
    SamplerValue value ("record_on");
    QLSamplerSlider knob ("be_freq");
    left.addSlider (&leftGain, false);
    left.addButton (&on, true);
    left.addSamplerValue (&value);
    left.addSamplerSlider (&knob, true);
    right.addSlider (&rightGain, false);
    settle();

    // With true the adopted panel also becomes a child of the owner. With false its controls alone
    // are taken over and it keeps having no parent.
    owner.adoptControls (&left, true);
    owner.adoptControls (&right, false);
    EXPECT_EQ (owner.findSlider ("layer_gain"), &leftGain) << "the first adopted control stays";
    EXPECT_EQ (owner.findButton ("be_on"), &on);
    EXPECT_EQ (owner.findSamplerValue ("record_on"), &value);
    EXPECT_EQ (owner.findSamplerSlider ("be_freq"), &knob);
    EXPECT_EQ (left.getParentComponent(), &owner);
    EXPECT_EQ (right.getParentComponent(), nullptr);
    // The searched text names the place of the check inside QLFXBase.cpp. If code is added or
    // removed above that check, the text has to be changed here as well.
    EXPECT_FALSE (log.contains ("QLFXBase.cpp:189"));

    owner.adoptControls (&anonymous, false);
    EXPECT_TRUE (log.contains ("QLFXBase.cpp:189"));
    owner.addSamplerValue (nullptr);
    EXPECT_TRUE (log.contains ("QLFXBase.cpp:215"));
    // The empty id is logged by the constructor itself, so this value is never registered with a
    // panel.
    SamplerValue empty ("");
    EXPECT_TRUE (log.contains ("QLFXBase.cpp:24"));

    // The way back sets each kind without sending; unknown ids are ignored.
    EXPECT_TRUE (owner.setControlValue ("layer_gain", 0.5f, juce::dontSendNotification));
    EXPECT_TRUE (owner.setControlValue ("be_on", 0.7f, juce::dontSendNotification));
    EXPECT_TRUE (owner.setControlValue ("record_on", 1.0f, juce::dontSendNotification));
    EXPECT_TRUE (owner.setControlValue ("be_freq", 0.5f, juce::dontSendNotification));
    EXPECT_FALSE (owner.setControlValue ("no_such", 1.0f, juce::dontSendNotification));
    EXPECT_EQ (leftGain.getValue(), 0.5);
    EXPECT_TRUE (on.getToggleState());
    EXPECT_EQ (value.getFloatValue(), 1.0f);
    EXPECT_NEAR (knob.getValue(), 0.5, 1.0e-6);
    // The bound value notifies by message whatever notification type was asked for, so its report
    // can still turn up here. The loop below accepts that id and no other.
    qltest::deliverPostedMessages();
    const auto sent = takeRecords();
    for (const auto& s : sent)
        EXPECT_EQ (s.hash, juce::String ("record_on").hashCode()) << "only the bound value reports its change";
}

// Fills a private queue to its limit and pushes once more from each side: the audio side is
// refused, the message thread waits for room.
TEST_F (FXBaseFixture, ControlQueueFullOrZeroHashIsLoggedAndNothingIsLostOrReordered)
{
    qltest::LogCapture log;
    QLSamplerControlQueue queue;
    queue.setConsumerRunning (true);
    // The hashes start at 1 because a hash of zero is logged, and they double as sequence numbers
    // for the order check at the end.
    for (int i = 1; i <= QLSamplerControlQueue::capacity; ++i)
        ASSERT_TRUE (queue.push ({ 0, i, 0.0f, 0 }));
    EXPECT_EQ (queue.getNumPending(), 2048);

    // The audio side never waits: its record is lost, and nothing waiting moves.
    {
        // Marks this thread as the audio side until the block ends. The later push in this test
        // must run without the mark, since it is expected to wait.
        const QLSamplerAudioRole role;
        EXPECT_FALSE (queue.push ({ 0, 99999, 0.0f, 0 }));
    }
    EXPECT_EQ (queue.getNumPending(), 2048);
    EXPECT_TRUE (log.contains ("QLSamplerControlQueue.cpp:58"));
    // The thread below waits for the same log entry. If the old one stayed, it would start
    // draining before the second push had met the full queue.
    log.clear();

    // The message thread waits for the drain and its record follows the waiting ones.
    std::vector<int> drained;
    std::thread audio ([&]
    {
        // Draining starts only once the push has reported the full queue, which makes the order of
        // the two threads repeatable.
        qltest::waitUntil ([&] { return log.contains ("QLSamplerControlQueue.cpp:58"); });
        queue.drain ([&] (const QLSamplerControlQueue::Record& r) { drained.push_back (r.idHash); });
    });
    EXPECT_TRUE (queue.push ({ 0, 5000, 0.0f, 0 }));
    // Both drains append to the same unprotected vector, so the thread has to end before this one
    // touches it.
    audio.join();
    // Collects record 5000 if it entered after the thread's drain had passed. The total is 2048
    // waiting records plus this one, 2049.
    queue.drain ([&] (const QLSamplerControlQueue::Record& r) { drained.push_back (r.idHash); });
    ASSERT_EQ (drained.size(), 2049u);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (drained[(size_t) i], i + 1);
    EXPECT_EQ (drained.back(), 5000);

    EXPECT_FALSE (log.contains ("QLSamplerControlQueue.cpp:49"));
    // A zero hash is reported but not refused: the push succeeds and the record stays pending.
    EXPECT_TRUE (queue.push ({ 0, 0, 0.5f, 0 }));
    EXPECT_TRUE (log.contains ("QLSamplerControlQueue.cpp:49"));
    EXPECT_EQ (queue.getNumPending(), 1);
}

TEST_F (FXBaseFixture, PanelsShareOneLookAndRepaintWhenTheirColourChanges)
{
    TestPanel panel (holder);
    // At 220 x 100 the last row is y 99, so the edge checks below read the first and last rows of
    // the panel.
    panel.setSize (220, 100);
    const auto image = qlsamplertest::snapshot (panel, "panel-base");

    EXPECT_EQ (image.getPixelAt (150, 50), juce::Colour (0xff373b48));
    EXPECT_EQ (image.getPixelAt (150, 0), juce::Colour (0xff52586c));
    EXPECT_EQ (image.getPixelAt (150, 99), juce::Colour (0xff373b48));
    EXPECT_EQ (image.getPixelAt (20, 7), juce::Colour (0xff252626)) << "inside the title box";
    EXPECT_EQ (image.getPixelAt (0, 14), juce::Colours::black) << "the box's left edge";
    // The title is drawn with a width of 65, and 65 + 25 puts the box's right edge at x 90.
    EXPECT_EQ (image.getPixelAt (90, 14), juce::Colours::black) << "its right edge at title width + 25";
    EXPECT_EQ (image.getPixelAt (92, 14), juce::Colour (0xff373b48));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 31, 5, 60, 16 }, juce::Colour (0xffafb1c2), 10)) << "the title";
    EXPECT_FALSE (qlsamplertest::areaHolds (image, { 0, 5, 30, 16 }, juce::Colour (0xffafb1c2), 10));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 60, 60, 40, 14 }, juce::Colour (0xffd3d3d3), 10)) << "the label";
    EXPECT_FALSE (qlsamplertest::areaHolds (image, { 50, 50, 60, 10 }, juce::Colour (0xffd3d3d3), 10)) << "below the knob's edge";
    // Row 19 is the last one with ink of the capitals and rows 20 to 23 must have none, which
    // fixes the baseline to the pixel.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 31, 19, 60, 1 }, juce::Colour (0xffafb1c2), 40)) << "capitals end on baseline 20";
    EXPECT_FALSE (qlsamplertest::areaHolds (image, { 31, 20, 60, 4 }, juce::Colour (0xffafb1c2), 40));

    // Buffered to an image: only a repaint shows the new colour.
    panel.setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xff112233));
    EXPECT_EQ (qlsamplertest::snapshot (panel, "panel-base-recoloured").getPixelAt (150, 50), juce::Colour (0xff112233));

    // A label whose face is missing is skipped.
    panel.dropLabelFace();
    // Replacing the font does not touch the buffered image, so the repaint has to be asked for.
    panel.repaint();
    const auto withoutLabel = qlsamplertest::snapshot (panel, "panel-base-nolabel");
    EXPECT_FALSE (qlsamplertest::areaHolds (withoutLabel, { 60, 60, 40, 14 }, juce::Colour (0xffd3d3d3), 10));
}

TEST_F (FXBaseFixture, PowerAndSoloButtonsDrawTheirStates)
{
    QLOnOffButton power ("be_on");
    ASSERT_FALSE (power.getShape().isEmpty());
    EXPECT_EQ (power.getShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 15.0f, 15.0f));
    // The button is wider than its symbol, which leaves room to check that nothing is painted to
    // the right of x 15.
    power.setSize (60, 15);
    EXPECT_FALSE (qlsamplertest::areaHolds (qlsamplertest::snapshot (power, "power-off"), { 0, 0, 15, 15 }, juce::Colour (0xffe95c5c)));
    EXPECT_TRUE (qlsamplertest::areaHolds (qlsamplertest::snapshot (power, "power-off"), { 0, 0, 15, 15 }, juce::Colour (0xff9a9a9a)));
    power.setToggleState (true, juce::dontSendNotification);
    const auto on = qlsamplertest::snapshot (power, "power-on");
    EXPECT_EQ (on.getPixelAt (7, 7), juce::Colour (0xffe95c5c));
    EXPECT_FALSE (qlsamplertest::areaHolds (on, { 16, 0, 44, 15 }, juce::Colour (0xffe95c5c))) << "the symbol fills 15 x 15";

    QLSoloButton solo ("layer_solo", "S");
    EXPECT_EQ (solo.getCaption(), "S");
    EXPECT_TRUE (solo.getTriggeredOnMouseDown());
    EXPECT_TRUE (solo.getClickingTogglesState());
    EXPECT_FALSE (solo.getWantsKeyboardFocus());
    const juce::Colour off (0xff808080), lit (0xff40c040);
    solo.setColour (juce::DrawableButton::backgroundColourId, off);
    solo.setColour (juce::DrawableButton::backgroundOnColourId, lit);
    solo.setColour (juce::DrawableButton::textColourId, juce::Colours::white);
    solo.setColour (juce::DrawableButton::textColourOnId, juce::Colours::black);
    // With a black border around 20 x 15 pixels, rows 1 and 13 are the first and last of the
    // gradient. The gradient is read at x 15 to 17, clear of the caption.
    solo.setSize (20, 15);
    solo.setToggleState (true, juce::dontSendNotification);
    const auto image = qlsamplertest::snapshot (solo, "solo-on");
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 15, 1, 3, 1 }, lit, 8)) << "the gradient starts at the colour";
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 15, 13, 3, 1 }, lit.darker (0.25f), 8)) << "and ends darker by 0.25";
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 6, 4, 6, 8 }, juce::Colours::black, 40)) << "the caption from x 6";
    EXPECT_FALSE (qlsamplertest::areaHolds (image, { 1, 1, 4, 13 }, juce::Colours::black, 40));
}

TEST_F (FXBaseFixture, EachPanelFaceIsRegisteredOnceAndARefusedFileIsLogged)
{
    // Building a panel registers the faces, so it has to exist before the cache is asked for them.
    TestPanel first (holder);
    auto freeType = QLFreeType::getInstance();
    auto& cache = freeType->getCacheManager();
    for (const auto& [family, style] : std::vector<std::pair<const char*, const char*>> {
             { "Bebas Neue", "Regular" }, { "OneSlot", "Regular" }, { "Oswald", "DemiBold" },
             { "Oswald Regular", "Regular" }, { "DIN", "Bold" }, { "DIN", "Black" }, { "Volter (Goldfish)", "Regular" } })
        EXPECT_TRUE (cache.isRegistered (family, style)) << family << " " << style;
    // A second panel must leave this count as it is; a higher one would mean that the faces had
    // been registered again.
    const int entries = cache.getNumEntries();
    TestPanel second (holder);
    EXPECT_EQ (cache.getNumEntries(), entries);

    qltest::LogCapture log;
    const char junk[] = "not a font file at all";
    // The list mixes data that is no font with an entry that has a name but no data. All three are
    // refused, yet only two assertions are expected.
    const QLFXBase::FontFile refused[] = { { junk, (int) sizeof (junk), nullptr, nullptr },
                                           { nullptr, 0, "Nothing", "Regular" },
                                           { junk, (int) sizeof (junk), nullptr, nullptr } };
    QLFXBase::registerFontFiles (refused, 3);
    EXPECT_TRUE (log.contains ("QLFXBase.cpp:52"));
    EXPECT_TRUE (log.contains ("QLFXBase.cpp:54"));
    EXPECT_EQ (qlsamplertest::countAssertions (log), 2) << "the others' results are ignored";
}
}
