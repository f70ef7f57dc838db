/*
 * Runs the content against a real SQLite library and recording hooks, and checks the callbacks
 * that join its panels to the controller. ContentCallbacks owns the two database signals: a test
 * raises changed or replaced as the controller would, then calls a panel's callback and reads the
 * counters, the calls list or the library itself. Counts and folders are read in the background,
 * so those checks poll with waitUntil, while work posted to the message loop needs settle().
 * Further fixtures cover the stored panel states and the region commands of the overview.
 */
#include "ContentTestSupport.h"

#include "app/hooks/TrellisContentServiceHooks.h"
#include "app/window/TopToolbarComponent.h"
#include "network/folderselector/QLRDBSelector.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "controller/loadedsound/playerAttributes.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/mainstate/QLLua.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/saved/QLSavedSearchesComponent.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/browser/QLMetadataView.h"
#include "search/browser/QLPlaylistComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "search/overview/QLAdditionalOverview.h"
#include "search/summary/QLSummaryView.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/views/QLSpottingContent.h"
#include "transfer/conversion/QLFileConversion.h"
#include "transfer/views/QLTransferViewer.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/markers/QLMarkerDisplay.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/posters/QLPosterViewComponent.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

#include <boost/make_shared.hpp>
#include <boost/signals2/signal.hpp>

namespace
{
// Category and Library are facet fields of this template.
const char* const callbackTestTemplate = R"LUA(
databaseOptions = { templates = { ["Callback FX"] = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
    createField ("Category")
    createField ("Library")
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 64)
    createNormaledField ("Category", 64)
end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";

/** A number stored as a 32-bit float (the runtime may call the type float or Float32). */
bool callbackTestIsFloat32 (CFTypeRef value)
{
    // The type is checked before the CFNumber calls, which may be used on numbers alone, and null
    // is ruled out before CFGetTypeID. Four bytes tell a 32-bit float from a double, which has
    // eight.
    return value != nullptr && CFGetTypeID (value) == CFNumberGetTypeID() && CFNumberIsFloatType ((CFNumberRef) value)
           && CFNumberGetByteSize ((CFNumberRef) value) == 4;
}

juce::var callbackTestFilter (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The var takes a counted reference to the new object, which is freed along with the last var
    // that holds it.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}

/** The content over stand-in hooks with a real library: the database signals are the test's
    own, the selected records are whatever the test says, and the controller's calls are
    counted. */
class ContentCallbacks : public qltest::ContentFixture
{
public:
    ContentCallbacks()
    {
        auto& hooks = TrellisContentHooks::get();
        // The content's receiver is connected to the test's own signal and the connection is
        // returned to it. Calling changed (database, type) then stands for the controller's
        // announcement.
        hooks.connectDatabaseChanged = [this] (std::function<void (QLDatabaseController*, int)> receiver)
        {
            return changed.connect (receiver);
        };
        hooks.runSearch = [this] (const juce::var&, const juce::var&) { ++searches; };
        hooks.refreshSidePanel = [this] { ++sideRefreshes; };
        // The lambda returns a copy made at each call, so a test can alter sound between two calls
        // and the content sees the new values.
        hooks.currentSound = [this] { return sound; };

        auto& services = TrellisContentServiceHooks::get();
        // The service hooks are one shared object, so everything set earlier is dropped before
        // this fixture fills in its own.
        services = {};
        services.connectDatabaseReplaced = [this] (std::function<void (QLDatabaseController*)> receiver)
        {
            return replaced.connect (receiver);
        };
        // Null until a test sets it, which stands for no selection at all.
        services.selectedRecIDs = [this] { return selected; };
        services.monitorMatrix = [this] { return matrix; };
        services.pitchRatio = [] { return 0.5f; };
        // From here on the hooks add a word to one common list, which lets a test compare the
        // order of calls across different panels.
        services.reloadDatabase = [this] { calls.add ("reload"); };
        services.toggleSpotDatabase = [this] { calls.add ("swap"); };
        services.stopPlayback = [this] { calls.add ("stop"); };
        services.writeMarkers = [this] (juce::ValueTree markers) { calls.add ("markers " + markers.getType().toString()); };
        services.loadSamplerProps = [this] { calls.add ("props"); };
        services.loadSamplerPreset = [this] { calls.add ("preset"); };
        services.recallRack = [this] { calls.add ("rack"); };
        // Notes the item's umid and finds nothing, so the caller has to cope with a null record.
        services.recordForSpotItem = [this] (juce::ValueTree item)
        {
            calls.add ("lookup " + item["umid"].toString());
            return boost::shared_ptr<QLCFDictionary>();
        };
    }

    ~ContentCallbacks() override
    {
        // The content goes while the signals and hooks it uses still exist. The service hooks are
        // emptied after it, because their lambdas hold a pointer to this fixture.
        content = nullptr;
        TrellisContentServiceHooks::get() = {};
    }

    /** Four records: DOORS and RAIN in "Lib A", DOORS and WIND in "Lib B". */
    QLSQLiteController& makeLibrary()
    {
        // The template script runs first: createDatabase names "Callback FX", which the script
        // defines along with its fields.
        EXPECT_EQ (QLLua::getInstance()->runString (callbackTestTemplate), 0);
        library = boost::make_shared<QLSQLiteController>();
        EXPECT_TRUE (library->createDatabase ("Callbacks", "Callback FX", false).wasOk());
        const char* categories[] = { "DOORS", "RAIN", "DOORS", "WIND" };

        for (int i = 0; i < 4; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/take" + juce::String (i) + ".wav", "FilePath");
            record->setString ("take" + juce::String (i) + ".wav", "Filename");
            record->setString (categories[i], "Category");
            // Records 0 and 1 go to "Lib A", 2 and 3 to "Lib B". DOORS is therefore in both
            // libraries, while RAIN and WIND are in one each, and the facet tests count on this.
            record->setString (i < 2 ? "Lib A" : "Lib B", "Library");
            EXPECT_GT (library->addRecord (record, true, 0, false), 0);
        }

        library->whereAll();
        return *library;
    }

    // Usable only after make(), since it reaches through the content.
    AmalgamFilterHolder& row()  { return *content->getFilterHolder(); }

    // Counts the pills that carry a property, whatever its value. The filters are held in a local
    // so that the array outlives the loop over it.
    int pillsWith (const char* key)
    {
        int n = 0;
        const auto filters = row().getFilters();
        for (const auto& filter : *filters.getArray())
            n += filter.getDynamicObject()->hasProperty (key) ? 1 : 0;
        return n;
    }

    boost::signals2::signal<void (QLDatabaseController*, int)> changed;
    boost::signals2::signal<void (QLDatabaseController*)> replaced;
    boost::shared_ptr<QLSQLiteController> library;
    boost::shared_ptr<juce::BigInteger> selected;
    playerAttributes sound;
    juce::String matrix;
    juce::StringArray calls;
    int searches = 0, sideRefreshes = 0;
};

//==============================================================================
TEST_F (ContentCallbacks, ASecondDurationFilterReplacesTheFirstAndTheOtherPillsKeepTheirOrder)
{
    auto& content = make();
    // Adding with false starts no search, so the count checked below comes from the two duration
    // callbacks alone.
    row().addFilter (callbackTestFilter ({ { "term", "door" } }), false);
    row().addFilter (callbackTestFilter ({ { "facet", "Category" }, { "value", "RAIN" } }), false);
    // A var only refers to its array, so a clone is needed to keep the pills as they are now.
    const auto before = row().getFilters().clone();

    content.getRDBFilterHolder()->timeSearchDone (callbackTestFilter ({ { "dur", "0-5" } }));
    content.getRDBFilterHolder()->timeSearchDone (callbackTestFilter ({ { "dur", "5-10" } }));

    // One search per duration taken, one duration pill, the newest one, before the others.
    EXPECT_EQ (searches, 2);
    EXPECT_EQ (pillsWith ("dur"), 1);
    const auto filters = row().getFilters();
    ASSERT_EQ (filters.size(), 3);
    EXPECT_EQ (filters[0]["dur"].toString(), "5-10");
    EXPECT_EQ (juce::JSON::toString (filters[1]), juce::JSON::toString (before[0]));
    EXPECT_EQ (juce::JSON::toString (filters[2]), juce::JSON::toString (before[1]));
}

TEST_F (ContentCallbacks, ASummaryClickAddsItsFacetBesideTheOtherPillsWhichStopBeingSideFilters)
{
    auto& content = make();
    // This pill starts as a side filter, so that the test can see the flag being turned off by the
    // summary click.
    row().addFilter (callbackTestFilter ({ { "facet", "Library" }, { "value", "Lib A" }, { "sidefilter", true } }), false);

    content.getSummaryView()->valueChosen ("Category", "DOORS");

    const auto filters = row().getFilters();
    ASSERT_EQ (filters.size(), 2);
    // The text is compared as a whole, so the order of the properties counts too. The new pill
    // stands first and the older one moves to the second place.
    EXPECT_EQ (juce::JSON::toString (filters[0], true),
               R"({"facet": "Category", "value": "DOORS", "sidefilter": false, "summary": true})");
    EXPECT_EQ (filters[1]["value"].toString(), "Lib A");
    EXPECT_FALSE ((bool) filters[1]["sidefilter"]);
    EXPECT_EQ (searches, 1);
}

TEST_F (ContentCallbacks, ASavedSearchReplacesThePillsOnlyWhenItHoldsData)
{
    // The three outcomes differ: readable data replaces the one pill with two and searches once; a
    // search without data changes nothing; text that can't be parsed empties the row and still
    // searches.
    struct Case { const char* name; juce::var data; int pills; int searchesAfter; };
    const Case cases[] = {
        { "data",     R"([{"facet": "Category", "value": "WIND"}, {"term": "gust"}])", 2, 1 },
        { "no data",  juce::var(),                                                      1, 0 },
        { "bad JSON", "{not json",                                                       0, 1 },
    };

    for (const auto& c : cases)
    {
        auto& content = make();
        row().addFilter (callbackTestFilter ({ { "term", "door" } }), false);
        // The count is set back for each case, since the fixture and its counter last through all
        // three.
        searches = 0;

        juce::ValueTree search ("search", { { "name", c.name } });
        if (! c.data.isVoid())
            search.setProperty ("data", c.data, nullptr);

        // The panels are found by their tab position. A change in the order of the tabs makes the
        // cast give null and the test stop here.
        auto* panel = dynamic_cast<QLSavedSearchesComponent*> (content.getLeftTabs()->getTabContentComponent (1));
        ASSERT_NE (panel, nullptr);
        panel->getModel().rowClicked (search);

        EXPECT_EQ (row().getFilters().size(), c.pills) << c.name;
        EXPECT_EQ (searches, c.searchesAfter) << c.name;
        if (c.pills == 2)
            EXPECT_EQ (row().getFilters()[0]["value"].toString(), "WIND");
    }
}

TEST_F (ContentCallbacks, TheSummaryValuesOfAFieldLeaveOutThatFieldsOwnFacet)
{
    auto& content = make();
    changed (&makeLibrary(), 3);

    // If the Category pill limited its own field, only DOORS would be offered. It is left out, so
    // all three categories come back, while Library is limited by it and still finds DOORS in both
    // libraries.
    row().addFilter (callbackTestFilter ({ { "facet", "Category" }, { "value", "DOORS" } }), false);
    const auto categories = content.summaryValuesFor ("Category");
    const auto libraries = content.summaryValuesFor ("Library");
    ASSERT_NE (categories, nullptr);
    ASSERT_NE (libraries, nullptr);
    EXPECT_EQ (*categories, juce::StringArray ({ "DOORS", "RAIN", "WIND" }));
    EXPECT_EQ (*libraries, juce::StringArray ({ "Lib A", "Lib B" }));

    row().addFilter (callbackTestFilter ({ { "facet", "Library" }, { "value", "Lib A" } }), false);
    // Now the Library pill counts for Category: "Lib A" holds only DOORS and RAIN, so WIND drops
    // out, and the Category pill is still ignored.
    EXPECT_EQ (*content.summaryValuesFor ("Category"), juce::StringArray ({ "DOORS", "RAIN" }));
    // The pill row's own request is left as it was.
    EXPECT_EQ (row().getSearchRequest()["facets"].size(), 2);

    changed (nullptr, 0);
    // Without a database the answer is null and not an empty list.
    EXPECT_EQ (content.summaryValuesFor ("Category"), nullptr);

    // Another field chosen for the summary is kept and the summary rebuilt.
    int summaryRefreshes = 0;
    // Set after the content was made and still reached, so the content looks this hook up when it
    // needs it and not when it is built.
    TrellisContentServiceHooks::get().refreshSummary = [&summaryRefreshes] { ++summaryRefreshes; };
    content.getSummaryView()->fieldChosen ("Library");
    EXPECT_EQ (app().v5Prefs["subSearchField"].toString(), "Library");
    EXPECT_EQ (summaryRefreshes, 1);
}

TEST_F (ContentCallbacks, TheDatabaseSignalsHandTheDatabasesFactsToThePanels)
{
    auto& content = make();
    auto& database = makeLibrary();
    auto* playlists = dynamic_cast<QLPlaylistComponent*> (content.getLeftTabs()->getTabContentComponent (2));
    ASSERT_NE (playlists, nullptr);
    // Gives the content some artwork keys, so that the check below shows the announcement dropping
    // them.
    content.showArtworkKeys (boost::make_shared<juce::StringArray> (juce::StringArray { "a", "b" }));
    // Puts all the records into one folder, which the toolbar's folder selector must then offer. A
    // result of 0 means that SQLite accepted the statement.
    ASSERT_EQ (database.getDatabase()->execute ("UPDATE Vorlanmetadata SET Pathname = '/sounds'"), 0);

    struct Case { QLDatabaseController* database; int type; int count; bool shown; };
    // The null database comes between real ones, so the panels are seen filling, emptying and
    // filling again.
    const Case cases[] = { { &database, 3, 4, true }, { &database, 2, 4, true }, { nullptr, 0, 0, false }, { &database, 3, 4, true } };

    for (const auto& c : cases)
    {
        sideRefreshes = 0;
        changed (c.database, c.type);
        // The count and the toolbar's folders follow from reads in the background.
        EXPECT_TRUE (qltest::waitUntil ([&] { return (int) app().temp["dbrecordcount"] == c.count; })) << c.type;
        auto& folders = content.getTopToolbar()->getFolderSelector();
        // Looks through the selector's present map at each call, so waitUntil can repeat it until
        // the background read has arrived.
        const auto hasFolder = [&folders]
        {
            for (auto& [id, path] : folders.idToPath)
                if (path == "/sounds")
                    return true;
            return false;
        };
        if (c.database != nullptr)
            EXPECT_TRUE (qltest::waitUntil (hasFolder)) << c.type;
        else
            EXPECT_TRUE (folders.idToPath.empty());
        EXPECT_EQ (content.getMetadataView()->getInnerComponent().isVisible(), c.shown) << c.type;
        EXPECT_EQ (playlists->getPlaylistTree().isValid(), c.database != nullptr) << c.type;
        EXPECT_EQ (content.getRDBFilterHolder()->getAvailableFields() != nullptr, c.database != nullptr) << c.type;
        EXPECT_FALSE (content.hasArtworkKeys());
        // The counter was set to zero at the top of the pass: one announcement refreshes the side
        // panel exactly once.
        EXPECT_EQ (sideRefreshes, 1);
    }
    EXPECT_TRUE (content.getRDBFilterHolder()->getAvailableFields()->contains ("Category"));

    // Reloaded in place: the facts are read again.
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("/sounds/late.wav", "FilePath");
    ASSERT_GT (database.addRecord (record, true, 0, false), 0);
    content.showArtworkKeys (boost::make_shared<juce::StringArray> (juce::StringArray { "a" }));
    // The same database is announced through the other signal after a fifth record was added, so
    // the count must go from 4 to 5 and the new artwork keys must go.
    replaced (&database);
    EXPECT_TRUE (qltest::waitUntil ([&] { return (int) app().temp["dbrecordcount"] == 5; }));
    EXPECT_FALSE (content.hasArtworkKeys());
    replaced (nullptr);
    // No wait is needed here: taking the database away sets the count to 0 before the signal call
    // returns.
    EXPECT_EQ ((int) app().temp["dbrecordcount"], 0);
    EXPECT_EQ (content.getRDBFilterHolder()->getAvailableFields(), nullptr);
}

TEST_F (ContentCallbacks, RowsDroppedOnAPlaylistAreSavedAndWithoutASelectionNothingIs)
{
    auto& content = make();
    auto& database = makeLibrary();
    changed (&database, 3);
    const int playlist = database.findPlaylist ("Doors");
    auto* playlists = dynamic_cast<QLPlaylistComponent*> (content.getLeftTabs()->getTabContentComponent (2));
    // The node carries the playlist's record id and name, as a playlist row of the tree would when
    // something is dropped on it.
    const juce::ValueTree node ("playlist", { { "recid", playlist }, { "name", "Doors" } });

    {
        // selected is still null here. The drop raises a JUCE assertion, which the capture finds
        // in the log, and no record is saved.
        qltest::LogCapture log;
        playlists->playlistDropped (node);
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    }
    const auto none = database.getPlaylistRecIDs ("Doors");
    EXPECT_TRUE (none == nullptr || none->empty());

    selected = boost::make_shared<juce::BigInteger>();
    // The bit positions are record ids, so bits 1 and 3 ask for records 1 and 3. The result is
    // compared as a set because the order is of no interest here.
    selected->setBit (1);
    selected->setBit (3);
    playlists->playlistDropped (node);
    const auto saved = database.getPlaylistRecIDs ("Doors");
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (std::set<int> (saved->begin(), saved->end()), (std::set<int> { 1, 3 }));
}

TEST_F (ContentCallbacks, EveryPlaylistRecordTheTreeDeletesLeavesTheDatabase)
{
    auto& content = make();
    auto& database = makeLibrary();
    auto* playlists = dynamic_cast<QLPlaylistComponent*> (content.getLeftTabs()->getTabContentComponent (2));
    ASSERT_NE (playlists, nullptr);
    const int doors = database.findPlaylist ("Doors");   // made when missing
    ASSERT_GT (doors, 0);
    // Asks the database anew at each call; a null list counts as the playlist not being there.
    const auto listed = [&database]
    {
        const auto names = database.getPlaylistNames();
        return names != nullptr && names->contains ("Doors");
    };

    // Before any database is announced nothing is dropped.
    playlists->playlistDeleted (doors);
    EXPECT_TRUE (listed());

    changed (&database, 3);
    // Deleting folder 0 leaves the playlist listed. It goes only when its own record id is handed
    // over, with a database announced.
    playlists->folderDeleted (0);
    EXPECT_TRUE (listed());
    playlists->playlistDeleted (doors);
    EXPECT_FALSE (listed());
}

//==============================================================================
TEST_F (ContentCallbacks, SpottingRecordsTakeThePendingPointsOnlyForTheSoundTheyBelongTo)
{
    auto& content = make();
    auto* spotting = dynamic_cast<QLSpottingContent*> (content.getBrowserTabs()->getTabContentComponent (3));
    ASSERT_NE (spotting, nullptr);
    ASSERT_TRUE (spotting->draggedRecordsProvider != nullptr);

    // No database: an empty list.
    EXPECT_EQ (spotting->draggedRecordsProvider()->count(), 0);

    changed (&makeLibrary(), 3);
    // The table takes its rows from the model, which is given the library by a call of its own;
    // the signal above is for the content.
    model->setDatabase (library.get(), 3);
    content.getResultsTable()->updateContent();
    content.getResultsTable()->selectRangeOfRows (0, 1);
    ASSERT_EQ (content.getNumSelectedRows(), 2);

    sound.metadata = boost::make_shared<QLCFDictionary>();
    // These are the pending points. They belong to the loaded sound's metadata, and the cases
    // below decide which of the selected records receive them.
    sound.metadata->setFloat (0.25f, "InPoint");
    sound.metadata->setFloat (0.75f, "OutPoint");
    sound.metadata->setFloat (0.5f, "SyncPoint");
    // The record id of the first selected row. A case that uses it as currentRecID makes that row,
    // and not the second, the current sound.
    const int first = library->recIDAtIndex (0);

    struct Case { int state; int currentRecID; const char* matrix; bool firstGetsPoints, secondGetsPoints; };
    const Case cases[] = {
        { 0, -1, "",         false, false },   // idle, neither row is the current sound
        { 0, first, "<m/>",  true,  false },   // the current record only
        { 5, -1, "<m/>",     true,  true  },   // a sound by path: every row
        { 7, -1, "",         true,  true  },
        { 1, first, "<m/>",  false, false },   // a spot-list item is no selected record
    };

    for (const auto& c : cases)
    {
        sound.sourceType = c.state;
        sound.currentRecID = c.currentRecID;
        matrix = c.matrix;
        const auto records = spotting->draggedRecordsProvider();
        ASSERT_EQ (records->count(), 2) << c.state;

        for (int i = 0; i < 2; ++i)
        {
            // The array only lends its value, so the value is retained before the wrapper is given
            // it; the array's own reference stays untouched.
            const QLCFDictionary record ((CFDictionaryRef) CFRetain (records->getValueAt (i)));
            const bool points = i == 0 ? c.firstGetsPoints : c.secondGetsPoints;
            const auto trace = juce::String (c.state) + " row " + juce::String (i);

            // The pitch goes into each record, with or without points, and as a 32-bit float.
            EXPECT_TRUE (callbackTestIsFloat32 (record.getValue ("Pitch"))) << trace;
            EXPECT_FLOAT_EQ (record.getFloat ("Pitch"), 0.5f) << trace;
            EXPECT_EQ (record.hasKey ("InPoint"), points) << trace;
            EXPECT_EQ (record.hasKey ("SyncPoint"), points) << trace;
            // The matrix travels only with the points and only when there is one: the case with
            // state 7 gets its points but no matrix key.
            EXPECT_EQ (record.hasKey ("_monitormatrix"), points && juce::String (c.matrix).isNotEmpty()) << trace;
            if (points)
            {
                EXPECT_TRUE (callbackTestIsFloat32 (record.getValue ("OutPoint"))) << trace;
                EXPECT_FLOAT_EQ (record.getFloat ("OutPoint"), 0.75f) << trace;
            }
        }
    }
}

TEST_F (ContentCallbacks, TheSpottingConversionWorksOnACopyOfThePreferences)
{
    // Only a stored true turns the option into 1. A stored false and a missing preference both
    // leave it at 3.
    struct Case { juce::var iq; int option; };
    const Case cases[] = { { true, 1 }, { false, 3 }, { juce::var(), 3 } };

    for (const auto& c : cases)
    {
        app().valuePrefs.setProperty ("xferOption", 3, nullptr);
        if (c.iq.isVoid())
            app().valuePrefs.removeProperty ("IQTransfers", nullptr);
        else
            app().valuePrefs.setProperty ("IQTransfers", c.iq, nullptr);

        const auto conversion = TrellisContent::makeSpottingConversion();
        ASSERT_NE (conversion, nullptr);
        EXPECT_EQ ((int) conversion->getOptions()["xferOption"], c.option) << c.iq.toString();
        // The preference still says 3 even where the conversion got 1, so the change was made on
        // the copy.
        EXPECT_EQ ((int) app().valuePrefs["xferOption"], 3);
        // ValueTree's == asks whether both refer to the same node, not whether the contents match.
        // False here means a separate tree even in the cases where the option is 3 in both.
        EXPECT_FALSE (conversion->getOptions() == app().valuePrefs);
        // An empty rack gives no active plug-in (the conversion keeps an empty chain of its own).
        EXPECT_TRUE (conversion->getPlugIns() == nullptr || ! conversion->getPlugIns()->hasActivePlugIn (true));
    }
}

TEST_F (ContentCallbacks, TheSpottingPanelAndTheOverviewStripReachTheController)
{
    auto& content = make();
    auto* spotting = dynamic_cast<QLSpottingContent*> (content.getBrowserTabs()->getTabContentComponent (3));
    ASSERT_NE (spotting, nullptr);

    // The null is the hook's own answer passed on. The call still leaves "lookup u1" in the list.
    EXPECT_EQ (spotting->recordLookup (juce::ValueTree ("item", { { "umid", "u1" } })), nullptr);
    spotting->swapFolderToggled (true);
    spotting->beforeTransfer();
    ASSERT_NE (spotting->transferOptionsProvider(), nullptr);

    auto& overview = *content.getOverviewArea();
    // The hook notes the type of the tree it gets, which is why the entry reads "markers markers".
    overview.getContainer()->getMarkerDisplay()->markersChanged (juce::ValueTree ("markers"));
    auto* strip = dynamic_cast<QLAdditionalOverview*> (overview.getAdditionalOverview());
    ASSERT_NE (strip, nullptr);
    strip->recallRack();
    strip->recallPatch();
    strip->recallEmbeddedPatches();

    // One entry per callback in the order of the calls. Asking for the transfer options leaves no
    // entry, and the two patch recalls end in different hooks: "preset" for recallPatch and
    // "props" for recallEmbeddedPatches.
    EXPECT_EQ (calls, juce::StringArray ({ "lookup u1", "swap", "stop", "markers markers", "rack", "preset", "props" }));

    // Channel picks select overlay tracks (an exclusive one alone); a found matrix clears them.
    strip->channelToggled (1, true, true, false);
    strip->channelToggled (3, true, true, false);
    // Channel numbers are used as bit positions: 1 and 3 give 2 + 8, binary 1010. The exclusive
    // pick of channel 2 then leaves 4, binary 0100.
    EXPECT_EQ (content.getOverviewSelection(), juce::BigInteger (0b1010));
    strip->channelToggled (2, true, true, true);
    EXPECT_EQ (content.getOverviewSelection(), juce::BigInteger (0b0100));
    strip->monitorMatrixFound();
    EXPECT_TRUE (content.getOverviewSelection().isZero());
}

TEST_F (ContentCallbacks, SoundsChosenInTheSpotListOrTheTransferHistoryArePlayed)
{
    auto& content = make();
    std::vector<playerAttributes> played;
    // Keeps a copy of each sound, because the hook is only lent a reference for the length of the
    // call.
    TrellisContentServiceHooks::get().playChosenItem = [&] (const playerAttributes& sound) { played.push_back (sound); };

    auto* spotting = dynamic_cast<QLSpottingContent*> (content.getBrowserTabs()->getTabContentComponent (3));
    ASSERT_NE (spotting, nullptr);
    playerAttributes spotted;
    spotted.sourceType = 5;
    spotted.sourcePath = "/spots/take.wav";
    spotting->itemChosen (spotted);
    spotting->getTreeView().loadSound();
    ASSERT_EQ (played.size(), 2u);
    EXPECT_EQ (played[0].sourcePath, "/spots/take.wav");
    EXPECT_EQ (played[1].sourceType, -1);   // the tree's load call loads an empty sound

    // The transfer history plays a double-clicked file; a composition or a file gone does nothing.
    auto* history = dynamic_cast<QLTransferViewer*> (content.getBrowserTabs()->getTabContentComponent (4));
    ASSERT_NE (history, nullptr);
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto wav = folder.getFile().getChildFile ("take.wav");
    // A real sound file is needed, since the played item is later expected to have metadata read
    // for it.
    ASSERT_TRUE (qltest::writeSineWav (wav, 4800, 0.0f));
    const auto aaf = folder.getFile().getChildFile ("session.aaf");
    ASSERT_TRUE (aaf.replaceWithText ("composition"));
    history->addTransfer (wav.getFullPathName());
    history->addTransfer (folder.getFile().getChildFile ("gone.wav").getFullPathName());
    history->addTransfer (aaf.getFullPathName());

    auto& list = history->getListBox();
    // The model's callback requires a mouse event, so one is made by hand with a click count of 2;
    // nothing is really clicked.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &list, &list, juce::Time(), {}, juce::Time(), 2, false);
    // Forgets the two sounds from the spotting tab, so that only the history's plays are counted.
    played.clear();
    for (int row = 0; row < 4; ++row)   // newest first: the composition, the file gone, the take, past the end
        history->getModel().listBoxItemDoubleClicked (row, click);
    // Four rows are tried and only row 2 plays: row 0 is the composition, row 1 the missing file,
    // and row 3 lies past the three entries.
    ASSERT_EQ (played.size(), 1u);
    // A file from the history comes with source type 2, and with both its file and its path filled
    // in.
    EXPECT_EQ (played[0].sourceType, 2);
    EXPECT_EQ (played[0].sourceFile, wav);
    EXPECT_EQ (played[0].sourcePath, wav.getFullPathName());
    ASSERT_NE (played[0].metadata, nullptr);
    EXPECT_TRUE (played[0].metadata->hasKey ("_UMID"));
    // TemporaryFile can remove a file or an empty folder, but this one still has files in it.
    folder.getFile().deleteRecursively();
}
}

namespace
{
using ContentPanelRestore = qltest::ContentFixture;

TEST_F (ContentPanelRestore, EachStoredPanelStateIsRestoredOnItsOwn)
{
    // A void value stands for a preference that was never stored. The two sides are mixed in the
    // middle cases, so a mix-up of left and right would be noticed.
    struct Case { juce::var left, right; bool leftCollapsed, rightCollapsed; };
    const Case cases[] = {
        { juce::var(), juce::var(), false, false },   // a first start shows both
        { true, false, true, false },
        { false, true, false, true },
        { true, true, true, true },
    };

    for (const auto& c : cases)
    {
        // The preferences are written before the content is made, and a void one is removed so
        // that nothing from the previous case is left.
        for (auto [key, value] : { std::pair<const char*, juce::var> { "leftPanelCollapsed", c.left },
                                   std::pair<const char*, juce::var> { "rightPanelCollapsed", c.right } })
        {
            if (value.isVoid())
                app().v5Prefs.removeProperty (key, nullptr);
            else
                app().v5Prefs.setProperty (key, value, nullptr);
        }

        auto& content = make();
        // The restore waits for the first turn of the message loop.
        EXPECT_TRUE (content.isLeftPanelCollapsed());
        settle();
        const auto trace = c.left.toString() + "/" + c.right.toString();
        EXPECT_EQ (content.isLeftPanelCollapsed(), c.leftCollapsed) << trace;
        EXPECT_EQ (content.isRightPanelCollapsed(), c.rightCollapsed) << trace;
        // The button shows the opposite of collapsed: it is on while its panel is open.
        EXPECT_EQ (content.getLeftPanelButton()->getToggleState(), ! c.leftCollapsed) << trace;
        EXPECT_EQ (content.getRightPanelButton()->getToggleState(), ! c.rightCollapsed) << trace;
        // The local reference hides the member of the same name, hence this->. The content goes
        // before the next case changes the preferences.
        this->content = nullptr;
    }
}
}

namespace
{
/** Takes the three region commands and keeps their ids. */
struct OverviewRegionCommandTarget : public juce::ApplicationCommandTarget
{
    // The chain of targets ends here, so a command this target doesn't know goes nowhere else.
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override  { ids.addArray ({ 8347, 8348, 8349 }); }
    // Flags of 0 leave the command enabled; a disabled one would not be performed.
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override  { info.setInfo ("c" + juce::String (id), {}, "Test", 0); }
    // Returning true tells the manager that the command was handled.
    bool perform (const InvocationInfo& info) override  { performed.add (info.commandID); return true; }

    juce::Array<int> performed;
};

using ContentOverviewRegionCallbacks = qltest::ContentFixture;

TEST_F (ContentOverviewRegionCallbacks, TheRegionCallbacksRunTheirCommandsAtOnce)
{
    juce::ApplicationCommandManager commands;
    OverviewRegionCommandTarget target;
    // The commands are registered and the manager is made global before make(), because the
    // content's buttons take hold of it when they are built.
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    QLGlobalCommandManager::set (&commands);

    auto& overview = *make().getOverviewArea();
    // The callbacks have no result, so a void var is expected. No settle() follows, so a command
    // that was only posted would be missing from the list below.
    for (auto* name : { "skipPrevious", "skipNext", "captureRegion" })
        EXPECT_TRUE (overview.callCallback (name).isVoid()) << name;

    // The content's buttons hold the command manager of this test: they go before it does.
    content = nullptr;
    QLGlobalCommandManager::set (nullptr);
    EXPECT_EQ (target.performed, juce::Array<int> ({ 8347, 8348, 8349 }));
}

// A call-out box shown on its own is a window of the desktop and not a child of the content, so
// the desktop's components are searched. Gives the first one found, or null.
juce::CallOutBox* shownCallOutBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            return box;
    return nullptr;
}

TEST_F (ContentCallbacks, ThePressedEditKeyEditsTheSuperNoteInTheSpottingTab)
{
    auto& content = make (1200, 800);
    auto* spotting = dynamic_cast<QLSpottingContent*> (content.getBrowserTabs()->getTabContentComponent (3));
    ASSERT_NE (spotting, nullptr);
    // The node is shared with the spotting panel, so the item appended to it belongs to the
    // panel's own tree. refreshTree() then makes a row for it.
    auto root = spotting->getRoot()->getNode();
    juce::ValueTree item ("i");
    item.setProperty ("title", "door", nullptr);
    root.appendChild (item, nullptr);
    spotting->refreshTree();

    // A component counts as showing only when it or a parent has a window, so the content is put
    // on the desktop before the key is tried.
    content.addToDesktop (0);
    content.setVisible (true);
    content.getBrowserTabs()->setCurrentTabIndex (3);
    auto& view = spotting->getTreeView();
    juce::TreeViewItem* row = nullptr;
    // Compares nodes and not titles, so the row found is the one for the item added above even if
    // another were called "door".
    for (int i = 0; i < view.getRootItem()->getNumSubItems() && row == nullptr; ++i)
        if (auto* candidate = dynamic_cast<QLDBTreeItem*> (view.getRootItem()->getSubItem (i)); candidate != nullptr && candidate->getTree() == item)
            row = candidate;
    ASSERT_NE (row, nullptr);
    // The second argument deselects all other rows, which leaves this item as the only one the key
    // can mean.
    row->setSelected (true, true);
    settle();

    // Chosen from a menu, "Edit Selected" stays the results' editor; the key edits the note.
    juce::ApplicationCommandTarget::InvocationInfo pressed (8203);
    // The command is told that it came from a key, which is what separates this call from the same
    // command chosen in a menu.
    pressed.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
    pressed.keyPress = juce::KeyPress ('e');
    EXPECT_TRUE (content.perform (pressed));
    // The box opens later, from the message loop, so it is waited for before its children are
    // read.
    ASSERT_TRUE (qltest::waitUntil ([] { return shownCallOutBox() != nullptr; }));
    bool holdsTheNoteEditor = false;
    for (auto* child : shownCallOutBox()->getChildren())
        holdsTheNoteEditor = holdsTheNoteEditor || child->getName() == "Set Super Note";
    EXPECT_TRUE (holdsTheNoteEditor);
    // dismiss() only posts a message. Without waiting for the box to go, the last check could find
    // this one still on the desktop.
    shownCallOutBox()->dismiss();
    ASSERT_TRUE (qltest::waitUntil ([] { return shownCallOutBox() == nullptr; }));

    // Another tab shown: the key is "Edit Selected" as everywhere else.
    content.getBrowserTabs()->setCurrentTabIndex (0);
    EXPECT_TRUE (content.perform (pressed));
    // Gives the message loop the time in which a box would have opened, so that finding none means
    // something.
    settle();
    EXPECT_EQ (shownCallOutBox(), nullptr);
    // Takes the window down before the fixture destroys the content.
    content.removeFromDesktop();
}
}
