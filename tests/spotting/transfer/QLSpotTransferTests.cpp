#include "../spotlists/SpotListTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "network/metrics/QLMetrics.h"
#include "platform/hostwindows/QLHostWindows.h"
#include "platform/shm/SharedFileMapping.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/views/QLTreeView.h"
#include "spotting/transfer/QLSpotTransfer.h"
#include "transfer/views/QLFileXfer.h"

namespace
{
/** A transfer window that copies the source into the destination and answers its frame count;
    spotting it places one region at the time asked. */
class CopyingXfer : public QLFileXfer
{
public:
    // Lives outside the window and is held by reference, so one log gathers the calls of all the
    // windows a test's factory makes.
    struct Log
    {
        juce::StringArray sources, destinations;
        juce::Array<boost::shared_ptr<QLCFDictionary>> metadata;
        juce::Array<juce::ValueTree> options;
    };

    CopyingXfer (Log& l, const juce::ValueTree& options) : QLFileXfer (true, options), log (l) {}

    // Copies the file under its own name and answers the source's length in frames, or 0 when it
    // cannot be read as a WAV. The run moves its spot position on by this length.
    juce::int64 transferFile (const juce::String& source, boost::shared_ptr<QLCFDictionary> metadata, const juce::String& folder,
                              int) override
    {
        log.sources.add (source);
        log.destinations.add (folder);
        log.metadata.add (metadata);
        // Copied, because the tree is a shared handle: later changes to the options would
        // otherwise show up in the log.
        log.options.add (getOptions().createCopy());

        juce::WavAudioFormat wav;
        // The reader takes over the stream, which is deleted with it, or at once if the format
        // does not fit.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (source), true));
        const auto target = juce::File (folder).getChildFile (juce::File (source).getFileName());
        juce::File (source).copyFileTo (target);
        // Replaces the earlier list, so the spotting step that follows places only the file of
        // this transfer.
        writtenFiles = { target };
        return reader != nullptr ? reader->lengthInSamples : 0;
    }

    // Relies on transferFile having filled the list of written files; with an empty list nothing
    // is spotted. Each file goes to the same time, under its name without the extension.
    juce::int64 spotTransferredFiles (juce::int64 spotTime, QLDAWSpot& spotter) override
    {
        for (const auto& file : writtenFiles)
        {
            spotter.setSourceFile (file);
            spotter.spot (file.getFileNameWithoutExtension(), 0, 0, 0, 0, (int) spotTime);
        }
        return 0;
    }

    Log& log;
};

// Notes only the time of each spot. The array is the fixture's, so the times of successive
// connectors follow one another in one list.
struct TimesSpotter : public QLDAWSpot
{
    explicit TimesSpotter (juce::Array<int>& t) : times (t) {}
    int spot (const juce::String&, int, int, int, int, int time) override  { times.add (time); return 0; }
    bool canSpot() override  { return true; }
    juce::Array<int>& times;
};

struct SpotTransferFixture : public spottest::SpotListFixture
{
    // The preferences model lives as long as a reference holds it: the fixture's settings must
    // be those the run reads.
    QLApplication::Ptr application = QLApplication::getInstance();

    // The copies are taken before the first property is set, as prefs is the live tree and not a
    // copy. The DAW chosen here must be both listed as running and given a connector for spots to
    // reach spotTimes.
    SpotTransferFixture()
    {
        qltest::prepareXServer();
        prefs = QLApplication::getInstance()->valuePrefs;
        saved = prefs.createCopy();
        v5saved = QLApplication::getInstance()->v5Prefs.createCopy();
        prefs.setProperty ("xferPath", transferFolder.get().getFullPathName(), nullptr);
        prefs.setProperty ("daw", "SpotListTestDAW", nullptr);
        prefs.setProperty ("useSourceRateDepth", true, nullptr);
        prefs.setProperty ("buildFolderStructure", false, nullptr);
        QLDAWSpot::setRunningDAWs ({ "SpotListTestDAW" });
        QLDAWSpot::registerSpotter ("SpotListTestDAW", [this] { return new TimesSpotter (spotTimes); });
        // The options are passed on to the window, which lets a test see what the run asked for.
        QLFileXfer::factory = [this] (bool, const juce::ValueTree& options)
        {
            return boost::make_shared<CopyingXfer> (xfers, options);
        };
        QLSpotTransfer::install();
        QLSpotViewServices::get().showTransferLog = [this] (const juce::File& log) { shownLogs.add (log.loadFileAsString()); };
    }

    // Takes the hooks back before the members they capture are destroyed. Copying the saved
    // properties also removes the ones that a test added, as JUCE replaces the whole set.
    ~SpotTransferFixture() override
    {
        QLFileXfer::factory = nullptr;
        QLSpotViewServices::get() = {};
        QLDAWSpot::registerSpotter ("SpotListTestDAW", nullptr);
        QLDAWSpot::setRunningDAWs ({});
        prefs.copyPropertiesFrom (saved, nullptr);
        QLApplication::getInstance()->v5Prefs.copyPropertiesFrom (v5saved, nullptr);
    }

    /** A sound of that many frames, as an item of the folder. */
    juce::ValueTree sound (juce::ValueTree folder, const juce::String& name, int frames, const juce::String& title = {})
    {
        const auto file = sounds.child (name + ".wav");
        // EXPECT and not ASSERT, since the fatal form returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE (qltest::writeSineWav (file, frames));
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString (name + ".wav", "Filename");
        metadata->setString (file.getFullPathName(), "FilePath");
        auto item = addItem (folder, title.isEmpty() ? name : title, false, metadata);
        // addItem has filled in a made-up path; the item must point to the file just written for
        // the transfer to find it.
        item.setProperty ("sourcefile", file.getFullPathName(), nullptr);
        return item;
    }

    /** The view's transfer-and-spot over the rows of the trees (top-level folders). */
    void runOver (const juce::Array<juce::ValueTree>& selection)
    {
        QLTreeView view (manager->getRoot(), {});
        view.beforeTransfer = [] {};
        // Trees compare by identity, so only the row of that very folder matches, even if another
        // has the same content. Only sub-items of the root row are searched, so a nested folder
        // would select nothing.
        for (const auto& tree : selection)
            for (int i = 0; i < view.getRootRow()->getNumSubItems(); ++i)
                if (auto* row = dynamic_cast<QLDBTreeItem*> (view.getRootRow()->getSubItem (i)); row->getTree() == tree)
                    row->setSelected (true, false);
        view.transferAndSpotSelection (false);
    }

    qltest::TempFolder transferFolder, sounds;
    juce::ValueTree prefs, saved, v5saved;
    juce::Array<int> spotTimes;
    CopyingXfer::Log xfers;
    juce::StringArray shownLogs;
};

TEST_F (SpotTransferFixture, SoundsAreSpottedOneAfterAnotherAndMarkedTransferredAndLogged)
{
    auto folder = addFolder (root(), "Reel");
    auto first = sound (folder, "one", 48000);
    auto second = sound (folder, "two", 96000);

    // The transfer log may hold rows from earlier runs, so the test compares the count before and
    // after. An unreadable log gives -1.
    const int logged = [] {
        auto db = QLMetrics::getInstance()->getDatabase();
        auto statement = db != nullptr ? db->prepare ("SELECT count(*) FROM log_transfers") : nullptr;
        return statement != nullptr && statement->execute().isEmpty() ? sqliteRowGetInt (statement->fetchRow(), 0) : -1;
    }();

    QLSpotTransfer run (transferFolder.get());
    ASSERT_TRUE (run.transferNode (folder, nullptr));
    // The first sound starts at 0 and the second where the first ends, at 48000. The position
    // after the run is 48000 + 96000 = 144000.
    EXPECT_EQ (spotTimes, juce::Array<int> ({ 0, 48000 }));
    EXPECT_EQ (run.getSpotPosition(), 144000);
    EXPECT_TRUE ((bool) first["flag"]);
    EXPECT_TRUE ((bool) second["flag"]);
    // The transferred mark has to reach the database as well as the tree.
    EXPECT_EQ (number ("SELECT sum(transferred) FROM tracks WHERE folder_id=" + folder["recid"].toString()), 2);

    auto db = QLMetrics::getInstance()->getDatabase();
    ASSERT_NE (db, nullptr);
    auto statement = db->prepare ("SELECT count(*) FROM log_transfers");
    ASSERT_TRUE (statement->execute().isEmpty());
    EXPECT_EQ (sqliteRowGetInt (statement->fetchRow(), 0), logged + 2);
}

TEST_F (SpotTransferFixture, TitlesBecomeQuotedSchemesAndFoldersNameAndBuildTheDestination)
{
    auto doors = addFolder (root(), "Doors");
    auto wood = addFolder (doors, "Wood");

    struct Case { juce::String title; juce::String scheme; };
    // A plain title is put in quotes, a title equal to the file's name gives no scheme, and one
    // that already begins with a quote is used as it is, with no closing quote added.
    const Case cases[] = { { "Big Door", "'Big Door'" }, { "creak.wav", "" }, { "'Quoted", "'Quoted" } };

    for (const auto& c : cases)
    {
        auto item = sound (wood, "creak", 1000, c.title);
        QLSpotTransfer run (transferFolder.get());
        ASSERT_TRUE (run.transferItem (item, {}, nullptr));
        auto metadata = xfers.metadata.getLast();
        EXPECT_EQ (metadata->getString ("OverrideScheme"), c.scheme) << c.title;
        // Without a scheme the key is absent altogether, which an empty string alone would not
        // show.
        EXPECT_EQ (metadata->hasKey ("OverrideScheme"), c.scheme.isNotEmpty()) << c.title;
        // The folder names run from the top level down, joined by hyphens.
        EXPECT_EQ (metadata->getString ("SpottingFolder"), "Doors-Wood");
        EXPECT_EQ (metadata->getString ("SpottingFolderPath"), "Doors-Wood");
        EXPECT_EQ (xfers.destinations[xfers.destinations.size() - 1], transferFolder.get().getFullPathName());
    }

    // Now the folders also become directories below the transfer folder, where the sounds above
    // went straight into it.
    prefs.setProperty ("buildFolderStructure", true, nullptr);
    auto item = sound (wood, "knock", 1000);
    QLSpotTransfer run (transferFolder.get());
    ASSERT_TRUE (run.transferItem (item, {}, nullptr));
    EXPECT_TRUE (transferFolder.child ("Doors/Wood/knock.wav").existsAsFile());
}

TEST_F (SpotTransferFixture, AFolderTransferPathIsTheDestinationWithOrWithoutTheFolderStructure)
{
    qltest::TempFolder own;
    auto doors = addFolder (root(), "Doors");
    // Set on the outer folder only, so the sound in Wood has to find it through its parent.
    doors.setProperty ("xferpath", own.get().getFullPathName(), nullptr);
    auto wood = addFolder (doors, "Wood");
    auto item = sound (wood, "slam", 1000);

    QLSpotTransfer run (transferFolder.get());
    ASSERT_TRUE (run.transferItem (item, {}, nullptr));
    EXPECT_TRUE (own.child ("slam.wav").existsAsFile());
    EXPECT_EQ (run.getErrorCount(), 0);

    prefs.setProperty ("buildFolderStructure", true, nullptr);
    // The first run marked the sound as transferred, and a marked sound would be skipped.
    item.setProperty ("flag", false, nullptr);
    QLSpotTransfer structured (transferFolder.get());
    ASSERT_TRUE (structured.transferItem (item, {}, nullptr));
    // The structure starts below the folder that has the path: Wood is built, Doors is not.
    EXPECT_TRUE (own.child ("Wood/slam.wav").existsAsFile());
}

// The list's Spot into DAW with no DAW chosen (or one without a connector) writes the files and
// tells the user where they went, once; a DAW that took them, or Transfer alone, says nothing.
TEST_F (SpotTransferFixture, FilesThatNoDAWTookAreNamedInANotice)
{
    juce::StringArray notices;
    // The hook captures a local list; the fixture's destructor clears it together with the other
    // services.
    QLSpotViewServices::get().showNotice = [&notices] (const juce::String& text) { notices.add (text); };
    auto folder = addFolder (root(), "Reel");
    sound (folder, "one", 100);
    sound (folder, "two", 100);
    const auto destination = transferFolder.get().getFullPathName();

    struct Case { juce::String daw; juce::String notice; };
    for (const auto& c : { Case { QLDAWSpot::noDAW, "No DAW is chosen: 2 files copied to " + destination },
                           Case { "Unheard Of DAW", "Unheard Of DAW took no spots: 2 files copied to " + destination },
                           Case { "SpotListTestDAW", {} } })
    {
        SCOPED_TRACE (c.daw);
        notices.clear();
        // The case before has marked both sounds, so without this the next would have nothing to
        // transfer.
        for (int i = 0; i < folder.getNumChildren(); ++i)
            folder.getChild (i).setProperty ("flag", false, nullptr);
        prefs.setProperty ("daw", c.daw, nullptr);
        runOver ({ folder });
        // Joining also checks the count: a second notice would show up behind a bar. The last case
        // expects an empty string, hence no notice.
        EXPECT_EQ (notices.joinIntoString ("|"), c.notice);
    }
}

TEST_F (SpotTransferFixture, AMissingSourceStopsTheRunLogsItAndShowsTheLog)
{
    auto folder = addFolder (root(), "Reel");
    auto missing = sound (folder, "gone", 100);
    missing.setProperty ("sourcefile", "/nowhere/gone.wav", nullptr);
    sound (folder, "after", 100);

    runOver ({ folder });
    // Zero means that neither sound reached a window: the missing one fails before that, and the
    // run does not go on to the one after it.
    EXPECT_EQ (xfers.sources.size(), 0);
    ASSERT_EQ (shownLogs.size(), 1);
    EXPECT_EQ (shownLogs[0].trim(), "Missing source file:/nowhere/gone.wav");

    // The log lives in the user's own temporary folder and goes with its run.
    QLSpotTransfer run (transferFolder.get());
    // The expected folder ends in a slash, which the parent's path lacks.
    EXPECT_EQ (run.getLogFile().getParentDirectory().getFullPathName() + "/", juce::String (qlshm::userTempFolder()));
    const auto log = run.getLogFile();
    EXPECT_FALSE (run.transferItem (missing, {}, nullptr));
    EXPECT_TRUE (log.existsAsFile());
}

TEST_F (SpotTransferFixture, AnUncreatableFolderIsLoggedAndTransferredItemsAreSkipped)
{
    auto folder = addFolder (root(), "Reel");
    auto item = sound (folder, "one", 100);

    // A plain file stands where a parent directory is needed, so the folder below it cannot be
    // made.
    const auto blocker = transferFolder.child ("file");
    blocker.replaceWithText ("x");
    QLSpotTransfer blocked (blocker.getChildFile ("below"));
    EXPECT_FALSE (blocked.transferItem (item, {}, nullptr));
    EXPECT_EQ (blocked.getLogText().trim(), "Unable to Create Directory:" + blocker.getChildFile ("below").getFullPathName());
    EXPECT_EQ (blocked.getErrorCount(), 1);

    item.setProperty ("flag", true, nullptr);
    QLSpotTransfer run (transferFolder.get());
    // Skipping counts as success, so a folder with some sounds already transferred does not stop
    // at them. The empty list shows that no window was asked.
    EXPECT_TRUE (run.transferItem (item, {}, nullptr));
    EXPECT_EQ (xfers.sources.size(), 0);

    // With this preference off the mark is ignored and the same sound goes again. The run already
    // exists, so it must read the preference for each item.
    QLApplication::getInstance()->v5Prefs.setProperty ("listenToXferFlag", false, nullptr);
    EXPECT_TRUE (run.transferItem (item, {}, nullptr));
    EXPECT_EQ (xfers.sources.size(), 1);
}

TEST_F (SpotTransferFixture, ARunNeverChangesTheStoredRateAndDepthPreference)
{
    auto folder = addFolder (root(), "Reel");
    sound (folder, "one", 100);
    sound (folder, "two", 100);

    runOver ({ folder });
    ASSERT_EQ (xfers.options.size(), 2);
    // The windows get the setting turned off while the stored preference, which the fixture set to
    // true, keeps its value: the run works on options of its own.
    for (const auto& options : xfers.options)
        EXPECT_FALSE ((bool) options["useSourceRateDepth"]);
    EXPECT_TRUE ((bool) prefs["useSourceRateDepth"]);
}

TEST_F (SpotTransferFixture, AHostThatQuitsMidListIsNoLongerSpottedIntoNorBroughtToTheFront)
{
    QLHostWindows::useTestBackend (true);
    QLHostWindows::removeDeclaredWindows();
    QLHostWindows::clearRecordedActivations();
    // A local object, so the cleanup also happens when a failed ASSERT leaves the test early. The
    // declared windows go before the test backend is switched off.
    struct Restore
    {
        ~Restore()
        {
            QLDAWSpot::registerSpotter ("Audacity", nullptr);
            QLHostWindows::removeDeclaredWindows();
            QLHostWindows::clearRecordedActivations();
            QLHostWindows::useTestBackend (false);
        }
    } restore;

    // The handle returned here is what the recorded activations are compared with.
    const auto host = QLHostWindows::declareWindow ("audacity", "Audacity");
    QLDAWSpot::registerSpotter ("Audacity", [this] { return new TimesSpotter (spotTimes); });
    prefs.setProperty ("daw", "Audacity", nullptr);
    prefs.setProperty ("activateDAW", true, nullptr);
    // The one sound goes again and again.
    QLApplication::getInstance()->v5Prefs.setProperty ("listenToXferFlag", false, nullptr);
    auto item = sound (addFolder (root(), "Reel"), "one", 100);

    QLSpotTransfer run (transferFolder.get());
    ASSERT_TRUE (run.transferItem (item, {}, nullptr));
    ASSERT_EQ (spotTimes.size(), 1);
    ASSERT_EQ (QLHostWindows::getRecordedActivations(), std::vector<std::uintptr_t> { host });

    // Once the host has quit, a later sound of the same run takes the first running choice.
    QLHostWindows::removeDeclaredWindows();
    int sounds = 1;
    // The loss of the host may be noticed only after some more sounds, so transfers are repeated
    // until one adds no spot. The counter holds the number of spots expected if the host still
    // took them: after the second sound, two. A failed transfer ends the wait too, instead of
    // repeating until the limit.
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        if (! run.transferItem (item, {}, nullptr))
            return true;
        return spotTimes.size() < ++sounds;
    }));
    // The change is made in the run's own options.
    EXPECT_EQ (run.getRunOptions()["daw"].toString(), QLDAWSpot::noDAW);
    for (const auto activated : QLHostWindows::getRecordedActivations())
        EXPECT_EQ (activated, host);

    const auto spotted = spotTimes.size();
    // With no DAW left the sound is still transferred and the call succeeds; only the spot is
    // missing.
    ASSERT_TRUE (run.transferItem (item, {}, nullptr));
    EXPECT_EQ (spotTimes.size(), spotted);
}
}
