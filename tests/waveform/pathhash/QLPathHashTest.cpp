#include "QLTestSupport.h"

#include "waveform/pathhash/QLPathHash.h"

TEST (QLPathHash, DigestsAgreeAcrossTextMemoryStreamAndFile)
{
    const auto empty = juce::String ("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    const auto abc = juce::String ("a9993e364706816aba3e25717850c26c9cd0d89d");

    EXPECT_EQ (sha1OfString (""), empty);
    EXPECT_EQ (sha1OfString ("abc"), abc);
    EXPECT_EQ (sha1OfMemoryBlock (juce::MemoryBlock ("abc", 3)), abc);
    EXPECT_EQ (sha1OfMemoryBlock (juce::MemoryBlock()), juce::String());   // no bytes, no picture hash
    EXPECT_EQ (sha1Digest ("abc", 3), abc);

    // More than one 2048-byte chunk, so the stream digest really is incremental.
    const auto longText = juce::String::repeatedString ("0123456789", 500);
    juce::MemoryInputStream stream (longText.toRawUTF8(), longText.getNumBytesAsUTF8(), false);
    EXPECT_EQ (sha1OfStream (stream), sha1OfString (longText));

    qltest::TempFolder folder;
    const auto file = folder.child ("data.bin");
    ASSERT_TRUE (file.replaceWithText (longText));
    EXPECT_EQ (sha1OfFile (file), sha1OfString (longText));
    EXPECT_EQ (sha1OfFile (folder.get()), juce::String());
    EXPECT_EQ (sha1OfFile (folder.child ("missing")), juce::String());

    // The path is hashed exactly as stored: no case folding.
    EXPECT_NE (sha1OfString ("/Volumes/A/x.wav"), sha1OfString ("/volumes/a/x.wav"));
}
