// A FLAC write-back killed with SIGKILL at any moment: the file is the old one or the new one,
// whole, and nothing is left beside it but, when the kill came in the moment of the rename, the
// copy's hidden name, which the next process that writes in the folder removes. The writer is
// this test executable started again as a child process that writes the record back again and
// again.
#include "QLTestSupport.h"
#include "ExternalTool.h"
#include "QLTestChild.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <iostream>

namespace
{
bool flacWriteBack (const juce::File& file, const juce::String& description)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString (description, "Description");
    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, false));
    return io != nullptr && io->writeRecord (record, true, false, nullptr, false, false);
}
}

QLTEST_CHILD_PROCESS (flacEmbedForever)
{
    QLXMP::initialise();
    QLMetadataChunkReaders::install();
    const juce::File file (arguments[0]);
    for (int i = 0; i < 100000; ++i)
    {
        std::cout << "embedding" << std::endl;
        // Descriptions of changing length: some fit the padding, some make the file grow.
        if (! flacWriteBack (file, juce::String::repeatedString ("Pass " + juce::String (i) + " ", 1 + (i * 37) % 900)))
            return 3;
    }
    return 0;
}

QLTEST_CHILD_PROCESS (flacEmbedOnce)
{
    QLXMP::initialise();
    QLMetadataChunkReaders::install();
    return flacWriteBack (juce::File (arguments[0]), "after the kills") ? 0 : 3;
}

TEST (FlacKilledEmbed, LeavesTheFileWholeAndNoCopyBesideIt)
{
    QLXMP::initialise();
    QLMetadataChunkReaders::install();
    qltest::TempFolder temp;
    const auto folder = temp.child ("library");
    folder.createDirectory();
    const auto file = folder.getChildFile ("noise.flac");

    // Several megabytes of noise, so that most of each write-back is the copy of the audio.
    ASSERT_TRUE (qltest::runToolOrFail ({ "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", file.getFullPathName(),
                                          "synth", "30", "whitenoise" }));
    ASSERT_TRUE (flacWriteBack (file, "first"));

    juce::Random random (2718);
    juce::Time latestLeft;
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        qltest::ChildProcess child ("flacEmbedForever", { file.getFullPathName() });
        ASSERT_TRUE (child.isStarted());
        juce::String line;
        int passes = 0;
        while (passes < 2 && child.readLine (line, 60000))
            passes += line == "embedding" ? 1 : 0;
        ASSERT_EQ (passes, 2);
        juce::Thread::sleep (random.nextInt (80));
        EXPECT_TRUE (child.kill());

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto name = entry.getFile().getFileName();
            EXPECT_TRUE (name == "noise.flac" || (name.startsWith (".noise_temp") && name.endsWith (".flac")))
                << name << ": only the copy's hidden name may stay beside the file";
            latestLeft = std::max (latestLeft, entry.getModificationTime());
        }

        juce::String judged;
        EXPECT_TRUE (qltest::runToolOrFail ({ "flac", "-t", "-s", file.getFullPathName() }, &judged)) << judged;
        EXPECT_TRUE (qltest::runToolOrFail ({ "metaflac", "--list", "--block-type=VORBIS_COMMENT", file.getFullPathName() }, &judged));
    }

    // A process begun after every copy left (a copy of a process's own second may be its own)
    // writes once: nothing is left beside the file.
    ASSERT_TRUE (qltest::waitUntil ([&] { return juce::Time::getCurrentTime().toMilliseconds() / 1000
                                                     > latestLeft.toMilliseconds() / 1000; }));
    qltest::ChildProcess once ("flacEmbedOnce", { file.getFullPathName() });
    ASSERT_TRUE (once.isStarted());
    EXPECT_EQ (once.waitForExit (qltest::waitMilliseconds), 0);
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    EXPECT_EQ (names.joinIntoString (", "), "noise.flac") << "the next write removes what the kills left";
    juce::String judged;
    EXPECT_TRUE (qltest::runToolOrFail ({ "flac", "-t", "-s", file.getFullPathName() }, &judged)) << judged;
}
