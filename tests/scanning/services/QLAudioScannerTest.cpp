/*
 * Checks what the scanner's default reader reports for real wav files written on the spot: format
 * fields, the files of a split set, and null for a file that holds no audio.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "scanning/services/MetadataIO.h"
#include "scanning/services/QLAudioScanner.h"

namespace
{
juce::File writeMonoWav (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> buffer (1, frames);
    buffer.clear();
    juce::WavAudioFormat wav;
    // The writer takes over the stream, and its destructor completes the file when the function
    // returns, so callers get a finished wav.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}
}

TEST (QLAudioScanner, DefaultReaderGivesFormatFieldsAndSplitSetSiblings)
{
    qltest::TempFolder temp;
    const auto left = writeMonoWav (temp.child ("door.L.wav"), 480);
    writeMonoWav (temp.child ("door.R.wav"), 480);
    const auto lone = writeMonoWav (temp.child ("wind.wav"), 960);

    QLAudioScanner scanner (left);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIODefault (1));
    ASSERT_NE (nullptr, io);
    // The list includes the opened file itself: door.L.wav and door.R.wav make 2, and a lone file
    // is its own only sibling.
    EXPECT_EQ (2, io->getSiblingPaths().size());
    EXPECT_TRUE (io->getSiblingPaths().contains (temp.child ("door.R.wav").getFullPathName()));
    EXPECT_EQ (1, io->getMetadata()->getInt ("Channels"));
    EXPECT_EQ (48000, io->getMetadata()->getInt ("SampleRate"));
    EXPECT_EQ ("door.L.wav", io->getMetadata()->getString ("Filename"));

    QLAudioScanner single (lone);
    std::unique_ptr<MetadataIO> alone (single.openMetadataIODefault (1));
    ASSERT_NE (nullptr, alone);
    EXPECT_EQ (juce::StringArray (lone.getFullPathName()), alone->getSiblingPaths());

    temp.child ("text.wav").replaceWithText ("no audio");
    QLAudioScanner notAudio (temp.child ("text.wav"));
    // The .wav extension is not enough; content that cannot be read as audio gives null.
    EXPECT_EQ (nullptr, std::unique_ptr<MetadataIO> (notAudio.openMetadataIODefault (1)));
}
