/*
 * Checks the list of saved searches in memory and in savedsearches.xml. A change to the list is
 * followed by a posted save; save() writes at once, and the destructor writes what is still
 * pending. The tests therefore often close a store, or save it, and open a second one on the same
 * folder to see what reached the disk. Injected system-call failures show what becomes of the
 * file, the alerts and the unsaved searches when a write fails.
 */
#include "SearchTestSupport.h"

#include "QLFaultInjection.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "search/documents/QLSavedSearches.h"

#include <cerrno>

using searchtest::list;

namespace
{
// Keeps the tree's order, so comparing the result checks positions as well as names.
juce::StringArray savedSearchNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (const auto& search : tree)
        names.add (search.getProperty ("source").toString());
    return names;
}
}

TEST (QLSavedSearches, ANewNameGoesToTheTopAndAnOldOneKeepsItsPlace)
{
    QLSavedSearches store;
    store.addSearch ("doors", list ({ R"({"term":"door"})" }));
    store.addSearch ("rain", list ({ R"({"term":"rain"})" }));
    EXPECT_EQ (savedSearchNames (store.getSearchesTree()), juce::StringArray ("rain", "doors"));

    store.addSearch ("doors", list ({ R"({"term":"slam"})" }));
    EXPECT_EQ (savedSearchNames (store.getSearchesTree()), juce::StringArray ("rain", "doors"));
    // The query is kept as JSON text in the store's own spacing: {"term":"slam"} comes back with a
    // blank after the colon.
    EXPECT_EQ (store.getSearchesTree().getChild (1)["data"].toString(), R"([{"term": "slam"}])");
    // Names are matched with their case, so "Doors" is not found.
    EXPECT_EQ (store.indexOfSearch ("doors"), 1);
    EXPECT_EQ (store.indexOfSearch ("Doors"), -1);

    // Both steps of the replacement are one undoable action.
    store.getUndoManager().undo();
    EXPECT_EQ (store.getSearchesTree().getChild (1)["data"].toString(), R"([{"term": "door"}])");
}

TEST (QLSavedSearches, SavesGoThroughATemporaryFileInShownOrder)
{
    qltest::TempFolder folder;
    {
        QLSavedSearches store (folder.get());
        store.addSearch ("doors", list ({ R"({"term":"door"})" }));
        // The characters & and < are special in XML, and the value is also inside JSON text, so
        // this entry tests both layers of quoting.
        store.addSearch ("rain & wind", list ({ R"({"facet":"Category","value":"<AMB>"})" }));
        // addSearch does not write the file itself; the save follows later, so the test waits for
        // the file to appear.
        ASSERT_TRUE (qltest::waitUntil ([&] { return folder.child ("savedsearches.xml").exists(); }));
    }
    EXPECT_FALSE (folder.child ("savedsearches_tmp.xml").exists());

    auto xml = juce::parseXML (folder.child ("savedsearches.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("searches"));
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("source"), "rain & wind");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("source"), "doors");
    EXPECT_TRUE (folder.child ("savedsearches.xml").loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    QLSavedSearches reloaded (folder.get());
    EXPECT_EQ (savedSearchNames (reloaded.getSearchesTree()), juce::StringArray ("rain & wind", "doors"));
    // Unwraps the XML attribute first and then the JSON text within it; the brackets must survive
    // both.
    EXPECT_EQ (juce::JSON::parse (reloaded.getSearchesTree().getChild (0)["data"].toString())[0]["value"].toString(), "<AMB>");
}

TEST (QLSavedSearches, AChangeRightBeforeQuittingIsStillWritten)
{
    qltest::TempFolder folder;
    {
        QLSavedSearches store (folder.get());
        store.addSearch ("doors", list ({ R"({"term":"door"})" }));
    }   // no message loop ran: the pending save happens at destruction
    QLSavedSearches reloaded (folder.get());
    EXPECT_EQ (savedSearchNames (reloaded.getSearchesTree()), juce::StringArray ("doors"));
}

TEST (QLSavedSearches, AnUnreadableFileGivesAnEmptyListThatTheNextSaveReplaces)
{
    // Not XML, well-formed XML with the wrong root element, and an empty file.
    for (const char* text : { "not xml at all", "<other><search source=\"x\"/></other>", "" })
    {
        qltest::TempFolder folder;
        folder.child ("savedsearches.xml").replaceWithText (text);
        QLSavedSearches store (folder.get());
        EXPECT_EQ (store.getSearchesTree().getNumChildren(), 0) << text;
        EXPECT_TRUE (store.getSearchesTree().hasType ("searches"));

        store.addSearch ("doors", list ({ R"({"term":"door"})" }));
        // Saves directly, so no message needs to be delivered first.
        EXPECT_TRUE (store.save());
        EXPECT_EQ (savedSearchNames (QLSavedSearches (folder.get()).getSearchesTree()), juce::StringArray ("doors"));
    }
}

// The box says the program tries again at the next change; with none before the quit the search
// was lost although room had come back meanwhile.
TEST (QLSavedSearches, ASearchWhoseSaveFailedIsWrittenWhenTheStoreGoes)
{
    qltest::TempFolder folder;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter presenter (alerts);
    {
        QLSavedSearches store (folder.get());
        // Declared after the store and so destroyed before it: writing works again by the time the
        // store's destructor makes its last attempt.
        const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, folder.get().getFullPathName().toStdString(), 0, -1 });
        store.addSearch ("doors", list ({ R"({"term":"door"})" }));
        ASSERT_TRUE (qltest::deliverPostedMessages());   // the change's own save, which fails
        EXPECT_GT (qlfault::failures(), 0);
        EXPECT_FALSE (folder.child ("savedsearches.xml").exists());
    }
    // The one alert comes from the failed save; the successful write at destruction adds none.
    EXPECT_EQ (alerts.count(), 1);
    EXPECT_EQ (savedSearchNames (QLSavedSearches (folder.get()).getSearchesTree()), juce::StringArray ("doors"));
}

TEST (QLSavedSearches, ASaveOnAFullDiskKeepsThePreviousFileAndIsToldOnce)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("savedsearches.xml");
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<searches><search source=\"old\" data=\"[]\"/></searches>");
    const auto before = file.loadFileAsString();
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter presenter (alerts);
    QLSavedSearches store (folder.get());
    // The old entry must have been read, or the later saves would drop it from the list.
    ASSERT_EQ (store.getSearchesTree().getNumChildren(), 1);

    // The framework's write dropped the result of its buffered write: an empty file replaced the
    // list, and the save said it worked.
    for (const auto call : { qlfault::Call::write, qlfault::Call::fsync, qlfault::Call::rename })
    {
        // Armed for one pass of the loop, so a save fails in turn at writing, at flushing to disk
        // and at renaming. With any of them the old file must keep its exact text.
        const qlfault::Armed full ({ call, ENOSPC, folder.get().getFullPathName().toStdString(), 0, -1 });
        store.addSearch ("new " + juce::String (qlfault::nameOf (call)), list ({ R"({"term":"x"})" }));
        EXPECT_FALSE (store.save()) << qlfault::nameOf (call);
        EXPECT_GT (qlfault::failures(), 0) << qlfault::nameOf (call);
        EXPECT_EQ (file.loadFileAsString(), before) << qlfault::nameOf (call);
    }
    // The list itself is the one entry left, so the failed saves leave no temporary file behind.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    // Three saves failed in a row, but the user was told once.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Write Error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("saved searches")) << alerts.alerts()[0].text;

    // Room again: the next save writes every search, and a later failure is told anew.
    EXPECT_TRUE (store.save());
    // New names go to the top, so the last one added comes first and the entry from the old file
    // last. The searches whose saves failed were kept in memory.
    EXPECT_EQ (savedSearchNames (QLSavedSearches (folder.get()).getSearchesTree()),
               juce::StringArray ("new rename", "new fsync", "new write", "old"));
    const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, folder.get().getFullPathName().toStdString(), 0, -1 });
    EXPECT_FALSE (store.save());
    // The successful save in between ended the silence, so this failure raises the second alert.
    EXPECT_EQ (alerts.count(), 2);
}
