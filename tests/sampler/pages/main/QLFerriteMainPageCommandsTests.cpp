/*
 * Drives the main page through its command ids and checks what each command reports, which keys it
 * has and what it changes. PageCommandsFixture asks the page for a freshly built info record on
 * each query, so flags reflect the state at that moment; its two subclasses add page rebuilding
 * for the key file and a registered spotter for drags out of the transfer tree. A typical test
 * puts state into the engine, the preferences or the transfer list, invokes a command
 * synchronously and reads the result back from there. Slot changes need deliverPostedMessages
 * before later steps can rely on them.
 */
#include "SamplerPageTestSupport.h"
#include "QLScopedFileSizeLimit.h"
#include "foundation/formats/QLKeyMappingsXml.h"

#include "sampler/presets/browser/QLPresetTreeItems.h"
#include "sampler/presets/browser/QLSamplerPresetsComponent.h"
#include "sampler/pages/transfers/SamplerTransferTreeViewItem.h"
#include "spotting/connectors/QLDAWSpot.h"

#include <sys/stat.h>


namespace
{
using qlsamplertest::SamplerPageFixture;

// GoogleTest constructs a new fixture for each test, so the recordings folder and the rows added
// by one test are not there for the next.
struct PageCommandsFixture : public ::testing::Test, public SamplerPageFixture
{
    // The info record starts with its flags at 0, so an id the page does not fill in also reads as
    // active. Use this only for ids the page describes.
    bool isActive (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        page->getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // Asks the page directly instead of the command manager's stored info, which may date from
    // registration. An id the page does not describe reads as unticked.
    bool isTicked (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        page->getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    }

    // Adds a row backed by a real file that holds only its own name as text, so it exists on disk
    // but is not audio. The recid is worked out before the append: the first row gets 0 + 1 = 1,
    // the second 1 + 1 = 2.
    juce::File addTransfer (const juce::String& name)
    {
        const auto file = recordings.child (name);
        file.replaceWithText (name);
        page->transferList.appendChild (juce::ValueTree ("transfer")
                                            .setProperty ("file_path", file.getFullPathName(), nullptr)
                                            .setProperty ("exists", 1, nullptr)
                                            .setProperty ("metadata", false, nullptr)
                                            .setProperty ("recid", page->transferList.getNumChildren() + 1, nullptr),
                                        nullptr);
        return file;
    }

    // Dereferences without a check, so the tree must have a root and i must be below the number of
    // rows; JUCE returns null for an index out of range.
    juce::TreeViewItem& transferRow (int i)  { return *page->getTransferTree().getRootItem()->getSubItem (i); }

    // A member of the derived struct, so it is destroyed before the base fixtures are. Nothing in
    // their teardown may count on these files.
    qltest::TempFolder recordings;
};

// The order is part of the check, because juce::Array compares element by element. Adding a
// command means changing this list, the total and the count of its category together.
TEST_F (PageCommandsFixture, ThePageRegistersItsFortyFourCommandsInOrderUnderTwoCategories)
{
    juce::Array<juce::CommandID> ids;
    page->getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 16384, 16400, 16431, 16427, 16385, 16386, 16387, 16388, 16389, 16392, 16393,
                                                    16394, 16395, 16396, 16397, 16398, 16399, 16402, 16408, 16415, 16424, 16416,
                                                    16417, 16428, 16429, 16430, 16432, 16425, 16418, 16414, 16426, 16404, 16406,
                                                    16407, 16412, 16413, 16411, 16433, 16419, 16420, 16421, 16422, 16423, 16434 }));

    // 41 and 3 add up to the 44 registered commands, so with the two category names this shows
    // that no command sits outside them.
    auto& manager = page->getCommandManager();
    EXPECT_EQ (manager.getNumCommands(), 44);
    EXPECT_EQ (manager.getCommandCategories(), juce::StringArray ({ "Ferrite", "DSP Plugins" }));
    EXPECT_EQ (manager.getCommandsInCategory ("Ferrite").size(), 41);
    EXPECT_EQ (manager.getCommandsInCategory ("DSP Plugins"), juce::Array<juce::CommandID> ({ 16428, 16429, 16430 }));

    // Ids the page describes elsewhere, and any other id, stay untouched.
    for (juce::CommandID id : { 16390, 16391, 16401, 16403, 16405, 16409, 16410, 8204 })
    {
        // Two separate checks: the manager holds no registration for the id, and getCommandInfo
        // leaves the record as it was constructed, with an empty name.
        EXPECT_EQ (manager.getCommandForID (id), nullptr) << id;
        juce::ApplicationCommandInfo info (id);
        page->getCommandInfo (id, info);
        EXPECT_TRUE (info.shortName.isEmpty()) << id;
    }

    const auto* save = manager.getCommandForID (16400);
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->shortName, "Save");
    EXPECT_EQ (save->description, "Re-Saves the preset");
    EXPECT_EQ (manager.getCommandForID (16399)->shortName, "MIDI Panic(All Notes Off)");
    EXPECT_EQ (manager.getCommandForID (16399)->description, "Midi Panic");
}

// 16392 and 16400 share one key press. The test therefore looks up keys by command;
// findCommandForKeyPress returns a single command and could not show that both mappings exist.
TEST_F (PageCommandsFixture, DefaultKeysAreMappedAndBothCtrlSCommandsKeepTheirs)
{
    // JUCE maps this modifier to Cmd on macOS and to Ctrl elsewhere, so the table holds on either
    // platform.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // The last member of each key press is its text character. JUCE lets 0 there match any text
    // character, so only the key code and the modifiers are compared.
    const std::vector<std::pair<juce::CommandID, juce::KeyPress>> keys {
        { 16385, { 'p', ctrl, 0 } },
        { 16386, { juce::KeyPress::deleteKey, 0, 0 } },
        { 16387, { '[', ctrl, 0 } },
        { 16388, { ']', ctrl, 0 } },
        { 16402, { '*', 0, 0 } },
        { 16411, { 't', 0, 0 } },
        { 16414, { 's', 0, 0 } },
        { 16416, { 's', juce::ModifierKeys::shiftModifier, 0 } },
        { 16433, { 'n', ctrl, 0 } },
        { 16434, { juce::KeyPress::F5Key, ctrl, 0 } },
        { 16392, { 's', ctrl, 0 } },
        { 16400, { 's', ctrl, 0 } },
    };
    auto* mappings = page->getKeyMappings();
    for (const auto& [id, key] : keys)
        EXPECT_TRUE (mappings->getKeyPressesAssignedToCommand (id).contains (key)) << id << " " << key.getTextDescription();

    // A command without a default key needs its own check, as the loop above only shows that
    // expected keys are present.
    EXPECT_TRUE (mappings->getKeyPressesAssignedToCommand (16384).isEmpty());
    EXPECT_TRUE (mappings->getKeyPressesAssignedToCommand (16397).isEmpty());
}

// Walks through three states: no rows, rows without a selection, and one selected row. Only the
// last enables the commands, so having recordings in the list is not enough.
TEST_F (PageCommandsFixture, TransferCommandsNeedASelectedRecording)
{
    const std::initializer_list<juce::CommandID> transferCommands { 16415, 16424, 16417, 16425 };
    for (auto id : transferCommands)
        EXPECT_FALSE (isActive (id)) << id;

    addTransfer ("QLRec_1.wav");
    addTransfer ("QLRec_2.wav");
    for (auto id : transferCommands)
        EXPECT_FALSE (isActive (id)) << "nothing selected yet " << id;

    // The second argument deselects the other rows first, which leaves exactly this one selected.
    transferRow (1).setSelected (true, true);
    for (auto id : transferCommands)
        EXPECT_TRUE (isActive (id)) << id;
}

// 16400 writes to the path the engine already has, so it is disabled without one. 16431 asks for a
// path and is enabled from the start.
TEST_F (PageCommandsFixture, SaveNeedsAPresetPathAndClipboardsAndSoundsGateTheirCommands)
{
    EXPECT_FALSE (isActive (16400));
    EXPECT_TRUE (isActive (16431));
    // Only the name is set and no file is written, so the command depends on the path being known
    // and not on the preset existing on disk.
    engine->setPresetName (library.child ("kit.ferrite").getFullPathName());
    EXPECT_TRUE (isActive (16400));

    // A fresh slot has no sound, no modulation, and nothing was copied.
    EXPECT_FALSE (isActive (16397));
    // 16419 copies modulation, 16420 pastes it and 16423 pastes parameters; with nothing to work
    // on they are off. 16433 makes a new item and needs nothing beforehand. 16434 is also on, as
    // it looks for a suitable control only when it is invoked.
    EXPECT_FALSE (isActive (16419));
    EXPECT_FALSE (isActive (16420));
    EXPECT_FALSE (isActive (16423));
    EXPECT_TRUE (isActive (16433));
    EXPECT_TRUE (isActive (16434));

    // Adds one modulation item to the current slot, which gives the copy command something to
    // copy.
    page->getCommandManager().invokeDirectly (16433, false);
    EXPECT_TRUE (isActive (16419));
    // A valid tree without children is the edge case here: the gate has to count children, as
    // testing whether the clipboard is valid would enable the command.
    page->modulationClipboard = juce::ValueTree ("modsettings");
    EXPECT_FALSE (isActive (16420)) << "an empty clipboard pastes nothing";
    page->modulationClipboard.appendChild (juce::ValueTree ("mod"), nullptr);
    EXPECT_TRUE (isActive (16420));
    // Four unset bytes are enough to enable pasting. Whether the block can be parsed matters only
    // when it is pasted.
    page->parameterClipboard = std::make_unique<juce::MemoryBlock> (4);
    EXPECT_TRUE (isActive (16423));
}

TEST_F (PageCommandsFixture, TicksFollowStemsSustainAndThePresetPanel)
{
    app->ferritePrefs.removeProperty ("writeStems", nullptr);
    EXPECT_FALSE (isTicked (16432)) << "missing counts as off";
    EXPECT_TRUE (page->getCommandManager().invokeDirectly (16432, false));
    EXPECT_TRUE ((bool) app->ferritePrefs["writeStems"]);
    EXPECT_TRUE (isTicked (16432));

    {
        // The capture lives only in this block, so it covers the two calls made while no hook is
        // set.
        qltest::LogCapture log;
        EXPECT_TRUE (page->getCommandManager().invokeDirectly (16416, false)) << "no hook: logged, not thrown";
        EXPECT_TRUE (log.contains ("sustainHook is not set"));
        // Two toggles leave sustain where it started, which the unticked check after the hook is
        // set relies on.
        page->getCommandManager().invokeDirectly (16416, false);
    }

    bool pedal = false;
    page->sustainHook = [&] (bool on) { pedal = on; };
    EXPECT_FALSE (isTicked (16416));
    EXPECT_TRUE (page->getCommandManager().invokeDirectly (16416, false));
    EXPECT_TRUE (pedal);
    EXPECT_TRUE (isTicked (16416));

    EXPECT_EQ (isTicked (16385), page->isPresetPanelOpen());

    juce::ValueTree recorder ("recorder");
    // A ValueTree is a handle to shared data, so the page writes into the same node this local
    // variable reads. The property is absent at first, and the first toggle therefore sets it to
    // true.
    page->setRecorderState (recorder);
    EXPECT_TRUE (page->getCommandManager().invokeDirectly (16408, false));
    EXPECT_TRUE ((bool) recorder["pauseState"]) << "missing counts as not paused";
    page->getCommandManager().invokeDirectly (16408, false);
    EXPECT_FALSE ((bool) recorder["pauseState"]);
}

// Goes one step past each end: next from the last slot gives 0, and previous from 0 gives the last
// slot again. The last index comes from the engine, so the test holds for another slot count.
TEST_F (PageCommandsFixture, PreviousAndNextSlotWrapAround)
{
    const int last = engine->getNumSlots() - 1;
    page->setCurrentSlot (last);
    qltest::deliverPostedMessages();
    page->getCommandManager().invokeDirectly (16388, false);
    qltest::deliverPostedMessages();
    EXPECT_EQ ((int) engine->currentSlot.getValue(), 0);
    page->getCommandManager().invokeDirectly (16387, false);
    qltest::deliverPostedMessages();
    EXPECT_EQ ((int) engine->currentSlot.getValue(), last);
}

TEST_F (PageCommandsFixture, OneFolderSelectedInTheBrowserEnablesOnlyDelete)
{
    // The folder gets one file with a patch extension. Its text is not a real patch, which does
    // not matter because nothing here opens it.
    library.child ("Drums").createDirectory();
    library.child ("Drums/kick.fe88").replaceWithText ("patch");
    auto* browser = page->getPresetBrowser();
    ASSERT_NE (browser, nullptr);
    browser->rescanLibrary();
    QLSamplerPresetTreeViewItem* drums = nullptr;
    // The scan's result may arrive after rescanLibrary returns, so this polls. The root is fetched
    // again on each pass and may still be null. The item found belongs to the tree and must not be
    // used after another rescan.
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        auto* root = browser->getPresetRoot();
        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<QLSamplerPresetTreeViewItem*> (root->getSubItem (i)); item != nullptr && item->getNode()["name"] == "Drums")
                drums = item;
        return drums != nullptr;
    }));

    EXPECT_FALSE (isActive (16384));
    EXPECT_FALSE (isActive (16398));
    drums->setSelected (true, true);
    EXPECT_FALSE (isActive (16384));
    EXPECT_TRUE (isActive (16398));
}

//==============================================================================
struct PageKeyFileFixture : public PageCommandsFixture
{
    juce::File keyFile() const  { return support.child ("Ferrite/keycommands.xml"); }

    // The old page is destroyed before the new one is made, so two pages never share the engine
    // and the key file. Between the reset and the cast, page points at a destroyed object. The new
    // page reads keycommands.xml, so a test must put the file in place before calling this.
    void remakePage()
    {
        made.reset();
        made = engine->createSamplerPage();
        page = dynamic_cast<QLFerriteMainPage*> (made.get());
        qltest::deliverPostedMessages();
    }

    const juce::KeyPress ctrlK { 'k', juce::ModifierKeys::commandModifier, 0 };
};

// Makes the whole round trip: a changed key triggers the write, the file is parsed and inspected,
// and a new page is built from it.
TEST_F (PageKeyFileFixture, ChangingAKeyWritesEveryMappingAndTheNextPageRestoresIt)
{
    qltest::LogCapture log;
    // JUCE's mapping set announces changes asynchronously, so the file is not there when this call
    // returns and the next line has to wait for it.
    page->getKeyMappings()->addKeyPress (16389, ctrlK);
    ASSERT_TRUE (qltest::waitUntil ([&] { return keyFile().existsAsFile(); }));

    const auto text = keyFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_TRUE (text.containsChar ('\n'));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KEYMAPPINGS");
    EXPECT_EQ (xml->getStringAttribute ("basedOnDefaults"), "0") << "every mapping, not only the changes";
    juce::StringArray commands;
    for (auto* mapping : xml->getChildWithTagNameIterator ("MAPPING"))
        commands.add (mapping->getStringAttribute ("commandId"));
    // Command ids are stored in hexadecimal: 4001 is 16385, 400a is 16394, 4010 is 16400 and 4032
    // is 16434.
    for (auto id : { "4001", "4002", "400a", "4010", "4032" })
        EXPECT_TRUE (commands.contains (id)) << id;
    EXPECT_TRUE (log.contains ("Writing KeyCommands:<?xml"));

    // With basedOnDefaults at 0 JUCE clears the mappings before it reads the entries, so the
    // default key checked here for 16385 also comes from the file.
    remakePage();
    EXPECT_TRUE (page->getKeyMappings()->getKeyPressesAssignedToCommand (16389).contains (ctrlK));
    EXPECT_EQ (page->getCommandManager().getKeyMappings()->findCommandForKeyPress ({ 'p', juce::ModifierKeys::commandModifier, 0 }), 16385);
}

// Covers two kinds of bad content: text that is not well-formed XML, and a well-formed document
// with the wrong root tag. The 't' key still leading to 16411 stands for the defaults being in
// force.
TEST_F (PageKeyFileFixture, AnUnreadableFileIsLoggedAndTheDefaultsStay)
{
    keyFile().replaceWithText ("<KEYMAPPINGS broken");
    qltest::LogCapture log;
    remakePage();
    EXPECT_TRUE (log.contains ("Unable to restore keycommands.xml"));
    EXPECT_EQ (page->getKeyMappings()->findCommandForKeyPress ({ 't', 0, 0 }), 16411);

    keyFile().replaceWithText ("<OTHER/>");
    // Without this the message from the first bad file would satisfy the second check.
    log.clear();
    remakePage();
    EXPECT_TRUE (log.contains ("Unable to restore keycommands.xml"));
    EXPECT_EQ (page->getKeyMappings()->findCommandForKeyPress ({ 't', 0, 0 }), 16411);
}

// A document of as many mappings as the bound is restored whole; one more entry, and a FIFO
// under the file's name, are refused (without waiting for a writer) and the defaults stay.
TEST_F (PageKeyFileFixture, MappingsUpToTheBoundAreRestoredAndAFileOfMoreOrAFifoLeavesTheDefaults)
{
    // Writes count entries for command 4005, which is 16389 in hexadecimal, each with a different
    // key code: i = 0 gives #10000, i = 1 gives #10001. The codes must differ, because JUCE does
    // not add the same key to a command twice and the size check would then fall short.
    auto document = [] (int count)
    {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KEYMAPPINGS basedOnDefaults=\"0\">\n";
        for (int i = 0; i < count; ++i)
            text << "<MAPPING commandId=\"4005\" description=\"d\" key=\"#" << juce::String::toHexString (0x10000 + i) << "\"/>\n";
        text << "</KEYMAPPINGS>\n";
        return text.toString();
    };

    keyFile().replaceWithText (document (maxKeyMappings));
    remakePage();
    EXPECT_EQ (page->getKeyMappings()->getKeyPressesAssignedToCommand (16389).size(), maxKeyMappings);
    // 0 is what JUCE returns for a key that belongs to no command.
    EXPECT_EQ (page->getKeyMappings()->findCommandForKeyPress ({ 't', 0, 0 }), 0) << "the file holds every mapping";

    keyFile().replaceWithText (document (maxKeyMappings + 1));
    {
        qltest::LogCapture log;
        remakePage();
        EXPECT_TRUE (log.contains ("Unable to restore keycommands.xml"));
        EXPECT_EQ (page->getKeyMappings()->findCommandForKeyPress ({ 't', 0, 0 }), 16411);
        // The first key of the document must be absent too, which shows that an oversized file is
        // refused as a whole and not cut off at the bound.
        EXPECT_FALSE (page->getKeyMappings()->getKeyPressesAssignedToCommand (16389).contains (juce::KeyPress (0x10000)));
    }

    // The name has to be free, as mkfifo fails when something already exists at the path.
    ASSERT_TRUE (keyFile().deleteFile());
    ASSERT_EQ (mkfifo (keyFile().getFullPathName().toRawUTF8(), 0600), 0);
    {
        qltest::LogCapture log;
        remakePage();
        EXPECT_TRUE (log.contains ("Unable to restore keycommands.xml"));
        EXPECT_EQ (page->getKeyMappings()->findCommandForKeyPress ({ 't', 0, 0 }), 16411);
    }
    ASSERT_TRUE (keyFile().deleteFile());
}

TEST_F (PageKeyFileFixture, AFailedWriteKeepsTheOldFile)
{
    // Says basedOnDefaults is 1, while the page writes 0, so this text cannot be mistaken for a
    // document the page has just written.
    const juce::String old ("<?xml version=\"1.0\"?><KEYMAPPINGS basedOnDefaults=\"1\"/>");
    keyFile().replaceWithText (old);

    // A file-size limit below the document's size makes the new file's write fail part-way.
    auto limit = std::make_unique<qltest::ScopedFileSizeLimit> (256);
    // If the limit could not be set the write would succeed and prove nothing, so the test stops
    // here.
    ASSERT_TRUE (limit->isSet());

    qltest::LogCapture log;
    page->writeKeyCommands();
    // Lifted before the checks, so that the second write further down can succeed.
    limit.reset();

    EXPECT_TRUE (log.contains ("Unable to write keycommands.xml"));
    EXPECT_EQ (keyFile().loadFileAsString(), old);
    EXPECT_EQ (keyFile().getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary left";

    // The same call now goes through, so a failed write does not stop later ones. 4032 is 16434 in
    // hexadecimal and does not occur in the old text.
    page->writeKeyCommands();
    EXPECT_TRUE (keyFile().loadFileAsString().contains ("4032"));
}

//==============================================================================
struct DragSpotter : public QLDAWSpot
{
    void activate() override  { ++activations(); }
    // The counter is static because the registered factory makes the spotters and the tests never
    // hold one. It outlives each test, so the fixture sets it back to 0.
    static int& activations()
    {
        static int count = 0;
        return count;
    }
};

struct TransferDragFixture : public PageCommandsFixture
{
    TransferDragFixture()
    {
        // The name must match the "daw" preference set on the next line, since that is how the
        // page gets from the preference to this factory.
        QLDAWSpot::registerSpotter ("Drag Test DAW", [] { return new DragSpotter(); });
        app->valuePrefs.setProperty ("daw", "Drag Test DAW", nullptr);
        DragSpotter::activations() = 0;
    }
    // Replaces the factory with an empty function, because the registration is static and would
    // otherwise outlast the fixture.
    ~TransferDragFixture() override  { QLDAWSpot::registerSpotter ("Drag Test DAW", {}); }

    // Calls the page as JUCE does when a drag leaves the window. The description carries only a
    // type, so the files have to come from the tree's selection. The var holds a reference to the
    // DynamicObject and frees it.
    bool dragOut (juce::StringArray& files, bool& canMove)
    {
        auto* description = new juce::DynamicObject();
        description->setProperty ("type", "samplertransfer");
        const juce::DragAndDropTarget::SourceDetails details (juce::var (description), &page->getTransferTree(), {});
        return page->shouldDropFilesWhenDraggedExternally (details, files, canMove);
    }
};

TEST_F (TransferDragFixture, TheRootListsTheEngineTransfersAndHandsActivatedFilesOn)
{
    const auto one = addTransfer ("QLRec_1.wav");
    addTransfer ("QLRec_2.wav");
    auto* root = dynamic_cast<SamplerTransferTreeViewItem*> (page->getTransferTree().getRootItem());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumSubItems(), 2);
    EXPECT_EQ (root->commandManager, &page->getCommandManager());

    juce::File opened;
    page->openTransferredFile = [&] (const juce::File& file) { opened = file; };
    // Stops the test if the callback is empty, as calling an empty std::function throws.
    ASSERT_TRUE (root->fileCallback);
    root->fileCallback (one.getFullPathName());
    EXPECT_EQ (opened, one);

    page->openTransferredFile = nullptr;
    root->fileCallback (one.getFullPathName()); // no hook: nothing happens
}

TEST_F (TransferDragFixture, DraggingRowsOutGivesTheExistingFilesAndBringsTheDawForward)
{
    const auto one = addTransfer ("a.wav");
    const auto two = addTransfer ("b.wav");
    const auto three = addTransfer ("c.wav");
    // Passing false keeps the earlier rows selected, so all three are selected after the loop.
    for (int i = 0; i < 3; ++i)
        transferRow (i).setSelected (true, false);
    // The middle file goes while its row stays selected, so the drag has to skip it and still keep
    // the order of the others.
    two.deleteFile();

    juce::StringArray files;
    bool canMove = false;
    EXPECT_TRUE (dragOut (files, canMove));
    EXPECT_EQ (files, juce::StringArray (one.getFullPathName(), three.getFullPathName()));
    EXPECT_TRUE (canMove);
    EXPECT_EQ (DragSpotter::activations(), 1);

    // Leaves only the row with the missing file selected. Both outputs are reset first, so the
    // checks can tell that the refused drag did not touch them.
    transferRow (1).setSelected (true, true);
    files.clear();
    canMove = false;
    EXPECT_FALSE (dragOut (files, canMove)) << "a single missing file starts no drag";
    EXPECT_TRUE (files.isEmpty());
    EXPECT_FALSE (canMove);
    EXPECT_EQ (DragSpotter::activations(), 1);

    // Without a known DAW the files still go; nothing is brought forward.
    transferRow (0).setSelected (true, true);
    app->valuePrefs.setProperty ("daw", "No Such DAW", nullptr);
    EXPECT_TRUE (dragOut (files, canMove));
    EXPECT_EQ (DragSpotter::activations(), 1);
}
}

namespace
{
TEST_F (PageCommandsFixture, ModulationItemsAreMadeCopiedAndPastedOverWhatWasThere)
{
    // This is a handle to the slot's own tree, so items made by the commands show up in it.
    // Existing items are removed to start from a known count.
    auto modulation = engine->getSlot (0)->getHolder().modSettings;
    modulation.removeAllChildren (nullptr);
    auto& manager = page->getCommandManager();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (manager.invokeDirectly (16433, false));
    ASSERT_EQ (modulation.getNumChildren(), 3);

    const auto item = modulation.getChild (0);
    EXPECT_TRUE (item.hasType ("mod"));
    juce::StringArray names;
    for (int i = 0; i < item.getNumProperties(); ++i)
        names.add (item.getPropertyName (i).toString());
    // (the engine's routing table then gives the item its "id")
    EXPECT_TRUE (names.joinIntoString (",").startsWith ("name,dest,cc,min,max,on,invert,multiplier,jitter,amount,freq"))
        << names.joinIntoString (",");
    // The type checks matter because a cast from var would accept a value stored as another type.
    EXPECT_EQ (item["name"].toString(), "lfo One");
    EXPECT_TRUE (item["cc"].isInt());
    EXPECT_EQ ((int) item["cc"], 130);
    EXPECT_TRUE (item["min"].isDouble());
    EXPECT_TRUE (item["invert"].isBool());
    EXPECT_TRUE (item["jitter"].isInt());

    EXPECT_TRUE (manager.invokeDirectly (16419, false));
    EXPECT_EQ (page->modulationClipboard.getNumChildren(), 3);

    page->setCurrentSlot (1);
    qltest::deliverPostedMessages();
    auto other = engine->getSlot (1)->getHolder().modSettings;
    other.removeAllChildren (nullptr);
    // Five items in the target against three in the clipboard tells the outcomes apart: appending
    // would give 8, overwriting in place would leave 5, and replacing gives 3.
    for (int i = 0; i < 5; ++i)
        manager.invokeDirectly (16433, false);
    // Marks the existing items, so that finding "lfo One" after the paste proves the item came
    // from the clipboard.
    for (auto child : other)
        child.setProperty ("name", "old", nullptr);
    ASSERT_EQ (other.getNumChildren(), 5);
    EXPECT_TRUE (manager.invokeDirectly (16420, false));
    ASSERT_EQ (other.getNumChildren(), 3);
    EXPECT_EQ (other.getChild (2)["name"].toString(), "lfo One");
    // ValueTree's == compares identity and not content. A paste that shared nodes would let an
    // edit in the slot change the clipboard.
    EXPECT_FALSE (other.getChild (0) == page->modulationClipboard.getChild (0)) << "pasted copies";
}
}

namespace
{
TEST_F (PageCommandsFixture, SlotSwitchesAndVolumeStepsPushOneAnnouncedRecordWithinRange)
{
    // value is what the parameter holds before the command runs, and pushed is the value expected
    // in the queue afterwards.
    struct Case
    {
        const char* id;
        float value;
        juce::CommandID command;
        float pushed;
    };
    // For the switches 0.5 still counts as off and turns to 1, while 0.75 counts as on and turns
    // to 0. Gain moves in steps of 0.01 and is held within 0 to 1: 0.995 + 0.01 gives 1, and 0.005
    // - 0.01 gives 0.
    const Case cases[] = {
        { "layer_solo", 0.5f, 16392, 1.0f },  { "layer_solo", 0.75f, 16392, 0.0f }, { "layer_mute", 0.0f, 16393, 1.0f },
        { "layer_masterfx", 1.0f, 16396, 0.0f }, { "layer_gain", 0.995f, 16394, 1.0f }, { "layer_gain", 0.005f, 16395, 0.0f },
        { "layer_gain", 0.5f, 16394, 0.51f },
    };
    page->setCurrentSlot (2);
    qltest::deliverPostedMessages();
    auto& queue = *engine->getControlQueue();
    for (const auto& c : cases)
    {
        {
            // The role object lasts only for this direct write and is gone at the closing brace,
            // before the command runs.
            const QLSamplerAudioRole role;
            engine->getSlot (2)->getHolder().setParameter (c.id, c.value, false, true);
        }
        // Drops anything the set-up may have queued, so the single record counted below comes from
        // the command.
        queue.clear();
        ASSERT_NEAR (engine->getLayerParameter (c.id, 2), c.value, 1.0e-5f) << c.id;
        EXPECT_TRUE (page->getCommandManager().invokeDirectly (c.command, false));

        std::vector<QLSamplerControlQueue::Record> pushed;
        // Draining also empties the queue, and the records are copied out so they can be checked
        // afterwards.
        queue.drain ([&] (const QLSamplerControlQueue::Record& r) { pushed.push_back (r); });
        ASSERT_EQ (pushed.size(), 1u) << c.id;
        EXPECT_EQ (pushed[0].slot, 2);
        // The record carries the parameter's id as a string hash, so the expected value is
        // computed with the same hash function.
        EXPECT_EQ (pushed[0].idHash, juce::String (c.id).hashCode());
        EXPECT_NEAR (pushed[0].value, c.pushed, 1.0e-5f) << c.id << " at " << c.value;
        EXPECT_EQ (pushed[0].notify, 1);
    }
}
}
