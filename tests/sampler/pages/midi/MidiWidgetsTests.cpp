#include "../slider/SliderTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/midi/QLMidiDevices.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/pages/midi/MidiInputPicker.h"
#include "sampler/pages/midi/QLMidiKeyboardComponent.h"
#include "sampler/pages/midi/QLSamplerMidiDesignator.h"
#include "sampler/pages/midi/WheelControl.h"

using qlsamplertest::menuEntries;

namespace
{
const juce::PopupMenu* secondarySubMenu (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == "Secondary Device")
            return it.getItem().subMenu.get();
    return nullptr;
}

//==============================================================================
TEST (QLSamplerMidiDesignator, ShowsTheChoiceOfTheStoredValueAndStoresTheChosenOne)
{
    juce::ValueTree layer ("params");
    QLSamplerMidiDesignator designator ("layer_midi", layer, "MIDI");
    designator.setChoices ({ "OMNI - EITHER MIDI CONTROLLER", "MAIN MIDI CONTROLLER", "SECONDARY MIDI CONTROLLER" });
    designator.setSize (65, 16);

    // Nothing stored: omni, ticked in the menu.
    EXPECT_EQ (designator.getValue(), 0.0);
    EXPECT_EQ (qlsamplertest::tickedId (designator.createMenu()), 1);
    EXPECT_EQ (designator.getTextFromValue (0.0), "OMNI - EITHER MIDI CONTROLLER");

    using LF = SamplerMidiLookAndFeel;
    struct Case { double stored; LF::Choice choice; };
    for (const auto& c : { Case { 0.05, LF::Choice::omni }, Case { 0.6, LF::Choice::main }, Case { 0.61, LF::Choice::second } })
        EXPECT_EQ ((int) LF::choiceOf (c.stored), (int) c.choice) << c.stored;

    designator.menuItemChosen (2);   // "MAIN MIDI CONTROLLER"
    ASSERT_TRUE (qltest::waitUntil ([&] { return layer.hasProperty ("layer_midi"); }));
    EXPECT_EQ ((double) layer["layer_midi"], 0.5);
    EXPECT_EQ (LF::wordOf (LF::choiceOf (designator.getValue())), "MAIN");
    auto drawn = qlsamplertest::snapshot (designator, "designator-main");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 11, 1, 52, 14 }, juce::Colour (0xffd3d729), 40));
    EXPECT_FALSE (qlsamplertest::areaHolds (drawn, { 11, 1, 52, 14 }, juce::Colour (0xff8ae034), 10));

    designator.menuItemChosen (3);
    ASSERT_TRUE (qltest::waitUntil ([&] { return (double) layer["layer_midi"] == 1.0; }));
    drawn = qlsamplertest::snapshot (designator, "designator-second");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 11, 1, 52, 14 }, juce::Colour (0xff8ae034), 40));
    EXPECT_EQ (qlsamplertest::tickedId (designator.createMenu()), 3);

    designator.menuItemChosen (0);   // dismissed
    qltest::deliverPostedMessages();
    EXPECT_EQ ((double) layer["layer_midi"], 1.0);

    // Six pixels high or less: nothing is drawn.
    designator.setSize (65, 6);
    drawn = qlsamplertest::snapshot (designator, "designator-flat");
    for (int x = 0; x < 65; ++x)
        for (int y = 0; y < 6; ++y)
            ASSERT_EQ (drawn.getPixelAt (x, y).getAlpha(), 0);
}

TEST (QLSamplerMidiDesignator, ReadsTheStoredValueOnceAndARightDragTurnsIt)
{
    juce::ValueTree layer ("params");
    layer.setProperty ("layer_midi", 0.5, nullptr);
    QLSamplerMidiDesignator designator ("layer_midi", layer, "MIDI");
    designator.setSize (65, 16);
    EXPECT_EQ (designator.getValue(), 0.5);
    EXPECT_FALSE (designator.getWantsKeyboardFocus());

    designator.mouseDown (qlsamplertest::mouseAt (designator, { 30, 8 }, qlsamplertest::rightButton()));
    designator.mouseDrag (qlsamplertest::mouseAt (designator, { 30, -100 }, qlsamplertest::rightButton(), { 30, 8 }));
    designator.mouseUp (qlsamplertest::mouseAt (designator, { 30, -100 }, qlsamplertest::rightButton(), { 30, 8 }));
    EXPECT_GT (designator.getValue(), 0.5);
    EXPECT_EQ ((double) layer["layer_midi"], designator.getValue());

    // The channel menu's callback sets a slider the same way.
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    setMidiChannelFromMenu (3, &slider);
    ASSERT_TRUE (qltest::waitUntil ([&] { return slider.getValue() == 1.0; }));
    setMidiChannelFromMenu (0, &slider);
    setMidiChannelFromMenu (2, nullptr);
    qltest::deliverPostedMessages();
    EXPECT_EQ (slider.getValue(), 1.0);
}

//==============================================================================
struct PickerFixture : ::testing::Test
{
    void useDevices (const juce::StringArray& names)
    {
        scoped.reset();
        devices = std::make_unique<QLRecordingMidiDevices> (names);
        scoped = std::make_unique<QLScopedMidiDevices> (*devices);
    }
    ~PickerFixture() override  { scoped.reset(); }

    std::unique_ptr<QLRecordingMidiDevices> devices;
    std::unique_ptr<QLScopedMidiDevices> scoped;
    MidiInputPicker picker;
};

TEST_F (PickerFixture, OffersTheSecondaryDeviceOnlyWithADeviceBesidesThePrimary)
{
    useDevices ({});
    EXPECT_EQ (secondarySubMenu (picker.createMenu()), nullptr);

    useDevices ({ "Keys" });
    picker.primaryDevice = "Keys";
    const auto one = picker.createMenu();
    EXPECT_EQ (secondarySubMenu (one), nullptr);
    EXPECT_EQ (qlsamplertest::tickedId (one), 1);

    useDevices ({ "Keys", "Pads", "Faders" });
    const auto menu = picker.createMenu();
    const auto* secondary = secondarySubMenu (menu);
    ASSERT_NE (secondary, nullptr);
    const auto entries = menuEntries (*secondary);
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].id, MidiInputPicker::noneId);
    EXPECT_TRUE (entries[0].ticked);
    EXPECT_TRUE (entries[1].separator);
    EXPECT_EQ (entries[2].text, "Pads");   // never the primary
    EXPECT_EQ (entries[2].id, 101);
    EXPECT_EQ (entries[3].id, 102);
}

TEST_F (PickerFixture, AChoiceOfTheOtherDevicesRoleClearsThatRole)
{
    useDevices ({ "Keys", "Pads" });
    picker.primaryDevice = "Keys";
    picker.createMenu();
    picker.menuItemChosen (101);
    EXPECT_EQ (picker.secondaryDevice.toString(), "Pads");

    picker.createMenu();
    picker.menuItemChosen (2);   // the secondary device chosen as primary
    EXPECT_EQ (picker.primaryDevice.toString(), "Pads");
    EXPECT_EQ (picker.secondaryDevice.toString(), "");

    picker.secondaryDevice = "Keys";
    picker.createMenu();
    picker.menuItemChosen (MidiInputPicker::noneId);
    EXPECT_EQ (picker.secondaryDevice.toString(), "");

    // Ids that were not remembered are ignored.
    picker.menuItemChosen (57);
    picker.menuItemChosen (150);
    picker.menuItemChosen (-1);
    EXPECT_EQ (picker.primaryDevice.toString(), "Pads");
    EXPECT_EQ (picker.secondaryDevice.toString(), "");
}

TEST_F (PickerFixture, WithMoreThanNinetyEightInputsThePrimaryIdsStopBeforeNone)
{
    juce::StringArray names;
    for (int i = 0; i < 120; ++i)
        names.add ("Port " + juce::String (i));
    useDevices (names);

    qltest::LogCapture log;
    const auto menu = picker.createMenu();
    EXPECT_TRUE (log.contains ("22 of 120 devices left out"));
    int primaries = 0, highest = 0;
    for (const auto& e : menuEntries (menu))
        if (e.id > 0)
            ++primaries, highest = juce::jmax (highest, e.id);
    EXPECT_EQ (primaries, 98);
    EXPECT_EQ (highest, 98);

    picker.menuItemChosen (98);
    EXPECT_EQ (picker.primaryDevice.toString(), "Port 97");
    picker.createMenu();
    picker.menuItemChosen (MidiInputPicker::noneId);   // still NONE, never a device
    EXPECT_EQ (picker.primaryDevice.toString(), "Port 97");
    picker.createMenu();
    picker.menuItemChosen (100 + 110);   // the secondary list keeps every device
    EXPECT_EQ (picker.secondaryDevice.toString(), "Port 110");
}

TEST_F (PickerFixture, AVanishedDeviceKeepsItsNameAndCausesNoRepaint)
{
    useDevices ({ "Keys" });
    picker.primaryDevice = "Keys";
    ASSERT_TRUE (qltest::waitUntil ([&] { return picker.getNumRepaintRequests() == 1; }));
    useDevices ({});
    picker.primaryDevice = "Gone";
    qltest::deliverPostedMessages();
    EXPECT_EQ (picker.getNumRepaintRequests(), 1);
    EXPECT_EQ (picker.primaryDevice.toString(), "Gone");

    picker.setSize (200, 25);
    qlsamplertest::snapshot (picker, "midi-input-picker");
}

//==============================================================================
TEST (QLMidiKeyboardComponent, ARightClickOffersTheKeyAsRenderPitchAndPlaysNothing)
{
    qltest::TempFolder support;
    QLApplication::setSupportFolderOverride (support.get());
    auto app = QLApplication::getInstance();

    juce::MidiKeyboardState state;
    QLMidiKeyboardComponent keyboard (state, juce::KeyboardComponentBase::horizontalKeyboard);
    keyboard.setSize (600, 50);

    const auto entries = menuEntries (QLMidiKeyboardComponent::createRenderPitchMenu (60));
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].text, "Set C3 as the render pitch.");

    EXPECT_FALSE (keyboard.mouseDownOnKey (60, qlsamplertest::mouseAt (keyboard, { 10, 10 }, qlsamplertest::rightButton())));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 60));
    EXPECT_TRUE (keyboard.mouseDownOnKey (60, qlsamplertest::mouseAt (keyboard, { 10, 10 }, qlsamplertest::leftButton())));

    QLMidiKeyboardComponent::renderPitchChosen (60, 0);
    EXPECT_FALSE (app->ferritePrefs.hasProperty ("renderNote"));
    QLMidiKeyboardComponent::renderPitchChosen (60, 1);
    EXPECT_EQ ((int) app->ferritePrefs["renderNote"], 60);

    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
}

//==============================================================================
TEST (WheelControl, StepsCloseTogetherMoveTheStartOffsetOnceAfterTheLast)
{
    qltest::TempFolder support;
    QLApplication::setSupportFolderOverride (support.get());
    WheelControl::deleteInstance();
    WheelControl::stepUp();   // before the instance exists: ignored
    EXPECT_EQ (WheelControl::getInstanceIfExists(), nullptr);

    QLSamplerAudioProcessor engine;
    engine.addSlot (nullptr);
    // No block runs here: the test applies the engine's control queue itself.
    auto applyQueue = [&engine] { engine.getControlQueue()->drainOnProducer(); };
    engine.setFirstSlotParameter ("layer_startoffset", 0.5f);
    applyQueue();
    const float start = engine.getLayerParameter ("layer_startoffset", 0);
    ASSERT_NEAR (start, 0.5f, 1e-6f);

    auto& wheel = WheelControl::getInstance (&engine);
    // The steps come 10 ms apart while the message thread is busy with them (as when commands
    // arrive in a burst), so the 33 ms timer can only run after the last one.
    const auto first = juce::Time::getMillisecondCounter();
    for (int i = 0; i < 10; ++i)
    {
        juce::Time::waitForMillisecondCounter (first + (juce::uint32) (10 * i));
        WheelControl::stepUp();
    }
    EXPECT_NEAR (engine.getLayerParameter ("layer_startoffset", 0), start, 1e-6f);   // not yet: 33 ms after the last
    ASSERT_TRUE (qltest::waitUntil ([&] { return wheel.getNumApplied() == 1; }));
    applyQueue();
    EXPECT_NEAR (engine.getLayerParameter ("layer_startoffset", 0), start + 0.01f, 1e-5f);
    qltest::runMessageLoopFor (50);   // no second application follows
    EXPECT_EQ (wheel.getNumApplied(), 1);

    // The result stays within 0..1.
    engine.setFirstSlotParameter ("layer_startoffset", 0.995f);
    applyQueue();
    for (int i = 0; i < 10; ++i)
        WheelControl::stepUp();
    ASSERT_TRUE (qltest::waitUntil ([&] { return wheel.getNumApplied() == 2; }));
    applyQueue();
    EXPECT_EQ (engine.getLayerParameter ("layer_startoffset", 0), 1.0f);
    WheelControl::stepDown();
    ASSERT_TRUE (qltest::waitUntil ([&] { return wheel.getNumApplied() == 3; }));
    applyQueue();
    EXPECT_NEAR (engine.getLayerParameter ("layer_startoffset", 0), 0.999f, 1e-5f);

    WheelControl::deleteInstance();
    QLApplication::setSupportFolderOverride ({});
}
}
