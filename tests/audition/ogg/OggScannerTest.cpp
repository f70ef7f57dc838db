#include "QLTestSupport.h"

#include "audition/ogg/OggScanner.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/services/QLAudioScanner.h"

TEST (OggScanner, GatewayReadsAnOggFileThroughIt)
{
    qltest::TempFolder temp;
    const auto file = temp.child ("rain.ogg");
    {
        juce::AudioBuffer<float> buffer (2, 44100);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.1f * std::sin ((float) i * 0.05f)), buffer.setSample (1, i, 0.0f);
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::FileOutputStream (file), 44100, 2, 16, {}, 5));
        ASSERT_NE (nullptr, writer);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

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
