#pragma once

#include "QLTestSupport.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "mysql/client/MySQLConnection.h"
#include "network/metrics/QLMetrics.h"
#include "network/daemon/QLUserPerms.h"
#include "scripting/mainstate/QLLua.h"

#include <boost/make_shared.hpp>

#include <cstdlib>

namespace qltest
{
inline int countAssertions (const LogCapture& log)
{
    int n = 0;
    for (auto& line : log.lines())
        if (line.startsWith ("JUCE Assertion failure"))
            ++n;
    return n;
}

/** The library template the scratch databases and the test libraries are made from. */
inline const char* const templateFixture = R"LUA(
databaseOptions = { templates = { ["Music and FX"] = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
    createField ("Category")
    createField ("Library")
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Library", 64)
end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";

/** The main content as the controller sees it: a results table and switches the tests set. */
class TestContent : public TrellisContent
{
public:
    TestContent() : TrellisContent (StandIn {})
    {
        table.getHeader().addColumn ("Filename", 1, 100);
        table.setMultipleSelectionEnabled (true);
        addAndMakeVisible (table);
        setSize (400, 300);
        table.setBounds (getLocalBounds());
    }

    juce::TableListBox* getResultsTable() override  { return &table; }
    void refreshResults() override                    { ++refreshes; }
    bool hasPlaylistFilter() override                 { return playlistPill; }
    bool isFilterBrowserShown() override              { return filterBrowser; }
    void handOverFilter (const juce::var& filter, bool replace) override
    {
        handedFilter = filter;
        handedReplace = replace;
    }

    /** Each clearing of the filters, with whether the filter row was to be notified. */
    void clearFilters (bool notify) override  { filterClears.add (notify); }

    juce::TableListBox table;
    juce::Array<bool> filterClears;
    int refreshes = 0;
    bool playlistPill = false, filterBrowser = false;
    juce::var handedFilter;
    bool handedReplace = false;
};

/** A player whose state the tests set. */
class TestPlayer : public QLAudioPlayerInterface
{
public:
    void loadFile (const juce::String&, const juce::String&) override {}
    void loadSource (const juce::String&) override {}
    void openPath (const juce::String&) override {}
    void setMetadata (boost::shared_ptr<QLCFDictionary>) override {}
    void setAuditionVolume (float) override {}
    void setOutputGain (float) override {}
    void setCurrentPlayPosition (float, bool) override {}
    void setPlayLimits (float, float, bool) override {}
    void setMaxPlayableFrame (float) override {}
    float currentPlayPosition() override  { return 0.0f; }
    void togglePlay() override  { playing = ! playing; }
    double getTotalTime() override  { return 0.0; }
    double getRealTimePosition() override  { return 0.0; }
    void play() override  { playing = true; }
    void stop (bool) override  { playing = false; }
    bool isPlaying() override  { return playing; }
    void closeFiles() override  { ++closed; }
    bool hasFileReadyToPlay() override  { return ready; }
    void setMonoSum (int on) override  { monoSum = on; }
    void setMidSideEncode (int) override {}
    void setMidSideDecode (int) override {}
    double getAuditionedTime() override  { return 0.0; }
    float currentPeakLevel() override  { return 0.0f; }
    void resetMonitorMatrix() override {}
    void soloMonitorOutput (int) override {}
    void setMonitorOutputs (const juce::BigInteger&) override {}
    juce::String getMonitorMatrixText() override  { return {}; }

    bool playing = false, ready = false;
    int closed = 0, monoSum = -1;
};

/** A support folder of its own, the metrics store inside it, and a controller made on demand
    (so that a test can prepare the support folder or the preferences first). */
struct ControllerFixture : public ::testing::Test
{
    TempFolder support;
    QLApplication::Ptr app;
    TestContent content;

    ControllerFixture()
    {
        // The application-data folder (usage metrics) of each test is its own.
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", support.child ("home").getFullPathName().toRawUTF8(), 1);
        QLApplication::setSupportFolderOverride (support.get());
        QLMetrics::setStoreFileOverride (support.child ("metrics.sqlite"));
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        EXPECT_EQ (QLLua::getInstance()->runString (templateFixture), 0);
        QLUserPerms::resetInstance();
        MySQLConnection::resetInstance();
        QLAppController::permitNewInstance();
    }

    ~ControllerFixture() override
    {
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
        QLUserPerms::resetInstance();
        MySQLConnection::resetInstance();
        app = nullptr;
        QLMetrics::setStoreFileOverride ({});
        QLApplication::setSupportFolderOverride ({});

        if (previousHome.isEmpty())
            unsetenv ("HOME");
        else
            setenv ("HOME", previousHome.toRawUTF8(), 1);
    }

    juce::String previousHome;

    QLAppController& controller()
    {
        auto* c = QLAppController::getInstance();
        EXPECT_NE (c, nullptr);
        return *c;
    }

    /** Initialised, with the content attached. */
    QLAppController& attached()
    {
        auto& c = controller();
        c.initialise();
        c.setContent (&content);
        return c;
    }

    /** Lists the library whole, makes it the controller's current database when one is given,
        and waits until the listing has reached the controller on the message loop (where it
        clears the selection), as it has before a user can select anything. */
    template <typename Library>
    static bool listWhole (const boost::shared_ptr<Library>& library, QLAppController* current = nullptr)
    {
        bool listed = false;
        boost::signals2::scoped_connection listening = library->resultsChanged.connect ([&listed] (bool) { listed = true; });
        library->whereAll();
        if (current != nullptr)
            current->setCurrentDatabase (library);
        return waitUntil ([&] { return listed; });
    }

    /** Makes the library "Effects" with one record per name (FilePath "/sounds/<name>", the
        Filename, and "Old" in the given field), lists it whole and opens it in the attached
        controller; the records' ids go to ids. */
    void openThreeRecordLibrary (boost::shared_ptr<QLSQLiteController>& library, const char* const (&names)[3],
                                 const char* oldField, int (&ids)[3])
    {
        auto& c = attached();
        library = boost::make_shared<QLSQLiteController>();
        ASSERT_TRUE (library->createDatabase ("Effects", "Music and FX", false).wasOk());

        for (int i = 0; i < 3; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/" + juce::String (names[i]), "FilePath");
            record->setString (names[i], "Filename");
            record->setString ("Old", oldField);
            ids[i] = library->addRecord (record, true, 0, false);
            ASSERT_GT (ids[i], 0);
        }

        ASSERT_TRUE (listWhole (library, &c));
        ASSERT_EQ (library->recordCount(), 3);
    }

    /** A database controller whose result list is the ids (no file behind it). */
    static boost::shared_ptr<QLSQLiteController> listOf (std::vector<int> ids)
    {
        auto db = boost::make_shared<QLSQLiteController>();
        db->results = std::move (ids);
        return db;
    }

    juce::ApplicationCommandInfo info (int id)
    {
        juce::ApplicationCommandInfo result (id);
        controller().getCommandInfo (id, result);
        return result;
    }

    bool enabled (int id)  { return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool ticked (int id)   { return (info (id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }
};
}
