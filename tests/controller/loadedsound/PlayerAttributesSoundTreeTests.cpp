/*
 * Turns a playerAttributes record into a sound tree and restores records from such trees, looking
 * at what a restore replaces and what it leaves alone. A restore changes just what the tree
 * supplies, so the tests start from records that already hold values and look for the old ones
 * afterwards. Wrong input falls into two groups: a foreign tree type or metadata that is not
 * binary raises an assertion, which is counted in the captured log, while an invalid tree is
 * ignored silently.
 */
#include "QLTestSupport.h"

#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

namespace
{
int assertionsIn (const qltest::LogCapture& log)
{
    // The count covers the whole capture, not the lines since the last call, so the expected
    // numbers below add up: 1, then 2, then still 2.
    int n = 0;
    for (auto& line : log.lines())
        n += line.startsWith ("JUCE Assertion failure") ? 1 : 0;
    return n;
}

playerAttributes recordWithMetadata (const juce::String& name)
{
    playerAttributes record;
    record.metadata = boost::make_shared<QLCFDictionary>();
    // The setters of the dictionary take the value first and the key second.
    record.metadata->setString (name, "Filename");
    return record;
}

TEST (PlayerAttributesSoundTree, ReadsWhatTheTreeHasAndKeepsTheRest)
{
    auto source = recordWithMetadata ("door.wav");
    source.sourcePath = "/sounds/door.wav";
    source.currentRecID = 42;
    source.sourceType = 5;
    source.regions = juce::ValueTree ("regions", { { "count", 2 } });
    const auto tree = source.toSoundTree();

    playerAttributes copy;
    copy.restoreFromSoundTree (tree);
    EXPECT_EQ (copy.sourcePath, "/sounds/door.wav");
    EXPECT_EQ (copy.currentRecID, 42);
    EXPECT_EQ (copy.sourceType, 5);
    ASSERT_NE (copy.metadata, nullptr);
    EXPECT_EQ (copy.metadata->getString ("Filename", {}), "door.wav");
    EXPECT_EQ ((int) copy.regions["count"], 2);

    // Without "metadata" the record keeps its own; absent properties keep their values.
    auto kept = recordWithMetadata ("old.wav");
    kept.dbPath = "/db";
    kept.restoreFromSoundTree (juce::ValueTree ("sound", { { "sourcePath", "/new.wav" } }));
    EXPECT_EQ (kept.metadata->getString ("Filename", {}), "old.wav");
    EXPECT_EQ (kept.dbPath, "/db");
    EXPECT_EQ (kept.sourcePath, "/new.wav");

    // Bytes that are no property list give an empty dictionary.
    juce::ValueTree garbled ("sound");
    garbled.setProperty ("metadata", juce::MemoryBlock ("nonsense", 8), nullptr);
    kept.restoreFromSoundTree (garbled);
    // The record still held "old.wav" before this restore, so the blank name shows that its
    // dictionary was replaced and not kept.
    ASSERT_NE (kept.metadata, nullptr);
    EXPECT_EQ (kept.metadata->getString ("Filename", {}), "");
}

TEST (PlayerAttributesSoundTree, ATreeOfAnotherTypeOrMetadataWithoutBytesIsAnAssertion)
{
    auto record = recordWithMetadata ("old.wav");
    record.sourcePath = "/keep.wav";
    // The capture has to exist before the first restore, or that assertion would not be in the
    // log.
    qltest::LogCapture log;
    record.restoreFromSoundTree (juce::ValueTree ("item", { { "sourcePath", "/other.wav" } }));
    EXPECT_EQ (assertionsIn (log), 1);
    EXPECT_EQ (record.sourcePath, "/keep.wav");

    record.restoreFromSoundTree (juce::ValueTree ("sound", { { "metadata", "text, not bytes" } }));
    EXPECT_EQ (assertionsIn (log), 2);
    EXPECT_EQ (record.metadata->getString ("Filename", {}), "old.wav");

    record.restoreFromSoundTree ({});   // invalid: nothing at all
    EXPECT_EQ (assertionsIn (log), 2);
    EXPECT_EQ (record.sourcePath, "/keep.wav");
}
}
