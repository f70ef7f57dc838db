/*
 * Runs QLWaveformReader against its sources of overview data (a sidecar beside the audio, the
 * cache folder, the database, a provider callback and a build from the audio itself) and checks
 * which one answers and under which text. readWaveformFile takes the location to read and the path
 * to store under, and several tests make the two differ to see which is used where. Stored or
 * provided data is announced before the call returns, while a build answers later, which is why
 * ReaderEvents locks its lists and those tests wait. The fixture keeps the support folder in a
 * temp folder for the length of a test.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "audition/cache/QLSpectroDBase.h"
#include "foundation/compression/QLGZIPHelpers.h"
#include "waveform/archiver/QLWaveformArchiver.h"
#include "waveform/reader/QLWaveformReader.h"
#include "waveform/pathhash/QLPathHash.h"
#include "waveforms.ql.h"
#include "../support/QLWaveformTestAudio.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace
{
using Blocks = QLWaveformReader::Blocks;

// Builds one block per fill value, so the length of the list is the channel count and the byte
// tells later which source answered: { 5, 6 } gives two channels of 32 bytes, all 5 and all 6.
Blocks readerBlocks (std::initializer_list<int> fills, size_t size = 32)
{
    Blocks blocks;
    for (auto fill : fills)
    {
        QLWaveformReader::Block block (new juce::MemoryBlock (size));
        block->fillWith ((juce::uint8) fill);
        blocks.add (block);
    }
    return blocks;
}

int firstByte (const Blocks& blocks, int channel = 0)
{
    return static_cast<const juce::int8*> (blocks[channel]->getData())[0];
}

// Records what a reader announces, from whichever thread it comes.
struct ReaderEvents
{
    explicit ReaderEvents (QLWaveformReader& reader)
    {
        // The callbacks keep `this`, so the recorder has to stay in place, and no build may still
        // be running when it is destroyed.
        reader.blocksReady.connect ([this] (const Blocks& b, const juce::String& t) { add (ready, b, t); });
        reader.blocksDelivered.connect ([this] (const Blocks& b, const juce::String& t) { add (delivered, b, t); });
        reader.unavailable.connect ([this] (const juce::String& t) { std::lock_guard<std::mutex> g (lock); missing.push_back (t); });
        reader.channelHook = [this] (QLWaveformReader::Block) { ++hookCalls; };
    }

    struct Event { Blocks blocks; juce::String text; };

    void add (std::vector<Event>& list, const Blocks& b, const juce::String& t)
    {
        std::lock_guard<std::mutex> g (lock);
        list.push_back ({ b, t });
    }

    // For use while a build may be running, since the lists can then grow during the read.
    size_t count (const std::vector<Event>& list) { std::lock_guard<std::mutex> g (lock); return list.size(); }

    std::mutex lock;
    std::vector<Event> ready, delivered;
    std::vector<juce::String> missing;
    std::atomic<int> hookCalls { 0 };
};

class QLWaveformReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The override must be in place before either singleton is fetched, because they are to
        // keep their files in the temp folder; TearDown goes the other way round.
        QLApplication::setSupportFolderOverride (support.get());
        application = QLApplication::getInstance();
        database = QLSpectroDBase::getInstance();
    }
    void TearDown() override
    {
        database = nullptr;
        application = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    juce::String uniquePath (const char* name) const
    {
        // The folder named by the Uuid is not created here, so the path has no audio or sidecar on
        // disk and shares no stored entry with another call.
        return support.child (juce::Uuid().toString()).getChildFile (name).getFullPathName();
    }

    qltest::TempFolder support;
    QLApplication::Ptr application;
    QLSpectroDBase::Ptr database;
};

TEST_F (QLWaveformReaderTest, SidecarIsServedBeforeTheDatabase)
{
    const auto audio = support.child ("Thunder.wav");
    ASSERT_TRUE (qlwavetest::writeAudioFile (audio, 1, 44100.0, 4000, qlwavetest::sine (440.0, 44100.0)));
    const auto path = audio.getFullPathName();
    const auto sidecar = QLWaveformReader::sidecarFileFor (audio);
    EXPECT_EQ (sidecar.getFileName(), "Thunder.qlwf");
    const auto archive = QLWaveformArchiver::archive (readerBlocks ({ 5, 6 }), path);
    ASSERT_TRUE (sidecar.replaceWithData (archive->getData(), archive->getSize()));
    // The database entry differs in both channel count and byte value, so either one shows that
    // the sidecar won.
    database->storeOverviews (readerBlocks ({ 9 }), path);

    QLWaveformReader reader;
    ReaderEvents events (reader);
    reader.readWaveformFile (path, path);
    // Checked with no wait in between: the sidecar's data is announced before readWaveformFile
    // returns.
    ASSERT_EQ (events.ready.size(), 1u);
    ASSERT_EQ (events.delivered.size(), 1u);
    EXPECT_EQ (events.ready[0].text, path);
    ASSERT_EQ (events.ready[0].blocks.size(), 2);
    EXPECT_EQ (firstByte (events.ready[0].blocks, 1), 6);
    EXPECT_EQ (events.hookCalls.load(), 2);

    // An unparsable sidecar falls through to the database.
    sidecar.replaceWithText ("garbage");
    reader.readWaveformFile (path, path);
    ASSERT_EQ (events.ready.size(), 2u);
    EXPECT_EQ (firstByte (events.ready[1].blocks), 9);
    EXPECT_FALSE (reader.isBusy());
}

TEST_F (QLWaveformReaderTest, CacheFolderChannelsStopAtTheFirstGap)
{
    const auto path = uniquePath ("gap.wav");
    const auto caches = application->getCachesFolder();
    const auto hash = sha1OfString (path);
    // Cache files are named after the SHA-1 of the path, an underscore and the channel index. With
    // _1 absent, reading ends after _0, and _2 is not picked up as a second channel.
    caches.getChildFile (hash + "_0").replaceWithText ("abcd");
    caches.getChildFile (hash + "_2").replaceWithText ("efgh");

    QLWaveformReader reader;
    ReaderEvents events (reader);
    EXPECT_TRUE (reader.loadFromCacheFolder (path));
    ASSERT_EQ (events.ready.size(), 1u);
    EXPECT_EQ (events.ready[0].blocks.size(), 1);
    EXPECT_EQ (events.ready[0].text, path);
    EXPECT_FALSE (reader.loadFromCacheFolder (uniquePath ("none.wav")));
}

TEST_F (QLWaveformReaderTest, ProviderDataIsStoredUnderThePathButRexLoopsAreNot)
{
    const auto path = uniquePath ("provided.wav");
    QLWaveformReader reader;
    ReaderEvents events (reader);
    // Answers only for the path, so a provider asked with the location would give nothing and the
    // delivery below would be missing.
    reader.provider = [&] (const juce::String& p) { return p == path ? readerBlocks ({ 3, 4 }) : Blocks(); };
    reader.readWaveformFile ("http://server/provided.wav", path);
    ASSERT_EQ (events.delivered.size(), 1u);
    EXPECT_EQ (events.delivered[0].text, path);
    EXPECT_EQ (database->loadOverviews (path).size(), 2);

    for (const auto* location : { "/loops/Beat.rx2", "/loops/Beat.REX" })
    {
        const auto loopPath = uniquePath ("loop.rx2");
        reader.storeInDatabase (readerBlocks ({ 1 }), location, loopPath);
        EXPECT_TRUE (database->loadOverviews (loopPath).isEmpty()) << location;
    }
}

TEST_F (QLWaveformReaderTest, RemoteLocationsAreNeverCheckedForSidecarsNorBuilt)
{
    const auto path = uniquePath ("remote.wav");
    QLWaveformReader reader;
    ReaderEvents events (reader);
    reader.readWaveformFile ("http://server/remote.wav", path);
    // With nothing stored, a remote location ends in silence: no build, and no unavailable signal
    // either.
    EXPECT_FALSE (reader.isBusy());
    EXPECT_TRUE (events.ready.empty());
    EXPECT_TRUE (events.missing.empty());

    database->storeOverviews (readerBlocks ({ 7 }), path);
    reader.readWaveformFile ("http://server/remote.wav", path);
    ASSERT_EQ (events.ready.size(), 1u);
    EXPECT_EQ (firstByte (events.ready[0].blocks), 7);
}

TEST_F (QLWaveformReaderTest, FilesThatNoDecoderOpensAreReportedUnavailable)
{
    const auto bad = support.child ("text.wav");
    bad.replaceWithText ("not audio at all");
    QLWaveformReader reader;
    ReaderEvents events (reader);
    reader.readWaveformFile (bad.getFullPathName(), uniquePath ("text.wav"));
    reader.readWaveformFile ("", uniquePath ("empty.wav"));
    reader.readWaveformFile ("", "");
    ASSERT_EQ (events.missing.size(), 2u);
    // The signal carries the location that could not be opened, not the path the data would be
    // stored under.
    EXPECT_EQ (events.missing[0], bad.getFullPathName());
    EXPECT_EQ (events.missing[1], "");
    EXPECT_FALSE (reader.isBusy());
}

TEST_F (QLWaveformReaderTest, BuiltDataCarriesTheLocationAndIsStoredUnderThePath)
{
    const auto audio = support.child ("built.wav");
    ASSERT_TRUE (qlwavetest::writeAudioFile (audio, 2, 44100.0, 512 * 20, qlwavetest::square (100)));
    const auto location = audio.getFullPathName();
    // Differs from the location, so the checks can tell which of the two each step uses.
    const auto path = uniquePath ("relinked.wav");

    QLWaveformReader reader;
    ReaderEvents events (reader);
    reader.readWaveformFile (location, path);
    // blocksDelivered has to come no later than blocksReady: the wait is for the second alone, and
    // the next line asserts the first.
    ASSERT_TRUE (qltest::waitUntil ([&] { return events.count (events.ready) == 1; }));
    ASSERT_EQ (events.count (events.delivered), 1u);
    EXPECT_EQ (events.delivered[0].text, location);
    EXPECT_EQ (events.ready[0].text, location);
    ASSERT_EQ (events.delivered[0].blocks.size(), 2);
    // 20 blocks of 512 frames: the build stops at the file's length, not one read later.
    EXPECT_EQ ((int) events.delivered[0].blocks[0]->getSize(), 40);
    // A full-scale square wave reaches the top of the signed byte range, 127.
    EXPECT_EQ (firstByte (events.delivered[0].blocks), 127);

    const auto stored = database->loadOverviews (path);
    ASSERT_EQ (stored.size(), 2);
    EXPECT_EQ (stored[1]->getSize(), events.delivered[0].blocks[1]->getSize());
    EXPECT_TRUE (database->loadOverviews (location).isEmpty());
}

TEST_F (QLWaveformReaderTest, SidecarWithADamagedChannelIsBuiltAgain)
{
    const auto audio = support.child ("Damaged.wav");
    ASSERT_TRUE (qlwavetest::writeAudioFile (audio, 2, 44100.0, 512 * 4, qlwavetest::square (100)));
    const auto path = audio.getFullPathName();

    // The second of two channels does not inflate: read as it is, the first would be all there
    // is and a stereo file would show as mono.
    WaveData message;
    for (int i = 0; i < 2; ++i)
    {
        auto* entry = message.add_channels();
        entry->set_index (i);
        entry->set_compressed (true);
        if (i == 0)
        {
            const auto good = zlibCompressBytes ("\x05\x05", 2);
            entry->set_data (good->getData(), good->getSize());
        }
        else
        {
            // Starts with a valid zlib header, so the damage shows only when the data is inflated.
            // The space also ends the \x9c escape, which would otherwise take in the hex digits d
            // and a.
            entry->set_data ("\x78\x9c damaged");
        }
    }
    const auto bytes = message.SerializeAsString();
    ASSERT_TRUE (QLWaveformReader::sidecarFileFor (audio).replaceWithData (bytes.data(), bytes.size()));

    qltest::LogCapture assertions;
    QLWaveformReader reader;
    ReaderEvents events (reader);
    reader.readWaveformFile (path, path);
    ASSERT_TRUE (qltest::waitUntil ([&] { return events.count (events.ready) == 1; }));
    ASSERT_EQ (events.ready[0].blocks.size(), 2);
    // 512 x 4 frames make four blocks of two bytes, 8 in all.
    EXPECT_EQ (events.ready[0].blocks[0]->getSize(), 8u) << "built from the audio, not the sidecar's two bytes";
}
} // namespace
