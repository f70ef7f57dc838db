/*
 * Drives the embedder with edits to a region tree and records the writes it asks for, so no sound
 * file is touched. An edit leaves a write pending, which is carried out after a delay or at once
 * when another file is attached, and dropped on detach.
 */
#include "QLTestSupport.h"

#include "sampler/presets/services/QLFerriteRegionEmbedder.h"

namespace
{
struct Writes
{
    juce::StringArray files;

    // The lambda keeps a pointer to this object, so the tests declare it before the embedder and
    // it is destroyed after it.
    QLFerriteRegionEmbedder::Writer writer()
    {
        return [this] (const juce::File& file, const juce::ValueTree& regions)
        {
            files.add (file.getFileName() + ":" + juce::String (regions.getNumChildren()));
        };
    }
};
}

TEST (QLFerriteRegionEmbedder, WritesASecondAfterTheLastEditAndFlushesOnAttach)
{
    Writes writes;
    QLFerriteRegionEmbedder embedder;
    embedder.writer = writes.writer();

    juce::ValueTree first ("regions");
    embedder.attach (juce::File ("/sounds/door.wav"), first);
    first.appendChild (juce::ValueTree ("region"), nullptr);
    EXPECT_TRUE (embedder.hasPendingWrite());
    EXPECT_TRUE (writes.files.isEmpty());

    // Moving to the next sound writes what the first one still had pending, at once.
    juce::ValueTree second ("regions");
    embedder.attach (juce::File ("/sounds/rain.wav"), second);
    EXPECT_EQ (writes.files, juce::StringArray ("door.wav:1"));

    second.appendChild (juce::ValueTree ("region"), nullptr);
    second.appendChild (juce::ValueTree ("region"), nullptr);
    // Two edits in a row end in one write that sees both regions, hence two entries in all and not
    // three.
    EXPECT_TRUE (qltest::waitUntil ([&] { return writes.files.size() == 2; }));
    EXPECT_EQ (writes.files[1], "rain.wav:2");
}

TEST (QLFerriteRegionEmbedder, RecalledRegionsAndDetachedFilesAreNotWritten)
{
    Writes writes;
    QLFerriteRegionEmbedder embedder;
    embedder.writer = writes.writer();

    juce::ValueTree regions ("regions");
    regions.setProperty ("recall", true, nullptr);
    embedder.attach (juce::File ("/sounds/door.wav"), regions);
    regions.appendChild (juce::ValueTree ("region"), nullptr);
    EXPECT_FALSE (embedder.hasPendingWrite());

    // Clearing the flag is itself a change to the tree, and it is enough to make a write pending.
    regions.setProperty ("recall", false, nullptr);
    EXPECT_TRUE (embedder.hasPendingWrite());
    embedder.detach();
    qltest::runMessageLoopFor (1200);   // past the write's delay: shows that nothing is written

    EXPECT_TRUE (writes.files.isEmpty());
}
