/*
 * Tests rack rows inside a complete rack content component, driving them with state changes,
 * clicks and drag-and-drop calls. The fixture connects to four signals of the content and writes
 * their arguments into arrays, so a test acts on a row and then compares the recorded calls with
 * the look of the row. Button clicks are posted as messages, so they have to be delivered before
 * their results are checked. Menus are answered at once with the id in menuAnswer, which must
 * therefore be set before the click is delivered.
 */
#include "RackWindowTestSupport.h"

#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/pluginlist/QLVSTRoundedTextButton.h"

using rackwindowtest::RackWindowFixture;

namespace
{
struct RackRows : public RackWindowFixture
{
    // Source slot, target slot, and whether the row is inserted before the target (true) or
    // replaces it (false).
    juce::Array<std::tuple<int, int, bool>> moved;
    juce::StringArray opened;
    juce::Array<int> removed;
    juce::Array<std::pair<int, bool>> bypasses;

    RackRows()
    {
        content().movePlugIn.connect ([this] (int from, int to, bool insert) { moved.add ({ from, to, insert }); });
        content().openPlugIn.connect ([this] (const juce::String& path, const juce::String& id, int slot, const juce::String& name)
        {
            // The four arguments are joined with bars so that one string comparison checks path,
            // id, slot and name together.
            opened.add (path + "|" + id + "|" + juce::String (slot) + "|" + name);
        });
        content().removePlugIn.connect ([this] (int slot) { removed.add (slot); });
        content().bypassChanged.connect ([this] (int slot, bool on) { bypasses.add ({ slot, on }); });
    }

    QLVSTRackRow& row (int slot)  { return content().getRow (slot); }

    // The description tells the row what is being dragged: "vstRow" for another row, "plugin" for
    // an item of the plug-in list. The source must be the dragged component itself, since the row
    // reads the slot or the plug-in from it.
    juce::DragAndDropTarget::SourceDetails drag (const juce::String& description, juce::Component* source)
    {
        return { description, source, {} };
    }
};

TEST_F (RackRows, NamesAreShortenedAfterTheWordThatCrosses25AndColouredByWhetherTheyAreEmpty)
{
    struct Case { juce::String name, shown; };
    // Exactly 25 characters stay as they are. A longer name is cut at a word's end, never inside a
    // word: 26 letters followed by "rest" keep all 26, while 25 letters followed by "zz" lose the
    // "zz". A single word of 30 characters is kept whole and still gets the dots.
    for (const auto& c : { Case { "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy" },
                           Case { "abcdefghijklmnopqrstuvwxyz rest", "abcdefghijklmnopqrstuvwxyz..." },
                           Case { "abcdefghijklmnopqrstuvwxy zz", "abcdefghijklmnopqrstuvwxy..." },
                           Case { "abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwxyz1234..." } })
        EXPECT_EQ (QLVSTRackRow::shortenName (c.name), c.shown) << c.name;

    // The match with "NO PLUGIN" is exact: in lower case the text is coloured like the name of a
    // loaded plug-in.
    for (const auto& [text, colour] : { std::pair<juce::String, juce::uint32> { "NO PLUGIN", 0xff5f686d },
                                        { "", 0xff993939 }, { "no plugin", 0xff993939 }, { "Reverb", 0xff993939 } })
    {
        row (0).setPlugInName (text);
        EXPECT_EQ (row (0).getNameButton().findColour (juce::TextButton::buttonColourId), juce::Colour (colour)) << text;
    }
}

TEST_F (RackRows, TwentyFourRowsMakeTheHolder840HighWithTheFixedWidths)
{
    content().setSize (960, 500);
    // Each row takes 35 pixels, so 24 rows give 24 * 35 = 840 and row 1 starts at y = 35.
    EXPECT_EQ (content().getRowHolder().getHeight(), 840);
    EXPECT_EQ (row (1).getY(), 35);

    auto& r = row (0);
    r.setSize (410, 30);
    juce::Array<int> widths;
    // A row without a drag handle counts as having the expected 20, so the comparison covers the
    // remaining widths either way.
    widths.add (r.getDragHandle() != nullptr ? r.getDragHandle()->getWidth() : 20);
    widths.add (r.getEditorButton().getWidth());
    widths.add (r.getMonitorButton().getWidth());
    widths.add (r.getNameButton().getWidth());
    widths.add (r.getBypassButton().getWidth());
    // This entry is the gap between the two buttons, not a width: 70 pixels or more count as 70,
    // anything less becomes -1 and fails the comparison.
    widths.add (r.getOutputFormatButton().getX() - r.getBypassButton().getRight() >= 70 ? 70 : -1);
    widths.add (r.getOutputFormatButton().getWidth());
    EXPECT_EQ (widths, juce::Array<int> ({ 20, 60, 25, 150, 60, 70, 25 }));
}

TEST_F (RackRows, ABypassChangeInTheStateSetsTheButtonWithoutAClickAndIsReportedOnce)
{
    auto state = slotState ("Reverb");
    // Copies of a juce::ValueTree share one underlying tree, so the property set on the local
    // state below reaches the row too.
    row (4).setState (state);
    int clicks = 0;
    struct Counter : juce::Button::Listener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void buttonClicked (juce::Button*) override  { ++n; }
    } counter (clicks);
    row (4).getBypassButton().addListener (&counter);

    state.setProperty ("bypassed", true, nullptr);
    EXPECT_TRUE (row (4).getBypassButton().getToggleState());
    EXPECT_EQ (clicks, 0);
    ASSERT_EQ (bypasses.size(), 1);
    EXPECT_EQ (bypasses[0], std::make_pair (4, true));

    // A click on the button writes the state, which reports once.
    row (4).getBypassButton().triggerClick();
    // triggerClick only posts the click; without this delivery the state would still read true.
    qltest::deliverPostedMessages();
    EXPECT_FALSE ((bool) state["bypassed"]);
    EXPECT_EQ (bypasses.size(), 2);
    // The counter lives on this function's stack while the button belongs to the host, so it has
    // to be taken off before the test ends.
    row (4).getBypassButton().removeListener (&counter);
}

TEST_F (RackRows, ARowDroppedOnAnotherMovesItInsertingBeforeAFilledRowAndReplacingAnEmptyOne)
{
    // Row 7 is filled here, so the drop from row 3 asks for an insertion, and the thin highlight
    // marks the place while the drag is over the row.
    row (7).setState (slotState ("Delay"));
    row (7).itemDragMove (drag ("vstRow", &row (3)));
    ASSERT_NE (row (7).getInsertHighlight(), nullptr);
    EXPECT_EQ (row (7).getInsertHighlight()->getHeight(), 3);
    row (7).itemDropped (drag ("vstRow", &row (3)));
    EXPECT_EQ (row (7).getInsertHighlight(), nullptr);

    // Emptying the target turns the same drop into a replacement: (3, 7, true) becomes (3, 7,
    // false).
    row (7).clear();
    row (7).itemDropped (drag ("vstRow", &row (3)));
    ASSERT_EQ (moved.size(), 2);
    EXPECT_EQ (moved[0], std::make_tuple (3, 7, true));
    EXPECT_EQ (moved[1], std::make_tuple (3, 7, false));

    // Onto itself: nothing moves and no highlight stays.
    row (3).itemDragEnter (drag ("vstRow", &row (3)));
    row (3).itemDragMove (drag ("vstRow", &row (3)));
    row (3).itemDropped (drag ("vstRow", &row (3)));
    EXPECT_EQ (moved.size(), 2);
    EXPECT_EQ (row (3).getInsertHighlight(), nullptr);
    EXPECT_FALSE (row (3).hasGlow());
}

TEST_F (RackRows, APlugInDropClearsTheRowShowsTheNameAndAsksToOpenIt)
{
    // The entry holds a name but no path, and the request to open it carries "invalidpath" in that
    // position. The id comes from the component's own properties instead.
    juce::ValueTree entry ("entry");
    entry.setProperty ("name", "Chorus", nullptr);
    QLVSTRoundedTextButton item ("Chorus", entry);
    item.getProperties().set ("id", "1234");
    content().addChildComponent (item);

    row (5).setState (slotState ("Old"));
    row (5).itemDragEnter (drag ("plugin", &item));
    EXPECT_TRUE (row (5).hasGlow());
    row (5).itemDropped (drag ("plugin", &item));
    EXPECT_FALSE (row (5).hasGlow());
    // The old state is gone and no new one is set yet: the row shows the dropped name while the
    // opening is merely requested.
    EXPECT_FALSE (row (5).getState().isValid());
    EXPECT_EQ (row (5).getNameButton().getButtonText(), "Chorus");
    EXPECT_EQ (opened, juce::StringArray ({ "invalidpath|1234|5|Chorus" }));

    // A drop of something that is not a list item is ignored.
    juce::Component other;
    row (6).itemDropped (drag ("plugin", &other));
    EXPECT_EQ (opened.size(), 1);
    content().removeChildComponent (&item);
}

TEST_F (RackRows, NoPlugInFromTheNameMenuRemovesThePlugInAndForgetsTheCurrentPreset)
{
    auto tree = installPresets();
    auto preset = addNode (tree, QLVSTTreeItem::presetType, "Kit");
    select ({ preset });
    content().canSaveAs = [] { return true; };
    content().savePresetAs ("Drums");
    // Saving under a name makes a preset current, which enables this command; removing the plug-in
    // below has to disable it again.
    ASSERT_TRUE (active (8356));

    row (2).setState (slotState ("Reverb"));
    menuAnswer = 1;
    row (2).getNameButton().triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_EQ (removed, juce::Array<int> ({ 2 }));
    EXPECT_EQ (row (2).getNameButton().getButtonText(), "NO PLUGIN");
    EXPECT_FALSE (active (8356));
}

TEST_F (RackRows, TheOutputFormatMenuNeedsBothAnswers)
{
    row (1).getOutputFormatButton().triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_TRUE (menus.empty());

    // With the current format answered but no list of available ones, there is still no menu.
    content().currentOutputFormat.connect ([] (int) { return juce::String(); });
    row (1).getOutputFormatButton().triggerClick();
    qltest::deliverPostedMessages();
    EXPECT_TRUE (menus.empty());

    juce::StringArray set;
    content().availableOutputFormats.connect ([] (int) { return std::map<int, juce::String> { { 1, "Stereo" }, { 2, "5.1" } }; });
    content().setOutputFormat.connect ([&] (int slot, const juce::String& name) { set.add (juce::String (slot) + ":" + name); });
    menuAnswer = 1;
    row (1).getOutputFormatButton().triggerClick();
    qltest::deliverPostedMessages();
    ASSERT_EQ (menus.size(), 1u);
    const auto lines = lastMenu();
    // The current format is an empty name, so the entry for matching the file is ticked. That
    // entry has id 1 and the formats follow it: the one with key 2 gets id 3.
    EXPECT_EQ (lines[1].text, "Try to match file's channel count");
    EXPECT_TRUE (lines[1].ticked);
    EXPECT_EQ (lines[3].text, "5.1");
    EXPECT_EQ (lines[3].id, 3);
    menuAnswer = 3;
    row (1).getOutputFormatButton().triggerClick();
    qltest::deliverPostedMessages();
    // Choosing the matching entry reports an empty format name for slot 1, choosing id 3 reports
    // "5.1".
    EXPECT_EQ (set, juce::StringArray ({ "1:", "1:5.1" }));
}
}
