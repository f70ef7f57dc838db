/*
 * Drives a TrellisContent through its command interface: a numeric id goes in through
 * getCommandInfo or perform, and the effect is read back from the info's flags, the content's own
 * widgets, the preferences, or a lambda placed in TrellisContentHooks. The ContentCommands fixture
 * feeds permissions and the current source type in through such hooks, and makeWithRows puts rows
 * behind the results table for commands that depend on a selection. Hooks, preferences and the
 * permissions singleton live outside the content, so a test has to set them before the step that
 * reads them. ContentEditing builds the results model with a recording delegate to catch committed
 * edits. The aliases of ContentCommands further down only give their tests another suite name.
 */
#include "ContentTestSupport.h"
#include "QLTestPlugInFormat.h"
#include "foundation/audio/QLPlainPlugInInstance.h"
#include "../results/ResultsTestSupport.h"

#include "app/hooks/QLUserRights.h"
#include "tags/suggest/TextEditComponent.h"
#include "app/results/QLTableListBox.h"
#include "controller/loadedsound/playerAttributes.h"
#include "network/daemon/QLUserPerms.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/controller/QLRackWindowHost.h"
#include "rack/window/QLVSTRackContentComponent.h"
#include "scripting/host/QLScriptMenu.h"
#include "widgets/components/editors/EditLabel.h"
#include "widgets/components/controls/QLPitchSlider.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/labels/QLUnicodeLabel.h"

namespace
{
/** A rack plug-in that passes its audio on. */
class PassThroughPlugIn : public QLPlainPlugInInstance
{
public:
    const juce::String getName() const override  { return "pass"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // JUCE processes the buffer in place, so leaving it untouched is what passes the audio
    // through.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

using qltest::ContentFixture;

// The info starts with JUCE's defaults, flags 0 and empty texts. An id the content does not handle
// therefore comes back nameless but counts as active, so a check with commandActive means
// something only for a handled id.
juce::ApplicationCommandInfo contentInfo (TrellisContent& content, int id)
{
    juce::ApplicationCommandInfo info (id);
    content.getCommandInfo (id, info);
    return info;
}

// Calls perform directly instead of going through a command manager, so the disabled flag is not
// consulted first and a test can run a command that getCommandInfo reports as inactive. The
// originating component stays null unless given; 8213 depends on it.
bool contentPerform (TrellisContent& content, int id, juce::Component* from = nullptr)
{
    juce::ApplicationCommandTarget::InvocationInfo invocation (id);
    invocation.originatingComponent = from;
    return content.perform (invocation);
}

// JUCE stores the negative, isDisabled, so a cleared bit means active.
bool commandActive (const juce::ApplicationCommandInfo& info)
{
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
}

bool commandTicked (const juce::ApplicationCommandInfo& info)
{
    return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
}

/** The content with a result list of rows behind its table and permissions the test sets. */
class ContentCommands : public ContentFixture
{
public:
    // The singleton is reset first so that rights set by an earlier test do not carry over. The
    // hooks capture this and read the members at each call, so a test may change permissions or
    // sourceType after the content exists and the next query sees it. They must not be called once
    // the fixture is gone.
    ContentCommands()
    {
        QLUserPerms::resetInstance();
        permissions = QLUserPerms::getInstance();
        auto& hooks = TrellisContentHooks::get();
        hooks.userPermissions = [this] { return permissions.get(); };
        hooks.currentSourceType = [this] { return sourceType; };
        hooks.currentSound = [this] { playerAttributes sound; sound.sourceType = sourceType; return sound; };
    }

    // content is inherited, so without this line it would be destroyed only after this class's
    // members. It has to go while provider and permissions still exist, because the model was
    // given a raw pointer to the provider and the hooks read permissions.
    ~ContentCommands() override
    {
        content = nullptr;
        QLUserPerms::resetInstance();
    }

    // make() comes first because the model must exist before it can be given the provider. The
    // table takes its row count in updateContent; until then selectRow would ignore rows beyond
    // the old count and the selection tests would have nothing selected.
    TrellisContent& makeWithRows (int rows = 5)
    {
        auto& view = make();
        provider = std::make_unique<qltest::CountingProvider> (rows);
        model->setDataProvider (provider.get());
        view.getResultsTable()->updateContent();
        return view;
    }

    /** Puts a column of the field into the table and makes it the last clicked one. */
    void clickColumn (TrellisContent& view, const juce::String& field, int columnId)
    {
        // The column id must not be in the header yet, since JUCE allows no duplicates; a test
        // that clicks a second column calls removeAllColumns first. The map is rebuilt between
        // adding the column and clicking it, so that the model knows the new id by then.
        auto& header = view.getResultsTable()->getHeader();
        header.addColumn (field, columnId, 100);
        model->rebuildColumnMap (header);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // A plain single click without modifiers or dragging. It goes straight to the model's
        // cellClicked and not through the table's mouse handling, so the table itself does not
        // change the selected rows.
        const juce::MouseEvent click (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, view.getResultsTable(), view.getResultsTable(),
                                      juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        model->cellClicked (0, columnId, click);
    }

    // May be set to null by a test to stand for a session without a permissions object; the hook
    // then returns null.
    QLUserPerms::Ptr permissions;
    std::unique_ptr<qltest::CountingProvider> provider;
    int sourceType = -1;
};

//==============================================================================
TEST_F (ContentCommands, ListsItsIdsInOrderAddingRackAndMirrorOnlyWhenAbsentAndEndingWithTheRacks)
{
    auto& content = make();

    juce::Array<juce::CommandID> ids;
    content.getAllCommands (ids);

    // Arrays compare element by element, so the order counts as well as the content. A new command
    // has to be added at its exact place here, and the rack's ids, 8354 to 8391 in the last row,
    // stay at the end.
    const juce::Array<juce::CommandID> expected { 8194, 8195, 8213, 8202, 8205, 8204, 8273, 8226, 8192, 8253, 8203, 8312,
                                                  8301, 8302, 8272, 8207, 8279, 8280, 8283, 8276, 8326, 8327, 8344, 8345,
                                                  8277, 8278, 8281, 8282, 8284, 8352, 8323, 8285, 12436, 8358, 8368, 8389,
                                                  8390, 8288, 8333, 8360, 8367, 8369, 8370, 8371, 8372, 8373, 8374, 8375, 8376,
                                                  8377, 8383, 12440, 8382, 8354, 8356, 8357, 8355, 8359, 8366, 8391 };
    EXPECT_EQ (ids, expected);

    // Listed already (by another target): not listed twice, while 8360 always follows.
    juce::Array<juce::CommandID> withBoth { 8333, 8367 };
    // getAllCommands appends to the array and does not clear it, so the two ids already there keep
    // positions 0 and 1.
    content.getAllCommands (withBoth);
    EXPECT_EQ (withBoth.indexOf (8333), 0);
    EXPECT_EQ (withBoth.indexOf (8367), 1);
    // The full list has 60 ids. With 8333 and 8367 present beforehand only 58 are added, which
    // gives 60 again; a second entry for either would make it longer.
    EXPECT_EQ (withBoth.size(), expected.size());
    EXPECT_TRUE (withBoth.contains (8360));
}

TEST_F (ContentCommands, AnUnknownIdLeavesItsInfoAloneAndIsNotPerformed)
{
    auto& content = make();
    juce::ApplicationCommandInfo info (4242);
    // Marker values that differ from the defaults, so that a write to either field would show up.
    info.shortName = "untouched";
    info.flags = 0x55;
    content.getCommandInfo (4242, info);

    EXPECT_EQ (info.shortName, "untouched");
    EXPECT_EQ (info.flags, 0x55);
    EXPECT_FALSE (contentPerform (content, 4242));
    EXPECT_TRUE (contentPerform (content, 8358));
}

TEST_F (ContentCommands, TheRackIdsGoToTheRackContentAndSwappingAFolderIsOffWithoutItsTarget)
{
    auto& content = make();

    const auto rack = contentInfo (content, 8354);
    EXPECT_EQ (rack.shortName, "Clear Rack");
    EXPECT_EQ (rack.categoryName, "Plugins");
    EXPECT_TRUE (contentPerform (content, 8391));

    const auto swap = contentInfo (content, 8360);
    EXPECT_EQ (swap.shortName, "Toggle Swapping Folder into Browser");
    EXPECT_EQ (swap.description, "Swaps a folder into the browser.");
    EXPECT_EQ (swap.categoryName, "Spotting");
    // An inactive command is still described in full: name, description and category are filled
    // in, and only the flag tells that it cannot run.
    EXPECT_FALSE (commandActive (swap));
}

TEST_F (ContentCommands, KeysAndNamesFollowTheTables)
{
    auto& content = make();
    // A key of 0 marks a command that must have no default key press. Modifiers are compared as
    // raw flags, so an extra modifier fails the case. commandModifier is Ctrl on Windows and Linux
    // and Cmd on macOS, so the table holds on each of them.
    struct Case { int id; const char* name; const char* category; int key; int modifiers; };
    const Case cases[] = {
        { 8194, "Find", "Search", 'f', juce::ModifierKeys::commandModifier },
        { 8204, "Spot To DAW", "Transfer", 's', juce::ModifierKeys::commandModifier },
        { 8202, "Reveal Selected File in File Manager", "Transfer", 'r', juce::ModifierKeys::commandModifier },
        { 8333, "Show Rack Window", "Navigation", 'v', juce::ModifierKeys::altModifier },
        { 8277, "Zoom In", "Player", ']', 0 },
        { 8282, "Reset Zoom", "Player", '\'', 0 },
        { 8371, "Swap to Database Three", "Database", '3', juce::ModifierKeys::commandModifier },
        { 8302, "Re-execute last script", "Editing", 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto info = contentInfo (content, c.id);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.categoryName, c.category);

        if (c.key == 0)
            EXPECT_TRUE (info.defaultKeypresses.isEmpty());
        else
        {
            // A fatal check, because the next two lines index the first key press. It leaves the
            // whole test, so later cases do not run after a failure here.
            ASSERT_EQ (info.defaultKeypresses.size(), 1);
            EXPECT_EQ (info.defaultKeypresses[0].getKeyCode(), c.key);
            EXPECT_EQ (info.defaultKeypresses[0].getModifiers().getRawFlags(), c.modifiers);
        }
    }

    EXPECT_EQ (contentInfo (content, 8371).description, "Swap to Database Three.");
    // The name of 8302 is put together when the info is asked for: "Re-execute last script" while
    // no script is stored, then "Re-execute " followed by the stored name.
    content.setLastScript ("Tidy");
    EXPECT_EQ (contentInfo (content, 8302).shortName, "Re-execute Tidy");
}

//==============================================================================
TEST_F (ContentCommands, RightsComeFromThePermissionsAndNoneAreGrantedWithoutThem)
{
    // The first four flags are the input, the last three the expected rights. With noObject set
    // the other inputs are not used, as there is no object to put them on.
    struct Case { const char* who; bool librarian, restricted, table; bool noObject;
                  bool librarianAccess, mirror, editRecords; };
    const Case cases[] = {
        { "librarian",               true,  true,  false, false, true,  true,  true  },
        { "unrestricted user",       false, false, false, false, false, true,  true  },
        { "restricted with a table", false, true,  true,  false, false, true,  false },
        { "restricted, no table",    false, true,  false, false, false, false, false },
        { "no permissions object",   false, false, false, true,  false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.who);
        // Each case starts from a fresh object. Otherwise the permission table of "restricted with
        // a table" would still be there for "restricted, no table" and would grant it mirror.
        QLUserPerms::resetInstance();
        permissions = c.noObject ? nullptr : QLUserPerms::getInstance();

        if (permissions != nullptr)
        {
            permissions->librarianAccess = c.librarian;
            permissions->restricted = c.restricted;
            if (c.table)
            {
                juce::NamedValueSet table;
                // The table names mirror and nothing else, so the restricted user gets mirror
                // while editRecords, absent from it, is refused. The librarian case has restricted
                // set too, yet gets all three rights: the librarian flag wins over the
                // restriction.
                table.set ("mirror", 1);
                permissions->setPermissionTable (table);
            }
        }

        EXPECT_EQ (TrellisContent::userHasRight ("librarianAccess"), c.librarianAccess);
        EXPECT_EQ (TrellisContent::userHasRight ("mirror"), c.mirror);
        EXPECT_EQ (TrellisContent::userHasRight ("editRecords"), c.editRecords);
        // The results list's editing asks the same test.
        EXPECT_EQ (QLUserRights::check (permissions.get(), "mirror"), c.mirror);
    }

    EXPECT_FALSE (QLUserRights::check (nullptr, "librarianAccess"));
}

TEST_F (ContentCommands, EditNamesTheClickedColumnAndIsRefusedOnTrackWithoutPermissionsOrTheEditRight)
{
    auto& content = makeWithRows();
    content.getResultsTable()->selectRow (0);

    // The command needs both a selected row and a clicked column. Its name is built from the last
    // clicked column, so the field Description gives "Edit " plus the localised field name.
    clickColumn (content, "Description", 7);
    auto info = contentInfo (content, 8203);
    EXPECT_EQ (info.shortName, "Edit " + app().localise ("Description"));
    EXPECT_EQ (info.description, "Edit's the metadata for the selected records");
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('e'));
    EXPECT_TRUE (commandActive (info));

    // A restricted user without the edit right.
    permissions->restricted = true;
    EXPECT_FALSE (commandActive (contentInfo (content, 8203)));
    // Lifted again before the next check, so that each refusal in this test has a single cause.
    permissions->restricted = false;

    // No permissions object at all.
    auto kept = permissions;
    // The local copy keeps a reference to the object, so the very same one, with its rights
    // unchanged, can be put back afterwards.
    permissions = nullptr;
    EXPECT_FALSE (commandActive (contentInfo (content, 8203)));
    permissions = kept;

    content.getResultsTable()->getHeader().removeAllColumns();
    // Row 0 is still selected and the permissions are restored, so the field Track alone turns the
    // command off here.
    clickColumn (content, "Track", 9);
    EXPECT_FALSE (commandActive (contentInfo (content, 8203)));

    // Nothing selected.
    content.getResultsTable()->getHeader().removeAllColumns();
    clickColumn (content, "Description", 7);
    content.getResultsTable()->deselectAllRows();
    EXPECT_FALSE (commandActive (contentInfo (content, 8203)));
}

TEST_F (ContentCommands, SpottingWithoutRowsNeedsASoundFromOutsideTheResults)
{
    auto& content = makeWithRows();
    // No row is selected, so the source type alone decides: 1 and 6 enable both spotting commands,
    // 0 and 2 leave them disabled.
    struct Case { int type; bool enabled; };
    for (const auto& c : { Case { 2, false }, Case { 6, true }, Case { 1, true }, Case { 0, false } })
    {
        SCOPED_TRACE (c.type);
        sourceType = c.type;
        EXPECT_EQ (commandActive (contentInfo (content, 8204)), c.enabled);
        EXPECT_EQ (commandActive (contentInfo (content, 8205)), c.enabled);
    }

    sourceType = 2;
    // Type 2 was refused in the loop above; with a row selected the same type no longer matters.
    content.getResultsTable()->selectRow (1);
    EXPECT_TRUE (commandActive (contentInfo (content, 8204)));
}

TEST_F (ContentCommands, SpottingFromTheListHandsTheSelectedRowsInOrder)
{
    juce::Array<int> spotted;
    bool bringOnly = false;
    TrellisContentHooks::get().spotRows = [&] (const juce::Array<int>& rows, bool bring) { spotted = rows; bringOnly = bring; };

    auto& content = makeWithRows();
    content.getResultsTable()->selectRow (3);
    // The last argument keeps row 3 selected while row 1 is added; by default selectRow would drop
    // the other rows.
    content.getResultsTable()->selectRow (1, false, false);
    ASSERT_TRUE (contentPerform (content, 8205));

    // The rows were selected as 3, then 1, but arrive as 1, 3: the hook gets them in table order
    // and not in the order of selection.
    EXPECT_EQ (spotted, juce::Array<int> ({ 1, 3 }));
    EXPECT_TRUE (bringOnly);
}

TEST_F (ContentCommands, StatesFollowTheSelectionTheScriptAndTheRights)
{
    auto& content = makeWithRows();

    EXPECT_FALSE (commandActive (contentInfo (content, 8302)));   // no script yet
    EXPECT_FALSE (commandActive (contentInfo (content, 8367)));   // no selection
    EXPECT_FALSE (commandActive (contentInfo (content, 8323)));   // never
    EXPECT_FALSE (commandActive (contentInfo (content, 8195)));   // no database

    content.getResultsTable()->selectRow (0);
    content.setLastScript ("Tidy");
    EXPECT_TRUE (commandActive (contentInfo (content, 8302)));
    EXPECT_TRUE (commandActive (contentInfo (content, 8367)));
    EXPECT_TRUE (commandActive (contentInfo (content, 8312)));

    // The hook is installed after the content was made, and the next query already reflects it.
    // Command states are worked out when asked for, so a hook can be swapped at any point of a
    // test.
    TrellisContentHooks::get().hasDatabase = [] { return true; };
    EXPECT_TRUE (commandActive (contentInfo (content, 8195)));
}

// The controller's clear-artwork job opens its own progress window and runs the message loop
// while it waits: it must be called on the message thread, not from a job thread of the content's.
TEST_F (ContentCommands, ClearArtworkRunsTheControllersJobOnTheMessageThread)
{
    // Both values are checked straight after perform, without running the message loop in between.
    // The hook therefore has to be called within perform itself, exactly once; a call posted for
    // later would leave calls at 0.
    int calls = 0;
    bool onMessageThread = false;
    TrellisContentHooks::get().clearArtworkFromSelected = [&]
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };
    auto& content = makeWithRows();
    content.getResultsTable()->selectRow (0);
    ASSERT_TRUE (contentPerform (content, 8312));
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
}

//==============================================================================
TEST_F (ContentCommands, SearchRewritesTheWordsOfTheSearchBoxEditorOnly)
{
    juce::StringArray searches;
    // Receives the rewritten terms and the text as it was typed. The label itself ends up holding
    // the rewritten terms, so the typed text has to be taken before the label is changed.
    TrellisContentHooks::get().searchForTerms = [&] (const juce::String& terms, const juce::String& typed)
    {
        searches.add (terms + "|" + typed);
    };
    auto& content = make();

    QLUnicodeLabel label;
    label.setText ("Rain OR thunder AND wind", false);
    // " OR " turns into a comma and " AND " into a space, so "Rain OR thunder AND wind" becomes
    // "Rain,thunder wind".
    ASSERT_TRUE (contentPerform (content, 8213, &label));
    EXPECT_EQ (label.getText(), "Rain,thunder wind");
    EXPECT_EQ (searches, juce::StringArray ({ "Rain,thunder wind|Rain OR thunder AND wind" }));

    // From anything else: nothing.
    juce::Label other ("other", "rain or thunder");
    // This label also holds an "or", so what keeps it from being searched is the component it came
    // from and not its text. The command still reports itself as handled, and so does the call
    // without a component.
    EXPECT_TRUE (contentPerform (content, 8213, &other));
    EXPECT_TRUE (contentPerform (content, 8213));
    EXPECT_EQ (searches.size(), 1);

    // " not " becomes a minus directly after the word before it: "drum and bass not kick" gives
    // "drum bass-kick". The operators match in any case, as the mixed "Or" below shows.
    EXPECT_EQ (TrellisContent::rewriteSearchTerms ("drum and bass not kick"), "drum bass-kick");
    EXPECT_EQ (TrellisContent::rewriteSearchTerms ("a Or b"), "a,b");
}

TEST_F (ContentCommands, RowHeightTogglesBetweenOneAndThreeLines)
{
    // Preference and table start from the same height. The first toggle takes 18 to 3 x 18 = 54
    // and ticks the command, the second returns to 18.
    app().v5Prefs.setProperty ("tableRowHeight", 18, nullptr);
    auto& content = makeWithRows();
    auto& table = *content.getResultsTable();
    table.setRowHeight (18);

    EXPECT_FALSE (commandTicked (contentInfo (content, 8284)));
    ASSERT_TRUE (contentPerform (content, 8284));
    EXPECT_EQ (table.getRowHeight(), 54);
    EXPECT_TRUE (commandTicked (contentInfo (content, 8284)));
    ASSERT_TRUE (contentPerform (content, 8284));
    EXPECT_EQ (table.getRowHeight(), 18);
}

TEST_F (ContentCommands, PitchAndVolumeStepsStayWithinTheirRanges)
{
    auto& content = make();
    auto& pitch = *content.getPitchSlider();
    auto& volume = *content.getVolumeSlider();

    // Each command moves its slider by 0.1 and the result is held within the range. Pitch 1.95 +
    // 0.1 = 2.05 stops at 2.0, and 0.05 - 0.1 stops at 0.001, so pitch does not reach zero. Volume
    // runs from 0 to 1: 0.05 - 0.1 stops at 0.0 and 0.95 + 0.1 at 1.0.
    struct Case { juce::Slider* slider; double from; int id; double to; };
    const Case cases[] = {
        { &pitch, 1.95, 8327, 2.0 }, { &pitch, 1.0, 8326, 0.9 }, { &pitch, 0.05, 8326, 0.001 },
        { &volume, 0.05, 8344, 0.0 }, { &volume, 0.95, 8345, 1.0 }, { &volume, 0.5, 8345, 0.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Placed without notifying listeners, so that the command is the only change they can
        // react to.
        c.slider->setValue (c.from, juce::dontSendNotification);
        ASSERT_TRUE (contentPerform (content, c.id));
        EXPECT_NEAR (c.slider->getValue(), c.to, 1e-9);
    }

    pitch.setValue (0.5, juce::dontSendNotification);
    // 8276 puts the pitch back to 1.0, whatever it was.
    contentPerform (content, 8276);
    EXPECT_DOUBLE_EQ (pitch.getValue(), 1.0);
}

TEST_F (ContentCommands, RememberResultsAndLibraryWeightingToggleTheirPreferences)
{
    auto& content = make();
    // Removed so that the test meets the unset preference. Unset counts as on for library
    // weighting, so 8383 is ticked at first and its first use stores false. Remembering results
    // works the other way round and starts unticked.
    app().v5Prefs.removeProperty ("useLibraryWeighting", nullptr);

    EXPECT_FALSE (commandTicked (contentInfo (content, 8352)));
    contentPerform (content, 8352);
    EXPECT_TRUE (app().getBoolPreference ("recallDataset", false));
    EXPECT_TRUE (commandTicked (contentInfo (content, 8352)));

    EXPECT_TRUE (commandTicked (contentInfo (content, 8383)));
    contentPerform (content, 8383);
    EXPECT_FALSE ((bool) app().v5Prefs["useLibraryWeighting"]);
}

TEST_F (ContentCommands, ShowRackWindowShowsTheProcessingRackAndASecondTimeHidesIt)
{
    // Set before the window is first shown, because that is when the scan for plug-ins runs.
    app().v5Prefs.setProperty ("scanForNewPlugins", true, nullptr);
    auto& content = make();
    EXPECT_FALSE (commandTicked (contentInfo (content, 8333)));

    ASSERT_TRUE (contentPerform (content, 8333));
    auto* window = content.getRackWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Processing Rack");
    EXPECT_TRUE (window->isVisible());
    auto controller = QLVSTHQController::getInstance();
    // getRackContent gives a host around the rack component, so the component itself is reached
    // through getContent. The window must show that same object and not a second rack.
    auto* rack = dynamic_cast<QLVSTRackContentComponent*> (&content.getRackContent()->getContent());
    ASSERT_NE (rack, nullptr);
    EXPECT_EQ (window->getContentComponent(), rack);
    EXPECT_TRUE (rack->canSaveAs != nullptr);   // connected to the controller
    EXPECT_TRUE (rack->getPresetTree().isValid());
    // The count is kept for comparison below and only required to be at least 1, since the
    // controller is a shared instance.
    const int scans = controller->getNumScans();
    EXPECT_GE (scans, 1);
    EXPECT_GE (window->getScreenY(), 30);

    // The second use hides the window but keeps it, so the pointer stays the same and the third
    // use can show it again without another scan.
    contentPerform (content, 8333);
    EXPECT_EQ (content.getRackWindow(), window);
    EXPECT_FALSE (window->isVisible());

    // Shown again, the same window; the scan ran only for the first.
    contentPerform (content, 8333);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (controller->getNumScans(), scans);

    // A slot holding a plug-in ticks the command.
    EXPECT_FALSE (commandTicked (contentInfo (content, 8333)));
    // The window is visible at this point and the command is still unticked. The tick tells that
    // the rack holds a plug-in, not that its window is open.
    qltest::InProcessPlugInFormat format;
    format.add ("pass", [] { return std::make_unique<PassThroughPlugIn>(); });
    ASSERT_TRUE (controller->openPlugInInSlot (qltest::InProcessPlugInFormat::describe ("pass"), &format, 0, false, false).wasOk());
    EXPECT_TRUE (commandTicked (contentInfo (content, 8333)));
    // The plug-in was opened through format, a local of this test, while the controller is a
    // shared instance. The slot is emptied before format is destroyed.
    controller->closeAllPlugIns (false);
}

TEST_F (ContentCommands, RescanningScriptsEmptiesTheScriptMenu)
{
    auto& content = make();
    auto scripts = app().getSupportFolder().getChildFile ("Scripts");
    scripts.createDirectory();
    scripts.getChildFile ("Tidy.lua").replaceWithText ("-- tidy");

    auto* menu = content.getScriptMenu();
    ASSERT_NE (menu, nullptr);
    menu->buildMenu();
    EXPECT_EQ (menu->getNumScripts(), 1);

    // The menu keeps the list it has read, so building it again does not pick up a new file and
    // the count stays at 1.
    scripts.getChildFile ("Another.lua").replaceWithText ("-- another");
    menu->buildMenu();
    EXPECT_EQ (menu->getNumScripts(), 1);   // kept until rescanned

    // 8301 only empties the list and does not read the folder. The count is 0 until the next
    // buildMenu, which then finds both files.
    contentPerform (content, 8301);
    EXPECT_EQ (menu->getNumScripts(), 0);
    menu->buildMenu();
    EXPECT_EQ (menu->getNumScripts(), 2);
    // Scripts get consecutive item ids from 777 in sorted order, so Another, although written
    // later, is 777 and Tidy 778.
    EXPECT_EQ (menu->getScriptForItem (777), "Another");
    EXPECT_EQ (menu->getScriptForItem (778), "Tidy");
}

TEST_F (ContentCommands, CommandsMissingWhatTheyNeedDoNothing)
{
    auto& content = make();

    // No controller hooks at all: the commands that need the controller are still handled.
    for (int id : { 8195, 8202, 8204, 8279, 8280, 8283, 8302, 8312, 8367, 8192, 12440, 8277, 8278, 8281, 8282, 12436 })
    {
        // Several of these ids are inactive in this state, 8302 for lack of a script for instance.
        // They reach the content all the same because contentPerform skips that check, so each
        // must cope with what it lacks and still return true.
        SCOPED_TRACE (id);
        EXPECT_TRUE (contentPerform (content, id));
    }

    EXPECT_FALSE (commandActive (contentInfo (content, 8283)));
    TrellisContentHooks::get().playerHasFile = [] { return true; };
    EXPECT_TRUE (commandActive (contentInfo (content, 8283)));
}

TEST_F (ContentCommands, LocateToSelectionLimitsPlayToTheInAndOutPointsThenLocates)
{
    // Both hooks write into one list, so the comparison also checks the order: the limits must be
    // set before the locate. 0.25 and 0.75 are exact as floats and print without rounding digits.
    juce::StringArray calls;
    auto& hooks = TrellisContentHooks::get();
    hooks.getInPoint = [] { return 0.25f; };
    hooks.getOutPoint = [] { return 0.75f; };
    hooks.setPlayLimits = [&] (float start, float end, bool flag)
    {
        calls.add ("limits " + juce::String (start) + " " + juce::String (end) + (flag ? " on" : " off"));
    };
    hooks.locateToInPoint = [&] { calls.add ("locate"); };

    auto& content = make();
    contentPerform (content, 8283);
    EXPECT_EQ (calls, juce::StringArray ({ "limits 0.25 0.75 on", "locate" }));
}

//==============================================================================
/** The controller's side of an edit: keeps each metadata change. */
class EditRecordingDelegate : public qltest::ContentTestDelegate
{
public:
    // Writes a change as one line, the record id followed by old and new value as single-line
    // JSON, for example 12 {"Description": "a"} -> {"Description": "b"}.
    void metadataChanged (int recordId, const juce::var& oldValue, const juce::var& newValue) override
    {
        changes.add (juce::String (recordId) + " " + juce::JSON::toString (oldValue, true) + " -> "
                     + juce::JSON::toString (newValue, true));
    }

    juce::StringArray changes;
};

class ContentEditing : public ContentCommands
{
public:
    ContentEditing()
    {
        // Runs after the base constructors, so it replaces an attachContent hook they may have
        // set. The fixture's model member owns the new model and the content gets a raw pointer;
        // the delegate is passed in so that committed edits end up in editDelegate.
        TrellisContentHooks::get().attachContent = [this] (TrellisContent* view)
        {
            model = std::make_unique<QLListboxModel> (view->getResultsTable(), &editDelegate);
            return model.get();
        };
    }

    EditRecordingDelegate editDelegate;
};

TEST_F (ContentEditing, TheInPlaceEditorOpensOverTheCellAndCommitsTheOldAndNewValue)
{
    // The in-place editor needs both conditions met here: autosuggest off and a single selected
    // row.
    app().v5Prefs.setProperty ("autosuggest", false, nullptr);
    auto& content = makeWithRows();
    content.getResultsTable()->selectRow (0);
    clickColumn (content, "Description", 7);

    ASSERT_TRUE (contentPerform (content, 8203));
    auto* editor = content.getEditTextLabel();
    EXPECT_TRUE (editor->isVisible());
    const auto tree = content.getEditTree();
    EXPECT_EQ (tree["FieldName"].toString(), "Description");
    EXPECT_EQ ((int) tree["RecID"], qltest::CountingProvider::idAt (0));
    const auto shown = editor->getText();
    // The editor shows the field's contents from the edit tree, or the word Error if the tree has
    // no such property. Both count as correct, as the test is about the two agreeing.
    EXPECT_EQ (shown, tree.hasProperty ("FieldContents") ? tree["FieldContents"].toString() : juce::String ("Error"));

    // Drops what is in the open editor, so that the setText below is the only change committed.
    // The synchronous notification lets the change reach the delegate before setText returns, and
    // the size can be checked at once.
    editor->hideEditor (true);
    editor->setText ("Thunder far away", juce::sendNotificationSync);

    ASSERT_EQ (editDelegate.changes.size(), 1) << editDelegate.changes.joinIntoString (" / ");
    EXPECT_TRUE (editDelegate.changes[0].startsWith (juce::String (qltest::CountingProvider::idAt (0)) + " {\"Description\": "));
    EXPECT_TRUE (editDelegate.changes[0].endsWith ("-> {\"Description\": \"Thunder far away\"}"));
    // The change's old value is the cell's text before the edit, not the edited one.
    EXPECT_FALSE (editDelegate.changes[0].contains ("Thunder far away\"} ->"));
    // The edit tree has taken over the new text as the field's contents.
    EXPECT_EQ (content.getEditTree()["FieldContents"].toString(), "Thunder far away");
}

TEST_F (ContentEditing, SeveralRowsOrAutosuggestOpenTheFieldEditorInstead)
{
    app().v5Prefs.setProperty ("autosuggest", false, nullptr);
    auto& content = makeWithRows();
    clickColumn (content, "Description", 7);
    // Three rows, 0 to 2, with autosuggest off: here the number of rows alone leads to the field
    // editor.
    content.getResultsTable()->selectRangeOfRows (0, 2);
    contentPerform (content, 8203);
    EXPECT_EQ (content.getNumFieldEditorRequests(), 1);
    EXPECT_FALSE (content.getEditTextLabel()->isVisible());
    ASSERT_NE (model->getTextEditor(), nullptr);   // the results model's floating editor
    EXPECT_TRUE (model->getTextEditor()->isOnDesktop());

    app().v5Prefs.setProperty ("autosuggest", true, nullptr);
    // Selecting row 0 drops the other rows, so this time the autosuggest preference alone leads to
    // the field editor and the request count goes from 1 to 2.
    content.getResultsTable()->selectRow (0);
    contentPerform (content, 8203);
    EXPECT_EQ (content.getNumFieldEditorRequests(), 2);
}

TEST_F (ContentCommands, ASavedSearchNeedsAName)
{
    juce::StringArray saved;
    TrellisContentHooks::get().saveSearch = [&] (const juce::String& name, const juce::var& request)
    {
        saved.add (name + " " + juce::JSON::toString (request, true));
    };

    // An empty name is dropped without calling the hook, so only the second call is recorded. The
    // function is static and needs no content.
    TrellisContent::saveSearchNamed ({}, juce::var (juce::Array<juce::var> { 1 }));
    TrellisContent::saveSearchNamed ("Rain", juce::var (juce::Array<juce::var> { 1 }));
    EXPECT_EQ (saved, juce::StringArray ({ "Rain [1]" }));
}

TEST_F (ContentCommands, TheRackWindowsContentRunsItsCommandsAndIsConnectedOnce)
{
    auto& content = make();
    // The rack has to be shown once before its signals are used, as they are connected when the
    // window is first opened.
    contentPerform (content, 8333);
    auto* rack = dynamic_cast<QLVSTRackContentComponent*> (&content.getRackContent()->getContent());
    ASSERT_NE (rack, nullptr);

    // Counts how often the signal fires: once for each 8354, so 1 here and 2 at the end. Hiding
    // and showing the window in between must not change that.
    int clears = 0;
    rack->clearRackSignal.connect ([&] { ++clears; });
    EXPECT_TRUE (contentPerform (content, 8354));
    EXPECT_EQ (clears, 1);
    EXPECT_TRUE (contentPerform (content, 8366));
    EXPECT_TRUE (rack->isMasterBypassed());

    content.getRackWindow()->setVisible (false);
    contentPerform (content, 8333);   // shown again: the signals are not connected twice
    EXPECT_TRUE (content.getRackWindow()->isVisible());
    EXPECT_TRUE (contentPerform (content, 8354));
    EXPECT_EQ (clears, 2);
}

//==============================================================================
TEST (QLScriptMenu, ListsUserScriptsSortedWithoutModulesAndTheBuiltInOnesNotShadowed)
{
    // Used only for a unique path, which is then turned into a folder. The test deletes that
    // folder itself, because TemporaryFile removes a plain file and not a folder with contents.
    juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    folder.createDirectory();
    for (auto* name : { "beta.lua", "Alpha.lua", "_module.lua", "notes.txt" })
        folder.getChildFile (name).replaceWithText ("--");

    // Of the four files two are listed: _module.lua is left out for its leading underscore and
    // notes.txt for its extension. Names lose their extension and come sorted, although beta was
    // created first.
    const auto names = QLScriptMenu::listScripts (folder);
    EXPECT_EQ (*names, juce::StringArray ({ "Alpha", "beta" }));
    // A missing folder gives an empty list and not a null pointer, so the result can be used
    // without a check.
    EXPECT_TRUE (QLScriptMenu::listScripts (folder.getChildFile ("missing"))->isEmpty());
    folder.deleteRecursively();
}
}

namespace
{
using ContentOverviewCommands = ContentCommands;

TEST_F (ContentOverviewCommands, ZoomCommandsStepTheAreasZoomWithinItsBlockBounds)
{
    auto& content = make();
    auto* area = content.getOverviewArea();
    ASSERT_NE (area, nullptr);
    area->setChannelOverview (boost::make_shared<juce::MemoryBlock> (6400, true), 0);

    // A smaller value shows a smaller part of the sound, so zooming in lowers it and zooming out
    // raises it. From 0.05 one step in gives 0.005 with this overview of 6400 bytes, and from 0.97
    // one step out stops at the upper end, 1.0. 8282 goes back to 1.0 from anywhere.
    area->setZoom (0.05f, 0);
    contentPerform (content, 8277);
    EXPECT_NEAR (area->getZoom(), 0.005f, 1e-6);

    area->setZoom (0.97f, 0);
    contentPerform (content, 8278);
    EXPECT_FLOAT_EQ (area->getZoom(), 1.0f);

    area->setZoom (0.5f, 0);
    contentPerform (content, 8282);
    EXPECT_FLOAT_EQ (area->getZoom(), 1.0f);
}

TEST_F (ContentOverviewCommands, MarkInAndOutSetTheAreasPointsAtThePlayPosition)
{
    // The hook captures this by reference and is asked at each mark, so changing it between the
    // two commands gives different in and out points.
    float position = 0.3f;
    TrellisContentHooks::get().getPlayPosition = [&] { return position; };
    auto& content = make();
    auto* area = content.getOverviewArea();

    contentPerform (content, 8279);
    position = 0.6f;
    contentPerform (content, 8280);
    EXPECT_FLOAT_EQ (area->getInPoint(), 0.3f);
    EXPECT_FLOAT_EQ (area->getOutPoint(), 0.6f);
}

TEST_F (ContentOverviewCommands, TheViewHookZoomsByAFifthOfTheDelta)
{
    auto& content = make();
    auto* area = content.getOverviewArea();
    area->setZoom (0.5f, 0);
    // The delta is the 1.0: a fifth of it is 0.2, and 0.5 - 0.2 = 0.3.
    content.scrollOverviewView (area, 0.25, 1.0, 10.0);
    EXPECT_NEAR (area->getZoom(), 0.3f, 1e-6);
    // A null area has to be ignored; getting past this call is the check.
    content.scrollOverviewView (nullptr, 0.25, 1.0, 10.0);
}
}

#include "platform/launcher/QLLauncher.h"

namespace
{
using ContentCommandActions = ContentCommands;

TEST_F (ContentCommandActions, RevealShowsTheLoadedSoundsFileAndTheWebCommandsOpenTheirSettings)
{
    // Reveals and opened addresses go to this recorder while scoped exists. It is declared first,
    // so it outlives the object that refers to it.
    QLRecordingLauncher launcher;
    QLScopedLauncher scoped (launcher);
    juce::TemporaryFile sound (".wav");
    sound.getFile().replaceWithText ("RIFF");

    auto& hooks = TrellisContentHooks::get();
    hooks.currentSound = [&]
    {
        playerAttributes loaded;
        loaded.sourceType = 6;
        loaded.metadata = boost::make_shared<QLCFDictionary>();
        loaded.sourcePath = sound.getFile().getFullPathName();
        return loaded;
    };
    int revealedRows = 0;
    hooks.revealRowFile = [&] (int) { ++revealedRows; };

    auto& content = makeWithRows();
    // No row is selected, so the command falls back to the loaded sound and reveals its source
    // path through the launcher.
    contentPerform (content, 8202);
    EXPECT_EQ (launcher.revealedFiles(), juce::Array<juce::File> ({ sound.getFile() }));
    EXPECT_EQ (revealedRows, 0);

    // A selected row takes precedence over the loaded sound: revealRowFile is called and the
    // launcher's list stays at one file.
    content.getResultsTable()->selectRow (2);
    contentPerform (content, 8202);
    EXPECT_EQ (revealedRows, 1);
    EXPECT_EQ (launcher.revealedFiles().size(), 1);

    // The company and licence pages are settings; without one nothing opens.
    contentPerform (content, 8253);
    EXPECT_TRUE (launcher.openedURLs().isEmpty());
    app().v5Prefs.setProperty ("companyWebsiteAddress", "https://example.com/", nullptr);
    // 8382 reads this setting, but an address with the file scheme is not handed to the launcher.
    // Of the two commands below only the https address is recorded.
    app().v5Prefs.setProperty ("licenceAgreementAddress", "file:///etc/passwd", nullptr);
    contentPerform (content, 8253);
    contentPerform (content, 8382);
    EXPECT_EQ (launcher.openedURLs(), juce::StringArray ({ "https://example.com/" }));
}

TEST_F (ContentCommandActions, FindAllEmptiesTheSearchBoxAndSearchesForEverything)
{
    juce::StringArray searches;
    TrellisContentHooks::get().searchForTerms = [&] (const juce::String& terms, const juce::String& typed)
    {
        // The brackets and the bar make empty strings visible: "[|]" means that one search ran
        // with both texts empty.
        searches.add ("[" + terms + "|" + typed + "]");
    };
    auto& content = make();
    content.setSearchBoxText ("rain");
    contentPerform (content, 8195);
    EXPECT_EQ (content.getSearchBoxText(), "");
    EXPECT_EQ (searches, juce::StringArray ({ "[|]" }));
}
}

#include "database/sqlite_controller/QLSQLiteController.h"
#include "scripting/mainstate/QLLua.h"

namespace
{
// Defines the template that createDatabase asks for by name. It creates a column with a leading
// underscore, _Hidden, so that the test can tell that Show All leaves such fields out.
const char* const commandsLibraryTemplate = R"LUA(
databaseOptions = { templates = { Commands = {} } }
function databaseOptions:buildTable (name)
    createField ("Description") createField ("Library") createField ("Category") createField ("_Hidden")
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 64) createNormaledField ("Category", 64)
    createNormaledField ("Volume", 64) createNormaledField ("Pathname", 255)
end
)LUA";

using ContentFieldCommands = ContentCommands;

TEST_F (ContentFieldCommands, ShowAllAndMinimumFieldsLayTheOpenLibrarysColumnsOut)
{
    // Must run before createDatabase, which looks for the template Commands; 0 is the success
    // result of runString.
    ASSERT_EQ (QLLua::getInstance()->runString (commandsLibraryTemplate), 0);
    QLSQLiteController library;
    ASSERT_TRUE (library.createDatabase ("Commands", "Commands", false).wasOk());

    boost::signals2::signal<void (QLDatabaseController*, int)> databaseChanged;
    // Has to be in place before make(), so that the content can connect its receiver to the local
    // signal. Calling the signal later plays the part of the controller opening or closing a
    // library.
    TrellisContentHooks::get().connectDatabaseChanged = [&] (std::function<void (QLDatabaseController*, int)> receiver)
    {
        return databaseChanged.connect (receiver);
    };
    auto& content = make();
    auto& header = content.getResultsTable()->getHeader();

    // Without a library nothing changes.
    contentPerform (content, 8389);
    EXPECT_EQ (header.getNumColumns (true), 0);

    databaseChanged (&library, 3);
    const auto names = library.getColumnNames();
    ASSERT_NE (names, nullptr);

    auto shownFields = [&]
    {
        juce::StringArray shown;
        // Walks the visible columns in display order and turns each header name back into its
        // field name, so the comparison does not depend on the interface language.
        for (int i = 0; i < header.getNumColumns (true); ++i)
            shown.add (app().delocalise (header.getColumnName (header.getColumnIdOfIndex (i, true))));
        return shown;
    };

    contentPerform (content, 8390);
    // The expected layout is the fixed order of basic fields, less those the library has no column
    // for. The order is checked too.
    juce::StringArray basic;
    for (auto* field : { "Filename", "Description", "CategoryFull", "Duration", "FXName", "TrackTitle" })
        if (names->contains (field))
            basic.add (field);
    EXPECT_EQ (shownFields(), basic);

    contentPerform (content, 8389);
    const auto all = shownFields();
    EXPECT_TRUE (all.contains ("Library"));
    EXPECT_FALSE (all.contains ("_Hidden"));
    EXPECT_GT (all.size(), basic.size());
    // library is a local and is destroyed before the fixture's content, so the content is told to
    // let go of it first.
    databaseChanged (nullptr, 0);
}
}

namespace
{
using ContentCallouts = ContentCommands;

// Returns the first component of the wanted type in an open call-out box, or null. It looks two
// levels deep, so it finds the box's content itself or a direct child of it. The box's content
// goes away with the box, so the pointer must not be used after dismissal.
template <typename Child>
Child* findInCallOut()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            for (auto* child : box->getChildren())
            {
                if (auto* found = dynamic_cast<Child*> (child))
                    return found;
                for (auto* inner : child->getChildren())
                    if (auto* found = dynamic_cast<Child*> (inner))
                        return found;
            }
    return nullptr;
}

TEST_F (ContentCallouts, TheKeyboardOpensInACallOutBoxOfFourHundredByOneHundred)
{
    auto& content = make();
    // The content is put on the desktop and shown so that the call-out box has a component on
    // screen to point at.
    content.addToDesktop (0);
    content.setVisible (true);

    contentPerform (content, 8273);
    // Polls because the box need not be up yet when perform returns.
    EXPECT_TRUE (qltest::waitUntil ([] { return findInCallOut<juce::MidiKeyboardComponent>() != nullptr; }));
    auto* keyboard = findInCallOut<juce::MidiKeyboardComponent>();
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->getWidth(), 400);
    EXPECT_EQ (keyboard->getHeight(), 100);
    EXPECT_EQ (keyboard->getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);

    // dismiss only posts a message, so the wait below lets the box really disappear before the
    // content leaves the desktop. A box left open could be found by a later search of the desktop.
    if (auto* box = keyboard->findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
    EXPECT_TRUE (qltest::waitUntil ([] { return findInCallOut<juce::MidiKeyboardComponent>() == nullptr; }));
    content.removeFromDesktop();
}
}
