/*
 * Drives the controller's transfer, monitor matrix and server log calls and checks what reaches
 * the recording helpers of the fixture. A transfer test first calls start() or startWithLibrary(),
 * then sets preferences, the player or the loaded sound, and only then makes the call it is about.
 * Results are read back from shared fixture state: xfers holds the sources, options and metadata
 * handed over, and spots holds the begin and end calls with the tracks and times spotted. The last
 * tests put small subclasses in place of the tree view and the MySQL classes, so their answers are
 * fixed by the test.
 */
#include "../TransferTestSupport.h"

#include "mysql/handler/MySQLHandler.h"
#include "spotting/spotlists/QLSpotManager.h"

namespace qltest
{
namespace
{
using Transfers = TransferFixture;

// An empty row set makes the call fall back to the sound in the player. In the recorded calls the
// digit after "begin" follows the second argument, so false gives begin0, and the digit after
// "end" tells whether the DAW is activated, here end1.
TEST_F (Transfers, NothingSelectedTransfersTheLoadedSoundOnceWithItsPitch)
{
    auto& c = startWithLibrary (3);
    auto sound = support.child ("sounds/s1.wav");
    auto metadata = loadSound (0, ids[1], sound);
    player.pitchValue = 2.0;
    LogCapture log;

    auto none = juce::SparseSet<int>();
    c.transferSelection (none, false);

    EXPECT_TRUE (log.contains ("using desktop dropped"));
    ASSERT_EQ (xfers.sources.size(), 1);
    EXPECT_EQ (xfers.sources[0], sound.getFullPathName());
    EXPECT_FLOAT_EQ (xfers.metadata[0]->getFloat ("Pitch"), 2.0f);
    EXPECT_EQ (spots.calls.joinIntoString (","), "begin0,end1");
    EXPECT_EQ (spots.spotTracks.size(), 1);
}

TEST_F (Transfers, AnAAFOfTheLoadedSoundIsNeitherSpottedNorActivated)
{
    auto& c = start();
    prefs().setProperty ("fileType", "aaf", nullptr);
    auto sound = support.child ("one.wav");
    // The file has to exist on disk, because a loaded sound whose file is missing makes the
    // transfer return 0.
    writeTestWav (sound, 0.1);
    loadSound (6, -1, sound);

    // The return value 1 shows that the file was transferred, so the empty lists below mean that
    // spotting was left out, not that the transfer failed.
    EXPECT_EQ (c.transferLoadedSound (false), 1);
    EXPECT_TRUE (spots.calls.isEmpty());
    EXPECT_TRUE (spots.spotTracks.isEmpty());
}

TEST_F (Transfers, AnAAFSelectionForMediaComposerIsSpottedButNotActivated)
{
    auto& c = startWithLibrary (2);
    prefs().setProperty ("fileType", "aaf", nullptr);
    prefs().setProperty ("daw", "Avid Media Composer", nullptr);

    auto rows = rowSet (0, 2);
    c.transferSelection (rows, false);

    // The call empties the row set it is given, so a caller that needs the rows afterwards must
    // keep a copy.
    EXPECT_TRUE (rows.isEmpty());
    EXPECT_EQ (xfers.sources.size(), 2);
    EXPECT_EQ (spots.spotTracks.size(), 2);
    EXPECT_EQ (spots.calls.strings.getLast(), "end0");
}

TEST_F (Transfers, SpotIndexesFollowTheFilesWrittenAndBringIntoDAWKeepsTheStoredSpotOntoTrack)
{
    auto& c = startWithLibrary (3);
    prefs().setProperty ("spotOntoTrack", true, nullptr);
    xfers.filesPerSource = 2;

    auto rows = rowSet (0, 3);
    c.transferSelection (rows, true);

    // Two files per source, across two tracks: the sources start at spots 0, 2 and 4.
    EXPECT_EQ (spots.spotTracks, (juce::Array<int> { 0, 1, 0, 1, 0, 1 }));
    // The start index grows by the files written, not by the source number, which would give 0, 0,
    // 1, 1, 2, 2. Both files of a source take its start as their time and differ only in their
    // track.
    EXPECT_EQ (spots.spotTimes, (juce::Array<int> { 0, 0, 2, 2, 4, 4 }));
    EXPECT_EQ (spots.calls.strings.getFirst(), "begin1");
    ASSERT_EQ (xfers.options.size(), 3);
    // Copies of a juce::ValueTree share their data, so switching the property off for this
    // transfer needs a separate tree. The two checks together show that the stored preference was
    // not changed on the way.
    EXPECT_FALSE ((bool) xfers.options[0].getProperty ("spotOntoTrack"));
    EXPECT_TRUE ((bool) prefs().getProperty ("spotOntoTrack"));
}

TEST_F (Transfers, TheMonitorMatrixGoesOnlyWithTheLoadedRecordAndThePitchWithEveryRecord)
{
    auto& c = startWithLibrary (3);
    loadSound (0, ids[1], support.child ("sounds/s1.wav"));
    player.pitchValue = 0.5;
    // 6 is binary 110, so two bits are set and the stored text is "set6" rather than a solo.
    c.setMonitorMatrix (juce::BigInteger (6));

    auto rows = rowSet (0, 3);
    c.transferSelection (rows, false);

    ASSERT_EQ (xfers.metadata.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (xfers.metadata[i]->getFloat ("Pitch"), 0.5f) << i;
        EXPECT_EQ (xfers.metadata[i]->hasKey ("_monitormatrix"), i == 1) << i;
    }
    EXPECT_EQ (xfers.metadata[1]->getString ("_monitormatrix"), "set6");

    // A sound that is no library record lends its pitch to nobody.
    xfers = {};
    loadSound (6, -1, support.child ("sounds/s0.wav"));
    auto again = rowSet (0, 1);
    c.transferSelection (again, false);
    ASSERT_EQ (xfers.metadata.size(), 1);
    // The test does not put the player's pitch back, so the missing key comes from the kind of
    // sound loaded, not from a neutral pitch.
    EXPECT_FALSE (xfers.metadata[0]->hasKey ("Pitch"));
}

TEST_F (Transfers, AnUnresolvableSourceEndsTheWalkKeepsWhatWasWrittenAndStillActivates)
{
    auto& c = startWithLibrary (3, 1);
    LogCapture log;

    auto rows = rowSet (0, 3);
    c.transferSelection (rows, false);

    // A walk that skipped the missing file and went on would reach s2.wav. The single source and
    // the silence about s2.wav show that it stops at the first failure.
    EXPECT_EQ (xfers.sources.size(), 1);
    EXPECT_TRUE (log.contains ("file not found error:" + support.child ("sounds/s1.wav").getFullPathName()));
    EXPECT_FALSE (log.contains ("s2.wav"));
    EXPECT_EQ (spots.calls.strings.getLast(), "end1");

    // A folder that vanished after the start is only logged.
    log.clear();
    // The folder is given in an options tree of its own, so the missing path applies to this one
    // call and the preferences stay as they are.
    juce::ValueTree options ("valuePrefs");
    options.setProperty ("xferPath", support.child ("gone").getFullPathName(), nullptr);
    EXPECT_EQ (c.transferFile (support.child ("sounds/s0.wav").getFullPathName(), {}, -1, options, {}, nullptr), 0);
    EXPECT_TRUE (log.contains ("xferDir does not exist"));
}

// The folder is settled before the sound is looked at. In the second half the chosen path is
// therefore already stored in the preferences although the transfer still returns 0 for the
// missing file.
TEST_F (Transfers, AMissingTransferFolderAsksForOneAndAMissingLoadedFileIsTold)
{
    auto& c = start();
    prefs().setProperty ("xferPath", "", nullptr);

    // Cancelled: nothing is transferred.
    EXPECT_EQ (c.transferLoadedSound (false), 0);
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Invalid Transfer Path.  Please choose your new transfer path.");

    // Chosen: the folder becomes the transfer path, and the missing sound is told.
    chooser.setAnswer ({ xferFolder });
    loadSound (6, -1, support.child ("missing.wav"));
    EXPECT_EQ (c.transferLoadedSound (false), 0);
    EXPECT_EQ (prefs().getProperty ("xferPath").toString(), xferFolder.getFullPathName());
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "File not found Error");
    EXPECT_TRUE (xfers.sources.isEmpty());
}

// The text depends on how many bits are set. Zero clears, a single bit gives "solo" with its index
// counted from 0 (4 is bit 2, so solo2), and several bits give "set" with the whole number (3 is
// bits 0 and 1, so set3).
TEST_F (Transfers, TheMonitorMatrixIsClearedSoloedOrSetAndStoredWithASpotDatabaseRecord)
{
    auto& c = start();

    auto spot = boost::make_shared<QLCFDictionary>();
    spot->setString ("/x/a.wav", "FilePath");
    spot->setString ("a.wav", "Filename");
    const int spotID = c.getSpotDatabase()->addRecord (spot, true, 0, false);
    ASSERT_GT (spotID, 0);
    auto metadata = loadSound (4, spotID, support.child ("a.wav"));

    c.setMonitorMatrix (juce::BigInteger (0));
    c.setMonitorMatrix (juce::BigInteger (4));
    EXPECT_EQ (metadata->getString ("_monitormatrix"), "solo2");
    // Reads the record back from the database by its ID, since the loaded dictionary alone would
    // not show that the change was stored.
    EXPECT_EQ (c.getSpotDatabase()->getMetadataForRecID (spotID, false, true)->getString ("_monitormatrix"), "solo2");

    c.setMonitorMatrix (juce::BigInteger (3));
    EXPECT_EQ (player.matrixCalls.joinIntoString (","), "clear,clear,solo2,set3");

    c.setMonitorMatrix (juce::BigInteger (0));
    EXPECT_FALSE (metadata->hasKey ("_monitormatrix"));
    // In memory the key is gone, but the stored record is only required to read back as empty
    // text, which holds for a blank column as well as for an absent key.
    EXPECT_TRUE (c.getSpotDatabase()->getMetadataForRecID (spotID, false, true)->getString ("_monitormatrix").isEmpty());
}

TEST_F (Transfers, ASpotListItemStoresItsMatrixWithItsAssetAndALibraryRecordNowhere)
{
    // Answers every ID with the same item, so the ID 5 used below needs no real spot list behind
    // it.
    struct OneItemTree : public QLTreeView
    {
        juce::ValueTree findItemByRecId (int) override  { return item; }
        juce::ValueTree item { "i" };
    } tree;

    // The item's asset is stored, so the matrix change shows in its metadata.
    qltest::TempFolder spotSupport;
    // The manager is a shared instance, so it is released here and again at the end to keep this
    // temporary database apart from other tests.
    QLSpotManager::releaseInstance();
    auto manager = QLSpotManager::getInstance();
    manager->openDatabase (spotSupport.get());
    // This property ties the item to its asset: the same "asset-1" is used below to read the
    // metadata back.
    tree.item.setProperty ("mduuid", "asset-1", nullptr);
    ASSERT_GT (manager->addAssetFromDictionary (tree.item, boost::make_shared<QLCFDictionary>()), 0);

    auto& c = start();
    c.setSpotTreeView (&tree);

    loadSound (1, 5, support.child ("a.wav"));
    c.setMonitorMatrix (juce::BigInteger (2));
    auto stored = manager->getAssetMetadata ("asset-1");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getString ("_monitormatrix"), "solo1");

    // A library sound (not a spot item) leaves the asset alone.
    manager->updateAssetMetadata ("asset-1", boost::make_shared<QLCFDictionary>(), false);
    // The ID is again 5 and only the first argument differs, so the kind of sound alone decides
    // that the asset is left untouched. The asset was given empty metadata just before, so the
    // earlier solo1 cannot blur the result.
    auto metadata = loadSound (0, 5, support.child ("a.wav"));
    c.setMonitorMatrix (juce::BigInteger (2));
    EXPECT_EQ (metadata->getString ("_monitormatrix"), "solo1");
    EXPECT_FALSE (manager->getAssetMetadata ("asset-1")->hasKey ("_monitormatrix"));
    // The tree is a local of this test, so the controller must let go of its pointer before the
    // tree is destroyed.
    c.setSpotTreeView (nullptr);
    manager = nullptr;
    QLSpotManager::releaseInstance();
}

// Keeps the ID and user name of each logged transfer in a list instead of passing them on to a
// server.
struct LoggingServer : public MySQLHandler
{
    using MySQLHandler::MySQLHandler;
    void logTransfer (const juce::String& umid, const juce::File&, const juce::String&, boost::shared_ptr<QLCFDictionary>,
                      const juce::String& userName) override
    {
        users.add (umid + ":" + userName);
    }
    juce::StringArray users;
};

// Reports whatever the flag says, which lets a test drop the connection between two calls.
struct ConnectedLink : public MySQLConnection
{
    bool isConnected() const override  { return connected; }
    bool connected = true;
};

TEST_F (Transfers, TheServerTransferLogGetsTheLogonAndHostOnlyWhileConnected)
{
    juce::ReferenceCountedObjectPtr<ConnectedLink> link (new ConnectedLink());
    // The same link object serves as the shared instance and as the server's connection, so
    // changing its flag once is seen through both.
    MySQLConnection::setInstance (link);
    auto& c = start();
    auto server = boost::make_shared<LoggingServer> (link);
    c.setCurrentDatabase (server);

    c.logServerTransfer ("u1", xferFolder.getChildFile ("a.wav"), "a.wav", {});
    link->connected = false;
    c.logServerTransfer ("u2", xferFolder.getChildFile ("a.wav"), "a.wav", {});

    // Comparing the whole list also proves that "u2", logged after the flag went false, left no
    // entry.
    EXPECT_EQ (server->users, juce::StringArray ("u1:" + juce::SystemStats::getLogonName() + "-"
                                                 + juce::SystemStats::getComputerName()));
    c.setCurrentDatabase (nullptr);
}
}
}
