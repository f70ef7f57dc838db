/*
 * Feeds result lists and library changes to the app controller and checks what it pushes to the
 * content: the status text, the selected row, the filter browser's columns and the side panel's
 * tab. StatusContent stands in for the window and records the latest values with call counts,
 * while FacetLibrary names its facets without a database behind it. A test first writes a real
 * library if it needs one, then calls withContent() and acts through the controller. The browser's
 * fields live in two children of the display preferences: a working list, and a list stored per
 * library under its UUID.
 */
#include "../ControllerTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"

namespace
{
/** The content with its status label, pre-filter items and filter browser. */
class StatusContent : public qltest::TestContent
{
public:
    // As the real content does, the table takes the model's new row count.
    void refreshResults() override  { ++refreshes; table.updateContent(); }
    void setResultStatusText (const juce::String& text) override  { status = text; }
    // The counter lets a test tell no update at all from a second update that carries the same
    // facets.
    void setFilterBrowserData (boost::shared_ptr<QLSQLite> data, const juce::StringArray& facets) override
    {
        browseData = data;
        browserFacets = facets;
        ++browserUpdates;
    }

    juce::String getShownBrowserTab() override  { return shownTab; }
    // A null list is recorded as an empty one, so tests compare contents without a null check. The
    // closing flag is not recorded.
    void showSubSearchList (std::shared_ptr<juce::StringArray> fields, const juce::String& field,
                            boost::shared_ptr<juce::StringArray> values, juce::juce_wchar separator, bool) override
    {
        subSearchFields = fields != nullptr ? *fields : juce::StringArray();
        subSearchField = field;
        subSearchValues = values != nullptr ? *values : juce::StringArray();
        subSearchSeparator = separator;
        ++subSearchUpdates;
    }
    // Answers from the keys last handed to showArtworkKeys, so a null list and an empty one both
    // count as no artwork.
    bool hasArtworkKeys() override  { return artworkKeys != nullptr && ! artworkKeys->isEmpty(); }
    void showArtworkKeys (boost::shared_ptr<juce::StringArray> keys) override  { artworkKeys = keys; ++artworkUpdates; }

    juce::String shownTab, subSearchField;
    juce::StringArray subSearchFields, subSearchValues;
    juce::juce_wchar subSearchSeparator = 0;
    boost::shared_ptr<juce::StringArray> artworkKeys;
    int subSearchUpdates = 0, artworkUpdates = 0;
    juce::StringArray browserFacets;
    juce::String status;
    boost::shared_ptr<QLSQLite> browseData;
    int browserUpdates = 0;
};

/** A library whose facet fields the test names (no file behind it). */
class FacetLibrary : public QLSQLiteController
{
public:
    // Hands out a fresh copy each time, so a change to the returned list leaves the test's facets
    // as they were.
    SharedStrings getFacetTableNames() override  { return boost::make_shared<juce::StringArray> (facets); }
    // The requested columns are the result the tests look at. The null database it returns ends up
    // in browseData, and the facet names still reach the content beside it.
    SharedDatabase buildBrowseTable (bool, const juce::StringArray& fields) override
    {
        builtFor = fields;
        return {};
    }
    juce::String getDatabaseUUID() override  { return uuid; }

    juce::StringArray facets, builtFor;
    juce::String uuid = "uuid-facets";
};

// Holds the stub content and the helpers that set up libraries and stored fields. Members are
// built in the order they are declared, so the presenter exists before the scope is given it and
// outlasts that scope on the way out.
struct ResultStatus : public qltest::ControllerFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    StatusContent statusContent;

    // The controller is given the address of the fixture's own content, so that content has to
    // stay alive until the controller is deleted. Tests that need a database on disk make it
    // before this call.
    QLAppController& withContent()
    {
        auto& c = controller();
        c.initialise();
        c.setContent (&statusContent);
        return c;
    }

    // A ValueTree is a handle to shared data, so a change made through the returned copy is a
    // change to the application's own preferences.
    juce::ValueTree display()  { return app->displayPrefs; }

    ~ResultStatus() override
    {
        // The controller points at this fixture's content: it goes first.
        QLAppController::deleteInstance();
        // Removing a child that does not exist does nothing, so tests that never stored any fields
        // can pass through here as well.
        display().removeChild (display().getChildWithName ("filterBrowserPrefs"), nullptr);
        display().removeChild (display().getChildWithName ("filterBrowserFields"), nullptr);
    }

    // Creates a database and fills it with numbered records: "Lab" and 3 give Lab0.wav to Lab2.wav
    // under /sounds. The library object is local, so it is gone before the test opens the database
    // by name. A failed ASSERT leaves only this helper; the calling test carries on.
    void makeLibrary (const juce::String& name, int records)
    {
        QLSQLiteController library;
        ASSERT_TRUE (library.createDatabase (name, "Music and FX", false).wasOk());
        for (int i = 0; i < records; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/" + name + juce::String (i) + ".wav", "FilePath");
            record->setString (name + juce::String (i) + ".wav", "Filename");
            ASSERT_GT (library.addRecord (record, true, 0, false), 0);
        }
    }

    // Replaces the working list: { "C", "A" } becomes filter0 = C and filter1 = A. An empty list
    // still gives a valid tree without properties, which is a different case from having no tree.
    // The returned handle shares its data with the preferences, so a test sees the controller's
    // later edits through it.
    juce::ValueTree workingFields (std::initializer_list<const char*> names)
    {
        // The old list goes first, because a lookup by name returns the first match and would keep
        // finding the stale one.
        display().removeChild (display().getChildWithName ("filterBrowserFields"), nullptr);
        juce::ValueTree working ("filterBrowserFields");
        int i = 0;
        for (auto* name : names)
            working.setProperty ("filter" + juce::String (i++), name, nullptr);
        display().appendChild (working, nullptr);
        return working;
    }

    static std::shared_ptr<juce::StringArray> listOfNames (juce::StringArray names)
    {
        return std::make_shared<juce::StringArray> (std::move (names));
    }
};

TEST_F (ResultStatus, TheStatusCountsTheResultsAndNamesThePreFilters)
{
    makeLibrary ("Lab", 3);
    auto& c = withContent();
    ASSERT_TRUE (c.openDatabase ("Lab", QLAppController::SQLiteDatabase));
    // The announcement shows the empty list at once; the opening's list follows on the loop.
    ASSERT_TRUE (qltest::waitUntil ([&] { return statusContent.status == "Found:3 in"; }));
    EXPECT_EQ (statusContent.status, "Found:3 in");
    EXPECT_EQ (c.getResultStatusText(), "Found:3 in");

    statusContent.setPreFilters ({ "Category", "Library" });
    // The pre-filter names enter the text when the results are next announced, so the test
    // announces them itself.
    c.onResultsChanged (false);
    EXPECT_EQ (statusContent.status, "Found:3 in Pre-filtered by Category,Library");
}

TEST_F (ResultStatus, TheOpeningsFirstListSelectsNoRowAndLaterListsSelectTheFirst)
{
    makeLibrary ("Lab", 3);
    auto& c = withContent();
    ASSERT_TRUE (c.openDatabase ("Lab", QLAppController::SQLiteDatabase));
    // The announcement shows the empty list at once; the opening's list follows on the loop.
    ASSERT_TRUE (qltest::waitUntil ([&] { return statusContent.status == "Found:3 in"; }));
    // Checked only once the three rows have arrived. An empty list has no selected row in any
    // case, so an earlier check would prove nothing.
    EXPECT_EQ (statusContent.table.getNumSelectedRows(), 0);

    c.onResultsChanged (false);
    EXPECT_EQ (statusContent.table.getSelectedRow(), 0);
    EXPECT_EQ (c.getResultsListModel()->pendingRow, -1);
}

TEST_F (ResultStatus, AnEmptyListSaysFoundZeroAndClearsTheSound)
{
    auto& c = withContent();
    c.setCurrentDatabase (listOf ({}));
    playerAttributes sound;
    // The 7 is only a marker. The test asks that it is gone afterwards, not what takes its place.
    sound.currentRecID = 7;
    c.setPlayerAttributes (sound);

    c.onResultsChanged (true);
    EXPECT_EQ (statusContent.status, "Found:0 in");
    EXPECT_NE (c.getPlayerAttributes().currentRecID, 7);
}

TEST_F (ResultStatus, TheBrowserTakesTheStoredFieldsThenFillsFromTheEndOfTheFacetList)
{
    auto& c = withContent();
    statusContent.filterBrowser = true;
    auto library = boost::make_shared<FacetLibrary>();
    library->facets = { "A", "B", "C", "D", "E" };
    c.setCurrentDatabase (library);

    // Three columns are wanted. Stored names that match a facet come first, in stored order, then
    // unused facets from the end of the list: C and A are kept and E fills the third place. With
    // E, E, c only the first E counts, so D and C follow it.
    struct Case { std::initializer_list<const char*> stored; const char* columns; };
    const Case cases[] = {
        { { "C", "A" }, "C,A,E" },
        { { "E", "E", "c" }, "E,D,C" },   // repeated and wrongly cased names are skipped
        { {}, "E,D,C" },
        { { "X", "B" }, "B,E,D" },        // a name the library lacks is passed over
    };

    for (auto& test : cases)
    {
        // Each case gets a new working list, so no field is left over from the case before.
        workingFields (test.stored);
        c.refreshFilterBrowser();
        EXPECT_EQ (library->builtFor.joinIntoString (","), test.columns);
        EXPECT_EQ (statusContent.browserFacets.joinIntoString (","), "A,B,C,D,E");
    }

    // Without the working tree the browser is left alone.
    display().removeChild (display().getChildWithName ("filterBrowserFields"), nullptr);
    // The facets would look the same after another update, so the count is what shows that none
    // came.
    const auto updates = statusContent.browserUpdates;
    c.refreshFilterBrowser();
    EXPECT_EQ (statusContent.browserUpdates, updates);
}

TEST_F (ResultStatus, PickedFieldsKeepTheirIndicesAndAreStoredForTheLibrary)
{
    auto& c = withContent();
    statusContent.filterBrowser = true;
    auto library = boost::make_shared<FacetLibrary>();
    library->facets = { "A", "B", "C", "D" };
    c.setCurrentDatabase (library);
    // Starts with A in filter0, so the test can see that a picked name the library lacks clears
    // its slot instead of leaving the old field there.
    auto working = workingFields ({ "A" });

    c.setFilterBrowserFields (listOfNames ({ "X", "B" }));
    EXPECT_FALSE (working.hasProperty ("filter0"));
    EXPECT_EQ (working["filter1"].toString(), "B");
    // The rebuild reads up to the property count (1), finds no filter0 and fills from the end.
    EXPECT_EQ (library->builtFor.joinIntoString (","), "D,C,B");

    // The library's entry is a child whose type is the UUID itself. It keeps X although the
    // working list dropped it.
    const auto entry = display().getChildWithName ("filterBrowserPrefs").getChildWithName ("uuid-facets");
    ASSERT_TRUE (entry.isValid());
    EXPECT_EQ (entry["filter0"].toString(), "X");   // stored as picked
    EXPECT_EQ (entry["filter1"].toString(), "B");
}

TEST_F (ResultStatus, StoringKeepsTheTailOfALongerListAndAtMost51Libraries)
{
    auto& c = withContent();
    c.storeFilterBrowserFields ("first", listOfNames ({ "A", "B", "C", "D" }));
    // Storing overwrites index by index and leaves the rest: E and F replace A and B, while C and
    // D stay in filter2 and filter3.
    c.storeFilterBrowserFields ("first", listOfNames ({ "E", "F" }));
    auto stored = display().getChildWithName ("filterBrowserPrefs");
    auto first = stored.getChildWithName ("first");
    EXPECT_EQ (first["filter0"].toString(), "E");
    EXPECT_EQ (first["filter2"].toString(), "C");
    EXPECT_EQ (first["filter3"].toString(), "D");

    // With "first" already there, fifty more make exactly 51, so nothing is dropped yet.
    for (int i = 1; i <= 50; ++i)
        c.storeFilterBrowserFields ("db" + juce::String (i), listOfNames ({ "A" }));
    EXPECT_EQ (stored.getNumChildren(), 51);
    EXPECT_TRUE (stored.getChildWithName ("first").isValid());

    // The newcomer goes to the front and the library stored longest ago falls out, which is
    // "first".
    c.storeFilterBrowserFields ("db51", listOfNames ({ "A" }));
    EXPECT_EQ (stored.getNumChildren(), 51);
    EXPECT_FALSE (stored.getChildWithName ("first").isValid());
    EXPECT_EQ (stored.getChild (0).getType().toString(), "db51");

    // Storing again moves a library to the front.
    c.storeFilterBrowserFields ("db3", listOfNames ({ "B" }));
    EXPECT_EQ (stored.getChild (0).getType().toString(), "db3");
}

TEST_F (ResultStatus, ALibraryChangeRestoresItsStoredFieldsIntoTheWorkingList)
{
    auto& c = withContent();
    auto library = boost::make_shared<FacetLibrary>();
    c.storeFilterBrowserFields (library->uuid, listOfNames ({ "C", "A" }));
    // Three fields against the two stored ones: the restore has to remove filter2 as well as
    // overwrite the others, or the count below would be 3. The handle is taken beforehand, so it
    // also shows that the existing tree is edited and not replaced.
    auto working = workingFields ({ "Z", "Y", "X" });

    c.setCurrentDatabase (library);
    c.restoreFilterBrowserFields();
    EXPECT_EQ (working.getNumProperties(), 2);
    EXPECT_EQ (working["filter0"].toString(), "C");
    EXPECT_EQ (working["filter1"].toString(), "A");
}

// The content names the tab that shows, and the controller refreshes just that one. The counters
// start at zero and no tab is named while the library opens, so each expected count belongs to the
// calls made here.
TEST_F (ResultStatus, AResultChangeRefreshesTheBrowserTabThatIsShowing)
{
    makeLibrary ("Lab", 3);
    auto& c = withContent();
    ASSERT_TRUE (c.openDatabase ("Lab", QLAppController::SQLiteDatabase));
    ASSERT_TRUE (qltest::waitUntil ([&] { return statusContent.status.isNotEmpty(); }));

    // The metadata tab refreshes nothing.
    statusContent.shownTab = "Metadata";
    c.onResultsChanged (false);
    EXPECT_EQ (statusContent.subSearchUpdates, 0);
    EXPECT_EQ (statusContent.artworkUpdates, 0);

    // A stored field that is no text column summarises "Category"; "Pathname" is a folder tree.
    statusContent.shownTab = "Summary";
    app->v5Prefs.setProperty ("subSearchField", "NoSuchField", nullptr);
    c.onResultsChanged (false);
    EXPECT_EQ (statusContent.subSearchUpdates, 1);
    EXPECT_EQ (statusContent.subSearchField, "Category");
    EXPECT_EQ (statusContent.subSearchSeparator, 0);
    app->v5Prefs.setProperty ("subSearchField", "Pathname", nullptr);
    // Refreshes the tab directly, without a new result list, and reads the changed preference.
    c.refreshSidePanel();
    EXPECT_EQ (statusContent.subSearchField, "Pathname");
    // The separator splits each path into its folder levels; the plain field above came with 0
    // instead.
    EXPECT_EQ (statusContent.subSearchSeparator, (juce::juce_wchar) '/');

    // The artwork tab asks for the library's artwork. (A change of "filterArtwork" refreshes
    // the tab that shows by itself, so it is made before the tab shows.)
    app->v5Prefs.setProperty ("filterArtwork", false, nullptr);
    statusContent.shownTab = "Artwork";
    c.onResultsChanged (false);
    EXPECT_EQ (statusContent.artworkUpdates, 1);
    app->v5Prefs.removeProperty ("subSearchField", nullptr);
}
} // namespace
