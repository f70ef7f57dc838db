// An MP3 write-back killed with SIGKILL at any moment: the file is the old one or the new one,
// and no copy of it is left beside it, hidden or not. The writer is this test executable started
// again as a child process that writes the record back again and again.
#include "QLTestSupport.h"
#include "ExternalTool.h"
#include "QLTestChild.h"

#include "foundation/formats/QLXMP.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <boost/make_shared.hpp>

#include <iostream>

namespace
{
bool mp3WriteBack (const juce::File& file, const juce::String& description)
{
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString (description, "Description");
    QLAudioScanner scanner (file);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIO (true, false, false));
    return io != nullptr && io->writeRecord (record, true, false, nullptr, false, false);
}
}

QLTEST_CHILD_PROCESS (mp3EmbedForever)
{
    QLXMP::initialise();
    QLMetadataChunkReaders::install();
    const juce::File file (arguments[0]);
    for (int i = 0; i < 100000; ++i)
    {
        std::cout << "embedding" << std::endl;
        if (! mp3WriteBack (file, "Pass " + juce::String (i)))
            return 3;
    }
    return 0;
}

TEST (Mp3KilledEmbed, LeavesTheFileWholeAndNoCopyBesideIt)
{
    QLXMP::initialise();
    QLMetadataChunkReaders::install();
    qltest::TempFolder temp;
    const auto folder = temp.child ("library");
    folder.createDirectory();
    const auto file = folder.getChildFile ("mp3_01.mp3");

    // Many megabytes of the same second of lame's frames, so that most of each write-back is the
    // copy of the audio, where a kill once left the hidden copy behind.
    const auto wav = temp.child ("tone.wav");
    const auto second = temp.child ("tone.mp3");
    ASSERT_EQ (qltest::runExternalTool ({ "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav.getFullPathName(), "synth", "1", "sine", "440" }).exitCode, 0);
    ASSERT_EQ (qltest::runExternalTool ({ "lame", "--quiet", "-t", wav.getFullPathName(), second.getFullPathName() }).exitCode, 0);
    {
        juce::MemoryBlock frames;
        ASSERT_TRUE (second.loadFileAsData (frames));
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        for (int i = 0; i < 2000; ++i)
            out.write (frames.getData(), frames.getSize());
    }
    ASSERT_TRUE (mp3WriteBack (file, "first"));
    const auto audioBytes = second.getSize() * 2000 - 4096;

    juce::Random random (1267);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        qltest::ChildProcess child ("mp3EmbedForever", { file.getFullPathName() });
        ASSERT_TRUE (child.isStarted());
        juce::String line;
        int passes = 0;
        while (passes < 2 && child.readLine (line, 60000))
            passes += line == "embedding" ? 1 : 0;
        ASSERT_EQ (passes, 2);
        juce::Thread::sleep (random.nextInt (60));
        EXPECT_TRUE (child.kill());

        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            names.add (entry.getFile().getFileName());
        EXPECT_EQ (names.joinIntoString (", "), "mp3_01.mp3") << "no copy stays beside the file";

        EXPECT_GT (file.getSize(), audioBytes);
        const auto tags = qltest::runExternalTool ({ "exiftool", "-s3", "-ID3v2_3:Title", file.getFullPathName() });
        EXPECT_EQ (tags.output.trim(), "mp3_01") << "the tag is the old one or the new one, whole";
    }
}
