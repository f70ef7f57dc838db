/*
 * Exercises the preset side of the rack window: saving, loading, autoloading, dragging files in
 * and out, deleting, renaming and the Edit menu. The shared fixture hooks recorders onto the
 * content component's save and delete signals, and tests compare the ids they collect with the
 * nodes of the preset tree. That tree is a juce::ValueTree, so the results of an action are read
 * straight from node properties such as name, recid, fave and favestate. Dialog answers are set on
 * the alerts object before the action, and what was shown is read from it afterwards. Loads
 * started by a command or by the autoload check run in a later message, so those tests pump
 * messages before they look at the outcome.
 */
#include "RackWindowTestSupport.h"
#include "ExternalTool.h"
#include "QLFaultInjection.h"

#include "foundation/values/QLCFArray.h"
#include "rack/state/RackStatePlist.h"

#include <cerrno>

using rackwindowtest::RackWindowFixture;

namespace
{
struct RackPresets : public RackWindowFixture
{
    // The constructor does not fill loaded: a loadPreset handler must return a result, so each
    // test connects one with the answer it needs.
    juce::Array<int> saved, deletedFolders, deletedPresets, loaded;
    // Folder and preset deletions in one sequence, prefixed "f" and "p", because the two separate
    // id arrays cannot show how the deletions interleave.
    juce::StringArray order;

    RackPresets()
    {
        content().savePreset.connect ([this] (int recid) { saved.add (recid); });
        content().deleteFolder.connect ([this] (int recid) { deletedFolders.add (recid); order.add ("f" + juce::String (recid)); });
        content().deletePreset.connect ([this] (int recid) { deletedPresets.add (recid); order.add ("p" + juce::String (recid)); });
    }

    /** A preset file holding the rack with the test plug-in in slot 0. */
    juce::File writeRackFile (const juce::String& name)
    {
        // Index 1 is also the one the drop test reads back with getSlotEffect (1).
        EXPECT_TRUE (rack->openPlugInInSlot (testPlugIn(), rack->getFormat ("VST3"), 1, false, false).wasOk());
        qltest::deliverPostedMessages();   // the audition chain takes the plug-in
        // The state has to be copied before the plug-ins are closed, or the file would hold an
        // empty rack. Closing them afterwards means that a plug-in found later must have come from
        // loading the file.
        const auto bytes = rackStatePlistBytes (*rack->copyRackState());
        rack->closeAllPlugIns (false);
        const auto file = support.file (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
};

// A node without the property yields a void var, which converts to 0. A check for an id above 0
// therefore proves that the node was given one.
int recid (const juce::ValueTree& node)  { return node["recid"]; }

//==============================================================================
// On a full disk the new preset's row was refused, yet it stayed in the list as if saved, and
// nothing was said.
TEST_F (RackPresets, APresetSavedOnAFullDiskIsNotShownAndTheUserIsTold)
{
    auto tree = installPresets();
    content().savePresetAs ("kept");
    // Reads the database file through a separate sqlite3 process, so it sees what was stored and
    // not what the window holds in memory. Names are joined with commas, so a second row would
    // give a text such as "kept,lost" and fail the comparison.
    const auto stored = [this]
    {
        return qltest::runExternalTool ({ "sqlite3", support.file ("pluginpresets.sqlite").getFullPathName(),
                                          "SELECT group_concat(preset_name) FROM pluginpresets;" }).output.trim();
    };
    ASSERT_EQ (stored(), "kept");
    const auto savedBefore = saved.size();
    // Earlier alerts are dropped so that the count of 1 below can only be the write error.
    alerts.clear();
    {
        // The fault object lives only inside these braces, around the one save that is meant to
        // fail. It makes writes under the test folder fail with ENOSPC.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, support.folder.get().getFullPathName().toStdString(), 0, -1 });
        content().savePresetAs ("lost");
        // Proves that a write really was refused, so the checks below describe the failure path.
        EXPECT_GT (qlfault::failures(), 0);
    }
    // A refused save must leave four things alone: the tree, the current preset, the save signal
    // and the stored rows.
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0)["name"].toString(), "kept");
    EXPECT_EQ (content().getCurrentPreset(), tree.getChild (0));
    EXPECT_EQ (saved.size(), savedBefore);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
    EXPECT_EQ (stored(), "kept");
}

TEST_F (RackPresets, SaveAsPutsTheNewPresetAfterASelectedPresetFirstInAFolderOrFirstInTheRoot)
{
    auto tree = installPresets();
    auto folder = addNode (tree, QLVSTTreeItem::folderType, "Drums");
    auto a = addNode (folder, QLVSTTreeItem::presetType, "A");
    addNode (folder, QLVSTTreeItem::presetType, "B");

    select ({ a });
    content().savePresetAs ("after A");
    // A was at 0 and B at 1, so the new preset takes 1 and B moves to 2.
    EXPECT_EQ (folder.getChild (1)["name"].toString(), "after A");
    EXPECT_GT (recid (folder.getChild (1)), 0);
    // The signal carries the id that the new node received, so the id must be assigned before the
    // signal is sent.
    EXPECT_EQ (saved.getLast(), recid (folder.getChild (1)));
    EXPECT_EQ (content().getCurrentPreset(), folder.getChild (1));

    select ({ folder });
    content().savePresetAs ("first in folder");
    // With a folder selected the preset goes inside it at index 0, ahead of A, not beside the
    // folder.
    EXPECT_EQ (folder.getChild (0)["name"].toString(), "first in folder");

    // Nothing selected means the root is the target, and the new preset goes ahead of the Drums
    // folder.
    select ({});
    content().savePresetAs ("first in root");
    EXPECT_EQ (tree.getChild (0)["name"].toString(), "first in root");
    EXPECT_EQ (saved.size(), 3);

    // The dialog: cancelled, then saved under the typed name.
    alerts.setFieldAnswer ("presetname", "Typed");
    // What an answer number means depends on the dialog: here 0 cancels and 1 saves, while in the
    // Delete Items dialog 1 cancels.
    alerts.setAnswer (0);
    perform (8357);
    EXPECT_EQ (saved.size(), 3);
    alerts.setAnswer (1);
    perform (8357);
    EXPECT_EQ (tree.getChild (0)["name"].toString(), "Typed");
    EXPECT_EQ (alerts.alerts().back().title, "Save Preset");
    // Saving has made a current preset, which is what enables command 8356. Performing it sends
    // the save signal with that preset's id and asks for no name.
    EXPECT_TRUE (active (8356));
    perform (8356);
    EXPECT_EQ (saved.getLast(), recid (tree.getChild (0)));
}

TEST_F (RackPresets, OnePresetFileInAnyCaseIsAcceptedAndItsRackIsLoadedIntoAnEmptiedRack)
{
    auto& c = content();
    EXPECT_TRUE (c.isInterestedInFileDrag ({ "/x/a.vstpreset" }));
    EXPECT_TRUE (c.isInterestedInFileDrag ({ "/x/a.DSPPRESET" }));
    // Two files are refused even though each alone would be accepted.
    EXPECT_FALSE (c.isInterestedInFileDrag ({ "/x/a.dsppreset", "/x/b.dsppreset" }));
    EXPECT_FALSE (c.isInterestedInFileDrag ({ "/x/a.xml" }));

    host->connect (*rack);
    const auto file = writeRackFile ("kit.dsppreset");
    c.setSize (960, 500);
    auto tree = installPresets();
    // A current preset is set up first so that the drop can be seen to clear it.
    select ({});
    c.savePresetAs ("Current");
    ASSERT_TRUE (active (8356));

    c.filesDropped ({ file.getFullPathName() }, 0, 0);
    ASSERT_NE (rack->getSlotEffect (1), nullptr);
    // The dropped rack comes from a file and not from a preset in the tree, so there is no current
    // preset left to save over.
    EXPECT_FALSE (active (8356));
    // The row receives its state some time after the slot is filled, so its button text may only
    // be checked once the state is valid.
    ASSERT_TRUE (qltest::waitUntil ([&] { return c.getRow (1).getState().isValid(); }));
    EXPECT_NE (c.getRow (1).getNameButton().getButtonText(), "NO PLUGIN");
    EXPECT_EQ (alerts.count(), 0);

    // Unreadable, unparsable and non-array files change nothing.
    const auto garbage = support.file ("garbage.dsppreset");
    garbage.replaceWithText ("not a property list");
    const auto dictionary = support.file ("dict.dsppreset");
    dictionary.replaceWithText ("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    // The three files fail at different steps: one cannot be read, one does not parse, and one
    // parses to a dictionary where an array is needed. The plug-in must survive each, so the rack
    // may be emptied only after the file has proved usable.
    for (const auto& bad : { support.file ("missing.dsppreset"), garbage, dictionary })
    {
        c.filesDropped ({ bad.getFullPathName() }, 0, 0);
        EXPECT_NE (rack->getSlotEffect (1), nullptr) << bad.getFileName();
    }
}

TEST_F (RackPresets, ARecallThatReportsSomethingShowsItAsJson)
{
    const auto file = writeRackFile ("kit.vstpreset");
    // Whatever the handler returns is treated as a report for the user, here an object with one
    // property.
    content().loadRackState.connect ([] (boost::shared_ptr<QLCFArray>)
    {
        juce::DynamicObject::Ptr failure (new juce::DynamicObject());
        failure->setProperty ("missing", "Reverb");
        return juce::var (failure.get());
    });
    content().filesDropped ({ file.getFullPathName() }, 0, 0);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Temporary Error Message");
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("\"missing\": \"Reverb\""));
}

TEST_F (RackPresets, DraggingOutWritesTheRecordsDataIntoTheTemporaryFolderUnderALegalName)
{
    auto tree = installPresets();
    auto drums = addNode (tree, QLVSTTreeItem::presetType, "Drums");
    auto sneaky = addNode (tree, QLVSTTreeItem::presetType, "../../evil/name");
    juce::String name = "Drums";
    // A plain callback that is assigned, not a signal, so the later assignment replaces it
    // completely.
    content().presetRecord = [&] (int id)
    {
        juce::DynamicObject::Ptr record (new juce::DynamicObject());
        record->setProperty ("name", id == recid (drums) ? juce::String ("Drums") : juce::String ("../../evil/name"));
        record->setProperty ("data", "<plist>" + juce::String (id) + "</plist>");
        return juce::var (record.get());
    };

    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A leftover file of the same name must be overwritten, not kept and not avoided with a
    // numbered name.
    temp.getChildFile ("Drums.dsppreset").replaceWithText ("old");
    select ({ drums, sneaky });
    juce::StringArray files;
    bool canMove = false;
    const juce::DragAndDropTarget::SourceDetails details ("pluginpreset", nullptr, {});
    ASSERT_TRUE (content().shouldDropFilesWhenDraggedExternally (details, files, canMove));
    EXPECT_TRUE (canMove);
    ASSERT_EQ (files.size(), 2);
    EXPECT_EQ (juce::File (files[0]), temp.getChildFile ("Drums.dsppreset"));
    EXPECT_EQ (juce::File (files[0]).loadFileAsString(), "<plist>" + juce::String (recid (drums)) + "</plist>");
    // The record's name contains path separators and parent steps. The file must still land
    // directly in the temporary folder, so the name has to be made legal before it is joined to
    // the path.
    EXPECT_EQ (juce::File (files[1]).getParentDirectory(), temp);
    // These files are in the system's temporary folder, not the fixture's own, so the test removes
    // them itself.
    for (const auto& f : files)
        juce::File (f).deleteFile();

    // Another drag, or no record: no files.
    files.clear();
    EXPECT_FALSE (content().shouldDropFilesWhenDraggedExternally ({ "vstRow", nullptr, {} }, files, canMove));
    content().presetRecord = [] (int) { return juce::var(); };
    EXPECT_FALSE (content().shouldDropFilesWhenDraggedExternally (details, files, canMove));
}

TEST_F (RackPresets, LoadingFromTheTreeClearsShowsTheBubbleAndLoadsThePresetInALaterCall)
{
    auto tree = installPresets();
    auto kit = addNode (tree, QLVSTTreeItem::presetType, "Kit");
    content().loadPreset.connect ([this] (int id) { loaded.add (id); return juce::var(); });
    int clears = 0;
    content().clearRackSignal.connect ([&] { ++clears; });

    select ({ kit });
    EXPECT_TRUE (active (8355));
    perform (8355);
    EXPECT_GE (clears, 2);   // the command's clear and the load's
    EXPECT_EQ (content().getBubbleText(), "Loading Rack Preset:Kit");
    EXPECT_EQ (log.contains ("Loading Rack Preset:Kit"), true);
    // The bubble text and the log line are set during the command itself, while the load waits for
    // the message loop.
    EXPECT_TRUE (loaded.isEmpty());
    ASSERT_TRUE (qltest::waitUntil ([&] { return loaded.size() == 1; }));
    EXPECT_EQ (loaded[0], recid (kit));
    EXPECT_EQ (content().getCurrentPreset(), kit);

    // A load twice in one millisecond is still a second request.
    perform (8355);
    perform (8355);
    // One load from before plus the two just requested makes three, so neither request may be
    // merged with the other.
    ASSERT_TRUE (qltest::waitUntil ([&] { return loaded.size() == 3; }));

    // A failing load shows the returned text.
    content().loadPreset.disconnect_all_slots();
    content().loadPreset.connect ([] (int) { return juce::var ("unable to open plugin"); });
    content().loadPresetAsync (kit);
    // No messages are delivered in between, so loadPresetAsync must call the handler and show its
    // text before it returns.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Temporary Error Message");
    EXPECT_EQ (alerts.alerts()[0].text, "unable to open plugin");
}

//==============================================================================
TEST_F (RackPresets, AnAutoloadThatNeverFinishedIsReportedAndRemovedInsteadOfLoaded)
{
    auto tree = rack->getPresetTree();
    auto kit = addNode (tree, QLVSTTreeItem::presetType, "Kit");
    content().loadPreset.connect ([this] (int id) { loaded.add (id); return juce::var(); });

    struct Case { juce::var favestate; bool loads; };
    // Only favestate 1, the mark of a load that started and never ended, blocks the autoload. 0, a
    // missing property and 2 all let it go ahead.
    for (const auto& c : { Case { 1, false }, Case { 0, true }, Case { juce::var(), true }, Case { 2, true } })
    {
        loaded.clear();
        alerts.clear();
        kit.setProperty ("fave", 1, nullptr);
        // The void case stands for a node that has no favestate at all, so the property is removed
        // instead of being set to void.
        if (c.favestate.isVoid())
            kit.removeProperty ("favestate", nullptr);
        else
            kit.setProperty ("favestate", c.favestate, nullptr);

        content().checkAutoloadCrash (tree);
        // The check only posts the load, so without this the loaded list would still be empty.
        qltest::deliverPostedMessages();
        EXPECT_EQ (loaded.size(), c.loads ? 1 : 0) << c.favestate.toString();
        if (! c.loads)
        {
            ASSERT_EQ (alerts.count(), 1);
            EXPECT_EQ (alerts.alerts()[0].title, "Autoload State");
            EXPECT_EQ (alerts.alerts()[0].text, "The autoload state wasn't reset properly.  Possibly because the plugins crashed, "
                                                "so autoloading of this preset has been removed for now.");
            // Both properties must go: with fave left in place the preset would still be marked
            // for autoloading.
            EXPECT_FALSE (kit.hasProperty ("fave"));
            EXPECT_FALSE (kit.hasProperty ("favestate"));
        }
        else
        {
            EXPECT_EQ (alerts.count(), 0);
            // A completed load leaves 0 whatever the starting value was, including 2 or none.
            EXPECT_EQ ((int) kit["favestate"], 0);
        }
    }

    // Alt and F1 held: nothing is loaded or changed.
    kit.setProperty ("fave", 1, nullptr);
    // A value of 1 would normally raise the alert and strip the properties, so finding it
    // untouched shows that the whole check was skipped.
    kit.setProperty ("favestate", 1, nullptr);
    QLVSTRackContentComponent::autoloadSkipKeys = [] { return true; };
    content().checkAutoloadCrash (tree);
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_EQ ((int) kit["favestate"], 1);
}

TEST_F (RackPresets, TheAutoloadStaysMarkedRunningUntilItsPlugInsHaveOpened)
{
    auto tree = rack->getPresetTree();
    auto kit = addNode (tree, QLVSTTreeItem::presetType, "Kit");
    kit.setProperty ("fave", 1, nullptr);
    juce::Array<int> seen;
    // Samples favestate at the moment the load handler runs, which is where the plug-ins would
    // open.
    content().loadPreset.connect ([&] (int) { seen.add ((int) kit["favestate"]); return juce::var(); });

    content().checkAutoloadCrash (tree);
    // The node had no favestate before, so the check itself wrote this 1. It must stay until the
    // handler returns: if it were reset sooner, a crash while opening would leave 0 and the same
    // preset would be autoloaded again at the next start.
    EXPECT_EQ ((int) kit["favestate"], 1);   // the plug-ins open in a posted call
    ASSERT_TRUE (qltest::waitUntil ([&] { return seen.size() == 1; }));
    EXPECT_EQ (seen[0], 1);                   // still 1 while they open
    EXPECT_EQ ((int) kit["favestate"], 0);

    // Stored: a fresh preset tree from the database reads the finished state.
    const auto stored = rack->getPresetTree();
    for (const auto& node : stored)
        if (node["name"].toString() == "Kit")
            EXPECT_EQ ((int) node["favestate"], 0);
}

//==============================================================================
TEST_F (RackPresets, TheEditMenuEnablesRenameForOneItemAndDeleteForAny)
{
    auto tree = installPresets();
    auto a = addNode (tree, QLVSTTreeItem::presetType, "A");
    auto b = addNode (tree, QLVSTTreeItem::presetType, "B");
    auto& backdrop = content().getBackDrop();

    // Builds the menu afresh for the current selection and writes each line as its id followed by
    // "+" if enabled or "-" if not, so one comparison covers both order and state.
    auto states = [&]
    {
        std::vector<rackwindowtest::MenuLine> lines;
        rackwindowtest::flatten (backdrop.getMenuForIndex (0, "Edit"), lines);
        juce::String text;
        for (const auto& line : lines)
            text << line.id << (line.enabled ? "+" : "-") << " ";
        return text.trim();
    };
    select ({});
    // Only ids 2 and 3 follow the selection: 2 needs exactly one item, 3 needs at least one. The
    // others stay enabled throughout.
    EXPECT_EQ (states(), "1+ 2- 3- 6+ 4+ 5+");
    select ({ a });
    EXPECT_EQ (states(), "1+ 2+ 3+ 6+ 4+ 5+");
    select ({ a, b });
    EXPECT_EQ (states(), "1+ 2- 3+ 6+ 4+ 5+");
}

TEST_F (RackPresets, DeletingAFolderWithOneOfItsPresetsSendsEachOnceChildrenFirst)
{
    auto tree = installPresets();
    auto folder = addNode (tree, QLVSTTreeItem::folderType, "F");
    auto inner = addNode (folder, QLVSTTreeItem::presetType, "in");
    auto sub = addNode (folder, QLVSTTreeItem::folderType, "sub");
    auto deep = addNode (sub, QLVSTTreeItem::presetType, "deep");
    auto other = addNode (tree, QLVSTTreeItem::presetType, "other");

    // The inner preset is selected both directly and through its folder, yet its deletion may be
    // sent only once.
    select ({ folder, inner });
    alerts.setAnswer (1);   // Cancel
    content().deleteSelected();
    EXPECT_TRUE (order.isEmpty());
    EXPECT_EQ (alerts.alerts().back().title, "Delete Items");

    alerts.setAnswer (0);
    select ({ folder, inner });
    content().deleteSelected();
    // Contents go before the folder that holds them: in, then deep, then sub, then F. The ids can
    // still be read here because a ValueTree handle keeps its node alive after removal from the
    // tree.
    EXPECT_EQ (order.joinIntoString (" "), "p" + juce::String (recid (inner)) + " p" + juce::String (recid (deep))
                                               + " f" + juce::String (recid (sub)) + " f" + juce::String (recid (folder)));
    EXPECT_EQ (tree.indexOf (folder), -1);
    EXPECT_EQ (tree.indexOf (other), 0);
}

TEST_F (RackPresets, SetToAutoloadMovesTheHeart)
{
    auto tree = installPresets();
    auto a = addNode (tree, QLVSTTreeItem::presetType, "A");
    auto b = addNode (tree, QLVSTTreeItem::presetType, "B");
    a.setProperty ("fave", 1, nullptr);
    a.setProperty ("favestate", 0, nullptr);

    // Moving the mark strips both properties from the old holder, so at most one preset is left to
    // autoload. The new one starts with favestate 0, meaning no load is under way.
    itemOf (b)->handleMenuResult (3);
    EXPECT_FALSE (a.hasProperty ("fave"));
    EXPECT_FALSE (a.hasProperty ("favestate"));
    EXPECT_EQ ((int) b["fave"], 1);
    EXPECT_EQ ((int) b["favestate"], 0);

    // Result 4 is sent to a while b holds the mark, so it clears the mark wherever it is in the
    // tree and not just on the item clicked.
    itemOf (a)->handleMenuResult (4);
    EXPECT_FALSE (b.hasProperty ("fave"));
    itemOf (a)->handleMenuResult (4);   // none left: nothing changes
    EXPECT_FALSE (a.hasProperty ("fave"));
}

TEST_F (RackPresets, ANewFolderLandsAfterTheSelectedPresetAndOpensTheRenameEditor)
{
    content().setSize (960, 500);
    auto tree = installPresets();
    auto folder = addNode (tree, QLVSTTreeItem::folderType, "F");
    addNode (folder, QLVSTTreeItem::presetType, "x");
    auto y = addNode (folder, QLVSTTreeItem::presetType, "y");
    addNode (folder, QLVSTTreeItem::presetType, "z");

    select ({ y });
    content().newFolder();
    // The folder held x, y and z; y is at 1, so the new folder takes 2 and z moves to 3.
    const auto created = folder.getChild (2);
    EXPECT_EQ (created.getType(), QLVSTTreeItem::folderType);
    EXPECT_EQ (created["name"].toString(), "Untitled Folder");
    EXPECT_GT (recid (created), 0);
    EXPECT_EQ (content().findFolderItem (recid (created))->getNode(), created);
    EXPECT_EQ (content().findFolderItem (987654), nullptr);

    // newFolder opens this editor itself; no call to startRenaming is needed.
    auto* editor = content().getBackDrop().getRenameEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Untitled Folder");

    // An empty name keeps the old one; Escape puts it back; Return commits.
    editor->setText ({}, false);
    content().getBackDrop().finishRenaming();
    EXPECT_EQ (created["name"].toString(), "Untitled Folder");

    content().getBackDrop().startRenaming (itemOf (created));
    content().getBackDrop().getRenameEditor()->setText ("Typed", false);
    content().getBackDrop().textEditorEscapeKeyPressed (*content().getBackDrop().getRenameEditor());
    EXPECT_EQ (created["name"].toString(), "Untitled Folder");
    EXPECT_EQ (content().getBackDrop().getRenameEditor(), nullptr);

    // Escape closed the previous editor, so renaming is started again and the editor fetched anew
    // instead of reusing an old pointer.
    content().getBackDrop().startRenaming (itemOf (created));
    content().getBackDrop().getRenameEditor()->setText ("Loops", false);
    content().getBackDrop().textEditorReturnKeyPressed (*content().getBackDrop().getRenameEditor());
    EXPECT_EQ (created["name"].toString(), "Loops");
}

TEST_F (RackPresets, PresetFilesDroppedOnAFolderBecomePresetsAtTheInsertIndex)
{
    auto tree = installPresets();
    auto folder = addNode (tree, QLVSTTreeItem::folderType, "F");
    for (auto* name : { "a", "b", "c" })
        addNode (folder, QLVSTTreeItem::presetType, name);
    auto preset = folder.getChild (0);

    const auto one = writeRackFile ("one.vstpreset");
    const auto two = writeRackFile ("two.dsppreset");
    // The text file in the middle does not stop the folder from accepting the list. Unlike a drop
    // on the window, a folder also takes several preset files at once.
    const juce::StringArray files { one.getFullPathName(), support.file ("notes.txt").getFullPathName(), two.getFullPathName() };

    EXPECT_FALSE (itemOf (preset)->isInterestedInFileDrag (files));
    EXPECT_FALSE (itemOf (preset)->isInterestedInDragSource ({ "pluginpreset", nullptr, {} }));
    auto* target = itemOf (folder);
    ASSERT_TRUE (target->isInterestedInFileDrag (files));
    // Inserting at 2 puts "one" at 2 and "two" at 3 and moves c to 4. The skipped text file uses
    // up no index, so the presets stay adjacent and in the order they were dropped.
    target->filesDropped (files, 2);
    ASSERT_EQ (folder.getNumChildren(), 5);
    EXPECT_EQ (folder.getChild (2)["name"].toString(), "one");
    EXPECT_EQ (folder.getChild (3)["name"].toString(), "two");
    // The node keeps the full path of its source file, while its name is the file name without the
    // extension.
    EXPECT_EQ (folder.getChild (2)["presetfile"].toString(), one.getFullPathName());
    EXPECT_EQ (folder.getChild (3)["presetfile"].toString(), two.getFullPathName());
    EXPECT_GT (recid (folder.getChild (3)), 0);
}
}
