#include "../TransferTestSupport.h"

#include "network/signing/QLSignature.h"
#include "sampler/pages/window/QLSamplerStateSource.h"

namespace qltest
{
namespace
{
/** The sampler's main page as the recording sees it. */
struct SamplerPage : public juce::Component, public QLSamplerStateSource
{
    void getSamplerState (juce::MemoryBlock& destination) override  { destination = juce::MemoryBlock ("state", 5); }
    juce::MemoryBlock getRecordedMidi() override  { return juce::MemoryBlock ("MThd", 4); }
};

struct PreferenceReactions : public TransferFixture
{
    SamplerPage page;
    std::map<juce::String, juce::int64> framesOf;
    juce::Array<boost::shared_ptr<QLCFDictionary>> written;

    QLAppController& recording()
    {
        auto& c = start();
        c.fileMetadataReader = [this] (const juce::File& file) -> boost::shared_ptr<QLCFDictionary>
        {
            if (! file.existsAsFile())
                return {};
            auto metadata = boost::make_shared<QLCFDictionary>();
            metadata->setInt64 (framesOf[file.getFullPathName()], "TotalFrames");
            return metadata;
        };
        c.fileMetadataWriter = [this] (const juce::File&, boost::shared_ptr<QLCFDictionary> metadata)
        {
            written.add (boost::make_shared<QLCFDictionary> (*metadata));
            return true;
        };
        return c;
    }

    juce::ValueTree rec()  { return controller().getRecSettings(); }
};

TEST_F (PreferenceReactions, RecordingNeedsATransferFolderAndIsNamedByTheTime)
{
    auto& c = recording();
    prefs().setProperty ("xferPath", "", nullptr);
    LogCapture log;

    rec().setProperty ("recState", true, nullptr);
    EXPECT_FALSE ((bool) rec().getProperty ("recState"));
    EXPECT_TRUE (log.contains ("Transfer Directory not valid"));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Transfer Directory not valid");
    EXPECT_TRUE (player.recordings.isEmpty());

    prefs().setProperty ("xferPath", xferFolder.getFullPathName(), nullptr);
    rec().setProperty ("stemCount", 4, nullptr);
    rec().setProperty ("recState", true, nullptr);
    ASSERT_EQ (player.recordings.size(), 1);
    const auto name = juce::File (player.recordings[0].upToFirstOccurrenceOf ("|", false, false));
    EXPECT_EQ (name.getParentDirectory(), xferFolder);
    EXPECT_TRUE (name.getFileName().startsWith ("QLRec_"));
    EXPECT_EQ (name.getFileName().length(), juce::String ("QLRec_26-12-16 09_30_00.wav").length());
    // Not the sampler: no stems whatever the count.
    EXPECT_TRUE (player.recordings[0].endsWith ("|0|0"));
    juce::ignoreUnused (c);
}

TEST_F (PreferenceReactions, ATakeWhoseNameIsTakenGetsTheNextFreeNumber)
{
    recording();
    prefs().setProperty ("xferPath", xferFolder.getFullPathName(), nullptr);

    // The names of this second and the next are taken twice over, so the take lands on "-2"
    // whichever of the two seconds it starts in.
    const auto now = juce::Time::getCurrentTime();
    juce::StringArray expected;
    for (const auto& second : { now, now + juce::RelativeTime::seconds (1.0) })
    {
        const auto stem = "QLRec_" + second.formatted ("%y-%m-%d %H_%M_%S");
        xferFolder.getChildFile (stem + ".wav").replaceWithText ("first");
        xferFolder.getChildFile (stem + "-1.wav").replaceWithText ("second");
        expected.add (xferFolder.getChildFile (stem + "-2.wav").getFullPathName());
    }

    rec().setProperty ("recState", true, nullptr);
    ASSERT_EQ (player.recordings.size(), 1);
    EXPECT_TRUE (expected.contains (player.recordings[0].upToFirstOccurrenceOf ("|", false, false))) << player.recordings[0];
}

TEST_F (PreferenceReactions, ASamplerRecordingGoesToTheSamplerFolderWithStemsOnlyWhenWritten)
{
    recording();
    auto samplerFolder = support.child ("sampler");
    samplerFolder.createDirectory();
    app->ferritePrefs.setProperty ("xferPath", samplerFolder.getFullPathName(), nullptr);
    rec().setProperty ("source", "sampler", nullptr);
    rec().setProperty ("stemCount", 4, nullptr);

    rec().setProperty ("recState", true, nullptr);
    rec().setProperty ("recState", false, nullptr);
    rec().setProperty ("writeStems", true, nullptr);
    rec().setProperty ("recState", true, nullptr);

    ASSERT_EQ (player.recordings.size(), 2);
    EXPECT_TRUE (player.recordings[0].startsWith (samplerFolder.getFullPathName()));
    EXPECT_TRUE (player.recordings[0].endsWith ("|1|0"));
    EXPECT_TRUE (player.recordings[1].endsWith ("|1|4"));
}

TEST_F (PreferenceReactions, AFinishedSamplerTakeIsSignedHandedToTheSamplerAndLoadedUnlessEmpty)
{
    auto& c = recording();
    player.samplerEditor = &page;
    app->ferritePrefs.setProperty ("xferPath", xferFolder.getFullPathName(), nullptr);
    rec().setProperty ("source", "sampler", nullptr);

    // A take of no frames is deleted: nothing is handed over or loaded.
    rec().setProperty ("recState", true, nullptr);
    player.recordingFile.replaceWithText ("x");
    framesOf[player.recordingFile.getFullPathName()] = 0;
    rec().setProperty ("recState", false, nullptr);
    EXPECT_FALSE (player.recordingFile.existsAsFile());
    EXPECT_TRUE (player.samplerPaths.isEmpty());

    // A real take: signed with this installation's key, handed over without the signatures.
    juce::Thread::sleep (1000);   // a new name
    rec().setProperty ("recState", true, nullptr);
    player.recordingFile.replaceWithText ("x");
    framesOf[player.recordingFile.getFullPathName()] = 480;
    rec().setProperty ("loadrec", false, nullptr);
    rec().setProperty ("recState", false, nullptr);

    ASSERT_EQ (written.size(), 1);
    const auto& embedded = *written[0];
    EXPECT_TRUE (embedded.hasKey ("_ferriteProps"));
    EXPECT_TRUE (embedded.hasKey ("_ferriteMidi"));
    EXPECT_EQ (embedded.getString ("_ferriteSignature").length(), 44);
    EXPECT_EQ (embedded.getString ("_ferriteSignature"), hmacSha256Base64 (juce::MemoryBlock ("state", 5), app->getShortName()));
    ASSERT_EQ (player.samplerPaths.size(), 1);
    ASSERT_NE (player.samplerMetadata, nullptr);
    EXPECT_FALSE (player.samplerMetadata->hasKey ("_ferriteSignature"));
    EXPECT_TRUE (player.samplerMetadata->hasKey ("_ferriteProps"));

    // loadrec false: not loaded as the current sound (the load would be posted: a short run
    // shows that none comes).
    runMessageLoopFor (30);
    EXPECT_NE (c.getPlayerAttributes().sourceType, 6);

    // Taken now, the next take may get a name of its own (a second later): it has frames too.
    rec().setProperty ("loadrec", true, nullptr);
    rec().setProperty ("recState", true, nullptr);
    player.recordingFile.replaceWithText ("x");
    framesOf[player.recordingFile.getFullPathName()] = 480;
    rec().setProperty ("recState", false, nullptr);
    ASSERT_TRUE (waitUntil ([&c] { return c.getPlayerAttributes().sourceType == 6; }));
    EXPECT_EQ (c.getPlayerAttributes().sourceFile, player.recordingFile);
}

TEST_F (PreferenceReactions, AFinishedSamplerTakeGetsTheNamingEntriesAndTheBaseName)
{
    recording();
    player.samplerEditor = &page;
    app->ferritePrefs.setProperty ("xferPath", xferFolder.getFullPathName(), nullptr);
    app->ferritePrefs.setProperty ("usePreset", true, nullptr);
    app->ferritePrefs.setProperty ("presetPath", "", nullptr);   // no preset: the base name
    app->ferritePrefs.setProperty ("baseName", "Footsteps", nullptr);
    auto entries = app->ferritePrefs.getOrCreateChildWithName ("metadata", nullptr);
    entries.removeAllChildren (nullptr);
    entries.appendChild (juce::ValueTree ("item").setProperty ("src", "Description", nullptr).setProperty ("value", "gravel", nullptr)
                                                 .setProperty ("state", true, nullptr), nullptr);
    entries.appendChild (juce::ValueTree ("item").setProperty ("src", "Click to choose field", nullptr)
                                                 .setProperty ("valid", false, nullptr), nullptr);
    rec().setProperty ("source", "sampler", nullptr);
    rec().setProperty ("loadrec", false, nullptr);

    rec().setProperty ("recState", true, nullptr);
    player.recordingFile.replaceWithText ("x");
    framesOf[player.recordingFile.getFullPathName()] = 480;
    rec().setProperty ("recState", false, nullptr);

    ASSERT_EQ (written.size(), 1);
    EXPECT_EQ (written[0]->getString ("Description"), "gravel");
    EXPECT_FALSE (written[0]->hasKey ("Click to choose field"));
    ASSERT_EQ (player.samplerPaths.size(), 1);
    EXPECT_EQ (juce::File (player.samplerPaths[0]), xferFolder.getChildFile ("Footsteps.wav"));
    EXPECT_TRUE (xferFolder.getChildFile ("Footsteps.wav").existsAsFile());
    EXPECT_FALSE (player.recordingFile.existsAsFile());
    entries.removeAllChildren (nullptr);
}

TEST_F (PreferenceReactions, TransferPreferencesActAtOnceAndUnlistedKeysDoNothing)
{
    recording();

    prefs().setProperty ("IQTransfers", true, nullptr);
    EXPECT_EQ ((int) prefs().getProperty ("xferOption"), 1);
    prefs().setProperty ("IQTransfers", false, nullptr);
    EXPECT_EQ ((int) prefs().getProperty ("xferOption"), 0);

    app->ferritePrefs.setProperty ("xferPath", "/sampler", nullptr);
    app->ferritePrefs.setProperty ("followMainXferPath", false, nullptr);
    prefs().setProperty ("xferPath", "/main/one", nullptr);
    EXPECT_EQ (app->ferritePrefs.getProperty ("xferPath").toString(), "/sampler");
    app->ferritePrefs.setProperty ("followMainXferPath", true, nullptr);
    prefs().setProperty ("xferPath", "/main/two", nullptr);
    EXPECT_EQ (app->ferritePrefs.getProperty ("xferPath").toString(), "/main/two");

    app->temp.setProperty ("dbLevel", 1.0f, nullptr);
    EXPECT_NEAR (player.outputGain, 1.9953f, 1.0e-3f);
    rec().setProperty ("pauseState", true, nullptr);
    EXPECT_EQ (player.pausedStates, (juce::Array<bool> { true }));

    prefs().setProperty ("sumToMono", true, nullptr);
    EXPECT_EQ (player.monoSum, 1);

    const auto before = prefs().createCopy();
    player.monoSum = -1;
    prefs().setProperty ("tcFormat", 3, nullptr);
    app->extraPrefs.setProperty ("tcFormat", 3, nullptr);
    EXPECT_EQ (player.monoSum, -1);
    EXPECT_TRUE (player.recordings.isEmpty());
    EXPECT_EQ ((int) prefs().getProperty ("xferOption"), (int) before.getProperty ("xferOption"));
}

TEST_F (PreferenceReactions, SwitchingCommitRegionsReloadsTheCurrentSound)
{
    recording();
    auto file = support.child ("a.wav");
    writeTestWav (file, 0.1);
    loadSound (6, -1, file);
    ASSERT_EQ (player.loadedSources.size(), 1);

    app->v5Prefs.setProperty ("commitRegions", ! (bool) app->v5Prefs.getProperty ("commitRegions", false), nullptr);
    EXPECT_EQ (player.loadedSources, juce::StringArray (file.getFullPathName(), file.getFullPathName()));
}
}
}
