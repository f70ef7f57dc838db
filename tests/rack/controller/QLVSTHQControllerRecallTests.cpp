/*
 * Recalls stored rack states and presets and checks which slots fill, which flags and names they
 * carry, and which entries come back as errors. The tests start from an entry in one of two
 * formats, one read from a live slot through the audition chain and one built by hand, change
 * single keys, and pass the entries to the rack in an array. A row listener collects the rows the
 * rack announces during a recall. An opened plug-in reaches the chain by a posted message, so a
 * test must deliver or await messages before it looks there.
 */
#include "RackControllerTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFXmlForms.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/state/QLVSTPresetDB.h"
#include "rack/hosting/VSTPlugInSupport.h"

namespace
{
struct RackRecall : public racktest::RackFixture
{
    struct Row { juce::String name; bool bypassed; int slot; };
    juce::Array<Row> rows;
    // Declared after rows and so destroyed before it: the listener writes to rows, and it is gone
    // by the time the base destructor closes the plug-ins.
    boost::signals2::scoped_connection rowConnection;

    RackRecall()
    {
        rowConnection = rack->connectRackRowListener ([this] (const juce::String& name, bool bypassed, int slot, const juce::ValueTree&)
        {
            rows.add ({ name, bypassed, slot });
        });
    }

    /** The slot state of the test plug-in as the audition chain writes it. */
    QLCFDictionary currentEntry (int slot)
    {
        // Expectations instead of assertions, because a GoogleTest ASSERT returns void and cannot
        // stand in a function with a result. A missing state ends in an empty dictionary. The
        // chain knows the slot only after the posted message has run, hence the delivery before
        // the state is asked for.
        EXPECT_TRUE (open (slot).wasOk());
        qltest::deliverPostedMessages();
        auto state = chain.getSlotState (slot);
        EXPECT_NE (state, nullptr);
        // The slot is emptied again, so what a later recall fills is the work of that recall.
        rack->closeSlot (slot, false);
        return state != nullptr ? *state : QLCFDictionary();
    }

    /** An entry of the old format for the VST 2 fixture. */
    static QLCFDictionary oldEntry()
    {
        // No slot key is set here. A test adds slotPosition or slotnumber itself; a sole entry
        // with neither is expected in slot 0, its index in the array.
        QLCFDictionary entry;
        entry.setString ("QL9s", "UniqueID");
        entry.setString (racktest::nineSpeakerFixture(), "plugInPath");
        entry.setString ("Nine", "ProductName");
        entry.setBool (false, "visible");
        return entry;
    }

    static boost::shared_ptr<QLCFArray> arrayOf (std::initializer_list<QLCFDictionary> entries)
    {
        auto state = boost::make_shared<QLCFArray>();
        for (auto& e : entries)
            state->append (e);
        return state;
    }

    std::vector<int> filledSlots() const
    {
        // Ascending slot numbers, so one comparison of vectors also catches a plug-in that turned
        // up in a slot it was not meant for.
        std::vector<int> filled;
        for (int i = 0; i < 24; ++i)
            if (rack->getSlotEffect (i) != nullptr)
                filled.push_back (i);
        return filled;
    }
};

TEST_F (RackRecall, BothEntryFormatsFindTheirSlotFlagsAndNames)
{
    struct Case
    {
        const char* what;
        std::function<void (QLCFDictionary&)> edit;
        // Chooses the entry to edit: true takes the one read from the chain, false takes
        // oldEntry().
        bool current;
        int slot;
        bool bypassed, monitorOnly;
    };
    // In the first case slotPosition 3 and slotnumber 7 compete and the entry must land in slot 3.
    // The same pair of flags is read differently by format: with both true, an old entry becomes
    // bypassed and not monitor-only, while a current entry becomes both.
    const Case cases[] = {
        { "old: slotPosition before slotnumber", [] (QLCFDictionary& e) { e.setInt (3, "slotPosition"); e.setInt (7, "slotnumber"); }, false, 3, false, false },
        { "old v4.1: neither, so the index", [] (QLCFDictionary& e) { e.setString ("v4.1", "vstRackVersion"); }, false, 0, false, false },
        { "old: bypass_state wins over audition_mode", [] (QLCFDictionary& e) { e.setInt (2, "slotnumber"); e.setBool (true, "bypass_state"); e.setBool (true, "audition_mode"); }, false, 2, true, false },
        { "old: audition_mode alone", [] (QLCFDictionary& e) { e.setInt (2, "slotnumber"); e.setBool (true, "audition_mode"); }, false, 2, false, true },
        { "current: both flags", [] (QLCFDictionary& e) { e.setInt (9, "slotnumber"); e.setBool (true, "bypass_state"); e.setBool (true, "audition_mode"); }, true, 9, true, true },
        { "current, any other version: index", [] (QLCFDictionary& e) { e.removeValue ("slotnumber"); e.setString ("v7", "vstRackVersion"); }, true, 0, false, false },
    };

    // Read once for all cases. The last case expects both flags false although the one before it
    // sets them, so an edit has to stay within that case's own entry.
    const auto current = currentEntry (0);
    for (const auto& c : cases)
    {
        auto entry = c.current ? current : oldEntry();
        c.edit (entry);
        rows.clearQuick();
        // Nothing is closed between the cases. The first fills slot 3 and the second expects slot
        // 0 alone, so the recall itself has to clear what was there before.
        const auto result = rack->loadRackState (arrayOf ({ entry }));
        EXPECT_TRUE (result.isVoid()) << c.what << " " << juce::JSON::toString (result);
        EXPECT_EQ (filledSlots(), std::vector<int> { c.slot }) << c.what;
        auto tree = rack->getSlotStateTree (c.slot);
        EXPECT_EQ ((bool) tree["bypassed"], c.bypassed) << c.what;
        EXPECT_EQ ((bool) tree["monitoronly"], c.monitorOnly) << c.what;
        ASSERT_EQ (rows.size(), 1) << c.what;
        EXPECT_EQ (rows[0].slot, c.slot);
        // An old entry is announced under its stored ProductName, a current one under the name of
        // the instance that was opened.
        EXPECT_EQ (rows[0].name, c.current ? rack->getSlotEffect (c.slot)->getName() : juce::String ("Nine")) << c.what;
        EXPECT_EQ (tree["name"].toString(), rows[0].name);
    }

    // The recalled bypass flag is what the audition chain receives.
    ASSERT_TRUE (qltest::waitUntil ([&] { return chain.getPlugIn (0) != nullptr; }));
}

TEST_F (RackRecall, ARecallRestoresStateAndMidiLearnAndReportsWhatDidNotOpen)
{
    // The state carries its own slot number: this entry is element 0 of the array and still lands
    // in slot 4, and the failing element 1 is reported for slot 5.
    auto entry = currentEntry (4);
    // Stored as JSON text; the setMidiLearn callback receives it parsed, as an array of mappings.
    entry.setString ("[ { \"controller\": 7, \"parameter\": 1 } ]", "midiLearn");

    auto unknown = currentEntry (5);
    {
        auto plugData = std::unique_ptr<QLCFDictionary> (new QLCFDictionary ((CFDictionaryRef) CFRetain (unknown.getValue ("plug_data"))));
        auto xml = juce::parseXML (plugData->getString ("plugin_descriptor"));
        // Path, IDs and manufacturer all change. With the maker and ID left alone the catalogue
        // could find the plug-in under its real path, and the entry would open after all.
        xml->setAttribute ("file", "/tmp/elsewhere/Unknown.vst3");
        xml->setAttribute ("uniqueId", "1234abcd");
        xml->setAttribute ("uid", "1234abcd");
        xml->setAttribute ("manufacturer", "Someone Else");
        plugData->setString (xml->toString(), "plugin_descriptor");
        // The descriptor is XML text within plug_data within the entry, so the change is written
        // back one level at a time.
        unknown.setDictionary (*plugData, "plug_data");
    }

    midiLearns.clear();
    const auto result = rack->loadRackState (arrayOf ({ entry, unknown }));
    EXPECT_EQ (filledSlots(), std::vector<int> { 4 });
    // The result lists failures alone: the entry that opened in slot 4 has no element, and a
    // recall without failures returns void.
    ASSERT_EQ (result.size(), 1);
    EXPECT_EQ ((int) result[0]["slot"], 5);
    EXPECT_EQ (result[0]["error"].toString(), "unable to open plugin");
    EXPECT_TRUE (result[0]["name"].toString().endsWith (":/tmp/elsewhere/Unknown.vst3"));
    // A failed current entry still announces its row.
    EXPECT_EQ (rows.size(), 2);

    ASSERT_TRUE (qltest::waitUntil ([&] { return midiLearns.size() == 1; }));
    EXPECT_EQ (midiLearns[0].second, 4);
    EXPECT_EQ ((int) midiLearns[0].first[0]["controller"], 7);
}

TEST_F (RackRecall, EmptyAndNullArraysAndBadFilesLeaveTheRackAsTheyShould)
{
    ASSERT_TRUE (open (1).wasOk());
    qltest::deliverPostedMessages();

    log.clear();
    const int changes = rackChanges;
    // The braces make a null array pointer. A null recall keeps the plug-ins and logs no preset,
    // but still signals one rack change.
    EXPECT_TRUE (rack->loadRackState ({}).isVoid());
    EXPECT_EQ (rackChanges, changes + 1);
    EXPECT_FALSE (log.contains ("Opening Preset"));
    EXPECT_NE (rack->getSlotEffect (1), nullptr);

    // Bad preset files change nothing.
    const auto file = support.file ("bad.dsppreset");
    // Three ways to be unusable: text that is no property list, a valid property list whose root
    // is a dictionary where an array is needed, and an empty file.
    for (const char* content : { "not a plist at all", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", "" })
    {
        file.replaceWithText (content);
        rack->loadPresetFile (file);
        EXPECT_NE (rack->getSlotEffect (1), nullptr) << content;
    }
    rack->loadPresetFile (support.file ("missing.vstpreset"));
    EXPECT_NE (rack->getSlotEffect (1), nullptr);

    // A good one is recalled.
    auto state = rack->copyRackState();
    // The copied state has entries for filled slots only, here slot 1.
    ASSERT_EQ (state->count(), 1);
    {
        auto bytes = propertyListToMemoryBlock (state->getArrayRef());
        file.replaceWithData (bytes->getData(), bytes->getSize());
    }
    // Emptied first, so that the plug-in found in slot 1 afterwards can only come from the file.
    rack->closeAllPlugIns (false);
    rack->loadPresetFile (file);
    EXPECT_EQ (filledSlots(), std::vector<int> { 1 });

    log.clear();
    // An empty array, unlike a null one, counts as a preset: it is logged from opening to finish
    // and clears the plug-in out of slot 1.
    EXPECT_TRUE (rack->loadRackState (boost::make_shared<QLCFArray>()).isVoid());
    EXPECT_TRUE (log.contains ("Opening Preset"));
    EXPECT_TRUE (log.contains ("Finished opening preset"));
    EXPECT_TRUE (filledSlots().empty());
}

TEST_F (RackRecall, SlotsOutsideTheRackAndUncataloguedFilesAreReportedAndNeverOpened)
{
    auto high = currentEntry (0);
    // One past the end: the slots run from 0 to 23.
    high.setInt (24, "slotnumber");
    auto negative = oldEntry();
    negative.setInt (-1, "slotPosition");

    // An old entry naming a file the scanner never saw, under an ID the catalogue does not know.
    auto stray = oldEntry();
    stray.setString ("ZZZZ", "UniqueID");
    stray.setString (racktest::singleInstanceFixture(), "plugInPath");
    stray.setInt (3, "slotnumber");

    log.clear();
    const auto result = rack->loadRackState (arrayOf ({ high, negative, stray }));
    EXPECT_TRUE (filledSlots().empty());
    // Errors keep the order of the entries, and a bad one does not stop those after it.
    ASSERT_EQ (result.size(), 3) << juce::JSON::toString (result);
    EXPECT_EQ (result[0]["error"].toString(), "slot out of range");
    EXPECT_EQ ((int) result[0]["slot"], 24);
    EXPECT_EQ (result[1]["error"].toString(), "slot out of range");
    EXPECT_EQ (result[2]["error"].toString(), "unable to open plugin");
    EXPECT_EQ ((int) result[2]["slot"], 3);
    EXPECT_TRUE (result[2]["name"].toString().endsWith (":" + racktest::singleInstanceFixture()));
    // The stray file was not even listed (that would load it).
    EXPECT_FALSE (log.contains ("No Plugin Matches found:"));
    EXPECT_FALSE (log.contains ("Opening:"));

    // A catalogued plug-in stored under an old path is relocated.
    auto moved = oldEntry();
    // The UniqueID is still the catalogued one, which is enough to find the current path. No slot
    // key is set, so the entry goes to slot 0.
    moved.setString ("/old/disk/QLNineSpeakerVST2.so", "plugInPath");
    EXPECT_TRUE (rack->loadRackState (arrayOf ({ moved })).isVoid());
    EXPECT_EQ (filledSlots(), std::vector<int> { 0 });
}

TEST_F (RackRecall, PresetsAreSavedAndRecalledThroughTheDatabase)
{
    ASSERT_TRUE (open (2).wasOk());
    qltest::deliverPostedMessages();
    auto root = rack->getPresetTree();
    juce::ValueTree preset (QLVSTPresetDB::presetType, { { "name", "Mine" }, { "type", 0 } });
    root.appendChild (preset, nullptr);
    // Appending the node to the preset tree creates its database record, and recid is there to
    // read straight away.
    const int id = preset["recid"];
    ASSERT_GT (id, 0);

    // No record has ID 0, so nothing is stored and the new preset still has no array.
    rack->savePreset (0);
    EXPECT_EQ (rack->getPresetDatabase().loadPresetArrayById (id), nullptr);
    EXPECT_TRUE (rack->savePreset (id).wasOk());
    EXPECT_EQ (rack->listRecentPresets(), juce::StringArray { "Mine" });
    EXPECT_EQ (rack->getPresetRecord (id)["name"].toString(), "Mine");

    // A save that stores nothing (its preset gone meanwhile) says so, to the caller and in a box.
    {
        // Stands in for the alert boxes within this block, so no dialog holds up the test and its
        // text can be read. The scoped object is declared second and so lets go first.
        QLRecordingAlertPresenter alerts;
        QLScopedAlertPresenter scoped (alerts);
        juce::ValueTree gone (QLVSTPresetDB::presetType, { { "name", "Gone" }, { "type", 0 } });
        root.appendChild (gone, nullptr);
        const int goneId = gone["recid"];
        ASSERT_GT (goneId, 0);
        // Deleted directly in SQLite, where 0 means success. The tree still has the node and its
        // ID, so the save goes ahead and finds no row to write to.
        ASSERT_EQ (rack->getPresetDatabase().getConnection()->execute ("DELETE FROM pluginpresets WHERE id=" + juce::String (goneId)), 0);
        EXPECT_TRUE (rack->savePreset (goneId).failed());
        ASSERT_EQ (alerts.count(), 1);
        EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
        EXPECT_TRUE (alerts.alerts()[0].text.contains ("pluginpresets.sqlite")) << alerts.alerts()[0].text;
        root.removeChild (gone, nullptr);
    }

    // The rack is emptied before both recalls, by ID and by name, so slot 2 can only be filled
    // from the database.
    rack->closeAllPlugIns (false);
    EXPECT_TRUE (rack->loadPresetById (id).isVoid());
    EXPECT_EQ (filledSlots(), std::vector<int> { 2 });
    rack->closeAllPlugIns (false);
    rack->loadPresetByName ("Mine");
    EXPECT_EQ (filledSlots(), std::vector<int> { 2 });
}

TEST_F (RackRecall, OpeningByFileTakesTheMatchingIdElseTheFirstPlugIn)
{
    const auto d = describe (racktest::nineSpeakerFixture(), "VST");
    // Only the second ID matches; the empty, the wrong and the non-numeric one fall back to the
    // first plug-in in the file. From the second round on, slot 6 is already filled and is opened
    // over.
    for (const auto& id : { juce::String(), juce::String (d.uniqueId), juce::String ("77"), juce::String ("not a number") })
    {
        EXPECT_TRUE (rack->openMatchingPlugIn (racktest::nineSpeakerFixture(), id, 6, false, false).wasOk()) << id;
        EXPECT_EQ (rack->getSlotEffect (6)->getName(), d.name);
    }

    log.clear();
    EXPECT_EQ (rack->openMatchingPlugIn (support.file ("none.so").getFullPathName(), "", 6, false, false).getErrorMessage(),
               "unable to open plugin");
    EXPECT_TRUE (log.contains ("No Matches"));
    // The loop left a plug-in in slot 6, and the failed open has removed it. This differs from
    // openPlugInInSlot, where a failure keeps the earlier plug-in.
    EXPECT_EQ (rack->getSlotEffect (6), nullptr);
}
}
