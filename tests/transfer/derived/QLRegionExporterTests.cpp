/*
 * Exercises the export of a sound's regions as separate WAV slices: their names, lengths, plug-in
 * processing and source of regions, plus cancelling and the locking of the exported file list. The
 * fixture writes a tone, sets the shared preferences and describes the sound in `sound`; a test
 * then fills in the region trees and hands the sound to an exporter. Exporting goes on after
 * exportRegions returns, so exportAndWait polls the exporter before the file list is read. The
 * preferences, the temporary regions and the rack are shared between tests, so the fixture also
 * tidies up when it ends.
 */
#include "QLTestSupport.h"
#include "QLTestPlugInFormat.h"

#include "transfer/derived/QLRegionExporter.h"

#include <atomic>
#include <thread>

namespace
{
// An exporter whose slices "finish" when the test says so.
struct FinishingRegionExporter : QLRegionExporter
{
    using QLRegionExporter::addWrittenFile;
};
}

TEST (QLRegionExporter, ClearingEmptiesTheWrittenFilesUnderTheMainLock)
{
    FinishingRegionExporter exporter;
    exporter.addWrittenFile ("/xfer/a_01.wav");
    exporter.addWrittenFile ("/xfer/a_02.wav");
    EXPECT_EQ ((juce::StringArray { "/xfer/a_01.wav", "/xfer/a_02.wav" }), exporter.getExportedFiles());

    // While another holder of the main lock (the exporter's timer) is inside, the clearing waits.
    std::atomic<bool> cleared { false };
    {
        const juce::ScopedLock sl (exporter.getLock());
        // The flag is set after the clearing call returns, so true means that the call got the
        // lock.
        std::thread clearing ([&] { exporter.clearExportedFiles(); cleared = true; });
        juce::Thread::sleep (50);   // shows that the clearing does not get in meanwhile
        EXPECT_FALSE (cleared.load());
        EXPECT_EQ (2, exporter.getExportedFiles().size());   // the lock is re-entrant for its holder
        // Gives the lock up before the join, because the clearing thread needs it to finish and
        // joining while holding it would deadlock. At the end of the block this object takes the
        // lock again first, then `sl` releases it, so the count stays balanced.
        const juce::ScopedUnlock unlock (exporter.getLock());
        clearing.join();
    }
    EXPECT_TRUE (cleared.load());
    EXPECT_TRUE (exporter.getExportedFiles().isEmpty());
}

#include "app/preferences/QLApplication.h"
#include "foundation/audio/QLPlainPlugInInstance.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "rack/hosting/QLVSTEffect.h"
#include "rack/controller/QLVSTHQController.h"

#include <boost/make_shared.hpp>

namespace
{
/** A rack plug-in of the tests: every sample it passes becomes 0.5. It notes how many threads
    were inside its processing at once, and lingers there a little so that overlaps show. */
class HalfLevelPlugIn : public QLPlainPlugInInstance
{
public:
    const juce::String getName() const override  { return "half"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The count includes this call, so a call that is alone sees 1.
        const int inside = ++processing;
        // Raises the peak without losing a higher one. A failed exchange reloads `seen`: with
        // inside = 2 and seen = 1 it stores 2, but if another thread has stored 3 meanwhile, seen
        // becomes 3 and the loop ends.
        for (int seen = mostAtOnce.load(); inside > seen && ! mostAtOnce.compare_exchange_weak (seen, inside);)
            ;
        juce::Thread::sleep (1);
        // A constant makes unprocessed audio easy to spot, since a stretch of dry sine would not
        // stay at 0.5.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, buffer.getNumSamples());
        --processing;
    }

    // Shared by all instances, so the test can read them without reaching into the rack, and
    // overlaps between two instances would count too.
    static inline std::atomic<int> processing { 0 }, mostAtOnce { 0 };
};

/** A one-second tone, the transfer folder in the preferences, and regions in three places. */
struct SliceFixture : public ::testing::Test
{
    // Must stay ahead of the two paths below, which are built from it in declaration order.
    qltest::TempFolder folder;
    juce::File xfer = folder.child ("xfer");
    juce::File source = folder.child ("source/tone.wav");
    QLApplication::Ptr app { QLApplication::getInstance() };
    QLRecordingAlertPresenter alerts;
    // Holds a reference to `alerts`, so it has to be declared after it and is destroyed before it.
    QLScopedAlertPresenter scopedAlerts { alerts };
    playerAttributes sound;

    SliceFixture()
    {
        xfer.createDirectory();
        qltest::writeSineWav (source, 48000, 0.25f);
        app->valuePrefs.setProperty ("xferPath", xfer.getFullPathName(), nullptr);
        app->valuePrefs.setProperty ("fileType", "wav", nullptr);
        app->valuePrefs.setProperty ("filenameScheme", "<Filename:1>", nullptr);
        app->valuePrefs.setProperty ("bgdsp", false, nullptr);
        app->valuePrefs.setProperty ("vstTail", 0, nullptr);   // slices as long as their regions
        // Temporary regions left by an earlier test would win over the ones a test sets on the
        // sound.
        app->temp.getOrCreateChildWithName ("regions", nullptr).removeAllChildren (nullptr);
        sound.sourcePath = source.getFullPathName();
        sound.metadata = boost::make_shared<QLCFDictionary>();
        sound.metadata->setInt (1, "Channels");
        sound.metadata->setString ("tone.wav", "Filename");
    }

    ~SliceFixture() override
    {
        app->temp.getOrCreateChildWithName ("regions", nullptr).removeAllChildren (nullptr);
        app->valuePrefs.removeProperty ("bgdsp", nullptr);
        app->valuePrefs.removeProperty ("vstTail", nullptr);
        // Asks only for an existing rack, so a test that never used one does not create it here.
        // Plug-ins left in it could colour the slices of the next test.
        if (auto rack = QLVSTHQController::getInstanceIfCreated())
            rack->closeAllPlugIns (false);
    }

    // Builds a region list whose property names the caller picks, because a sound's own regions
    // use "in" and "out" while the identified ones use "inpoint" and "outpoint". Times are in
    // seconds: { 0.25, 0.5 } covers 12000 frames at 48 kHz.
    static juce::ValueTree regions (const char* type, const char* in, const char* out, std::initializer_list<std::pair<double, double>> ranges)
    {
        juce::ValueTree tree (type);
        for (const auto& r : ranges)
            tree.appendChild (juce::ValueTree ("region", { { in, r.first }, { out, r.second } }), nullptr);
        return tree;
    }

    juce::StringArray exportAndWait (QLRegionExporter& exporter)
    {
        exporter.exportRegions (sound);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        // After a timeout the caller still gets whatever is listed by then.
        EXPECT_TRUE (qltest::waitUntil ([&] { return exporter.isIdle() && ! exporter.isBusy(); }, 60.0));
        return exporter.getExportedFiles();
    }

    static std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::String& path)
    {
        // The reader takes over the released stream; `true` has the stream deleted if it cannot be
        // opened as WAV.
        return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (juce::File (path).createInputStream().release(), true));
    }
};

// With "bgdsp" off every slice renders through the rack's own plug-in instance, which each slice
// prepares as it opens its source and releases as it ends: run side by side, one slice's release
// let another write its sound dry, and one instance processed several streams at once.
TEST_F (SliceFixture, EachRegionIsAUniquelyNamedSliceThroughTheRack)
{
    qltest::InProcessPlugInFormat format;
    format.add ("half", [] { return std::make_unique<HalfLevelPlugIn>(); });
    auto rack = QLVSTHQController::getInstance();
    ASSERT_TRUE (rack->openPlugInInSlot (qltest::InProcessPlugInFormat::describe ("half"), &format, 0, false, false).wasOk());
    sound.regions = regions ("regions", "in", "out", { { 0.0, 0.25 }, { 0.25, 0.5 }, { 0.5, 1.0 }, { 0.0, 0.5 }, { 0.5, 0.75 } });
    // The peak is static and would otherwise carry over from earlier processing.
    HalfLevelPlugIn::mostAtOnce = 0;

    QLRegionExporter exporter;
    const auto files = exportAndWait (exporter);
    // Stops the test on a wrong count, because `frames` below has exactly five entries and is
    // indexed by file.
    ASSERT_EQ (files.size(), 5);
    juce::StringArray names;
    // One length per region at 48 kHz: 0.25 s is 12000 frames, 0.5 s is 24000. The file list is
    // thus expected in region order, whatever order the slices finish in.
    const juce::int64 frames[] = { 12000, 12000, 24000, 24000, 12000 };
    for (int i = 0; i < files.size(); ++i)
    {
        // Duplicates are dropped here, so the size comparison after the loop fails if two slices
        // share a name.
        names.addIfNotAlreadyThere (juce::File (files[i]).getFileName());
        EXPECT_TRUE (juce::File (files[i]).getFileName().startsWith ("tone")) << files[i];
        auto reader = readerFor (files[i]);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, frames[i]);
        juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
        // With both the minimum and the maximum at 0.5, no frame in between can have stayed dry.
        const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (0), audio.getNumSamples());
        EXPECT_NEAR (range.getStart(), 0.5f, 0.001f) << "every frame of " << files[i] << " went through the rack's chain";
        EXPECT_NEAR (range.getEnd(), 0.5f, 0.001f) << "every frame of " << files[i] << " went through the rack's chain";
    }
    EXPECT_EQ (names.size(), files.size());
    // Exactly 1 also proves that the plug-in ran at all, as 0 would mean that no slice reached it.
    EXPECT_EQ (HalfLevelPlugIn::mostAtOnce.load(), 1) << "the rack's one instance served one slice at a time";
}

TEST_F (SliceFixture, TemporaryRegionsWinOverTheSoundsWhichWinOverItsIdentifiedOnes)
{
    struct Case { const char* name; bool temp, own, ident; int slices; };
    // The lists hold 1, 2 and 3 regions, so the number of slices tells which one was used. Without
    // any list the sound is exported whole, which also gives one file.
    const Case cases[] = { { "temp", true, true, true, 1 }, { "own", false, true, true, 2 }, { "ident", false, false, true, 3 },
                           { "none", false, false, false, 1 } };
    for (const auto& c : cases)
    {
        xfer.deleteRecursively();
        xfer.createDirectory();
        auto temp = app->temp.getOrCreateChildWithName ("regions", nullptr);
        temp.removeAllChildren (nullptr);
        if (c.temp)
            temp.appendChild (juce::ValueTree ("region", { { "in", 0.0 }, { "out", 0.5 } }), nullptr);
        sound.regions = c.own ? regions ("regions", "in", "out", { { 0.0, 0.5 }, { 0.5, 1.0 } }) : juce::ValueTree();
        sound.ident = c.ident ? regions ("ident", "inpoint", "outpoint", { { 0.0, 0.1 }, { 0.1, 0.2 }, { 0.2, 0.3 } }) : juce::ValueTree();

        QLRegionExporter exporter;
        const auto files = exportAndWait (exporter);
        EXPECT_EQ (files.size(), c.slices) << c.name;
        // One file fits both "temp" and "none". The first is left out because its slice is only
        // half a second long.
        if (files.size() == 1 && ! c.temp)
        {
            auto reader = readerFor (files[0]);
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, 48000) << "the whole sound";
        }
    }
}

TEST_F (SliceFixture, ACancelBeforeAnySliceRanLeavesNoPlaceholder)
{
    sound.regions = regions ("regions", "in", "out", { { 0.0, 0.2 }, { 0.2, 0.4 }, { 0.4, 0.6 }, { 0.6, 0.8 }, { 0.8, 1.0 }, { 0.0, 1.0 } });
    QLRegionExporter exporter;
    exporter.exportRegions (sound);
    // Nothing is waited for between the calls or before the checks, so cancelling has to be
    // complete when it returns.
    exporter.cancelExport();
    EXPECT_TRUE (exporter.isIdle());
    EXPECT_FALSE (exporter.isBusy());
    EXPECT_TRUE (exporter.getExportedFiles().isEmpty());
    // Every name a slice reserved with an empty file at set-up is given back.
    EXPECT_EQ (xfer.getNumberOfChildFiles (juce::File::findFiles), 0);
}
}
