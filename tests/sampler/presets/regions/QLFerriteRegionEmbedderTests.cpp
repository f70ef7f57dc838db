/*
 * Checks that edits to a tree of regions end up in a sound file's metadata. setTarget() ties the
 * embedder to a file and a tree; an edit marks it dirty and starts a one-second delay, and the
 * write happens when the delay runs out, when another target is set, when embedRegions() is called
 * or on destruction. Reading and writing metadata go through two replaceable functions, which the
 * fixture fills with fakes that record each write. Tests of the delay run the message loop, since
 * the timer is delivered there.
 */
#include "../../SamplerTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/presets/regions/QLFerriteRegionEmbedder.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/embedding/QLEmbedQueue.h"

#include <boost/make_shared.hpp>

namespace
{
/** An embedder over existing files whose metadata reads as an empty dictionary; each write is
    recorded with the file's name, the written text and the time. */
class RegionEmbedderTest : public ::testing::Test
{
protected:
    struct Write
    {
        juce::String file, regions;
        double time = 0.0;
    };

    RegionEmbedderTest()
    {
        for (auto* name : { "door.wav", "rain.wav" })
            qltest::writeSineWav (folder.child (name), 10);

        embedder.metadataReader = [this] (const juce::String&) -> boost::shared_ptr<QLCFDictionary>
        {
            // Clearing readable makes the read fail with a null dictionary, whatever the path.
            return readable ? boost::make_shared<QLCFDictionary>() : nullptr;
        };
        embedder.metadataWriter = [this] (const juce::String& path, const QLCFDictionary& metadata)
        {
            writes.push_back ({ juce::File (path).getFileName(), metadata.getString ("_Regions"), now() });
            // The writer returns an error text, so an empty string reports success.
            return juce::String();
        };
    }

    static double now()  { return juce::Time::getMillisecondCounterHiRes(); }
    juce::String path (const char* name) const  { return folder.child (name).getFullPathName(); }

    static juce::ValueTree region (double in, double out)
    {
        juce::ValueTree r ("region");
        r.setProperty ("in", in, nullptr);
        r.setProperty ("out", out, nullptr);
        return r;
    }

    /** Refills the tree as the controller does when a sound loads. */
    static void recall (juce::ValueTree& tree, int regions)
    {
        // The "recall" property is the signal that changes are a refill and not edits. It must be
        // set before the first change and removed after the last, or the refill would count as an
        // edit and be written back.
        tree.setProperty ("recall", true, nullptr);
        tree.removeAllChildren (nullptr);
        for (int i = 0; i < regions; ++i)
            tree.appendChild (region (0.1 * i, 0.1 * i + 0.05), nullptr);
        tree.removeProperty ("recall", nullptr);
    }

    qltest::TempFolder folder;
    juce::ValueTree regions { "regions" };
    std::vector<Write> writes;
    bool readable = true;
    // Declared last and so destroyed first: its destructor may still write, and the fakes then use
    // the writes and the folder declared above.
    QLFerriteRegionEmbedder embedder;
};

TEST_F (RegionEmbedderTest, EditsAreWrittenOnceASecondAfterTheLast)
{
    embedder.setTarget (path ("door.wav"), regions);
    regions.appendChild (region (0.1, 0.2), nullptr);
    EXPECT_TRUE (embedder.isDirty());
    qltest::runMessageLoopFor (500);
    // Taken just before the second edit. If that edit did not restart the delay, the write would
    // come about 500 ms after this moment, since the first edit was 500 ms earlier; the 950 below
    // leaves 50 ms for timer inaccuracy.
    const double second = now();
    regions.getChild (0).setProperty ("out", 0.3, nullptr);

    ASSERT_TRUE (qltest::waitUntil ([&] { return ! writes.empty(); }));
    // Not before the second after the last edit; how late a busy machine delivers the timer is
    // no figure of the program's.
    EXPECT_GE (writes[0].time - second, 950.0);
    // Gives a surplus second write time to show up before the count is checked.
    qltest::runMessageLoopFor (300);
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].file, "door.wav");
    EXPECT_FALSE (embedder.isDirty());

    // The whole tree as XML text.
    const auto xml = juce::parseXML (writes[0].regions);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (regions));
    EXPECT_TRUE (writes[0].regions.startsWith ("<?xml"));
}

TEST_F (RegionEmbedderTest, AnotherSoundWritesThePendingEditIntoThePreviousFile)
{
    embedder.setTarget (path ("door.wav"), regions);
    recall (regions, 1);
    EXPECT_FALSE (embedder.isDirty());   // a refill is no edit
    regions.getChild (0).setProperty ("in", 0.02, nullptr);

    // The controller points the embedder at the next file before it refills the tree.
    embedder.setTarget (path ("rain.wav"), regions);
    // No message loop has run since the edit, so the write happened inside setTarget() itself.
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].file, "door.wav");
    EXPECT_TRUE (writes[0].regions.contains ("0.02"));
    recall (regions, 3);
    // Longer than the one-second delay, so a write wrongly started by the refill would be seen.
    qltest::runMessageLoopFor (1200);
    EXPECT_EQ (writes.size(), 1u);

    // An edit of an "in" afterwards writes the whole tree of the new file.
    regions.getChild (2).setProperty ("in", 0.21, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return writes.size() == 2; }));
    EXPECT_EQ (writes[1].file, "rain.wav");
    const auto xml = juce::parseXML (writes[1].regions);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 3);
}

TEST_F (RegionEmbedderTest, ClearingTheTargetDropsTheEditAndAnEmptyTreeIsStillWritten)
{
    embedder.setTarget (path ("door.wav"), regions);
    regions.appendChild (region (0.1, 0.2), nullptr);
    embedder.clearTarget();
    // Waits past the delay, to show that the dropped edit is not written later either.
    qltest::runMessageLoopFor (1200);
    EXPECT_TRUE (writes.empty());
    regions.appendChild (region (0.3, 0.4), nullptr);   // no longer followed
    EXPECT_FALSE (embedder.isDirty());

    embedder.setTarget (path ("door.wav"), regions);
    regions.removeAllChildren (nullptr);
    // Writes at once, without waiting for the timer. A tree without regions still gives a
    // "regions" element, which replaces what the file held before.
    embedder.embedRegions();
    ASSERT_EQ (writes.size(), 1u);
    const auto xml = juce::parseXML (writes[0].regions);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "regions");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // Destruction writes what is pending.
    regions.appendChild (region (0.5, 0.6), nullptr);
    {
        // The fixture's embedder follows the same tree and now has an edit pending too. No message
        // loop runs before the checks, so its timer cannot add a write, and the second one comes
        // from this object's destruction.
        QLFerriteRegionEmbedder last;
        last.metadataReader = embedder.metadataReader;
        last.metadataWriter = embedder.metadataWriter;
        last.setTarget (path ("rain.wav"), regions);
        regions.appendChild (region (0.7, 0.8), nullptr);
    }
    ASSERT_EQ (writes.size(), 2u);
    EXPECT_EQ (writes[1].file, "rain.wav");
}

TEST_F (RegionEmbedderTest, FilesThatCannotTakeTheRegionsAreLogged)
{
    const auto missing = folder.child ("gone.wav").getFullPathName();
    embedder.setTarget (missing, regions);
    regions.appendChild (region (0.1, 0.2), nullptr);
    qltest::LogCapture log;
    embedder.embedRegions();
    EXPECT_TRUE (log.contains ("File not found to embed regions:" + missing));
    // The dirty mark goes even though nothing was written, so a failed edit is not tried again.
    EXPECT_FALSE (embedder.isDirty());

    readable = false;
    // Nothing is pending at this point, so changing the target writes nothing by itself.
    embedder.setTarget (path ("door.wav"), regions);
    regions.appendChild (region (0.3, 0.4), nullptr);
    embedder.embedRegions();
    EXPECT_TRUE (log.contains ("Unable to read metadata to embed regions:" + path ("door.wav")));
    EXPECT_TRUE (writes.empty());
}

TEST_F (RegionEmbedderTest, TheRegionsReachTheFilesOwnMetadata)
{
    // Replaces both fakes with the real scanner and the real embedding, so the text makes the
    // whole way into the file and back.
    embedder.metadataReader = [] (const juce::String& p)
    {
        QLAudioScanner scanner { juce::File (p) };
        return scanner.getMetadata();
    };
    embedder.metadataWriter = [] (const juce::String& p, const QLCFDictionary& metadata)
    {
        const auto result = embedMetadataInFiles (juce::File (p), metadata, 0, nullptr, false, false, false);
        // Turns the result into the form the embedder expects: empty on success, otherwise the
        // message.
        return result.wasOk() ? juce::String() : result.getErrorMessage();
    };

    embedder.setTarget (path ("door.wav"), regions);
    regions.appendChild (region (0.25, 0.5), nullptr);
    qltest::LogCapture log;
    embedder.embedRegions();
    EXPECT_EQ (qlsamplertest::countAssertions (log), 0);

    // A new scanner reads the file again, so the check rests on what is on disk and not on the
    // dictionary that was passed in.
    QLAudioScanner scanner { folder.child ("door.wav") };
    const auto metadata = scanner.getMetadata();
    ASSERT_NE (metadata, nullptr);
    const auto xml = juce::parseXML (metadata->getString ("_Regions"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (regions));
}
}
