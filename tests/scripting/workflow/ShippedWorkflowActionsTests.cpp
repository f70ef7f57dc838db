/*
 * Runs the workflow actions end to end: script, panel, settings, runner and library. The fixture
 * points the program folder at the built resources, fills the global automator hooks and creates
 * one automator. Most tests add a record, run an action over it and compare the stored fields as
 * the sqlite3 tool reads them, so nothing is taken from the program's own memory. The rest cover
 * renaming with undo, the workflow window, and a preset run from inside another action. Alerts are
 * recorded instead of shown, and their count serves as an error check.
 */
#include "../host/ScriptingTestSupport.h"
#include "ExternalTool.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/editor/CustomToolbarComboBox.h"
#include "scripting/editor/QLAutomatorWindow.h"
#include "scripting/editor/WorkflowFactory.h"
#include "scripting/editor/WorkflowHolder.h"
#include "scripting/ui/builder/ViewComponent.h"
#include "scripting/workflow/QLAutomator.h"
#include "scripting/workflow/QLAutomatorHooks.h"
#include "widgets/pluginlist/QLListComponent.h"
#include "widgets/pluginlist/QLVSTRoundedTextButton.h"

#include <memory>
#include <vector>

/** The program's own workflow actions, as the build lays them out in Resources/Workflows, run by
    the workflow runner over records of a real library; the library is read back with sqlite3. */
struct ShippedWorkflowActions : qltest::ScriptingLibraryFixture
{
    QLRecordingAlertPresenter alerts;
    // Refers to alerts, so it is declared after it: made later and destroyed first.
    QLScopedAlertPresenter installedAlerts { alerts };
    juce::UndoManager undo;
    juce::SparseSet<int> rows;
    std::unique_ptr<QLAutomator> automator;
    std::vector<std::unique_ptr<ViewComponent>> views;

    static juce::File programFolder()
    {
        // Each ".." takes one part off the path: /b/tests/t becomes /b/src/app.
        return juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app");
    }

    ShippedWorkflowActions()
    {
        qltest::prepareXServer();
        QLApplication::setProgramFolderOverride (programFolder());
        auto& hooks = QLAutomatorHooks::get();
        // The hooks are one object shared by the whole process, so anything set earlier is cleared
        // before this fixture fills in its own.
        hooks = {};
        hooks.undoManager = [this] { return &undo; };
        hooks.selectedRows = [this] { return rows; };
        // The controller is looked up at each call, not captured now, so the hook follows whatever
        // the fixture holds at that time.
        hooks.database = [this]() -> DatabaseProvider* { return controller.get(); };
        automator = std::make_unique<QLAutomator> (QLAutomatorDB::getInstance());
    }

    ~ShippedWorkflowActions() override
    {
        // The panels come from scripts run by the automator, so they go before it does.
        views.clear();
        automator.reset();
        // The hooks capture this fixture, and leaving them set would let later code call into a
        // destroyed object.
        QLAutomatorHooks::get() = {};
        QLApplication::setProgramFolderOverride ({});
    }

    /** Builds the action's panel from its script, gives it the settings as a saved workflow
        would, and runs it over the one record. */
    void runAction (const juce::String& name, const juce::var& settings, int recID)
    {
        auto* view = automator->loadActionView (name);
        ASSERT_NE (view, nullptr) << name << ": " << (alerts.count() > 0 ? alerts.alerts()[0].text : juce::String());
        // The fixture takes ownership of the panel and keeps it until the views are cleared, so it
        // outlives this call.
        views.emplace_back (view);
        auto description = std::make_unique<juce::DynamicObject>();
        description->setProperty ("script_name", name);
        description->setProperty ("actions", settings);
        description->setProperty ("bypassed", "0");
        view->setDescription (juce::var (description.release()));
        EXPECT_TRUE (qltest::deliverPostedMessages());

        std::vector<int> ids { recID };
        // The result list is cut down to this one record, which makes it row 0. The range { 0, 1 }
        // excludes its end, so exactly that row is selected.
        controller->replaceResults (&ids, false);
        rows.clear();
        rows.addRange ({ 0, 1 });
        automator->runActions ({ view });
        // Messages posted during the run are delivered here, before the caller reads the library.
        EXPECT_TRUE (qltest::deliverPostedMessages());
    }

    juce::String databasePath()
    {
        // The part after "main|" is the file: "0|main|/tmp/a.db" gives "/tmp/a.db".
        return scalar ("PRAGMA database_list").fromFirstOccurrenceOf ("main|", false, false);
    }

    /** A field of a record as sqlite3 reads it from the library file. */
    juce::String stored (int recID, const juce::String& field)
    {
        juce::String output;
        // A separate process reads the file, so a change shows up only once it has been written
        // there. The field goes into the query as it stands and must be a column name.
        EXPECT_TRUE (qltest::runToolOrFail ({ "sqlite3", databasePath(),
                                              "select " + field + " from Vorlanmetadata where RecID = " + juce::String (recID) },
                                            &output));
        // Removes the line end that the tool prints. Spaces at the end of a value go with it, so
        // expected texts must not rely on them.
        return output.trimEnd();
    }

    static juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        // The pointer owns the object until release() hands it to the var, which counts references
        // from then on.
        auto o = std::make_unique<juce::DynamicObject>();
        for (auto& [key, value] : members)
            o->setProperty (key, value);
        return juce::var (o.release());
    }
};

TEST_F (ShippedWorkflowActions, EachFieldActionChangesTheChosenFieldOfTheRecord)
{
    struct Case
    {
        const char* action;
        juce::var settings;
        std::vector<std::pair<const char*, const char*>> before;
        const char* field;
        const char* after;
    };
    // Related cases differ in one setting, so a setting that is ignored fails one of them. With
    // ignorecase "Door Slam slam" has two matches, without it only the last word. With onlyempty
    // the target already holds "keep" and must not change. "Sentence case" starts again after a
    // full stop, so the W of "Wood" is a capital as well.
    const Case cases[] = {
        { "Append Prepend Field", object ({ { "field", "Description" }, { "position", "Append" }, { "text", " - Close" } }),
          { { "Description", "Door Slam" } }, "Description", "Door Slam - Close" },
        { "Append Prepend Field", object ({ { "field", "Category" }, { "position", "Prepend" }, { "text", "SFX " } }),
          { { "Category", "DOORS" } }, "Category", "SFX DOORS" },
        // A field the record leaves empty is appended to as an empty text.
        { "Append Prepend Field", object ({ { "field", "Notes" }, { "position", "Append" }, { "text", "wet" } }),
          { { "Description", "Rain" } }, "Notes", "wet" },
        { "Find and Replace", object ({ { "field", "Description" }, { "find", "slam" }, { "replace", "Bang" }, { "ignorecase", true } }),
          { { "Description", "Door Slam slam" } }, "Description", "Door Bang Bang" },
        { "Find and Replace", object ({ { "field", "Description" }, { "find", "slam" }, { "replace", "Bang" }, { "ignorecase", false } }),
          { { "Description", "Door Slam slam" } }, "Description", "Door Slam Bang" },
        { "Set Field", object ({ { "field", "Notes" }, { "value", "Recorded in 2024" } }),
          { { "Notes", "old" } }, "Notes", "Recorded in 2024" },
        { "Copy Field", object ({ { "from", "Description" }, { "to", "Notes" }, { "onlyempty", false } }),
          { { "Description", "Glass Break" }, { "Notes", "old" } }, "Notes", "Glass Break" },
        { "Copy Field", object ({ { "from", "Description" }, { "to", "Notes" }, { "onlyempty", true } }),
          { { "Description", "Glass Break" }, { "Notes", "keep" } }, "Notes", "keep" },
        { "Change Case", object ({ { "field", "Description" }, { "case", "UPPER CASE" } }),
          { { "Description", "Door Slam" } }, "Description", "DOOR SLAM" },
        { "Change Case", object ({ { "field", "Description" }, { "case", "lower case" } }),
          { { "Description", "Door Slam" } }, "Description", "door slam" },
        { "Change Case", object ({ { "field", "Description" }, { "case", "Title Case" } }),
          { { "Description", "door SLAM" } }, "Description", "Door Slam" },
        { "Change Case", object ({ { "field", "Description" }, { "case", "Sentence case" } }),
          { { "Description", "DOOR SLAM. WOOD CREAK" } }, "Description", "Door slam. Wood creak" },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        for (auto& [key, value] : c.before)
            record->setString (value, key);
        // A path of its own for each case keeps the records apart: /sounds/case1.wav,
        // /sounds/case2.wav and so on.
        record->setString ("/sounds/case" + juce::String (++n) + ".wav", "FilePath");
        const auto recID = controller->addRecord (record, true, 0, false);
        runAction (c.action, c.settings, recID);
        EXPECT_EQ (stored (recID, c.field), c.after) << c.action << " case " << n;
    }
    EXPECT_EQ (alerts.count(), 0);
}

TEST_F (ShippedWorkflowActions, RenameFilesRenamesTheSoundFileByTheSchemeAndMovesTheRecordWithIt)
{
    const auto folder = support.get().getChildFile ("sounds");
    folder.createDirectory();
    const auto original = folder.getChildFile ("take1.wav");
    // Makes half a second of sound at 48000 samples a second, which is the 24000 samples per
    // channel checked after the renaming.
    ASSERT_TRUE (qltest::runToolOrFail ({ "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", original.getFullPathName(),
                                          "synth", "0.5", "sine", "440" }));
    const auto recID = add (original.getFullPathName(), { { "Filename", "take1.wav" }, { "Category", "DOORS" },
                                                          { "Description", "Wood Creak" } });

    runAction ("Rename Files", object ({ { "scheme", "<Category>_<Description>" }, { "limit", "128" }, { "strip", true } }), recID);

    // The scheme's fields are replaced by the record's values and the extension is kept: DOORS, an
    // underscore, Wood Creak, then .wav.
    const auto renamed = folder.getChildFile ("DOORS_Wood Creak.wav");
    EXPECT_FALSE (original.exists());
    ASSERT_TRUE (renamed.existsAsFile());
    juce::String samples;
    // The sample count shows that the renamed file still holds the sound, not just that a file
    // with the new name exists.
    ASSERT_TRUE (qltest::runToolOrFail ({ "soxi", "-s", renamed.getFullPathName() }, &samples));
    EXPECT_EQ (samples.trim(), "24000");
    EXPECT_EQ (stored (recID, "Filename"), "DOORS_Wood Creak.wav");
    EXPECT_EQ (stored (recID, "FilePath"), renamed.getFullPathName());

    // One undo step puts the file and the record back.
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (original.existsAsFile());
    EXPECT_FALSE (renamed.exists());
    EXPECT_EQ (stored (recID, "FilePath"), original.getFullPathName());
}

TEST_F (ShippedWorkflowActions, TheWorkflowWindowListsTheShippedActionsAndSaysWhenNoPresetIsSaved)
{
    std::unique_ptr<juce::DocumentWindow> window;
    // open fills the window pointer and returns the lane inside it, so the lane reference must not
    // be used once the window is gone.
    auto& lane = QLAutomatorWindow::open (window, nullptr, {});
    auto* holder = static_cast<QLAutomatorWindow*> (window.get())->getWorkflowHolder();
    ASSERT_NE (holder, nullptr);

    juce::StringArray listed;
    for (auto* button : holder->getPalette().getItemButtons())
        listed.add (button->getName());
    // The comparison covers order as well as content, so a new action must be added here at its
    // alphabetical place.
    EXPECT_EQ (listed, juce::StringArray ({ "Append Prepend Field", "Change Case", "Copy Field", "Find and Replace",
                                            "Rename Files", "Set Field" }));

    // Every listed action builds its panel in the lane without an error box.
    for (const auto& name : listed)
        holder->getPalette().itemDoubleClicked (name);
    EXPECT_EQ (lane.getNumActions(), listed.size());
    EXPECT_EQ (alerts.count(), 0);
    // Having been added is not enough: a panel whose widgets were not laid out could still be
    // counted, so the height is checked too.
    for (int i = 0; i < lane.getNumActions(); ++i)
        EXPECT_GT (lane.getAction (i)->getHeight(), 60) << listed[i];

    auto* presets = holder->getFactory().getPresetsItem();
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ (presets->getComboBox().getNumItems(), 0);
    EXPECT_TRUE (presets->getComboBox().getTextWhenNoChoicesAvailable().startsWith ("No presets saved"));

    // The lane is emptied while its window still exists, and the window is closed before the
    // fixture takes down the state behind the panels.
    lane.clearWorkflow();
    window = nullptr;
}

TEST_F (ShippedWorkflowActions, APresetOfEveryShippedActionRunFromAScriptChangesTheRecordAndBuildsNoPanel)
{
    const auto folder = support.get().getChildFile ("sounds");
    folder.createDirectory();
    const auto original = folder.getChildFile ("take1.wav");
    ASSERT_TRUE (qltest::runToolOrFail ({ "sox", "-n", "-r", "48000", "-c", "1", original.getFullPathName(), "synth", "0.2", "sine", "440" }));
    const auto recID = add (original.getFullPathName(), { { "Filename", "take1.wav" }, { "Category", "DOORS" },
                                                          { "Description", "door SLAM" }, { "Notes", "old" } });

    // The six actions, in a chain where each one's result shows in the next one's.
    const std::pair<const char*, juce::var> chain[] = {
        { "Change Case",          object ({ { "field", "Description" }, { "case", "Title Case" } }) },
        { "Find and Replace",     object ({ { "field", "Description" }, { "find", "slam" }, { "replace", "Bang" }, { "ignorecase", true } }) },
        { "Append Prepend Field", object ({ { "field", "Description" }, { "position", "Append" }, { "text", " - Close" } }) },
        { "Copy Field",           object ({ { "from", "Description" }, { "to", "Notes" }, { "onlyempty", false } }) },
        { "Set Field",            object ({ { "field", "Category" }, { "value", "SFX" } }) },
        { "Rename Files",         object ({ { "scheme", "<Category>_<Description>" }, { "limit", "128" }, { "strip", true } }) },
    };
    juce::Array<juce::var> workflow;
    // Each entry has the same three members as the description that runAction gives a panel.
    for (const auto& [name, settings] : chain)
        workflow.add (object ({ { "script_name", name }, { "bypassed", "0" }, { "actions", settings } }));
    QLAutomatorDB::getInstance()->savePreset ("every action", juce::var (workflow));

    // A user's action that hands each record to the preset; the state is made again so that it
    // finds the user's Workflows folder made here.
    const auto workflows = support.get().getChildFile ("Workflows");
    workflows.createDirectory();
    workflows.getChildFile ("Run Preset.lua").replaceWithText (
        "return function()\n"
        "  local b = qlbuilder()\n"
        "  local v = b:createView('{}')\n"
        "  b:register(v, function(s, flag) return function(r) return runPreset('every action', r) end end)\n"
        "  return v\n"
        "end\n");
    // The old panels go first, because the automator they came from is replaced on the next line.
    views.clear();
    automator = std::make_unique<QLAutomator> (QLAutomatorDB::getInstance());
    auto* view = automator->loadActionView ("Run Preset");
    ASSERT_NE (view, nullptr);
    views.emplace_back (view);

    // From here on every panel builder is counted: the preset's actions must build none.
    lua_State* L = automator->getLuaState();
    // The wrapper keeps the real function in a local and passes its arguments on. It is installed
    // after "Run Preset" was loaded, because that script calls qlbuilder itself and would
    // otherwise be counted.
    ASSERT_EQ (luaL_dostring (L, "builders = 0 local made = qlbuilder "
                                 "qlbuilder = function(...) builders = builders + 1 return made(...) end"), 0);

    std::vector<int> ids { recID };
    controller->replaceResults (&ids, false);
    rows.clear();
    rows.addRange ({ 0, 1 });
    automator->runActions ({ view });
    EXPECT_TRUE (qltest::deliverPostedMessages());

    EXPECT_EQ (stored (recID, "Description"), "Door Bang - Close");
    EXPECT_EQ (stored (recID, "Notes"), "Door Bang - Close");
    EXPECT_EQ (stored (recID, "Category"), "SFX");
    // The name shows both the category set in step five and the text built in steps one to three,
    // so the rename ran last and saw the changed record.
    EXPECT_EQ (stored (recID, "Filename"), "SFX_Door Bang - Close.wav");
    EXPECT_TRUE (folder.getChildFile ("SFX_Door Bang - Close.wav").existsAsFile());
    EXPECT_FALSE (original.exists());

    // Read from the same state in which the wrapper was installed; the pop leaves the stack as it
    // was.
    lua_getglobal (L, "builders");
    EXPECT_EQ (lua_tointeger (L, -1), 0);
    lua_pop (L, 1);
    EXPECT_EQ (alerts.count(), 0);
}
