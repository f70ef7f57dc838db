/*
 * Checks how the controller swaps the current library for a database filled from the spot list,
 * and how it finds records for single spot items. SpotListContent supplies a small tree, and the
 * fixture counts the controller's signals while keeping the order of the selected databases. A
 * test attaches the content first, opens a library if it needs one, and then toggles. While the
 * spot list shows, the library is stashed; the next toggle, or opening another database, brings it
 * back.
 */
#include "../ControllerTestSupport.h"

#include "foundation/values/QLCFArray.h"

#include <vector>

namespace
{
/** The main content with a spot list: folder A holding folder B holding one item, and one item
    at the top level. */
class SpotListContent : public qltest::TestContent
{
public:
    SpotListContent()
    {
        auto a = folder (root, "A");
        auto b = folder (a, "B");
        item (b, "deep", "/spots/deep.wav");
        item (root, "top", "/spots/top.wav");
    }

    juce::ValueTree getSpotListTree() override  { return root; }
    // Keeps null records too, so a test can see that an empty selection was passed on.
    void showArtworkOrLyrics (boost::shared_ptr<QLCFDictionary> record) override  { shown.push_back (record); }

    // A ValueTree is a handle to a shared node, so adding children to the returned folder changes
    // the tree under root.
    static juce::ValueTree folder (juce::ValueTree parent, const juce::String& title)
    {
        juce::ValueTree f ("f");
        f.setProperty ("title", title, nullptr);
        parent.appendChild (f, nullptr);
        return f;
    }

    static juce::ValueTree item (juce::ValueTree parent, const juce::String& id, const juce::String& source)
    {
        juce::ValueTree i ("i");
        i.setProperty ("title", id, nullptr);
        // An item needs this property to get a record: without it the item is skipped when the
        // spot list is filled.
        i.setProperty ("mduuid", "md-" + id, nullptr);
        i.setProperty ("sourcefile", source, nullptr);
        parent.appendChild (i, nullptr);
        return i;
    }

    juce::ValueTree root { "spotroot" };
    std::vector<boost::shared_ptr<QLCFDictionary>> shown;
};

struct SpotDatabase : public qltest::ControllerFixture
{
    SpotListContent spotContent;
    boost::shared_ptr<QLSQLiteController> library;
    std::vector<std::pair<QLDatabaseController*, int>> selected;
    int changes = 0, reloads = 0;
    boost::signals2::scoped_connection selectedConnection, changedConnection, reloadedConnection;

    // The controller goes before the content it points at.
    ~SpotDatabase() override
    {
        // The slots write to members of this fixture, so they are cut off before the controller is
        // deleted and can no longer signal into it.
        selectedConnection.disconnect();
        changedConnection.disconnect();
        reloadedConnection.disconnect();
        QLAppController::deleteInstance();
    }

    QLAppController& attachedToSpotList()
    {
        auto& c = controller();
        c.initialise();
        c.setContent (&spotContent);
        // Connected only after the controller has its content, so the setup above adds nothing to
        // the recorded signals.
        selectedConnection = c.databaseSelected.connect ([this] (QLDatabaseController* db, QLAppController::DatabaseType type)
                                                         { selected.push_back ({ db, (int) type }); });
        changedConnection = c.databaseChanged.connect ([this] { ++changes; });
        reloadedConnection = c.databaseReloaded.connect ([this] (QLDatabaseController*) { ++reloads; });
        return c;
    }

    // A failing ASSERT leaves only this helper, not the test that called it; it also requires the
    // helper to return void.
    void openLibrary (QLAppController& c)
    {
        library = boost::make_shared<QLSQLiteController>();
        ASSERT_TRUE (library->createDatabase ("Effects", "Music and FX", false).wasOk());
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("/sounds/lib.wav", "FilePath");
        ASSERT_GT (library->addRecord (record, true, 0, false), 0);
        // Lists the records, so that the library has a row at index 0 for recIDAtIndex() to find.
        library->whereAll();
        c.setCurrentDatabase (library);
    }

    // Gives one "name=folder path" entry for each record that can be read.
    juce::StringArray spotFolderPaths (QLAppController& c)
    {
        juce::StringArray paths;
        auto spot = c.getSpotDatabase();
        for (int i = 0; i < spot->recordCount(); ++i)
            if (auto record = spot->getMetadataForRecID (spot->recIDAtIndex (i), false, false))
                paths.add (record->getString ("Filename") + "=" + record->getString ("SpottingFolderPath"));
        // Sorted, so the comparisons do not depend on the order in which the database lists its
        // rows.
        paths.sort (false);
        return paths;
    }
};

TEST_F (SpotDatabase, TogglingShowsTheRefilledSpotListAndTogglingBackRestoresTheLibrary)
{
    auto& c = attachedToSpotList();
    openLibrary (c);
    auto perms = QLUserPerms::getInstance();
    // Starts out restricted, so the check after the toggle shows that showing the spot list lifts
    // the restriction.
    perms->restricted = true;
    // Drops what opening the library announced, so the first entry comes from the toggle. The
    // change count is taken as a baseline for the same reason.
    selected.clear();
    const int changesBefore = changes;

    c.toggleSpotDatabase();
    EXPECT_TRUE (c.isSpotDatabaseActive());
    EXPECT_EQ (c.getStashedDatabase(), library);
    EXPECT_EQ (c.getDatabaseType(), QLAppController::SQLiteDatabase);
    EXPECT_FALSE (perms->restricted);
    EXPECT_EQ (changes, changesBefore + 1);
    EXPECT_EQ (reloads, 1);
    ASSERT_FALSE (selected.empty());
    // More than one announcement may come, so the first and the last are checked: both must name
    // the spot database.
    EXPECT_EQ (selected.front().first, c.getSpotDatabase().get());
    EXPECT_EQ (selected.front().second, 3);
    EXPECT_EQ (selected.back().first, c.getSpotDatabase().get());
    // The item in B, which lies in A, gets "/A/B"; the item at the top level gets an empty path.
    EXPECT_EQ (spotFolderPaths (c), juce::StringArray ({ "deep.wav=/A/B", "top.wav=" }));
    EXPECT_TRUE (spotContent.filterClears.contains (true));

    c.toggleSpotDatabase();
    EXPECT_EQ (c.getDatabaseController(), library);
    EXPECT_EQ (c.getStashedDatabase(), nullptr);
    EXPECT_EQ (changes, changesBefore + 2);
    EXPECT_EQ (selected.back().first, library.get());

    // The list grew meanwhile: the next showing holds it as it is now, not twice.
    SpotListContent::item (spotContent.root, "late", "/spots/late.wav");
    c.toggleSpotDatabase();
    // Each showing fills the database afresh: three entries, where adding to the two from before
    // would give five.
    EXPECT_EQ (spotFolderPaths (c), juce::StringArray ({ "deep.wav=/A/B", "late.wav=", "top.wav=" }));
    EXPECT_EQ (reloads, 2);
}

TEST_F (SpotDatabase, OpeningADatabaseWhileTheSpotListShowsBringsTheStashedLibraryBackFirst)
{
    {
        // The inner block destroys this controller before the application's own controller opens
        // the same database by name.
        QLSQLiteController other;
        ASSERT_TRUE (other.createDatabase ("Other", "Music and FX", false).wasOk());
    }
    auto& c = attachedToSpotList();
    openLibrary (c);
    c.toggleSpotDatabase();
    selected.clear();

    ASSERT_TRUE (c.openDatabase ("Other", QLAppController::SQLiteDatabase));
    // Three announcements are the minimum: the library restored, null for the close, then the
    // database just opened.
    ASSERT_GE (selected.size(), 3u);
    EXPECT_EQ (selected[0].first, library.get());   // restored, then closed, then Other
    EXPECT_EQ (selected[1].first, nullptr);
    EXPECT_EQ (c.getStashedDatabase(), nullptr);
    EXPECT_EQ (c.getDatabaseController()->getDatabaseName(), "Other");
}

TEST_F (SpotDatabase, WithoutALibraryNothingIsStashedAndTheSpotListStaysThroughToggles)
{
    auto& c = attachedToSpotList();
    for (int i = 0; i < 3; ++i)
    {
        c.toggleSpotDatabase();
        EXPECT_TRUE (c.isSpotDatabaseActive()) << i;
        EXPECT_EQ (c.getStashedDatabase(), nullptr) << i;
    }
    // Still two records after three toggles, so the repeated filling does not pile up copies.
    EXPECT_EQ (spotFolderPaths (c).size(), 2);
}

TEST_F (SpotDatabase, AnItemWithoutARecordIsSkippedWithAnAssertion)
{
    auto& c = attachedToSpotList();
    // The returned handle shares its node with the tree, so removing the property here affects the
    // item already in the list.
    SpotListContent::item (spotContent.root, "broken", "/spots/broken.wav").removeProperty ("mduuid", nullptr);
    qltest::LogCapture log;
    c.toggleSpotDatabase();
    EXPECT_EQ (spotFolderPaths (c).size(), 2);
    EXPECT_GE (qltest::countAssertions (log), 1);
}

TEST_F (SpotDatabase, AnItemsRecordIsTheLibrarysByUmidElseItsFilesElseNone)
{
    auto& c = attachedToSpotList();
    openLibrary (c);
    // The record was added with only a path, so this value was supplied by the library.
    const auto umid = library->getMetadataForRecID (library->recIDAtIndex (0), false, false)->getString ("_UMID");
    ASSERT_TRUE (umid.isNotEmpty());

    qltest::TempFolder files;
    const auto wav = files.child ("here.wav");
    {
        juce::WavAudioFormat format;
        // The writer takes over the stream. The enclosing block destroys the writer, which
        // completes the WAV header and closes the file before anything reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 480);
        buffer.clear();
        // 480 frames at 48000 Hz are 10 ms of silence, enough for a readable file.
        writer->writeFromAudioSampleBuffer (buffer, 0, 480);
    }

    // A null expectation means no record, "file" means that some record must be found, and other
    // text is the exact "FilePath" wanted.
    struct Case { juce::String umid, source; const char* expected; };
    const Case cases[] = {
        { umid, "/gone/lib.wav", "/sounds/lib.wav" },         // the library's record, file or not
        { {}, wav.getFullPathName(), nullptr },                // no umid: nothing, even with a file
        { "unknown", wav.getFullPathName(), "file" },          // not in the library: the file's own
        { "unknown", "/gone/else.wav", nullptr },
    };

    for (const auto& test : cases)
    {
        juce::ValueTree node ("i");
        node.setProperty ("umid", test.umid, nullptr);
        node.setProperty ("sourcefile", test.source, nullptr);
        auto found = c.metadataForSpotItem (node);

        if (test.expected == nullptr)
            EXPECT_EQ (found, nullptr) << test.umid << " " << test.source;
        else if (juce::String (test.expected) == "file")
            ASSERT_NE (found, nullptr) << test.source;
        else
            ASSERT_TRUE (found != nullptr && found->getString ("FilePath") == test.expected) << test.umid;
    }

    c.closeDatabase();
    // This umid was found while the library was open. The node names no source file, so nothing is
    // left to fall back on once the library is closed.
    juce::ValueTree node ("i");
    node.setProperty ("umid", umid, nullptr);
    EXPECT_EQ (c.metadataForSpotItem (node), nullptr);
}

TEST_F (SpotDatabase, TheSpottingSelectionShowsItsFirstRecordsArtwork)
{
    auto& c = attachedToSpotList();
    auto records = boost::make_shared<QLCFArray>();
    QLCFDictionary first;
    first.setString ("one", "Filename");
    records->append (first);
    c.showSpotSelectionArtwork (records);
    // An empty selection still reaches the content, with a null record, instead of leaving the
    // earlier artwork in place.
    c.showSpotSelectionArtwork (boost::make_shared<QLCFArray>());

    ASSERT_EQ (spotContent.shown.size(), 2u);
    ASSERT_NE (spotContent.shown[0], nullptr);
    EXPECT_EQ (spotContent.shown[0]->getString ("Filename"), "one");
    EXPECT_EQ (spotContent.shown[1], nullptr);
}
}
