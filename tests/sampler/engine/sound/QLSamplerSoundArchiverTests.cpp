/*
 * Encodes float buffers to FLAC in memory and decodes the result with JUCE's own reader. One case
 * compares the stream's format and a few samples with the input; the other hands over a buffer
 * that the encoder turns down and expects an error text.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/sound/QLSamplerSoundArchiver.h"

#include <cmath>

TEST (QLSamplerSoundArchiver, StereoBufferDecodesAsTwentyFourBitFlacWithEveryFrame)
{
    juce::AudioBuffer<float> audio (2, 48000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        audio.setSample (0, i, 0.5f * std::sin ((float) i * 0.01f));
        audio.setSample (1, i, -0.25f);
    }

    juce::MemoryBlock image;
    // 4 MiB is far more than the 288000 bytes of 48000 stereo frames at 24 bits, so the size
    // checks show that the old contents are replaced and the block shrinks.
    image.setSize (4 * 1024 * 1024, false);   // older and larger contents
    image.fillWith (0x5a);
    ASSERT_EQ (QLSamplerSoundArchiver::writeFlac (audio, 44100.0, image), juce::String());
    ASSERT_GT (image.getSize(), 4u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) image.getData(), 4), "fLaC");
    EXPECT_LT (image.getSize(), 4u * 1024 * 1024);

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (new juce::MemoryInputStream (image, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 48000);

    juce::AudioBuffer<float> decoded (2, 48000);
    reader->read (&decoded, 0, 48000, 0, true, true);
    for (int i : { 0, 100, 47999 })
    {
        // A 24-bit step is about 1.2e-7, well inside this tolerance; a 16-bit step of about 3.1e-5
        // is not.
        EXPECT_NEAR (decoded.getSample (0, i), audio.getSample (0, i), 1.0e-6f);
        EXPECT_NEAR (decoded.getSample (1, i), -0.25f, 1.0e-6f);
    }
}

TEST (QLSamplerSoundArchiver, RefusedFormatReportsUnableToCreateWriter)
{
    qltest::LogCapture log;
    // FLAC carries at most eight channels.
    juce::AudioBuffer<float> tooManyChannels (9, 100);
    tooManyChannels.clear();
    juce::MemoryBlock image;
    EXPECT_EQ (QLSamplerSoundArchiver::writeFlac (tooManyChannels, 48000.0, image), "unable to create writer");
    EXPECT_GE (qlsamplertest::countAssertions (log), 1);
}
