/*
 * Runs ChangeMetadataAction through a juce::UndoManager against records that FakeProvider keeps in
 * memory and, for most filename edits, against real WAV files in a temporary folder. The edit
 * helper collects the old values, opens a transaction and performs the action; a test then reads
 * the same record, and often the folder, after the edit and after undo. Provider failures are
 * switched on through updateResult. The last two tests call renameRecordFile and
 * filterChannelLabels directly, without a provider.
 */
#include "QLTestSupport.h"
#include "../../foundation/files/SoundFileFixtures.h"

#include "FakeProvider.h"
#include "database/library/ChangeMetadataAction.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

#include <map>

using namespace qltest;

namespace
{
// Pairs are written key first, as in { "Library", "Doors" }, while setString takes the value
// first, so the two members are passed swapped.
boost::shared_ptr<QLCFDictionary> values (std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto dict = boost::make_shared<QLCFDictionary>();
    for (auto& p : pairs)
        dict->setString (p.second, p.first);
    return dict;
}

/** Performs the edit the way the application controller does: undo values from the record, then
    the undo manager. */
bool edit (juce::UndoManager& undoManager, FakeProvider& db, int recID, boost::shared_ptr<QLCFDictionary> changes)
{
    // The old values must be collected before perform: the fake hands out its stored dictionary
    // itself, and the update then overwrites it. Taken afterwards, "Door slam" would already read
    // "Heavy door".
    auto undo = makeUndoValues (db.getMetadataForRecID (recID, false, false), changes);
    // Makes each edit an undo step of its own; without it JUCE would add the action to the current
    // transaction, and one undo() would take back both.
    undoManager.beginNewTransaction();
    // The undo manager owns the action and deletes it if perform() returns false. The action gets
    // a plain pointer to db, so tests declare db before the undo manager and it is destroyed
    // later.
    return undoManager.perform (new ChangeMetadataAction (recID, undo, changes, &db));
}

/** A record of a WAV file made in the folder. */
void addFileRecord (FakeProvider& db, int recID, const juce::File& file)
{
    // On failure ASSERT_TRUE returns from this helper alone, before any record is added.
    ASSERT_TRUE (writeMonoWav (file, 480));
    db.add (recID)->setString (file.getFullPathName(), "FilePath");
    db.records[recID]->setString (file.getFileName(), "Filename");
    db.records[recID]->setString ("Old text", "Description");
}
}

TEST (ChangeMetadataAction, UndoRestoresTheChangedFieldsAndNullsFieldsTheRecordLacked)
{
    FakeProvider db;
    // Refers to the provider's own entry, and updates merge into that same dictionary, so the
    // checks below see the current values without fetching the record again.
    auto& record = db.add (7);
    record->setString ("Door slam", "Description");
    record->setString ("Foley", "Library");

    juce::UndoManager undoManager;
    ASSERT_TRUE (edit (undoManager, db, 7, values ({ { "Description", "Heavy door" }, { "Library", "Doors" }, { "Category", "DOORS" } })));
    EXPECT_EQ (record->getString ("Description"), "Heavy door");
    EXPECT_EQ (record->getString ("Library"), "Doors");

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (record->getString ("Description"), "Door slam");
    EXPECT_EQ (record->getString ("Library"), "Foley");
    // The fake merges values and cannot remove a key. The undo set therefore has to carry a null
    // for Category, which the record lacked; leaving it out would keep "DOORS" in place after the
    // undo.
    EXPECT_TRUE (record->hasKey ("Category"));
    EXPECT_TRUE (record->isNull ("Category"));

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (record->getString ("Library"), "Doors");
}

TEST (ChangeMetadataAction, FailedWriteIsReportedAndNotKeptForUndo)
{
    FakeProvider db;
    db.add (3)->setString ("Rain", "Description");
    db.updateResult = -1;

    juce::UndoManager undoManager;
    EXPECT_FALSE (edit (undoManager, db, 3, values ({ { "Description", "Storm" } })));
    EXPECT_FALSE (undoManager.canUndo());
    // The one attempt reached the provider and was not repeated; the fake counts failed calls too.
    EXPECT_EQ (db.updates, 1);
}

TEST (ChangeMetadataAction, FailedUndoIsReportedAndDropsTheHistory)
{
    FakeProvider db;
    db.add (3)->setString ("Rain", "Description");
    juce::UndoManager undoManager;
    ASSERT_TRUE (edit (undoManager, db, 3, values ({ { "Description", "Storm" } })));

    // Set only after the edit has succeeded, so that the history holds an action whose undo will
    // fail.
    db.updateResult = -1;
    // The same edit again, undo values before new values, kept outside the undo manager so that
    // the results of undo() and perform() can be read directly.
    ChangeMetadataAction direct (3, values ({ { "Description", "Rain" } }), values ({ { "Description", "Storm" } }), &db);
    EXPECT_FALSE (direct.undo());
    EXPECT_FALSE (direct.perform());

    // JUCE clears its whole history when an action's undo() returns false, so nothing is left to
    // redo either.
    undoManager.undo();
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_FALSE (undoManager.canRedo());
}

TEST (ChangeMetadataAction, EmptyValueSetsWriteNothing)
{
    FakeProvider db;
    db.add (1);
    LogCapture log;

    ChangeMetadataAction action (1, nullptr, nullptr, &db);
    EXPECT_EQ (action.apply (nullptr), 0);
    EXPECT_FALSE (action.perform());
    EXPECT_EQ (db.updates, 0);
    // Null metadata is what the fake returns for an unknown record, so there are no old values to
    // collect.
    EXPECT_EQ (makeUndoValues (nullptr, values ({ { "A", "b" } })), nullptr);
    EXPECT_EQ (action.getSizeInUnits(), 1);
}

TEST (ChangeMetadataAction, SameFilenameRenamesNothingAndWritesTheOtherFields)
{
    TempFolder folder;
    FakeProvider db;
    const auto file = folder.child ("Door Slam.wav");
    addFileRecord (db, 1, file);

    juce::UndoManager undoManager;
    ASSERT_TRUE (edit (undoManager, db, 1, values ({ { "Filename", "Door Slam.wav" }, { "Description", "New text" } })));

    EXPECT_EQ (fileNamesIn (folder.get()), juce::StringArray ("Door Slam.wav"));
    EXPECT_EQ (db.records[1]->getString ("Description"), "New text");
    EXPECT_EQ (db.records[1]->getString ("FilePath"), file.getFullPathName());
}

TEST (ChangeMetadataAction, MissingFileLogsTheReasonAndWritesOnlyTheOtherFields)
{
    TempFolder folder;
    FakeProvider db;
    auto& record = db.add (2);
    record->setString (folder.child ("Gone.wav").getFullPathName(), "FilePath");
    record->setString ("Gone.wav", "Filename");

    LogCapture log;
    juce::UndoManager undoManager;
    // The edit as a whole succeeds although the rename cannot. Filename and FilePath are both held
    // back, since writing either would point the record at a file that was never renamed.
    ASSERT_TRUE (edit (undoManager, db, 2, values ({ { "Filename", "Back.wav" }, { "FilePath", "/x/Back.wav" }, { "Description", "Still written" } })));

    // The same words that renameRecordFile returns for a missing file.
    EXPECT_TRUE (log.lines().contains ("file not found error"));
    EXPECT_EQ (record->getString ("Filename"), "Gone.wav");
    EXPECT_EQ (record->getString ("FilePath"), folder.child ("Gone.wav").getFullPathName());
    EXPECT_EQ (record->getString ("Description"), "Still written");
}

TEST (ChangeMetadataAction, NewFilenameRenamesTheFileMovesTheRecordAndUndoRenamesBack)
{
    TempFolder folder;
    FakeProvider db;
    addFileRecord (db, 4, folder.child ("Take 1.wav"));

    juce::UndoManager undoManager;
    ASSERT_TRUE (edit (undoManager, db, 4, values ({ { "Filename", "Glass Break.wav" } })));

    const auto renamed = folder.child ("Glass Break.wav");
    EXPECT_EQ (fileNamesIn (folder.get()), juce::StringArray ("Glass Break.wav"));
    EXPECT_EQ (db.records[4]->getString ("Filename"), "Glass Break.wav");
    // The edit named Filename alone; the new path and its hash are filled in by the action, so
    // that the record follows the file.
    EXPECT_EQ (db.records[4]->getString ("FilePath"), renamed.getFullPathName());
    EXPECT_EQ (db.records[4]->getString ("_FilePathHash").length(), 40);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (fileNamesIn (folder.get()), juce::StringArray ("Take 1.wav"));
    EXPECT_EQ (db.records[4]->getString ("FilePath"), folder.child ("Take 1.wav").getFullPathName());
}

TEST (ChangeMetadataAction, RenameErrorsNameTheReason)
{
    TempFolder folder;
    ASSERT_TRUE (writeMonoWav (folder.child ("Sound.wav"), 480));
    // Exists under a .wav name but holds plain text, so it passes the check for a missing file and
    // has to fail on its content.
    folder.child ("Notes.wav").replaceWithText ("not audio");

    struct Case { const char* file; const char* newName; const char* error; };
    // An empty error means success. No case changes the folder: three are refused and the last
    // keeps its name, so Sound.wav is still there for the later cases and the final check.
    const Case cases[] = {
        { "Sound.wav", "", "new name is invalid" },
        { "Missing.wav", "Other.wav", "file not found error" },
        { "Notes.wav", "Other.wav", "invalid soundfile" },
        { "Sound.wav", "Sound.wav", "" },
    };

    for (auto& c : cases)
    {
        auto file = folder.child (c.file);
        EXPECT_EQ (renameRecordFile (file, c.newName), c.error) << c.file << " -> " << c.newName;
    }
    EXPECT_TRUE (folder.child ("Sound.wav").existsAsFile());
}

TEST (ChangeMetadataAction, FilterChannelLabelsKeepsKnownLabelsInTheirOwnOrder)
{
    struct Case { juce::StringArray names, expected; };
    // Labels match whole and without regard to case, and come back in capitals in a fixed order:
    // R, l, lfe, c gives L, R, C, LFE. "X", "Left" and the empty label match nothing and are
    // dropped.
    const Case cases[] = {
        { { "ls", "Rs", "X" }, { "LS", "RS" } },
        { { "R", "l", "lfe", "c" }, { "L", "R", "C", "LFE" } },
        { { "Left", "" }, {} },
    };
    for (auto& c : cases)
        EXPECT_EQ (filterChannelLabels (c.names), c.expected) << c.names.joinIntoString (",");
}
