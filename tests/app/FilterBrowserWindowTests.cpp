/*
 * Builds a library of twelve records with known field values and checks two ways of narrowing it:
 * the filter browser in the main window, and the search pre-filters over the library's field
 * model. The fixture starts the application and loads the template, but each test calls
 * makeLibrary itself before anything reads the library. The browser test follows a selected value
 * through the controller to the results, then a field choice back to the stored preferences. The
 * pre-filter test needs neither window nor controller: it selects rows in a panel and reads the
 * criteria that come out. In both lists the values start at row 1, below a first row that is not
 * one of them.
 */
#include "preferences/QLApplicationTestSupport.h"

#include "app/window/MainWindow.h"
#include "app/window/MainWindowPlacement.h"
#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/mainstate/QLLua.h"
#include "search/advancedfind/MyAdvancedFindComponentTestModel.h"
#include "widgets/prefilters/DisclosureButton.h"
#include "widgets/prefilters/QLFilteredComponent.h"
#include "widgets/prefilters/QLFilteredComponentHolder.h"
#include "widgets/prefilters/QLFilteredSearchRow.h"
#include "widgets/prefilters/QLFilteredViewPort.h"
#include "widgets/components/browsing/QLFilterBrowser.h"

#include <boost/make_shared.hpp>

namespace
{
// A fixed screen, so that the window's placement does not depend on the machine running the test.
// The second area is 40 pixels shorter than the first, 1040 against 1080.
const QLDisplayArea fbwTestDisplay { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } };

// Library, Category and Manufacturer are facet fields of this template.
const char* const fbwTestTemplate = R"LUA(
databaseOptions = { templates = { ["Browse FX"] = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
    createField ("Category")
    createField ("Library")
    createField ("Manufacturer")
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 64)
    createNormaledField ("Category", 64)
    createNormaledField ("Manufacturer", 64)
end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";
}

struct FilterBrowserWindowFixture : public ::testing::Test
{
    // Declared first and so destroyed last: the displays and the customization go while the
    // application is still there.
    TestApplication test;
    QLScopedDisplays displays { { fbwTestDisplay } };
    QLApplication* app = nullptr;
    QLCustomization::Ptr customization = QLCustomization::getInstance();
    // Filled by makeLibrary with the ids addRecord returned; the browser test takes its expected
    // results from here.
    std::map<juce::String, std::vector<int>> idsByLibrary;

    FilterBrowserWindowFixture()
    {
        qltest::prepareXServer();
        app = &test.start();
        app->setLanguage ("en");
        // Has to run before makeLibrary, whose createDatabase names the "Browse FX" template
        // defined by this script.
        EXPECT_EQ (QLLua::getInstance()->runString (fbwTestTemplate), 0);
        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();
    }

    ~FilterBrowserWindowFixture() override
    {
        // Done in the destructor's body, before the members are destroyed, so the controller never
        // outlives the application in `test`.
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }

    /** Twelve records over three libraries, three categories and two manufacturers. */
    void makeLibrary()
    {
        // Local to this function, so it is gone before a test opens the library in its own way.
        QLSQLiteController library;
        ASSERT_TRUE (library.createDatabase ("Browse", "Browse FX", false).wasOk());
        const char* libraries[] = { "Lib A", "Lib B", "Lib C" };
        const char* categories[] = { "DOORS", "RAIN", "WIND" };
        const char* makers[] = { "Acme", "Bolt" };

        // The library changes with each record, the category after every three and the maker every
        // other time. Record 7 gets 7 % 3 = 1, "Lib B"; (7 / 3) % 3 = 2, "WIND"; 7 % 2 = 1,
        // "Bolt". Each library so has four records, while DOORS has six (0 to 2 and 9 to 11) and
        // RAIN and WIND three each. Changing the count or the arithmetic changes the numbers the
        // tests expect.
        for (int i = 0; i < 12; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/take" + juce::String (i) + ".wav", "FilePath");
            record->setString ("take" + juce::String (i) + ".wav", "Filename");
            record->setString (libraries[i % 3], "Library");
            record->setString (categories[(i / 3) % 3], "Category");
            record->setString (makers[i % 2], "Manufacturer");
            const auto id = library.addRecord (record, true, 0, false);
            ASSERT_GT (id, 0);
            idsByLibrary[libraries[i % 3]].push_back (id);
        }
    }
};

TEST_F (FilterBrowserWindowFixture, TheBrowserListsTheLibrarysValuesAndAClickMakesTheResults)
{
    // The library must exist before the window does, because the controller is expected to have it
    // open, with all twelve records, as soon as the window is built.
    makeLibrary();
    MainWindow window;
    auto* content = window.getContent();
    ASSERT_NE (nullptr, content);
    auto* controller = QLAppController::getInstanceWithoutCreating();
    ASSERT_NE (nullptr, controller);
    ASSERT_NE (nullptr, controller->getDatabaseController());
    ASSERT_EQ (12, controller->getDatabaseController()->recordCount());

    // What the browser command does: show the browser, then build its data for the results,
    // here with the columns in a chosen order.
    content->setFilterBrowserVisible (1);
    controller->setFilterBrowserFields (std::make_shared<juce::StringArray> (juce::StringArray { "Library", "Category", "Manufacturer" }));

    auto* browser = content->getFilterBrowser();
    ASSERT_NE (nullptr, browser);
    ASSERT_EQ (3, browser->getNumColumns());
    EXPECT_EQ (juce::StringArray ({ "Library", "Category", "Manufacturer" }), browser->getColumnFields());
    auto* libraries = browser->getColumn (0);

    // The count covers the values alone, while getItemValue takes a row number: rows 1 to 3 are
    // "Lib A" to "Lib C". Row 0 stands above them and is the one selected at the start.
    ASSERT_EQ (3, libraries->getNumItems());
    EXPECT_EQ ("Lib A", libraries->getItemValue (1));
    EXPECT_EQ ("Lib C", libraries->getItemValue (3));
    EXPECT_TRUE (libraries->getListBox()->isRowSelected (0));

    libraries->getListBox()->selectRow (2);   // "Lib B"
    // Runs the search for the column just changed. "Lib B" belongs to records 1, 4, 7 and 10,
    // hence the four results awaited below.
    browser->searchColumn (0);
    ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getDatabaseController()->recordCount() == 4; }));

    auto database = controller->getDatabaseController();
    ASSERT_EQ (4, database->recordCount());
    std::vector<int> shown;
    for (int i = 0; i < database->recordCount(); ++i)
        shown.push_back (database->recIDAtIndex (i));
    // Only which records are found matters, not their order, so both lists are sorted before they
    // are compared.
    std::sort (shown.begin(), shown.end());
    auto expected = idsByLibrary["Lib B"];
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (expected, shown);
    // The label gets its own wait, as its text may follow later than the controller's record
    // count.
    EXPECT_TRUE (qltest::waitUntil ([&] { return content->getRecordLabel()->getText().startsWith ("Found:4"); }))
        << content->getRecordLabel()->getText();
    EXPECT_EQ (3, browser->getNumColumns()) << "the results change; the browser keeps its columns";

    // A new field order from the browser reaches the controller, which stores it and rebuilds.
    browser->applyFieldMenuChoice (browser->getColumn (2), 3);
    // Columns count from 0, so the third one is column 2 and is stored as "filter2"; the choice 3
    // passed above stands for "Manufacturer".
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        return app->displayPrefs.getChildWithName ("filterBrowserFields").getProperty ("filter2").toString() == "Manufacturer";
    }));
    // The browser is fetched from the content again, so the check does not rest on the pointer
    // taken before the rebuild.
    EXPECT_EQ (3, content->getFilterBrowser()->getNumColumns());
}

TEST_F (FilterBrowserWindowFixture, PreFiltersOverTheLibrarysFieldModelGiveItsValuesAndTypes)
{
    makeLibrary();
    QLSQLiteController library;
    ASSERT_TRUE (library.selectDatabase ("Browse").wasOk());

    // Stands for the conditions of an earlier use of the panel. No record made above sets
    // Channels, which decides what becomes of this one.
    juce::ReferenceCountedArray<SearchCriterion> earlier;
    SearchCriterion::Ptr channels (new SearchCriterion());
    channels->field = "Channels";
    channels->type = SearchCriterion::oneOf;
    channels->data = { "2" };
    earlier.add (channels);

    // Declared after `library`, so the panel is destroyed first; its model holds a pointer to that
    // library.
    QLFilteredComponent panel (new MyAdvancedFindComponentTestModel (&library), earlier);
    panel.setSize (600, 500);
    const auto& rows = panel.getViewport().getHolder()->getRows();

    QLFilteredSearchRow* category = nullptr;
    for (auto* row : rows)
        if (row->getFieldName() == "Category")
            category = row;
    ASSERT_NE (nullptr, category);

    // Opened, the row lists the library's categories under "ALL".
    category->getDisclosure()->setToggleState (true, juce::sendNotificationSync);
    // Four rows are "ALL" and the three categories. The synchronous notification has run the
    // button's listeners by now, so no wait is needed.
    ASSERT_EQ (4, category->getNumRows());
    // The first call leaves only row 1, DOORS, selected. The second passes false for deselecting
    // the others, so row 3, WIND, is added to it; without that only WIND would come out.
    category->getListBox()->selectRow (1);
    category->getListBox()->selectRow (3, false, false);

    juce::ReferenceCountedArray<SearchCriterion> out;
    panel.getCriteria (out);
    ASSERT_EQ (1, out.size()) << "Channels has no known values, so its earlier condition does not come back";
    EXPECT_EQ ("Category", out[0]->field);
    EXPECT_EQ (SearchCriterion::oneOf, out[0]->type);
    EXPECT_EQ (SearchCriterion::text, out[0]->datatype);
    // The unselected RAIN is left out, and the values come in the order of the list.
    EXPECT_EQ (juce::StringArray ({ "DOORS", "WIND" }), out[0]->data);

    auto model = std::make_unique<MyAdvancedFindComponentTestModel> (&library);
    // Neither field is among the four the template creates, yet the model must still know both as
    // numbers.
    EXPECT_EQ (SearchCriterion::number, model->getDataType ("Channels"));
    EXPECT_EQ (SearchCriterion::number, model->getDataType ("SampleRate"));
}
