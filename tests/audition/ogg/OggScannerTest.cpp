/*
 * Writes short audio files into a temporary folder and checks the technical values OggScanner
 * reads from them. The first test goes through the QLAudioScanner gateway, which has to pick the
 * scanner by itself; the second builds the scanner directly on AIFF files labelled as Ogg, because
 * AIFF can carry a fractional sample rate and no frames at all. In both, the writer has to be
 * destroyed before the file is scanned, as that completes the file.
 */
#include "QLTestSupport.h"

#include "audition/ogg/OggScanner.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"

TEST (OggScanner, GatewayReadsAnOggFileThroughIt)
{
    qltest::TempFolder temp;
    const auto file = temp.child ("rain.ogg");
    {
        // One second of stereo: a quiet sine on the left, silence on the right.
        juce::AudioBuffer<float> buffer (2, 44100);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.1f * std::sin ((float) i * 0.05f)), buffer.setSample (1, i, 0.0f);
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::FileOutputStream (file), 44100, 2, 16, {}, 5));
        ASSERT_NE (nullptr, writer);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    // Registers the scanner first, so that the gateway can choose it below.
    OggScanner::install();
    QLAudioScanner scanner (file);
    ASSERT_EQ ("OGG ", scanner.getFileType());
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIODefault (true));

    ASSERT_NE (nullptr, dynamic_cast<OggScanner*> (io.get()));
    const auto record = io->getMetadata();
    EXPECT_EQ (44100, record->getInt ("SampleRate"));
    EXPECT_EQ (2, record->getInt ("Channels"));
    EXPECT_EQ (44100, record->getInt64 ("TotalFrames"));
    EXPECT_EQ ("00:01.000", record->getString ("Duration"));
    EXPECT_EQ ("OGG ", record->getString ("FileType"));
}

TEST (OggScanner, StoresTheRateAsWholeHertzAndSetsNoTimeForAnEmptyOrUnreadableFile)
{
    qltest::TempFolder temp;
    // With 0 frames the writer is still created and closed, which leaves a valid file with a
    // header and no audio.
    const auto writeAiff = [&] (const juce::String& name, double rate, int frames)
    {
        const auto file = temp.child (name);
        juce::AiffAudioFormat aiff;
        std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
        if (writer != nullptr && frames > 0)
        {
            juce::AudioBuffer<float> buffer (1, frames);
            buffer.clear();
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        }
        return file;
    };

    OggScanner fractional (writeAiff ("half.aif", 44100.5, 88201), "OGG ");
    EXPECT_EQ (44100, (int) fractional.getTechnicalValues()["SampleRate"]);
    // The time is worked out from the stored whole rate: 88201 / 44100 is slightly over 2 seconds,
    // where the file's own 44100.5 would give exactly 2.
    EXPECT_DOUBLE_EQ (88201.0 / 44100.0, (double) fractional.getTechnicalValues()["_Time"]);

    OggScanner empty (writeAiff ("empty.aif", 48000.0, 0), "OGG ");
    EXPECT_EQ (0, (juce::int64) empty.getTechnicalValues()["TotalFrames"]);
    // With no frames the property is left out altogether, not set to 0.
    EXPECT_FALSE (empty.getTechnicalValues().hasProperty ("_Time"));

    const auto junk = temp.child ("junk.ogg");
    junk.replaceWithText ("not audio at all");
    OggScanner unreadable (junk, "OGG ");
    // The constructor may already have stored some values, so the count is compared before and
    // after: a failed read has to add none.
    const int before = unreadable.getTechnicalValues().getNumProperties();
    EXPECT_FALSE (unreadable.readAudioProperties());
    EXPECT_EQ (before, unreadable.getTechnicalValues().getNumProperties());
    EXPECT_FALSE (unreadable.getTechnicalValues().hasProperty ("SampleRate"));
}
