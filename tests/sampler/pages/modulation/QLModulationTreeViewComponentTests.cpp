/*
 * Checks how one routing row turns its value tree into controls, and how edits on those controls
 * go back into the tree. Each test adds routings to the fixture's modulation tree, builds rows
 * over them and then reads both sides. A source chosen in the chooser can reach the tree on a
 * later message, so the tests wait for it, while a destination pick is read back at once. The
 * parent tree matters as well: its slot count shifts the chooser's entries, and sibling routings
 * decide who leads a random generator and whether a rack control is still free.
 */
#include "ModulationTestSupport.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/pages/modulation/QLModulationTreeViewComponent.h"
#include "sampler/pages/modulation/QLPopupSlider.h"
#include "sampler/pages/slider/QLLookupSlider.h"
#include "sampler/panels/layer/QLSamplerLayerComponent.h"
#include "widgets/buttons/QLInterfaceButton.h"

using qlsamplertest::makeRouting;

namespace
{
using Row = QLModulationTreeViewComponent;

// The bounds are set after construction so that the layout has run before a test compares
// positions. A row that is to be checked against another width needs that width passed here.
std::unique_ptr<Row> makeRow (const juce::ValueTree& routing, int width = 700)
{
    auto row = std::make_unique<Row> (routing, nullptr);
    row->setBounds (0, 0, width, 20);
    return row;
}

/** What the row shows, in the order picker, invert, smoothing, frequency, range, jitter, multiplier. */
juce::String controlsShown (const Row& row)
{
    // One digit per control, so a whole layout compares as one string. "1101100" reads as picker,
    // invert, frequency and range shown, with smoothing, jitter and multiplier hidden. isVisible
    // reads the control's own flag, so the row needs no window or visible parent.
    juce::String flags;
    for (auto* c : std::initializer_list<const juce::Component*> { &row.getDestinationPicker(), &row.getInvertButton(),
                                                                   &row.getSmoothingKnob(), &row.getFrequencyKnob(),
                                                                   &row.getRangeSlider(), &row.getJitterKnob(),
                                                                   &row.getMultiplierKnob() })
        flags << (c->isVisible() ? "1" : "0");
    return flags;
}

juce::String chooserText (Row& row)
{
    // The chooser's value is an index into its entries, not a source code, so the text has to be
    // looked up through the chooser. The row is taken as non-const because
    // Slider::getTextFromValue is not a const method.
    auto& chooser = row.getSourceChooser();
    return chooser.getTextFromValue (chooser.getValue());
}

struct HighlightRecordingPanel : QLSamplerLayerComponent
{
    using QLSamplerLayerComponent::QLSamplerLayerComponent;
    // Replaces the panel's own reaction with a record of the prefix, so a test can tell which
    // effect was asked for and also that none was.
    void highlightEffect (const juce::String& prefix) override  { highlighted.add (prefix); }
    juce::StringArray highlighted;
};

class ModulationRow : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the slot count, the routings and the
    // alerts recorded here start afresh each time.
    qlsamplertest::ModulationTree mod;
};

TEST_F (ModulationRow, ADefaultRoutingShowsAnLfoWithoutDestination)
{
    auto routing = mod.add (makeRouting());
    auto row = makeRow (routing);
    // Lets queued messages run before anything is read, so that a write from the chooser that is
    // still pending has landed and cannot change the tree halfway through the checks.
    ASSERT_TRUE (qltest::deliverPostedMessages());

    EXPECT_TRUE (row->getPowerButton().isVisible());
    EXPECT_TRUE (row->getPowerButton().getToggleState());
    EXPECT_EQ (chooserText (*row), "LFO 1");
    EXPECT_EQ (row->getDestinationPicker().labelText, "NONE");
    EXPECT_EQ (controlsShown (*row), "1101100");
    EXPECT_EQ (row->getFrequencyKnob().getValue(), 1.0);
    EXPECT_EQ (row->getRangeSlider().getSliderStyle(), juce::Slider::TwoValueHorizontal);
    EXPECT_EQ (row->getRangeSlider().getMinValue(), 0.0);
    EXPECT_EQ (row->getRangeSlider().getMaxValue(), 1.0);
    EXPECT_TRUE (row->getTrashButton().isVisible());

    // The chooser wrote its entry back; the engine kept the source.
    EXPECT_EQ ((int) routing["newcc"], 130);
    // Both properties have to hold 130. Had the chooser written back a wrong entry, the code here
    // would differ from the one the routing was made with, and merely opening the page would
    // change the sound.
    EXPECT_EQ ((int) routing["cc"], 130);
    EXPECT_TRUE (routing.hasProperty ("id"));

    // Laid out left to right, each control inside the row.
    EXPECT_LT (row->getPowerButton().getRight(), row->getSourceChooser().getX());
    EXPECT_LT (row->getSourceChooser().getRight(), row->getDestinationPicker().getX());
    EXPECT_LE (row->getRangeSlider().getRight(), row->getTrashButton().getX());
    EXPECT_LE (row->getTrashButton().getRight(), 700);
}

TEST_F (ModulationRow, TheSlotEnvelopesComeFirstAsTheSlotCountSays)
{
    // The count is set before the row is built, so the first list already has two envelopes. They
    // take entries 0 and 1, the separator takes entry 2 and "LFO 1" moves to entry 3.
    mod.tree.setProperty ("slotcount", 2, nullptr);
    auto routing = mod.add (makeRouting());
    auto row = makeRow (routing);
    auto& chooser = row->getSourceChooser();
    EXPECT_EQ (chooser.getTextFromValue (0), "Slot Envelope 1");
    EXPECT_EQ (chooser.getTextFromValue (1), "Slot Envelope 2");
    EXPECT_EQ (chooser.getTextFromValue (2), "-");
    EXPECT_EQ (chooser.getTextFromValue (3), "LFO 1");
    ASSERT_TRUE (qltest::waitUntil ([&] { return chooserText (*row) == "LFO 1"; }));

    // Choosing "Slot Envelope 2" moves the routing to code 501 and offers the multiplier.
    chooser.menuItemChosen (2);
    // Menu ids are one above the entry index, since JUCE reports 0 for a dismissed menu. Id 2 is
    // therefore entry 1, and the second envelope has code 500 + 1 = 501. The change arrives on a
    // later message, hence the wait.
    ASSERT_TRUE (qltest::waitUntil ([&] { return (int) routing["cc"] == 501; }));
    EXPECT_EQ (controlsShown (*row), "1110101");

    // Without slot envelopes the list begins with the separator; the row follows the count.
    mod.tree.setProperty ("slotcount", 0, nullptr);
    // The row stays alive while the count changes, so its chooser has to rebuild the list by
    // itself. Entry 0 turns from "Slot Envelope 1" into the separator and "LFO 1" moves from entry
    // 3 to entry 1.
    ASSERT_TRUE (qltest::waitUntil ([&] { return chooser.getTextFromValue (0) == "-"; }));
    EXPECT_EQ (chooser.getTextFromValue (1), "LFO 1");
}

TEST_F (ModulationRow, EachSourceShowsItsOwnControls)
{
    // One slot envelope has to exist for code 500 below to be among the offered sources; a source
    // outside the list would make the row fall back to its first entry.
    mod.tree.setProperty ("slotcount", 1, nullptr);
    // Each case gives a source code, the digits expected from controlsShown and the style of the
    // range slider. The last two sources have one amount instead of a range, so their slider is a
    // bar with a single value. For "0000000" the range slider is hidden, yet its style is still
    // checked.
    const struct { int code; const char* shows; juce::Slider::SliderStyle range; } cases[] = {
        { 130, "1101100", juce::Slider::TwoValueHorizontal },   // LFO
        { 134, "1011100", juce::Slider::TwoValueHorizontal },   // random generator, leading
        { 139, "1100000", juce::Slider::TwoValueHorizontal },   // note release
        { 500, "1110101", juce::Slider::TwoValueHorizontal },   // slot envelope
        { 150, "1100100", juce::Slider::TwoValueHorizontal },   // timeline
        { 160, "1001010", juce::Slider::TwoValueHorizontal },   // emitter
        { 163, "1110100", juce::Slider::TwoValueHorizontal },   // joystick
        { 131, "1110100", juce::Slider::TwoValueHorizontal },   // envelope 1
        { 7, "1100100", juce::Slider::TwoValueHorizontal },     // MIDI controller
        { 155, "1100100", juce::Slider::TwoValueHorizontal },   // channel pressure
        { 148, "0000000", juce::Slider::TwoValueHorizontal },   // random direction
        { 141, "0000100", juce::Slider::LinearBar },            // random octave
        { 149, "0000100", juce::Slider::LinearBar },            // playback chance
    };
    for (auto& c : cases)
    {
        auto routing = mod.add (makeRouting (c.code));
        auto row = makeRow (routing);
        EXPECT_EQ (controlsShown (*row), c.shows) << c.code;
        EXPECT_EQ (row->getRangeSlider().getSliderStyle(), c.range) << c.code;
        EXPECT_TRUE (row->getPowerButton().isVisible() && row->getSourceChooser().isVisible()
                     && row->getTrashButton().isVisible()) << c.code;

        const auto& menu = row->getDestinationPicker().menu;
        // Note release is the odd one out: its picker has three groups fewer, 21 instead of 24,
        // and no rack controls at all, so item 1503 is not even found.
        EXPECT_EQ (qlsamplertest::subMenus (menu).size(), c.code == 139 ? 21u : 24u) << c.code;
        const auto rack = qlsamplertest::findMenuItem (menu, 1503);
        EXPECT_EQ (rack.found, c.code != 139) << c.code;
        // Found and enabled are separate states. For envelope 1, code 131, the rack item is in the
        // menu but greyed out, while for note release it is missing.
        EXPECT_EQ (rack.enabled, c.code != 139 && c.code != 131) << c.code;
        // Playback chance starts just above zero, so its bar cannot be set to exactly 0, while the
        // other sources have a range that begins at 0.
        EXPECT_EQ (row->getRangeSlider().getMinimum(), c.code == 149 ? 0.00001 : 0.0) << c.code;
        // The routing leaves the tree before the next case. Left in place it would be a sibling of
        // the later ones, and siblings affect who leads a generator and which destinations are
        // taken.
        mod.tree.removeChild (routing, nullptr);
    }
}

TEST_F (ModulationRow, ABarSourceEditsTheAmount)
{
    auto routing = mod.add (makeRouting());
    auto row = makeRow (routing);
    ASSERT_TRUE (qltest::deliverPostedMessages());

    // "Playback Chance" is entry 15 behind the leading separator.
    ASSERT_EQ (row->getSourceChooser().getTextFromValue (15), "Playback Chance");
    // Entry 15 is chosen with menu id 16, by the same offset of one as in the other menus of the
    // chooser.
    row->getSourceChooser().menuItemChosen (16);
    ASSERT_TRUE (qltest::waitUntil ([&] { return (int) routing["cc"] == 149; }));
    EXPECT_EQ (row->getRangeSlider().getSliderStyle(), juce::Slider::LinearBar);
    row->getRangeSlider().setValue (0.25);
    // The amount is read without waiting, so the bar has to write to the tree during setValue. The
    // range ends checked next must keep 0 and 1, because a bar source edits the amount alone.
    EXPECT_EQ ((double) routing["amount"], 0.25);
    EXPECT_EQ ((double) routing["min"], 0.0);
    EXPECT_EQ ((double) routing["max"], 1.0);
}

TEST_F (ModulationRow, APerNoteRandomSourceServesOneRoutingOnly)
{
    // Both routings are in the tree before either row is built, so each row finds the other one
    // using the source. That is why two alerts come and both rows give the source up, not just the
    // second.
    auto first = mod.add (makeRouting (140));
    auto second = mod.add (makeRouting (140));
    auto firstRow = makeRow (first);
    auto secondRow = makeRow (second);

    // Each row reports it when built, and sets its chooser to the first entry.
    ASSERT_TRUE (qltest::waitUntil ([&] { return mod.alerts.count() >= 2; })) << mod.alerts.count();
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // The wait above ends as soon as two alerts are there. Running the remaining messages first
    // and then asking for exactly two shows that no third one follows, for example from the
    // chooser being reset.
    EXPECT_EQ (mod.alerts.count(), 2);
    for (auto& alert : mod.alerts.alerts())
    {
        EXPECT_EQ (alert.title, "Error");
        EXPECT_EQ (alert.text, "This random modulator has already been used");
    }
    ASSERT_TRUE (qltest::waitUntil ([&] { return (int) first["cc"] == 0 && (int) second["cc"] == 0; }));
    EXPECT_EQ (firstRow->getSourceChooser().getValue(), 0.0);
    EXPECT_EQ (secondRow->getSourceChooser().getValue(), 0.0);
}

TEST_F (ModulationRow, RoutingsOfOneRandomGeneratorFollowOneLeader)
{
    auto first = mod.add (makeRouting (134));
    auto second = mod.add (makeRouting (134));
    {
        // Built in child order, the first finds the second leading and follows it.
        auto firstRow = makeRow (first);
        // By now the first routing is marked as a follower, so this row finds no other leader and
        // keeps the lead. The leader alone shows frequency and smoothing, as these belong to the
        // shared generator.
        auto secondRow = makeRow (second);
        ASSERT_TRUE (qltest::deliverPostedMessages());
        EXPECT_TRUE ((bool) first["duplicate"]);
        EXPECT_FALSE ((bool) second["duplicate"]);
        EXPECT_FALSE (firstRow->getFrequencyKnob().isVisible());
        EXPECT_FALSE (firstRow->getSmoothingKnob().isVisible());
        EXPECT_TRUE (secondRow->getFrequencyKnob().isVisible());
        EXPECT_TRUE (secondRow->getSmoothingKnob().isVisible());
    }

    // Without its leader the follower leads once the rows are made again.
    mod.tree.removeChild (second, nullptr);
    auto rebuilt = makeRow (first);
    EXPECT_FALSE ((bool) first["duplicate"]);
    EXPECT_TRUE (rebuilt->getFrequencyKnob().isVisible());
    // Sharing this generator is allowed, so unlike the per-note source with code 140 it raises no
    // alert.
    EXPECT_EQ (mod.alerts.count(), 0);
}

TEST_F (ModulationRow, ChoosingADestinationWritesItAndHighlightsItsEffect)
{
    QLLayerParameterHolder holder (0, nullptr);
    juce::Value slot (juce::var (0));
    juce::ApplicationCommandManager commands;
    HighlightRecordingPanel panel (holder, slot, &commands, nullptr);

    // Occupies rack control 3 before the row under test picks anything; the refusal of id 1503
    // further down depends on it.
    mod.add (makeRouting (131, "layer_rackctl_3"));
    auto routing = mod.add (makeRouting (130, "phaser_rate"));
    auto row = makeRow (routing);
    // The highlight is asked of the panel that holds the row, so the row has to be its child. The
    // row is declared after the panel and is destroyed first, which takes it out of a panel that
    // still exists.
    panel.addAndMakeVisible (*row);
    EXPECT_EQ (row->getDestinationPicker().labelText, "Rate");

    // The prefix is the part before the first underscore, as "eq" from "eq_low". A null entry
    // means that no highlight may be asked for: the loop start and the rack controls begin with
    // "layer" too, but highlight nothing.
    const struct { int id; const char* dest; const char* label; const char* highlighted; } cases[] = {
        { 34, "eq_low", "Low Shelf Gain", "eq" },
        { 3, "layer_retrigger", "Retrigger", "layer" },
        { 1001, "layer_loopstart", "LP START", nullptr },
        { 1502, "layer_rackctl_2", "Rack 2", nullptr },
    };
    for (auto& c : cases)
    {
        // Emptied for each case, so that the comparison below sees the requests of this pick and
        // not those of an earlier one.
        panel.highlighted.clear();
        row->getDestinationPicker().itemChosen (c.id);
        EXPECT_EQ (routing["dest"].toString(), c.dest) << c.id;
        EXPECT_EQ (row->getDestinationPicker().labelText, c.label) << c.id;
        EXPECT_EQ (panel.highlighted, c.highlighted != nullptr ? juce::StringArray (c.highlighted) : juce::StringArray()) << c.id;
    }

    // Another routing has rack control 3: refused, the destination stays.
    row->getDestinationPicker().itemChosen (1503);
    EXPECT_EQ (routing["dest"].toString(), "layer_rackctl_2");
    ASSERT_TRUE (qltest::waitUntil ([&] { return mod.alerts.count() == 1; }));
    EXPECT_EQ (mod.alerts.alerts()[0].title, "Error");
    EXPECT_EQ (mod.alerts.alerts()[0].text, "This destination has been used already");

    // A menu id without a target clears the destination, logged.
    qltest::LogCapture log;
    row->getDestinationPicker().itemChosen (999);
    EXPECT_EQ (routing["dest"].toString(), "");
    EXPECT_EQ (row->getDestinationPicker().labelText, "NONE");
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
    row->getDestinationPicker().itemChosen (0);   // a dismissed menu changes nothing
    // The count still stands at the one assertion from id 999, so id 0 is told apart from an
    // unknown id and is not logged.
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}

TEST_F (ModulationRow, ThePickerMarksTheGroupOfTheDestination)
{
    auto routing = mod.add (makeRouting (130, "phaser_rate"));
    auto row = makeRow (routing);
    auto& picker = row->getDestinationPicker();
    // The ticks are set by this call, so it has to come before the menu is read. The iterator
    // descends into submenus, which shows that the group "Phaser" is ticked and the item "Rate"
    // inside it is not.
    picker.markCurrentGroup();
    juce::StringArray ticked;
    for (juce::PopupMenu::MenuItemIterator it (picker.menu, true); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    EXPECT_EQ (ticked, juce::StringArray ("Phaser"));
}

TEST_F (ModulationRow, ASourceNotOfferedIsLoggedAndShowsTheFirstEntry)
{
    // With one slot the list offers code 500 and nothing above it, so 502 has no entry to select.
    mod.tree.setProperty ("slotcount", 1, nullptr);
    auto routing = mod.add (makeRouting (502));
    // The capture has to exist before the row, because the assertion is logged while the row is
    // being built.
    qltest::LogCapture log;
    auto row = makeRow (routing);
    EXPECT_GE (qlsamplertest::countAssertions (log), 1);
    EXPECT_EQ (row->getSourceChooser().getValue(), 0.0);
    EXPECT_EQ (chooserText (*row), "Slot Envelope 1");
}

TEST_F (ModulationRow, DuplicateAndDeleteEditTheList)
{
    mod.tree.setProperty ("slotcount", 1, nullptr);
    auto routing = makeRouting (500, "eq_low");
    // A child tree is added to show that duplicating copies the routing in depth; copying the
    // properties alone would lose it.
    routing.appendChild (juce::ValueTree ("extra", { { "k", 1 } }), nullptr);
    mod.add (routing);
    mod.add (makeRouting (7));

    auto row = makeRow (routing);
    const auto menu = qlsamplertest::menuEntries (row->createContextMenu());
    ASSERT_EQ (menu.size(), 2u);
    EXPECT_EQ (menu[0].text, "Duplicate");
    EXPECT_EQ (menu[1].text, "Delete");

    // The copy goes to the end of the list, at index 2 behind the MIDI controller routing, and not
    // next to its original.
    row->contextMenuItemChosen (1);
    ASSERT_EQ (mod.tree.getNumChildren(), 3);
    auto copy = mod.tree.getChild (2);
    EXPECT_EQ (copy["dest"].toString(), "eq_low");
    EXPECT_EQ ((int) copy["cc"], 500);
    EXPECT_TRUE (copy.getChild (0).isEquivalentTo (routing.getChild (0)));
    EXPECT_NE (copy["id"], routing["id"]);   // the engine gives it its own identity

    row->contextMenuItemChosen (2);
    EXPECT_EQ (mod.tree.getNumChildren(), 2);
    // Two routings now have code 500 and the same destination. The missing parent proves that the
    // row removed its own routing and left the copy.
    EXPECT_FALSE (routing.getParent().isValid());

    // The trash button removes its routing once its click is over.
    auto other = mod.tree.getChild (0);
    // The list now holds the MIDI controller routing and the copy, so index 0 is the controller.
    // Its removal leaves the copy as the one remaining child.
    auto otherRow = makeRow (other);
    qlsamplertest::pressButton (otherRow->getTrashButton());
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! other.getParent().isValid(); }));
    EXPECT_EQ (mod.tree.getNumChildren(), 1);
}

TEST_F (ModulationRow, ThePowerSphereFollowsOn)
{
    auto routing = mod.add (makeRouting());
    auto row = makeRow (routing);
    auto& power = row->getPowerButton();
    EXPECT_EQ (power.getName(), "modpower");

    routing.setProperty ("on", 0.0, nullptr);
    // Read directly after the property is set, with no messages run in between, so the button
    // state must follow the tree at once. The click direction below is immediate as well.
    EXPECT_FALSE (power.getToggleState());
    const auto off = qlsamplertest::snapshot (power, "modpower-off");
    EXPECT_FALSE (qlsamplertest::areaHolds (off, off.getBounds(), juce::Colour (0xff8ac414), 40));

    power.setToggleState (true, juce::sendNotification);
    EXPECT_TRUE ((bool) routing["on"]);
    const auto on = qlsamplertest::snapshot (power, "modpower-on");
    EXPECT_TRUE (qlsamplertest::areaHolds (on, on.getBounds(), juce::Colour (0xff8ac414), 40));
}

TEST_F (ModulationRow, APickerSixPixelsHighDrawsNothing)
{
    auto routing = mod.add (makeRouting (130, "eq_low"));
    QLPopupSlider picker ("dest", routing);
    picker.labelText = "Low Shelf Gain";
    // The two heights sit on either side of the limit: at 6 pixels nothing may be drawn, at 7
    // something must be. The snapshot starts transparent, so any pixel with alpha above zero was
    // painted.
    for (int height : { 6, 7 })
    {
        picker.setSize (80, height);
        const auto image = picker.createComponentSnapshot (picker.getLocalBounds(), true, 1.0f);
        bool drawn = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                drawn = drawn || image.getPixelAt (x, y).getAlpha() > 0;
        EXPECT_EQ (drawn, height > 6) << height;
    }

    // A picker nobody answers logs the choice.
    qltest::LogCapture log;
    picker.itemChosen (5);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
}
}
